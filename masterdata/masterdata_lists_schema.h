#pragma once
#include "core/schema.h"

// Tables of the master lists: code names, departments, partner units and their types,
// employees, goods types, products, parts, VIP guests, fuel cards and vehicle-use
// applications (main database).
SchemaModule masterdataListsSchema();

#pragma once
#include "core/schema.h"

// Tables of the master data (main database).
SchemaModule masterdataSchema();

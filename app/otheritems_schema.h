#pragma once
#include "core/schema.h"

// The other reminder items of the shell (app/otheritems.h) with their due rows.
SchemaModule otherItemsSchema();

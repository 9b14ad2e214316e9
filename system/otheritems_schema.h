#pragma once
#include "core/schema.h"

// The other reminder items (system/otheritems.h) with their due rows.
SchemaModule otherItemsSchema();

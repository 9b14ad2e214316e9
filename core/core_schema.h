#pragma once
#include "core/schema.h"

// Tables of the application core (main database) and the local work tables it owns.
SchemaModule coreSchema();
SchemaModule coreLocalSchema();

#pragma once
#include "core/schema.h"

// Tables of the administration functions (main database) that no other subsystem owns.
SchemaModule systemSchema();

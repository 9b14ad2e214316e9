#pragma once
#include "core/schema.h"

// Other reminder items with their due rows, and the broadcast notices.
SchemaModule coreRemindersSchema();

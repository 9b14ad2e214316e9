#pragma once
#include "core/schema.h"

// The due rows of the repair orders and affiliation fees, and the second-level
// maintenance records, each of which is its own due row.
SchemaModule runningDueSchema();

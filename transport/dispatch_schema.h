#pragma once
#include "core/schema.h"

// The dispatch rows of the vehicles (cl_ccdjb): written when a vehicle leaves the yard and
// completed when it returns.
SchemaModule dispatchSchema();

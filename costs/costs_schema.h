#pragma once
#include "core/schema.h"

// The cost lines of the vehicles (fuel fills, ETC cards and toll payments, other fees with
// their catalogue, tyre changes, washes, repairs of a trip) in the main database.
SchemaModule costsSchema();

#pragma once
#include "core/schema.h"

// The cost rows of trips (fuel fills, ETC cards and toll payments, other fees with their
// catalogue, tyre changes, washes, repairs) in the main database, and the profit summary's
// work table in the local one.
SchemaModule tripCostsSchema();
SchemaModule tripCostsLocalSchema();

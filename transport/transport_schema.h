#pragma once
#include "core/schema.h"

// Tables of the transport orders: the trip, its goods lines and driver pay rows (main
// database), and the goods lines of the trip open in the editor (local work database).
SchemaModule transportSchema();
SchemaModule transportLocalSchema();
// The profit summary's work table (local work database).
SchemaModule tripCostsLocalSchema();

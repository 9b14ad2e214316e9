#pragma once
#include "core/schema.h"

// The print work tables of the local work database: the sheet header and line tables,
// the three-level customer/order/item buffer and the dispatch sheet buffer. Each print
// empties and refills them just before its report is prepared.
SchemaModule reportLocalSchema();

#pragma once
#include "core/schema.h"

// Repair and maintenance orders: the headers (cl_wbjlb) and their part and labour lines
// (cl_wbpjb) in the main database, and the line buffer of the order being edited in the
// local work database (cl_wbpjb there too).
SchemaModule repairSchema();
SchemaModule repairLocalSchema();

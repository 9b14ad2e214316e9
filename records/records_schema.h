#pragma once
#include "core/schema.h"

// Tables of the compliance records and leave (main database).
SchemaModule recordsSchema();

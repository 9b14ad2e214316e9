#pragma once
#include "core/schema.h"

// What the fuel records add to the fuel and top-up tables: the statement line an imported
// row came from, so a second import of one statement replaces exactly its own rows.
SchemaModule fuelSchema();

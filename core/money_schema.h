#pragma once
#include "core/schema.h"

// Brings the numbers a database of an earlier version stored as binary doubles to the
// scale of money (core/money.h), in the migration's transaction: PostgreSQL's double
// precision columns become numeric(18,4), SQLite's double columns are rounded to four
// decimals. Registered after every other module of the main database.
SchemaModule moneySchema();

#pragma once
#include "core/schema.h"

// Tables of the finance windows (main database): the cash ledger and its pick lists, the
// memo texts, invoices, vehicle income records, customer debts and their repayments.
SchemaModule financeSchema();
SchemaModule financeLocalSchema();

#pragma once
#include "core/schema.h"

// The expense ledger cl_xhmxb, shared by every subsystem that books costs and incomes.
SchemaModule ledgerSchema();

#pragma once
#include "core/schema.h"

// The top-ups of the ETC cards (the cards and toll payments are cost-line tables, costs/costs_schema.h).
SchemaModule runningEtcSchema();
// The vehicle affiliation fees and their project names (the due rows are in running.due).
SchemaModule runningAffiliationSchema();

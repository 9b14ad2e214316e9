/*
 * Hands the schema modules of the subsystems to the Schema registry, one call per module. Each
 * call only registers what a schema function returns.
 */
#include "app/schemas.h"

#include "core/core_reminders_schema.h"
#include "core/core_schema.h"
#include "core/ledger_schema.h"
#include "core/money_schema.h"
#include "core/report/report_schema.h"
#include "finance/finance_schema.h"
#include "masterdata/masterdata_due_schema.h"
#include "masterdata/masterdata_schema.h"
#include "masterdata/masterdata_lists_schema.h"
#include "records/records_due_schema.h"
#include "records/records_schema.h"
#include "running/fuel_schema.h"
#include "running/repair_schema.h"
#include "running/running_due_schema.h"
#include "running/etc_schema.h"
#include "system/system_schema.h"
#include "transport/dispatch_schema.h"
#include "transport/transport_schema.h"
#include "transport/tripcosts_schema.h"

// The calls pass no place number, unlike those in app/subsystemrules.cpp, so the order of the
// lines is what puts the modules in sequence. A new module belongs after those whose tables it
// alters or fills, and before the money module at the end.
void RegisterAllSchemas() {
    Schema::addModule(coreSchema());
    // Where a subsystem has both a main and a local schema here, the local one directly follows
    // the main one.
    Schema::addModule(coreLocalSchema());
    Schema::addModule(masterdataSchema());
    Schema::addModule(masterdataListsSchema());
    Schema::addModule(recordsSchema());
    Schema::addModule(reportLocalSchema());
    Schema::addModule(coreRemindersSchema());
    Schema::addModule(ledgerSchema());
    Schema::addModule(masterdataDueSchema());
    Schema::addModule(runningDueSchema());
    Schema::addModule(runningEtcSchema());
    Schema::addModule(runningAffiliationSchema());
    Schema::addModule(repairSchema());
    Schema::addModule(repairLocalSchema());
    Schema::addModule(recordsDueSchema());
    Schema::addModule(transportSchema());
    Schema::addModule(transportLocalSchema());
    Schema::addModule(tripCostsSchema());
    Schema::addModule(tripCostsLocalSchema());
    Schema::addModule(dispatchSchema());
    Schema::addModule(fuelSchema());
    Schema::addModule(financeSchema());
    Schema::addModule(financeLocalSchema());
    Schema::addModule(systemSchema());
    // Last: it brings the numbers of every table before it to the scale of money.
    Schema::addModule(moneySchema());
}

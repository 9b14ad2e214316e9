#include "app/subsystemrules.h"

#include "core/core_schema.h"
#include "core/ledger_schema.h"
#include "core/money_schema.h"
#include "core/report/report_schema.h"
#include "core/schema.h"
#include "costs/costs_rules_module.h"
#include "finance/finance_rules_module.h"
#include "masterdata/masterdata_rules_module.h"
#include "records/records_rules_module.h"
#include "running/running_rules_module.h"
#include "system/system_rules_module.h"
#include "transport/transport_rules_module.h"

// Schema modules are applied in the order of their places (a module comes after those whose
// tables it alters or fills): core 10, 20; masterdata 30, 40; records 50; report 60; the
// other reminder items (system) 70; ledger 80; masterdata 90; running 100-140; records 150;
// transport 160, 170; costs 180; transport 190, 200; running 210; finance 220, 230; system 240; money last.
void RegisterSubsystemRules() {
    Schema::addModule(coreSchema(), 10);
    Schema::addModule(coreLocalSchema(), 20);
    Schema::addModule(reportLocalSchema(), 60);
    Schema::addModule(ledgerSchema(), 80);
    // Last: it brings the numbers of every table before it to the scale of money.
    Schema::addModule(moneySchema(), 1000);
    RegisterMasterdataRules();
    RegisterRecordsRules();
    RegisterCostsRules();
    RegisterRunningRules();
    RegisterTransportRules();
    RegisterFinanceRules();
    RegisterSystemRules();
}

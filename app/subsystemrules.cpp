#include "app/subsystemrules.h"

#include "app/otheritems_schema.h"
#include "core/core_schema.h"
#include "core/duerows.h"
#include "core/ledger_schema.h"
#include "core/money_schema.h"
#include "core/numbering.h"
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
// tables it alters or fills): core 10, 20; masterdata 30, 40; records 50; report 60;
// reminders 70; ledger 80; masterdata 90; running 100-140; records 150; transport 160, 170;
// costs 180; transport 190, 200; running 210; finance 220, 230; system 240; money last.
void RegisterSubsystemRules() {
    Schema::addModule(coreSchema(), 10);
    Schema::addModule(coreLocalSchema(), 20);
    Schema::addModule(reportLocalSchema(), 60);
    Schema::addModule(otherItemsSchema(), 70);
    Schema::addModule(ledgerSchema(), 80);
    // Last: it brings the numbers of every table before it to the scale of money.
    Schema::addModule(moneySchema(), 1000);
    // The other reminder items of the shell (app/otheritems.h).
    Numbering::addSeries({DocKind::OtherReminder, "NewOtherReminderNo", "QT", "x_qttxb", "djh"});
    DueRows::addReminder({
        .kind = DueKind::Other, .table = QStringLiteral("x_qtdqb"), .dueColumn = QStringLiteral("dqrq"),
        .orderColumn = QStringLiteral("dqrq"), .tab = QStringLiteral("其它项目到期"),
        .questionPrefix = DueRows::kAskDate, .questionField = QStringLiteral("dqrq"), .redHandled = false,
        .columns = {{"sfcl", "处理否", 50}, {"Cphm", "车牌号"}, {"xmmc", "项目名称", 110}, {"sscd", "所属车队"},
                     {"blrq", "办理日期"}, {"dqrq", "到期日期"}},
    });

    RegisterMasterdataRules();
    RegisterRecordsRules();
    RegisterCostsRules();
    RegisterRunningRules();
    RegisterTransportRules();
    RegisterFinanceRules();
    RegisterSystemRules();
}

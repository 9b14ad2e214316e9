#include "system/system_rules_module.h"

#include "core/duerows.h"
#include "core/numbering.h"
#include "core/schema.h"
#include "system/otheritems_schema.h"
#include "system/system_schema.h"

// Schema modules take their place among all modules (app/subsystemrules.cpp lists the places).
void RegisterSystemRules() {
    // The other reminder items (system/otheritems.h): their tables come before the ledger,
    // under the place their migrations were first applied at.
    Schema::addModule(otherItemsSchema(), 70);
    Schema::addModule(systemSchema(), 240);
    Numbering::addSeries({DocKind::OtherReminder, "NewOtherReminderNo", "QT", "x_qttxb", "djh"});
    DueRows::addReminder({
        .kind = DueKind::Other, .table = QStringLiteral("x_qtdqb"), .dueColumn = QStringLiteral("dqrq"),
        .orderColumn = QStringLiteral("dqrq"), .tab = QStringLiteral("其它项目到期"),
        .questionPrefix = DueRows::kAskDate, .questionField = QStringLiteral("dqrq"), .redHandled = false,
        .columns = {{"sfcl", "处理否", 50}, {"Cphm", "车牌号"}, {"xmmc", "项目名称", 110}, {"sscd", "所属车队"},
                     {"blrq", "办理日期"}, {"dqrq", "到期日期"}},
    });
}

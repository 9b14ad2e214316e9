/*
 * Registers the part of the master data that works without windows: three schema modules, the
 * lookup of a vehicle's fleet and the driving-licence reminder. The table description and the
 * reminder both name cl_jzdqb and its columns, so they must change together with the due schema.
 */
#include "masterdata/masterdata_rules_module.h"

#include "core/schema.h"
#include "masterdata/masterdata_due_schema.h"
#include "masterdata/masterdata_lists_schema.h"
#include "masterdata/masterdata_schema.h"
#include "masterdata/masterrules.h"

namespace DueRows {

const Table& drivingLicence() {
    // A local static is built once, on the first call, so the returned reference stays valid for
    // later callers.
    static const Table t{.table = QStringLiteral("cl_jzdqb"), .dueColumn = QStringLiteral("Nsrq"),
                         .copyColumn = QStringLiteral("cxNsrq"), .keyColumn = QStringLiteral("Jsybh"), .onRewrite = OnRewrite::ResetWhenDueChanges};
    return t;
}

}  // namespace DueRows

// Schema modules take their place among all modules (app/subsystemrules.cpp lists the places).
void RegisterMasterdataRules() {
    // The second argument is the module's place among all modules, so the tables come before the
    // lists and the due rows last of these three.
    Schema::addModule(masterdataSchema(), 30);
    Schema::addModule(masterdataListsSchema(), 40);
    Schema::addModule(masterdataDueSchema(), 90);
    Master::RegisterVehicleFleets();
    DueRows::addReminder({
        .kind = DueKind::Licence, .table = QStringLiteral("cl_jzdqb"), .dueColumn = QStringLiteral("Nsrq"),
        .orderColumn = QStringLiteral("cxNsrq"), .tab = QStringLiteral("驾照到期"),
        .questionPrefix = QStringLiteral("您确定要处理驾驶员姓名为："), .questionField = QStringLiteral("jsyxm"),
        .redHandled = true, .popupName = QStringLiteral("MSNPopUp4"),
        .popupTitle = QStringLiteral("到期提示(有驾照到期)"), .popupTextHead = QStringLiteral("有驾照到期"),
        .popupTextTail = QStringLiteral("条"),
        .columns = {{"Sfcl", "处理否", 50}, {"Jsybh", "驾驶证号", 140}, {"Jsyxm", "驾驶员姓名"},
                     {"Nsrq", "年审到期日期", 100}, {"Sjhm", "手机号码", 110}, {"sscd", "所属车队"}},
    });
}

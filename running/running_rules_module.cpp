/*
 * Supplies the rules of the running costs subsystem that work without windows.
 * RegisterRunningRules adds its schema modules, document number series and due reminders to their
 * shared registries. The two DueRows functions describe the tables whose due rows are written on
 * behalf of another document. Table and column names are plain text here, so they must agree with
 * the create statements of the schema modules.
 */
#include "running/running_rules_module.h"

#include "core/numbering.h"
#include "core/schema.h"
#include "running/etc_schema.h"
#include "running/fuel_schema.h"
#include "running/repair_schema.h"
#include "running/running_due_schema.h"

namespace DueRows {

// The due rows of repair orders. cl_ebb has no such description because its maintenance records
// are their own due rows.
const Table& maintenance() {
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference.
    static const Table t{.table = QStringLiteral("cl_bydqb"), .dueColumn = QStringLiteral("xcbyrq"),
                         .copyColumn = QStringLiteral("cxxcbyrq"), .onRewrite = OnRewrite::ResetWhenDueChanges};
    return t;
}

const Table& affiliation() {
    // No copyColumn is given, as cl_gkdqb holds its due date in dqrq alone.
    static const Table t{.table = QStringLiteral("cl_gkdqb"), .dueColumn = QStringLiteral("dqrq"),
                         .onRewrite = OnRewrite::ResetWhenDueChanges};
    return t;
}

}  // namespace DueRows

// Schema modules take their place among all modules (app/subsystemrules.cpp lists the places).
void RegisterRunningRules() {
    // The second argument is the place among the modules of the whole program, so a new module
    // needs a number that fits between its neighbours there, not just a line in the right spot
    // here.
    Schema::addModule(runningDueSchema(), 100);
    Schema::addModule(runningEtcSchema(), 110);
    Schema::addModule(runningAffiliationSchema(), 120);
    Schema::addModule(repairSchema(), 130);
    Schema::addModule(repairLocalSchema(), 140);
    Schema::addModule(fuelSchema(), 210);
    // A series names the table and column that hold its numbers. For affiliations that is
    // cl_gkglb, not cl_gkdqb, whose djh only repeats the number of the document it belongs to.
    Numbering::addSeries({DocKind::Affiliation, "NewAffiliationNo", "GK", "cl_gkglb", "djh"});
    // cl_wbjlb holds the order headers; the same djh ties an order's lines, ledger rows and due
    // row to it.
    Numbering::addSeries({DocKind::Repair, "NewRepairNo", "WB", "cl_wbjlb", "djh"});
    Numbering::addSeries({DocKind::SecondMaintenance, "NewSecondMaintenanceNo", "EB", "cl_ebb", "djh"});
    // Due rows are judged by xcbyrq but sorted by cxxcbyrq, the copy column named in
    // DueRows::maintenance. The question ends in the next maintenance date, so questionField is
    // that date and not the plate as in the two reminders below.
    DueRows::addReminder({
        .kind = DueKind::Maintenance, .table = QStringLiteral("cl_bydqb"),
        .dueColumn = QStringLiteral("xcbyrq"), .orderColumn = QStringLiteral("cxxcbyrq"),
        .tab = QStringLiteral("保养到期"), .questionPrefix = QStringLiteral("您确定要处理下次保养日期为："),
        .questionField = QStringLiteral("xcbyrq"), .redHandled = true,
        .popupName = QStringLiteral("MSNPopUp2"), .popupTitle = QStringLiteral("到期提示(有保养到期)"),
        .popupTextHead = QStringLiteral("到期提示:有保养到期"), .popupTextTail = QStringLiteral("条"),
        .columns = {{"Sfcl", "处理否", 50}, {"cphm", "车牌号"}, {"byrq", "保养日期"}, {"bylb", "保养名称"},
                     {"Wbje", "金额"}, {"Xlc", "", 60, true}, {"Bylc", "保养里程"}, {"Xcbylc", "下次保养里程"},
                     {"Bz", "备注", 120}, {"xcbyrq", "下次保养日期"}, {"Jsr", "经手人"}, {"sscd", "所属车队"}},
    });
    // Reads the maintenance records themselves, with dqrq as both due date and sort key. This is
    // the only one of the three with redHandled off.
    DueRows::addReminder({
        .kind = DueKind::SecondMaintenance, .table = QStringLiteral("cl_ebb"),
        .dueColumn = QStringLiteral("dqrq"), .orderColumn = QStringLiteral("dqrq"),
        .tab = QStringLiteral("二保到期"), .questionPrefix = DueRows::kAskPlate,
        .questionField = QStringLiteral("cphm"), .redHandled = false,
        .popupName = QStringLiteral("MSNPopUp6"), .popupTitle = QStringLiteral("二保提示(有二保到期)"),
        .popupTextHead = QStringLiteral("有二保到期"), .popupTextTail = QStringLiteral("条"),
        .columns = {{"sfcl", "是否处理", 60}, {"dqrq", "到期日期"}, {"cphm", "车牌号"}, {"yyzh", "运营证号", 110},
                     {"fzrq", "发证日期"}, {"ywrq1", "一维日期1"}, {"ewrq1", "二维日期1"}, {"dprq1", "等评日期1"},
                     {"ywrq2", "一维日期2"}, {"ewrq2", "二维日期2"}, {"dprq2", "等评日期2"}, {"ywrq3", "一维日期3"},
                     {"ewrq3", "二维日期3"}, {"dprq3", "等评日期3"}, {"czy", "操作员"}, {"bzsm", "备注", 120},
                     {"sscd", "所属车队"}},
    });
    // Reads the same table and due column as DueRows::affiliation, so a renamed column has to be
    // changed in both places and in the schema.
    DueRows::addReminder({
        .kind = DueKind::Affiliation, .table = QStringLiteral("cl_gkdqb"),
        .dueColumn = QStringLiteral("dqrq"), .orderColumn = QStringLiteral("dqrq"),
        .tab = QStringLiteral("挂靠项目到期查询"), .questionPrefix = DueRows::kAskPlate,
        .questionField = QStringLiteral("cphm"), .redHandled = true, .popupName = QStringLiteral("msn9"),
        .popupTitle = QStringLiteral("挂靠到期数据提醒"), .popupTextHead = QStringLiteral("有挂靠到期数据"),
        .popupTextTail = QStringLiteral("条"),
        .columns = {{"sfcl", "处理否", 50}, {"cphm", "车牌号"}, {"czxm", "车主姓名"}, {"sfzh", "身份证号", 140},
                     {"drq", "办理日期"}, {"dqrq", "到期日期"}, {"xmmc", "项目名称", 110}, {"je", "金额"},
                     {"bz", "备注", 120}, {"sscd", "所属车队"}},
    });
}

/*
 * Hands over the rules of the vehicle records that need no widgets: schema modules,
 * document-number series, due tables and reminder definitions. The accessors in DueRows give other
 * code a shared description of each due table, while RegisterRecordsRules feeds the Schema,
 * Numbering and DueRows registries. The reminders spell the table and column names out again
 * instead of reading them from the accessors, so a renamed column has to change in both places and
 * in the schema.
 */
#include "records/records_rules_module.h"

#include "core/numbering.h"
#include "core/schema.h"
#include "records/records_due_schema.h"
#include "records/records_schema.h"

namespace DueRows {

// The static is built on the first call and lives until the program ends, so callers may keep the
// reference, and the order in which other globals are initialised does not matter.
const Table& insurance() {
    static const Table t{.table = QStringLiteral("cl_bxdqb"), .dueColumn = QStringLiteral("Dqrq"),
                         .copyColumn = QStringLiteral("Cxdqrq"), .onRewrite = OnRewrite::ResetAlways};
    return t;
}

// The copy column is the second date beside the due date; cl_gfdqb has both, and only Xcjfrq is
// indexed.
const Table& fee() {
    static const Table t{.table = QStringLiteral("cl_gfdqb"), .dueColumn = QStringLiteral("Xcjfrq"),
                         .copyColumn = QStringLiteral("cxXcjfrq"), .onRewrite = OnRewrite::ResetAlways};
    return t;
}

// Same pattern as the two above: ResetAlways is what the header describes as "否" on every edit.
const Table& inspection() {
    static const Table t{.table = QStringLiteral("cl_njdqb"), .dueColumn = QStringLiteral("Xcnjrq"),
                         .copyColumn = QStringLiteral("cxXcnjrq"), .onRewrite = OnRewrite::ResetAlways};
    return t;
}

}  // namespace DueRows

// Schema modules take their place among all modules (app/subsystemrules.cpp lists the places).
void RegisterRecordsRules() {
    // Place 50 for the record tables and 150 for the due tables keep the two modules apart in the
    // common order.
    Schema::addModule(recordsSchema(), 50);
    Schema::addModule(recordsDueSchema(), 150);
    // Insurance and inspection share the prefix N2 but number different tables, so a number
    // beginning with N2 does not tell which of the two it belongs to.
    Numbering::addSeries({DocKind::Insurance, "NewInsuranceNo", "N2", "cl_bxjlb", "djh"});
    Numbering::addSeries({DocKind::Inspection, "NewInspectionNo", "N2", "cl_yjjlb", "djh"});
    Numbering::addSeries({DocKind::Violation, "NewViolationNo", "WZ", "cl_wzjlb", "djh"});
    Numbering::addSeries({DocKind::Fee, "NewFeeNo", "GF", "cl_gfglb", "djh"});
    // A second series on cl_yjjlb, over njh instead of djh. An inspection row thus has two
    // numbers, and TFormxznj::clearFields asks for this one.
    Numbering::addSeries({DocKind::InspectionSerial, "NewInspectionSerialNo", "NJ", "cl_yjjlb", "njh"});
    // Head and tail of the popup text read as one sentence around a count: with 3 rows, 到期提示:有保险到期
    // 3 条记录未处理请点击进入. This reminder asks by the due date, while the fee and inspection reminders
    // ask by plate.
    DueRows::addReminder({
        .kind = DueKind::Insurance, .table = QStringLiteral("cl_bxdqb"), .dueColumn = QStringLiteral("Dqrq"),
        .orderColumn = QStringLiteral("Cxdqrq"), .tab = QStringLiteral("保险到期"),
        .questionPrefix = DueRows::kAskDate, .questionField = QStringLiteral("dqrq"), .redHandled = true,
        .popupName = QStringLiteral("MSNPopUp"), .popupTitle = QStringLiteral("到期提示(有保险到期)"),
        .popupTextHead = QStringLiteral("到期提示:有保险到期"), .popupTextTail = QStringLiteral("条记录未处理请点击进入"),
        .columns = {{"sfcl", "处理否", 50}, {"Cphm", "车牌号"}, {"tbdh", "保单号", 110}, {"Tbrq", "投保日期"},
                     {"bxzl", "保险种类"}, {"bxgs", "保险公司名称", 120}, {"bxje", "投保金额"}, {"Jsr", "经手人"},
                     {"bz", "备注", 120}, {"Dqrq", "到期日期"}, {"sscd", "所属车队"}},
    });
    // The column keys differ in case from the DDL, such as xcjfrq for Xcjfrq, so they count on
    // names being matched without regard to case.
    DueRows::addReminder({
        .kind = DueKind::Fee, .table = QStringLiteral("cl_gfdqb"), .dueColumn = QStringLiteral("Xcjfrq"),
        .orderColumn = QStringLiteral("cxXcjfrq"), .tab = QStringLiteral("规费到期"),
        .questionPrefix = DueRows::kAskPlate, .questionField = QStringLiteral("cphm"), .redHandled = true,
        .popupName = QStringLiteral("MSNPopUp3"), .popupTitle = QStringLiteral("到期提示(有规费到期)"),
        .popupTextHead = QStringLiteral("有规费到期"), .popupTextTail = QStringLiteral("条"),
        .columns = {{"sfcl", "处理否", 50}, {"Cphm", "车牌号码"}, {"Fymc", "费用名称"}, {"Jfrq", "交费日期"},
                     {"xcjfrq", "到期日期"}, {"fyje", "交费金额"}, {"Sfdw", "收费单位", 110}, {"Jffs", "交费方式"},
                     {"jfzq", "交费周期"}, {"Jsr", "经手人"}, {"Bz", "备注", 120}, {"sscd", "所属车队"}},
    });
    // The amount column is njje, the name in the due table, and not Njfy as in cl_yjjlb.
    DueRows::addReminder({
        .kind = DueKind::Inspection, .table = QStringLiteral("cl_njdqb"),
        .dueColumn = QStringLiteral("Xcnjrq"), .orderColumn = QStringLiteral("cxXcnjrq"),
        .tab = QStringLiteral("年检到期"), .questionPrefix = DueRows::kAskPlate,
        .questionField = QStringLiteral("cphm"), .redHandled = true,
        .popupName = QStringLiteral("MSNPopUp5"), .popupTitle = QStringLiteral("到期提示(有年检到期)"),
        .popupTextHead = QStringLiteral("有年检到期"), .popupTextTail = QStringLiteral("条"),
        .columns = {{"sfcl", "处理否", 50}, {"cphm", "车牌号"}, {"Njrq", "年检日期"}, {"Njh", "年检号", 110},
                     {"njje", "年检金额"}, {"xcnjrq", "到期日期"}, {"Cgsmc", "车管所名称", 110}, {"bz", "备注", 120},
                     {"Jsr", "经手人"}, {"sscd", "所属车队"}},
    });
}

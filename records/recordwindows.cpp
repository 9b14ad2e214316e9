/*
 * Builds the add and edit dialogs and the list windows for fees, violations, inspections and
 * insurance. Functions in the anonymous namespace describe a window as data, starting from formOf
 * or listOf and then changing single settings. The window constructors pass that data with the
 * matching Records::Kind to ComplianceForm or ComplianceList. Saving goes through writeRecord and
 * deleting through the step that withDelete adds, and both end in the Records functions. Work on
 * live widgets, such as PeriodLock or the preset date boxes, waits for the constructor bodies,
 * since the base constructor has to run first.
 */
#include "records/recordwindows.h"

#include "core/formats.h"
#include "core/numbering.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>

using Records::Kind;

// ================================================================ the kit's parts

ComplianceForm::ComplianceForm(const FormSpec& decl, const Kind& kind, QWidget* parent)
    : MasterForm(decl, parent), m_kind(kind) {}

// The unnamed second parameter is the slot for a new row's id; this override leaves it untouched,
// so a caller cannot learn the id from it. A refusal from the Records functions is passed on as it
// is.
std::optional<Master::Refusal> ComplianceForm::writeRecord(const Master::Texts& texts, qint64*) {
    // An edit finds its row by rowId() and passes no document number. An add passes the number as
    // it stands in the djh field, the one the user has seen, instead of drawing another here.
    if (editing()) return Records::EditRecord(m_kind, texts, rowId());
    return Records::AddRecord(m_kind, texts, text(QStringLiteral("djh")));
}

namespace {

// The spec is taken by value, so the caller's copy stays as it was. The delete order is replaced
// and not extended: a step already in the spec would be lost.
ListWindowSpec withDelete(ListWindowSpec decl, const Kind& kind) {
    // The lambda keeps a reference to kind, which therefore has to outlive the list window. It
    // runs long after this function has returned, when a row is deleted. A row without iid would
    // give 0 as the id.
    decl.deleteOrder = {Master::DeleteRun(
        [&kind](const Master::Values& row) { Records::DeleteRecord(kind, row.value(QStringLiteral("iid")).toLongLong()); })};
    return decl;
}

}  // namespace

// The delete step goes into the spec before the base constructor receives it, so every list built
// on this class deletes through Records::DeleteRecord with its own kind.
ComplianceList::ComplianceList(const ListWindowSpec& decl, const Kind& kind, QWidget* parent)
    : MasterListWindow(withDelete(decl, kind), parent) {}

namespace {

// The form of a kind: its fields, the add dialog's or the edit dialog's checks, numbered
// by the kind's generator.
FormSpec formOf(const QString& caption, const Kind& kind, bool edit, const QList<FieldSpec>& fields) {
    // The document-number field is appended after the kind's own fields, so the builders below do
    // not list it; writeRecord relies on it being there under the name djh.
    FormSpec s;
    s.caption = caption;
    s.fields = fields;
    s.fields << NumberNoField();
    s.record = kind.record;
    // The checks are replaced in the form's own copy of the record, so the shared kind keeps its
    // add checks for the next add dialog.
    if (edit) s.record.checks = kind.editChecks;
    s.record.numbered = kind.doc;
    s.isEdit = edit;
    s.firstField = QStringLiteral("Edit1");
    return s;
}

// Field names in Enter order: chain(3) gives Edit1, Edit2, Edit3, and chain(0) gives an empty
// list. It fits only forms whose fields are numbered from Edit1 without a gap.
QStringList chain(int count) {
    QStringList out;
    for (int i = 1; i <= count; ++i) out << QStringLiteral("Edit%1").arg(i);
    return out;
}

// A record list: plate (prefix), the two date boxes on `dateColumn`, the fleet box where
// the list has one; 修改 and 删除 need the modify right; 删除 names the plate.
ListWindowSpec listOf(const QString& caption, const QString& table, const QString& dateColumn, const QString& dateLabel,
                      Tables::FleetScope fleet, const QList<GridColumn>& columns) {
    // Sets the defaults shared by the four lists. The callers then override single settings, so a
    // change here reaches each list that does not set the same value itself.
    ListWindowSpec s;
    s.caption = caption;
    s.table = Tables::RecordTable(table, dateColumn, Master::Match::Prefix, fleet);
    // The positions matter: 0 is the plate, 1 the start date and 2 the end date. pickNext below
    // and the TFormwzjlcx constructor address the boxes by these numbers, so a new box belongs at
    // the end.
    s.boxes = {{QStringLiteral("车牌号"), QStringLiteral("Edit1")},
               {dateLabel + QStringLiteral("从"), QStringLiteral("Edit2"), SearchBoxSpec::Date},
               {QStringLiteral("到"), QStringLiteral("Edit3"), SearchBoxSpec::Date}};
    // Links the start date to box 2, the end date, so that picking the one leads on to the other.
    s.boxes[1].pickNext = 2;
    // Only FleetScope::Box gets a fourth box, at position 3. With Session, used for fees and
    // violations, there is no fleet box to search by.
    if (fleet == Tables::FleetScope::Box) {
        SearchBoxSpec box{QStringLiteral("所属车队"), QStringLiteral("cbsscd"), SearchBoxSpec::Fleet};
        box.fleets = Tables::FleetSource::VehicleFleets;
        s.boxes << box;
    }
    s.columns = columns;
    s.closeCaption = QStringLiteral("返回");
    s.enforceModifyRight = true;
    s.deleteAsk = ListWindowSpec::DeleteAsk::Plate;
    s.firstLoad = ListWindowSpec::FirstLoad::DateWindow;
    s.wheelMovesRow = true;
    return s;
}

// ================================================================ statutory fees

QList<FieldSpec> feeFields() {
    // The two choices are the same constants that PeriodLock compares with, so the lock keeps
    // working if their wording changes.
    FieldSpec mode = ComboField(QStringLiteral("Jffs"), QStringLiteral("交费方式"), QStringLiteral("Edit6"),
                                {Records::kOnce, Records::kPeriodic});
    // With free typing off, the text can only be one of the offered choices or empty, which keeps
    // the exact comparison in PeriodLock reliable.
    mode.comboEditable = false;
    // The Edit numbers run from 1 to 9 in list order, which chain(9) in feeForm depends on. A
    // field inserted in the middle means renumbering the rest, including the Edit4 that the date
    // field names as its follower.
    return {VehicleField(QStringLiteral("Cphm"), QStringLiteral("车牌号码"), QStringLiteral("Edit1")),
            Field(QStringLiteral("Fymc"), QStringLiteral("费用名称"), QStringLiteral("Edit2"), FieldSpec::CodeName),
            DateField(QStringLiteral("Jfrq"), QStringLiteral("交费日期"), QStringLiteral("Edit3"), {}, QStringLiteral("Edit4")),
            NumberField(QStringLiteral("Jfje"), QStringLiteral("交费金额"), QStringLiteral("Edit4")),
            Field(QStringLiteral("Sfdw"), QStringLiteral("收费单位"), QStringLiteral("Edit5"), FieldSpec::PartnerUnit),
            mode,
            NumberField(QStringLiteral("Zqsl"), QStringLiteral("周期(月)"), QStringLiteral("Edit7")),
            Field(QStringLiteral("Jsr"), QStringLiteral("经手人"), QStringLiteral("Edit8"), FieldSpec::Employee),
            Field(QStringLiteral("Bz"), QStringLiteral("备注"), QStringLiteral("Edit9"))};
}

FormSpec feeForm(bool edit) {
    FormSpec s = formOf(edit ? QStringLiteral("修改规费") : QStringLiteral("新增规费"), Records::Fees(), edit, feeFields());
    // Both dialogs use the full chain, while today's date is set only for a new fee; an edit has
    // to show the date already stored.
    s.enterChain = chain(9);
    if (!edit) s.todayColumns = {QStringLiteral("Jfrq")};
    return s;
}

// The period can be typed only for a fee paid by period; checked whenever the mode
// changes and whenever the period field is entered.
class PeriodLock : public QObject {
public:
    // The form becomes the parent and deletes the lock, which is why callers need not keep the
    // pointer. The form must already have its fields, with Jffs as a combo box and Zqsl as a line
    // edit: the casts give null for another type, and both pointers are used at once.
    PeriodLock(MasterForm* form)
        : QObject(form), m_mode(qobject_cast<QComboBox*>(form->field(QStringLiteral("Jffs")))),
          m_period(qobject_cast<QLineEdit*>(form->field(QStringLiteral("Zqsl")))) {
        // Passing this as the context object ends the connection together with the lock.
        connect(m_mode, &QComboBox::currentTextChanged, this, [this] { apply(); });
        m_period->installEventFilter(this);
        // Sets the starting state, since the signal reports only later changes of the mode.
        apply();
    }

protected:
    // Returning false lets the event continue to the line edit, so the field still takes focus
    // normally.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusIn) apply();
        return false;
    }

private:
    // Read-only is not the same as cleared: if 6 is typed under kPeriodic and the mode then goes
    // to kOnce, the 6 stays in the field and cannot be edited. An empty mode locks the field too.
    void apply() { m_period->setReadOnly(m_mode->currentText() != Records::kPeriodic); }
    QComboBox* m_mode;
    QLineEdit* m_period;
};

ListWindowSpec feeList() {
    ListWindowSpec s = listOf(QStringLiteral("规费管理"), QStringLiteral("cl_gfglb"), QStringLiteral("Jfrq"),
                              QStringLiteral("交费日期"), Tables::FleetScope::Session,
                              Columns({{"Cphm", "车牌号码"}, {"Fymc", "费用名称"}, {"Jfrq", "交费日期"}, {"Jfje", "交费金额"},
                                       {"Sfdw", "收费单位"}, {"Jffs", "交费方式"}, {"Zqsl", "交费周期"}, {"Jsr", "经手人"},
                                       {"Bz", "备注"}, {"sscd", "所属车队"}}));
    // This and the next setting undo or add to what listOf chose; the wheel setting in particular
    // is true there, so both have to come after the call.
    s.windowDatesShown = false;
    s.wheelMovesRow = false;
    s.afterEdit = ListWindowSpec::AfterEdit::ReloadThenLocate;
    // The dialog gets the owner as its parent, and Qt deletes it with that owner at the latest.
    s.addForm = [](QWidget* owner) { return new TFormxzgf(owner); };
    s.editForm = [](QWidget* owner) { return new TFormxggf(owner); };
    return s;
}

// ================================================================ violations

FormSpec violationForm(bool edit) {
        // Neither dialog names a column to be filled with today's date, unlike the add dialogs for
        // the other three kinds.
        FormSpec s = formOf(edit ? QStringLiteral("修改违章记录") : QStringLiteral("新增违章信息"), Records::Violations(), edit,
                            {VehicleField(QStringLiteral("Cphm"), QStringLiteral("车牌号码"), QStringLiteral("Edit1")),
                             Field(QStringLiteral("Wzxm"), QStringLiteral("违章项目"), QStringLiteral("Edit2"), FieldSpec::CodeName),
                             DateField(QStringLiteral("Wzrq"), QStringLiteral("违章日期"), QStringLiteral("Edit3"), {},
                                       QStringLiteral("Edit4")),
                             NumberField(QStringLiteral("Fkje"), QStringLiteral("罚款"), QStringLiteral("Edit4")),
                             NumberField(QStringLiteral("Kf"), QStringLiteral("扣分"), QStringLiteral("Edit5")),
                             Field(QStringLiteral("Jsrxm"), QStringLiteral("驾驶员"), QStringLiteral("Edit6"), FieldSpec::Driver),
                             Field(QStringLiteral("Wzdd"), QStringLiteral("违章地点"), QStringLiteral("Edit7")),
                             Field(QStringLiteral("bz"), QStringLiteral("备注"), QStringLiteral("Edit8"))});
        // Only the add dialog sets an Enter chain of its own; the edit dialog keeps the default of
        // FormSpec.
        if (!edit) s.enterChain = chain(8);
        return s;
}

// The column list includes sscd although the form has no such field: the fleet is shown here but
// not typed in the dialog.
ListWindowSpec violationList() {
    ListWindowSpec s = listOf(QStringLiteral("违章信息管理"), QStringLiteral("cl_wzjlb"), QStringLiteral("Wzrq"),
                              QStringLiteral("违章日期"), Tables::FleetScope::Session,
                              Columns({{"Cphm", "车牌号码"}, {"Wzxm", "违章项目"}, {"Wzrq", "违章日期"}, {"Fkje", "罚款金额"},
                                       {"Kf", "扣分"}, {"Jsrxm", "经手人"}, {"Wzdd", "违章地点"}, {"bz", "备注"},
                                       {"sscd", "所属车队"}}));
    // The whole table at first, although both date boxes show today.
    s.firstLoad = ListWindowSpec::FirstLoad::Table;
    s.reconnectOnShow = true;
    s.addForm = [](QWidget* owner) { return new TFormxzwzjl(owner); };
    s.editForm = [](QWidget* owner) { return new TFormxgwzjl(owner); };
    return s;
}

// ================================================================ annual inspections

FormSpec inspectionForm(bool edit) {
    // The two dialogs offer different vehicles: AllInScope for a new inspection, AvailableInScope
    // for an edit.
    FieldSpec plate = VehicleField(QStringLiteral("Cphm"), QStringLiteral("车牌号"), QStringLiteral("Edit1"),
                                   edit ? Lookups::VehicleChoice::AvailableInScope : Lookups::VehicleChoice::AllInScope);
    // The expiry date leads on to the remark field Edit8 only in the edit dialog; in the add
    // dialog its follower is left empty.
    FormSpec s = formOf(edit ? QStringLiteral("修改年检") : QStringLiteral("新增年检"), Records::Inspections(), edit,
                        {plate, Field(QStringLiteral("Njh"), QStringLiteral("年检号"), QStringLiteral("Edit2")),
                         DateField(QStringLiteral("Njrq"), QStringLiteral("年检日期"), QStringLiteral("Edit3"), {},
                                   QStringLiteral("Edit4")),
                         NumberField(QStringLiteral("Njfy"), QStringLiteral("年检费用"), QStringLiteral("Edit4")),
                         Field(QStringLiteral("Cgsmc"), QStringLiteral("车管所"), QStringLiteral("Edit5"), FieldSpec::PartnerUnit),
                         Field(QStringLiteral("Jsr"), QStringLiteral("经手人"), QStringLiteral("Edit6"), FieldSpec::Employee),
                         DateField(QStringLiteral("Dqrq"), QStringLiteral("到期日期"), QStringLiteral("Edit7"), {},
                                   edit ? QStringLiteral("Edit8") : QString()),
                         Field(QStringLiteral("Bz"), QStringLiteral("备注"), QStringLiteral("Edit8"))});
    if (!edit) {
        s.enterChain = chain(8);
        // Only the inspection date starts as today. The inspection number is filled in
        // TFormxznj::clearFields and not through the spec.
        s.todayColumns = {QStringLiteral("Njrq")};
    }
    return s;
}

// FleetScope::Box adds the fleet box. The day limit is written into the reload query that listOf
// has already built, so it has to follow that call.
ListWindowSpec inspectionList() {
    ListWindowSpec s = listOf(QStringLiteral("年检查询"), QStringLiteral("cl_yjjlb"), QStringLiteral("njrq"),
                              QStringLiteral("年检日期"), Tables::FleetScope::Box,
                              Columns({{"Cphm", "车牌号"}, {"Njh", "年检号"}, {"Njrq", "年检日期"}, {"Njfy", "年检费用"},
                                       {"Cgsmc", "车管所名称"}, {"Jsr", "经手人"}, {"Dqrq", "到期日期"}, {"Bz", "备注"},
                                       {"sscd", "所属车队"}, {"czy", "操作员"}}));
    // The dialogs reload the last 360 days of the operator's fleet scope.
    Tables::LimitToDateWindow(s.table.reload, QStringLiteral("njrq"), 360);
    s.addForm = [](QWidget* owner) { return new TFormxznj(owner); };
    s.editForm = [](QWidget* owner) { return new TFormxgnj(owner); };
    return s;
}

// ================================================================ insurance

FormSpec insuranceForm(bool edit) {
    // The amount paid: 缴费金额 in the add dialog (any key), 投保金额 in the edit dialog.
    FieldSpec amount = Field(QStringLiteral("Tbje"), edit ? QStringLiteral("投保金额") : QStringLiteral("缴费金额"),
                             QStringLiteral("Edit6"));
    amount.numeric = edit;
    // bxje is a plain field with no number check because its column in cl_bxjlb is text and keeps
    // what was typed. The amount field built above takes its place as Edit6, between the insurer
    // and the premium.
    FormSpec s = formOf(edit ? QStringLiteral("修改保险") : QStringLiteral("新增保险"), Records::Insurances(), edit,
                        {VehicleField(QStringLiteral("Cphm"), QStringLiteral("车牌号码"), QStringLiteral("Edit1")),
                         Field(QStringLiteral("Bsdh"), QStringLiteral("保单号码"), QStringLiteral("Edit2")),
                         DateField(QStringLiteral("Tbrq"), QStringLiteral("投保日期"), QStringLiteral("Edit3"), {},
                                   QStringLiteral("Edit4")),
                         Field(QStringLiteral("Bszl"), QStringLiteral("保险种类"), QStringLiteral("Edit4"), FieldSpec::CodeName),
                         Field(QStringLiteral("Bsgsmc"), QStringLiteral("保险公司"), QStringLiteral("Edit5"), FieldSpec::PartnerUnit),
                         amount, Field(QStringLiteral("bxje"), QStringLiteral("保费金额"), QStringLiteral("Edit7")),
                         Field(QStringLiteral("Jsr"), QStringLiteral("经手人"), QStringLiteral("Edit8"), FieldSpec::Employee),
                         DateField(QStringLiteral("Dqrq"), QStringLiteral("到期日期"), QStringLiteral("Edit9"), {},
                                   QStringLiteral("Edit10")),
                         Field(QStringLiteral("bz"), QStringLiteral("备注"), QStringLiteral("Edit10"))});
    // The edit chain goes from Edit6 straight to Edit8 and so passes over the premium in Edit7. In
    // the add chain the empty entry is the break between the two parts: Edit1 to Edit7, the empty
    // string, then Edit8 to Edit10.
    if (edit) {
        s.enterChain = {QStringLiteral("Edit1"), QStringLiteral("Edit2"), QStringLiteral("Edit3"), QStringLiteral("Edit4"),
                        QStringLiteral("Edit5"), QStringLiteral("Edit6"), QStringLiteral("Edit8"), QStringLiteral("Edit9"),
                        QStringLiteral("Edit10")};
    } else {
        // The chain ends at 保费金额; 经手人, 到期日期 and 备注 make a second one.
        s.enterChain = chain(7) + QStringList{QString()} + QStringList{QStringLiteral("Edit8"), QStringLiteral("Edit9"), QStringLiteral("Edit10")};
        // Only the start date is named here; the expiry date is not preset through this list.
        s.todayColumns = {QStringLiteral("Tbrq")};
        s.keptForNext = {QStringLiteral("bxje")};   // 保费金额 stays for the next policy
    }
    return s;
}

ListWindowSpec insuranceList() {
    ListWindowSpec s = listOf(QStringLiteral("保险信息"), QStringLiteral("cl_bxjlb"), QStringLiteral("Tbrq"),
                              QStringLiteral("日期"), Tables::FleetScope::Box,
                              Columns({{"Cphm", "车牌号"}, {"Bsdh", "保单号"}, {"Tbrq", "投保日期"}, {"Bszl", "保险种类"},
                                       {"Bsgsmc", "保险公司名称"}, {"Tbje", "投保金额"}, {"bxje", "保费金额"}, {"Jsr", "经手人"},
                                       {"Dqrq", "到期日期"}, {"bz", "备注"}, {"sscd", "所属车队"}, {"czy", "操作员"}}));
    s.reconnectOnShow = true;
    // The add dialog reloads the last 360 days, the edit dialog the last 390.
    s.table.editReload = s.table.reload;
    // LimitToDateWindow changes the query it is given, so the copy into editReload has to be made
    // first. If it were made after this line, the edit query would start out with the 360-day
    // limit already in it, and the 390 days below could not widen it to a row 375 days old.
    Tables::LimitToDateWindow(s.table.reload, QStringLiteral("Tbrq"), 360);
    Tables::LimitToDateWindow(s.table.editReload, QStringLiteral("Tbrq"), 390);
    s.addForm = [](QWidget* owner) { return new TFormxzbx(owner); };
    s.editForm = [](QWidget* owner) { return new TFormxgbx(owner); };
    return s;
}

}  // namespace

// ================================================================ the windows

TFormxzgf::TFormxzgf(QWidget* parent) : ComplianceForm(feeForm(false), Records::Fees(), parent) {
    setObjectName(QStringLiteral("TFormxzgf"));
    // Runs after the base constructor, which has created the mode and period fields that the lock
    // looks up. The pointer is dropped because the form owns the lock.
    new PeriodLock(this);
}

void TFormxzgf::afterWrite() {
    // A plate handed over by the status board serves the first fee only.
    m_presets.remove(QStringLiteral("cphm"));
    // The base step comes last, so it works with the presets as they are after the removal.
    ComplianceForm::afterWrite();
}

TFormxggf::TFormxggf(QWidget* parent) : ComplianceForm(feeForm(true), Records::Fees(), parent) {
    setObjectName(QStringLiteral("TFormxggf"));
    // The edit dialog needs its own lock, since the two fee dialogs share a spec builder but not a
    // constructor body.
    new PeriodLock(this);
}

TFormgfglcx::TFormgfglcx(QWidget* parent) : ComplianceList(feeList(), Records::Fees(), parent) {
    setObjectName(QStringLiteral("TFormgfglcx"));
}

// The dialog lives on the stack and exec() blocks, so the function returns only after it is
// closed. Whatever afterSave refers to has to stay valid until then.
void AddFeeForVehicle(const QString& plate, QWidget* owner, std::function<void()> afterSave) {
    TFormxzgf form(owner);
    // The plate and the callback have to be set before exec(), because the code after that call
    // runs only when the dialog has gone.
    form.preset(QStringLiteral("Cphm"), plate);
    form.setAfterSave(std::move(afterSave));
    form.exec();
}

TFormxzwzjl::TFormxzwzjl(QWidget* parent) : ComplianceForm(violationForm(false), Records::Violations(), parent) {
    setObjectName(QStringLiteral("TFormxzwzjl"));
}

TFormxgwzjl::TFormxgwzjl(QWidget* parent) : ComplianceForm(violationForm(true), Records::Violations(), parent) {
    setObjectName(QStringLiteral("TFormxgwzjl"));
}

// Positions 1 and 2 are the start and end date from listOf. The date is read once, so both boxes
// agree even if midnight passes in between.
TFormwzjlcx::TFormwzjlcx(QWidget* parent) : ComplianceList(violationList(), Records::Violations(), parent) {
    setObjectName(QStringLiteral("TFormwzjlcx"));
    const QString today = Fmt::date(QDate::currentDate());
    box(1)->setText(today);
    box(2)->setText(today);
}

TFormxznj::TFormxznj(QWidget* parent) : ComplianceForm(inspectionForm(false), Records::Inspections(), parent) {
    setObjectName(QStringLiteral("TFormxznj"));
}

// The base call has to come first: it clears the fields and would otherwise wipe the new
// inspection number. Because the number is requested here and not in the constructor, each
// clearing of the form brings a newly requested one.
void TFormxznj::clearFields() {
    ComplianceForm::clearFields();
    setText(QStringLiteral("Njh"), NextDocumentNo(DocKind::InspectionSerial));
}

// There is no clearFields override here, so this class does not replace the stored inspection
// number with a new one.
TFormxgnj::TFormxgnj(QWidget* parent) : ComplianceForm(inspectionForm(true), Records::Inspections(), parent) {
    setObjectName(QStringLiteral("TFormxgnj"));
}

TFormnjcx::TFormnjcx(QWidget* parent) : ComplianceList(inspectionList(), Records::Inspections(), parent) {
    setObjectName(QStringLiteral("TFormnjcx"));
}

// No extra step is needed in the body: what sets this dialog apart from the edit dialog, such as
// the kept premium and the split Enter chain, is already in the spec.
TFormxzbx::TFormxzbx(QWidget* parent) : ComplianceForm(insuranceForm(false), Records::Insurances(), parent) {
    setObjectName(QStringLiteral("TFormxzbx"));
}

TFormxgbx::TFormxgbx(QWidget* parent) : ComplianceForm(insuranceForm(true), Records::Insurances(), parent) {
    setObjectName(QStringLiteral("TFormxgbx"));
}

// The object name is the same text as the window entry of s_bxjl in the menu registration.
TFormbxcx::TFormbxcx(QWidget* parent) : ComplianceList(insuranceList(), Records::Insurances(), parent) {
    setObjectName(QStringLiteral("TFormbxcx"));
}

/*
 * Builds the reminder-item dialog and the list window that opens it from two specs, one for the
 * form and one for the list, which the classes hand to their base constructors. Record rules,
 * search plan and delete order come from system/otheritems, so the column names used here must
 * match the ones there. The dialog adds one behaviour of its own: a change of the project name or
 * of the date done may rewrite the due date.
 */
#include "system/otheritem_windows.h"

#include "system/otheritems.h"
#include "core/ui/guard.h"
#include "core/ui/widgetkit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The column keys are what proposeDueDate() reads and writes, and the control names are looked up
// again in the dialog's constructor. Renaming "ComboBox1", "Edit3", xmmc, blrq or dqrq here needs
// the same change there.
FormSpec otherItemForm() {
    FormSpec s;
    s.caption = QStringLiteral("编辑其它项目提醒");
    FieldSpec plate = LookupField(QStringLiteral("cphm"), QStringLiteral("车牌号码"), QStringLiteral("Edit1"),
                                  Lookups::Kind::Vehicle, QStringLiteral("cphm"));
    plate.pickerName = QStringLiteral("BitBtn6");
    plate.pickerShown = true;
    FieldSpec name = ComboField(QStringLiteral("xmmc"), QStringLiteral("项目名称"), QStringLiteral("ComboBox1"),
                                OtherItemNames());
    FieldSpec handler = Field(QStringLiteral("czy"), QStringLiteral("经手人"), QStringLiteral("Edit7"), FieldSpec::Employee);
    handler.pickerName = QStringLiteral("BitBtn5");
    handler.pickerShown = true;
    // The control names chain in field order: Edit3 names Edit7, Edit7 names Edit2, Edit2 names
    // Edit9. Keep the chain in step when fields are moved.
    handler.pickNext = QStringLiteral("Edit2");
    s.fields = {plate,
                name,
                DateField(QStringLiteral("blrq"), QStringLiteral("办理日期"), QStringLiteral("Edit3"), QStringLiteral("BitBtn3"),
                          QStringLiteral("Edit7")),
                handler,
                DateField(QStringLiteral("dqrq"), QStringLiteral("到期日期"), QStringLiteral("Edit2"), QStringLiteral("BitBtn4"),
                          QStringLiteral("Edit9")),
                Field(QStringLiteral("bzsm"), QStringLiteral("  备注"), QStringLiteral("Edit9")),
                NumberNoField()};
    s.record = OtherItemRecord();
    s.columnsPerRow = 1;
    s.firstField = QStringLiteral("Edit1");
    s.clearCombos = true;
    s.todayColumns = {QStringLiteral("blrq")};
    s.addMessage = QStringLiteral("新增保存成功");
    s.editMessage = QStringLiteral("修改成功");
    return s;
}

ListWindowSpec otherItemList() {
    ListWindowSpec s;
    s.caption = QStringLiteral("其它项目提醒管理");
    s.table.table = QStringLiteral("x_qttxb");
    s.table.search = OtherItemSearch();
    SearchBoxSpec from{QStringLiteral("   日期从"), QStringLiteral("Edit2"), SearchBoxSpec::Date};
    from.pickerName = QStringLiteral("BitBtn1");
    // Position 2, counted from zero in s.boxes, is the 到 box.
    from.pickNext = 2;
    SearchBoxSpec to{QStringLiteral("到"), QStringLiteral("Edit3"), SearchBoxSpec::Date};
    to.pickerName = QStringLiteral("BitBtn2");
    // The order of the boxes is a contract with OtherItemSearch(), whose pieces take their values
    // by position: 0 plate, 1 from, 2 to, 3 project name. The choices are written out here and not
    // taken from OtherItemNames(), so a name added to the intervals has to be added here as well.
    s.boxes = {{QStringLiteral("车牌号"), QStringLiteral("Edit1")},
               from,
               to,
               {QStringLiteral("项目名称"), QStringLiteral("ComboBox1"), SearchBoxSpec::Choice,
                {QStringLiteral("所有"), QStringLiteral("二级维护"), QStringLiteral("一级评定"), QStringLiteral("道路运输证"),
                 QStringLiteral("车辆行驶证"), QStringLiteral("罐体检测")}}};
    s.columns = {{QStringLiteral("Cphm"), QStringLiteral("车牌号"), 90},
                 {QStringLiteral("xmmc"), QStringLiteral("项目名称"), 110},
                 {QStringLiteral("blrq"), QStringLiteral("办理日期"), 90},
                 {QStringLiteral("bzsm"), QStringLiteral("备注说明"), 160},
                 {QStringLiteral("sscd"), QStringLiteral("所属车队"), 90},
                 {QStringLiteral("dqrq"), QStringLiteral("到期日期"), 90},
                 {QStringLiteral("czy"), QStringLiteral("操作员"), 80}};
    s.buttonNames = {{ListWindowSpec::Search, QStringLiteral("BitBtn3"), {}},
                     {ListWindowSpec::Add, QStringLiteral("BitBtn4"), {}},
                     {ListWindowSpec::Edit, QStringLiteral("BitBtn5"), {}},
                     {ListWindowSpec::Delete, QStringLiteral("BitBtn6"), {}},
                     {ListWindowSpec::Export, QStringLiteral("BitBtn7"), {}},
                     {ListWindowSpec::Close, QStringLiteral("BitBtn8"), QStringLiteral("返回")}};
    s.buttonsOnOwnRow = true;
    s.note = QStringLiteral("提示：请先点击新增按钮！");
    s.noteStyle = QStringLiteral("color: red");
    s.statusName = QStringLiteral("StatusBar1");
    s.countName = QStringLiteral("countLabel");
    s.exportXlsx = true;
    s.firstLoad = ListWindowSpec::FirstLoad::DateWindow;   // the last 360 days, shown in the boxes
    s.afterSave = ListWindowSpec::AfterSave::Search;
    s.deleteAsk = ListWindowSpec::DeleteAsk::Plate;
    s.deleteOrder = OtherItemDeleteOrder();
    // Adding and editing use the same dialog class.
    s.addForm = [](QWidget* owner) { return new TFormxzqt(owner); };
    s.editForm = [](QWidget* owner) { return new TFormxzqt(owner); };
    return s;
}

}  // namespace

// ---- dialog ----

TFormxzqt::TFormxzqt(QWidget* owner) : MasterForm(otherItemForm(), owner) {
    setObjectName(QStringLiteral("TFormxzqt"));
    QPushButton* ini = addButton(QStringLiteral("ini"), QStringLiteral("ini"));   // reset (hidden)
    ini->hide();
    // The base constructor has already built the controls, so they can be found by name here. Both
    // signals also fire for text set by code, not just for typing.
    connect(NamedChild<QComboBox>(this, "ComboBox1"), &QComboBox::currentTextChanged, this, [this] { proposeDueDate(); });
    connect(NamedChild<QLineEdit>(this, "Edit3"), &QLineEdit::textChanged, this, [this] { proposeDueDate(); });
    // The button is hidden, so a reset is started by clicking it from code.
    connect(ini, &QPushButton::clicked, this, [this] { Guarded([&] { startNew(); }); });
}

void TFormxzqt::proposeDueDate() {
    // No value leaves dqrq alone, while an empty text is a value and clears it, as happens with a
    // half-typed date. Writing dqrq changes neither of the two watched controls, so the proposal
    // does not trigger itself.
    if (const auto due = OtherItemDefaultDue(text(QStringLiteral("xmmc")), text(QStringLiteral("blrq"))))
        setText(QStringLiteral("dqrq"), *due);
}

// ---- list ----

TFormqtgl::TFormqtgl(QWidget* parent) : MasterListWindow(otherItemList(), parent) {
    setObjectName(QStringLiteral("TFormqtgl"));
    resize(900, 560);
}

/*
 * Builds the dialogs and list windows for customer debts. Spec functions describe fields, search
 * boxes and columns; the window classes pass these to their shared base classes and leave the
 * writes to Debts. A debt's number (zddh) links it to its repayments (qkdh). Adding or deleting a
 * repayment changes the debt's own sums, so the debt list is reopened after either, and the number
 * kept in SelectedDocumentNo leads back to the same debt. That number has to be stored before the
 * reopen, while the row it comes from is still current.
 */
#include "finance/debtwindows.h"

#include "core/ui/export.h"
#include "core/formats.h"
#include "core/ui/guard.h"
#include "core/ui/prompt.h"
#include "core/session.h"
#include "core/ui/widgetkit.h"
#include "finance/memopicker.h"
#include "core/ui/listgroups.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// A field with its 选择 button always shown.
FieldSpec Chosen(FieldSpec f, const QString& pickerName) {
    f.pickerName = pickerName;
    f.pickerShown = true;
    return f;
}

// A memo picked among the stored memo texts that begin with the field's text.
FieldSpec MemoPickField(const QString& column, const QString& label, const QString& objectName,
                        const QString& pickerName) {
    // The closure runs long after this function has returned, so it holds its own copy of
    // objectName and finds the edit in the form at the moment of picking.
    FieldSpec f = Field(column, label, objectName, FieldSpec::Custom);
    f.pickWith = [objectName](MasterForm& form) {
        auto* edit = form.findChild<QLineEdit*>(objectName);
        if (!edit) return false;
        // The result tells whether the text changed: a lookup that leaves the field as it was
        // counts as no pick, and so does a form without that edit.
        const QString before = edit->text();
        LookUpMemo(edit, Master::Match::Prefix, &form);
        return edit->text() != before;
    };
    // Matches the zy column, text(255) in both x_khqkmxb and x_hkb.
    f.maxLength = 255;
    return Chosen(f, pickerName);
}

// Takes the spec by value and returns the changed copy, so it can wrap a Field call inside a field
// list, as Chosen does.
FieldSpec ReadOnly(FieldSpec f) {
    f.readOnly = true;
    return f;
}

// Both tables call their own number zddh: read from the debt list it is the debt's number, read
// from the repayment list it is the repayment's. The link from a repayment to its debt is qkdh.
const QString kDebtNo = QStringLiteral("zddh");

// The number field is called djh here although the table stores it as zddh, so code that moves a
// number between the form and a row has to name both columns.
FormSpec debtForm(bool edit) {
    FormSpec s;
    s.caption = QStringLiteral("欠款登记");
    FieldSpec name = LookupField(QStringLiteral("khmc"), QStringLiteral("姓名"), QStringLiteral("Edit3"),
                                 Lookups::Kind::PartnerUnit, QStringLiteral("gsmc"));
    // Picking a customer also copies the partner's tell into the phone field lxdh, and Edit4 is
    // that same phone field.
    name.copies = {{QStringLiteral("tell"), QStringLiteral("lxdh")}};
    name.pickNext = QStringLiteral("Edit4");
    s.fields = {ReadOnly(Field(QStringLiteral("djh"), QStringLiteral("自动单号"), QStringLiteral("Edit1"))),
                Field(QStringLiteral("sddh"), QStringLiteral("手动单号"), QStringLiteral("Edit2")),
                Chosen(name, QStringLiteral("BitBtn3")),
                Field(QStringLiteral("lxdh"), QStringLiteral("联系电话"), QStringLiteral("Edit4")),
                Field(QStringLiteral("sfzh"), QStringLiteral("身份证号"), QStringLiteral("Edit5")),
                MemoPickField(QStringLiteral("zy"), QStringLiteral("摘要"), QStringLiteral("Edit6"), QStringLiteral("BitBtn4")),
                Field(QStringLiteral("qkje"), QStringLiteral("欠款金额"), QStringLiteral("Edit7")),
                Chosen(DateField(QStringLiteral("yghrq"), QStringLiteral("应归还日期"), QStringLiteral("Edit8"), {},
                                 QStringLiteral("Edit9")),
                       QStringLiteral("BitBtn5")),
                Chosen(DateField(QStringLiteral("djrq"), QStringLiteral("登记日期"), QStringLiteral("Edit9")),
                       QStringLiteral("BitBtn6"))};
    s.record.table = QStringLiteral("x_khqkmxb");
    // Ties the form to the Debt number series, which RegisterFinanceRules sets up for zddh of this
    // same table.
    s.record.numbered = DocKind::Debt;
    s.isEdit = edit;
    s.columnsPerRow = 1;
    s.firstField = QStringLiteral("Edit2");
    s.todayColumns = {QStringLiteral("djrq")};
    s.keptForNext = {QStringLiteral("lxdh")};   // the next debt keeps the phone typed for this one
    s.addMessage.clear();
    return s;
}

// The order of the fields matters: the constructor of TFormxzhk moves the first kDebtFields of
// them into the upper group. The debt's memo is named qkzy because zy is the repayment's own memo
// in this form.
FormSpec repaymentForm() {
    FormSpec s;
    s.caption = QStringLiteral("还款管理");
    // The debt repaid (the first seven, shown in their own group), then the repayment.
    s.fields = {ReadOnly(Field(QStringLiteral("qkdh"), QStringLiteral("欠款单号"), QStringLiteral("Edit1"))),
                ReadOnly(Field(QStringLiteral("khmc"), QStringLiteral("姓名"), QStringLiteral("Edit2"))),
                ReadOnly(Field(QStringLiteral("qkzy"), QStringLiteral("摘要"), QStringLiteral("Edit5"))),
                ReadOnly(Field(QStringLiteral("qkje"), QStringLiteral("本张单据总欠"), QStringLiteral("Edit6"))),
                ReadOnly(Field(QStringLiteral("yhkje"), QStringLiteral("本张单据已还款"), QStringLiteral("Edit7"))),
                ReadOnly(Field(QStringLiteral("lxdh"), QStringLiteral("联系电话"), QStringLiteral("Edit3"))),
                ReadOnly(Field(QStringLiteral("sfzh"), QStringLiteral("身份证号"), QStringLiteral("Edit4"))),
                ReadOnly(Field(QStringLiteral("djh"), QStringLiteral("自动单号"), QStringLiteral("Edit8"))),
                Field(QStringLiteral("sddh"), QStringLiteral("手工单号"), QStringLiteral("Edit9")),
                MemoPickField(QStringLiteral("zy"), QStringLiteral("还款摘要"), QStringLiteral("Edit11"),
                              QStringLiteral("BitBtn3")),
                Field(QStringLiteral("hkje"), QStringLiteral("还款金额"), QStringLiteral("Edit10")),
                Field(QStringLiteral("djrq"), QStringLiteral("登记日期"), QStringLiteral("Edit12"))};   // typed, no picker
    s.record.table = QStringLiteral("x_hkb");
    s.record.numbered = DocKind::Repayment;
    s.columnsPerRow = 2;
    s.firstField = QStringLiteral("Edit9");
    s.todayColumns = {QStringLiteral("djrq")};
    return s;
}

ListWindowSpec debtList() {
    ListWindowSpec s;
    s.caption = QStringLiteral("欠款还款管理");
    s.table.table = QStringLiteral("x_khqkmxb");
    SearchBoxSpec state{QStringLiteral(""), QStringLiteral("RadioGroup1"), SearchBoxSpec::Radio,
                        {QStringLiteral("所有"), QStringLiteral("已付清"), QStringLiteral("未付清")}};
    state.radioNames = {QStringLiteral("RadioButton1"), QStringLiteral("RadioButton2"), QStringLiteral("RadioButton3")};
    s.boxes = {{QStringLiteral("客户名称"), QStringLiteral("Edit1")},
               DateBox(QStringLiteral("登记日期从"), QStringLiteral("Edit2"), QStringLiteral("BitBtn10"), 2),
               DateBox(QStringLiteral("到"), QStringLiteral("Edit3"), QStringLiteral("BitBtn11")),
               state};
    // The values in b follow the order of s.boxes: 0 name, 1 from, 2 to, 3 the caption of the
    // chosen radio button. A box added or moved above shifts these indexes.
    s.search = [](Query& q, const QStringList& b) {
        // The state is recognised by the caption itself, so the texts here must equal those in the
        // radio box. Any other text, 所有 included, gives All.
        const Debts::State st = b.at(3) == QStringLiteral("已付清")   ? Debts::State::Paid
                                : b.at(3) == QStringLiteral("未付清") ? Debts::State::Unpaid
                                                                      : Debts::State::All;
        // The braces fill Debts::Filter by position: name, from, to, state. OpenDebts throws
        // InputError for a date it cannot read.
        Debts::OpenDebts(q, {b.at(0), b.at(1), b.at(2), st});
    };
    s.note = QStringLiteral("提示:先选中一条要还款的记录，再点下面的“新增还款”按钮 (先点新增按钮)");
    s.noteStyle = QStringLiteral("color: red");
    s.columns = {{QStringLiteral("zddh"), QStringLiteral("自动单号"), 130},
                 {QStringLiteral("sddh"), QStringLiteral("手工单号")},
                 {QStringLiteral("khmc"), QStringLiteral("姓名"), 120},
                 {QStringLiteral("zy"), QStringLiteral("摘要"), 140},
                 {QStringLiteral("qkje"), QStringLiteral("欠款金额")},
                 {QStringLiteral("yhkje"), QStringLiteral("已还款金额")},
                 {QStringLiteral("whkje"), QStringLiteral("未还款金额")},
                 {QStringLiteral("yghrq"), QStringLiteral("应归还日期"), 90},
                 {QStringLiteral("lxdh"), QStringLiteral("客户联系电话"), 100},
                 {QStringLiteral("djrq"), QStringLiteral("登记日期"), 90},
                 {QStringLiteral("czy"), QStringLiteral("操作员")},
                 {QStringLiteral("sfzh"), QStringLiteral("身份证号"), 140}};
    DetailSpec repayments;
    repayments.columns = {{QStringLiteral("qkdh"), QStringLiteral("欠款单号"), 130},
                          {QStringLiteral("zddh"), QStringLiteral("自动单号"), 130},
                          {QStringLiteral("sddh"), QStringLiteral("手动单号")},
                          {QStringLiteral("khmc"), QStringLiteral("姓名"), 120},
                          {QStringLiteral("zy"), QStringLiteral("摘要"), 140},
                          {QStringLiteral("hkje"), QStringLiteral("还款金额")},
                          {QStringLiteral("lxdh"), QStringLiteral("客户联系电话"), 100},
                          {QStringLiteral("sfzh"), QStringLiteral("身份证号"), 140},
                          {QStringLiteral("djrq"), QStringLiteral("登记日期"), 90},
                          {QStringLiteral("czy"), QStringLiteral("操作员")}};
    // Loads the repayments whose qkdh is the number of the list's current debt.
    repayments.load = [](Query& detail, const Query& list) { Debts::OpenRepayments(detail, list.str(kDebtNo)); };
    // This copies the detail spec, so its columns and loader must be complete by now.
    s.detail = repayments;
    s.buttonNames = BitBtnNames(s.buttons);
    s.buttonsOnOwnRow = true;
    s.countLabel.clear();
    // The window keeps the clicked debt's number itself, through the rowClicked connection in its
    // constructor.
    s.storeClickedId = false;
    s.firstLoad = ListWindowSpec::FirstLoad::DateWindow;
    s.windowDays = 180;
    s.afterSave = ListWindowSpec::AfterSave::Reopen;
    s.addForm = [](QWidget* owner) { return new TFormqkdj(owner, false); };
    return s;
}

// Each row is a sum over a customer's name and phone, not a stored record, so the window has no
// add, edit or delete buttons and no row id to remember.
ListWindowSpec balanceList() {
    ListWindowSpec s;
    s.caption = QStringLiteral("欠款统计");
    s.table.table = QStringLiteral("x_khqkmxb");
    s.boxes = {{QStringLiteral("客户名称"), QStringLiteral("Edit1")},
               DateBox(QStringLiteral("登记日期从"), QStringLiteral("Edit2"), QStringLiteral("BitBtn4"), 2),
               DateBox(QStringLiteral("到"), QStringLiteral("Edit3"), QStringLiteral("BitBtn5"))};
    // Same positional rule as in the debt list: the three boxes fill name, from and to of
    // BalanceFilter.
    s.search = [](Query& q, const QStringList& b) { Debts::OpenBalances(q, {b.at(0), b.at(1), b.at(2)}); };
    s.columns = {{QStringLiteral("khmc"), QStringLiteral("客户名称"), 160},
                 {QStringLiteral("lxdh"), QStringLiteral("联系电话"), 120},
                 {QStringLiteral("yqkje"), QStringLiteral("总欠款金额"), 110}};
    s.buttons = ListWindowSpec::Search | ListWindowSpec::Export | ListWindowSpec::Close;
    // The names are derived from the value of s.buttons, so this has to come after the buttons are
    // chosen.
    s.buttonNames = BitBtnNames(s.buttons);
    s.countLabel = QStringLiteral("总记录数：");
    s.statusName = QStringLiteral("StatusBar1");
    // Has to be a column that OpenBalances returns; yqkje is the balance of each row, so the total
    // is what all the listed customers owe together.
    s.sumField = QStringLiteral("yqkje");
    s.sumLabel = QStringLiteral("总欠金额：");
    s.storeClickedId = false;
    s.keepListOnError = true;
    s.firstLoad = ListWindowSpec::FirstLoad::DateWindow;
    s.windowDays = 180;
    return s;
}

}  // namespace

// ================================================================ 欠款登记

namespace {

// Must equal the number of fields before djh in repaymentForm: qkdh, khmc, qkzy, qkje, yhkje, lxdh
// and sfzh. With another value a field would land in the wrong group.
constexpr int kDebtFields = 7;   // the fields of the debt repaid, at the head of the repayment form

// Moves the first `count` fields of a form's grid (label, field and what stands beside it)
// into `group`, and the others up to fill the grid from its first row, two a row in both.
void splitFields(QGridLayout* grid, const QList<QWidget*>& fields, int count, QGroupBox* group) {
    // Constructed on the group, the layout becomes the group's own, so widgets added to it also
    // become children of the group.
    auto* upper = new QGridLayout(group);
    // First every cell is looked up, then all items are taken out, and only then are they placed
    // again. Placing while looking up would put moved items on positions still held by fields not
    // yet read.
    QList<QList<QLayoutItem*>> cells;
    for (QWidget* field : fields) {
        int row = 0, col = 0, rows = 0, cols = 0;
        grid->getItemPosition(grid->indexOf(field), &row, &col, &rows, &cols);
        QList<QLayoutItem*> cell;
        // A field takes three columns: the label to its left, the field, and what stands to its
        // right. An empty position gives null, which is kept so that k below still tells which of
        // the three an item is.
        for (int c = col - 1; c <= col + 1; ++c) cell << grid->itemAtPosition(row, c);
        cells << cell;
    }
    for (const QList<QLayoutItem*>& cell : cells)
        for (QLayoutItem* item : cell)
            if (item) grid->takeAt(grid->indexOf(item));
    for (int i = 0; i < cells.size(); ++i) {
        QGridLayout* to = i < count ? upper : grid;
        // The position counts from zero again in each grid. With count 7, field 6 goes to slot 6
        // of the group, row 3, columns 0 to 2; field 10 goes to slot 3 of the form's grid, row 1,
        // columns 3 to 5.
        const int slot = i < count ? i : i - count;
        for (int k = 0; k < 3; ++k) {
            QLayoutItem* item = cells.at(i).at(k);
            if (!item) continue;
            const int row = slot / 2, col = (slot % 2) * 3 + k;
            if (QLayout* l = item->layout()) {
                // Qt refuses to add a layout that still has a parent, so it is detached first.
                if (l->parent()) l->setParent(nullptr);
                to->addLayout(l, row, col);
            } else if (QWidget* w = item->widget()) {
                to->addWidget(w, row, col);
                // addWidget wraps the widget in a new item. The old one was taken out of its
                // layout and belongs to nobody, so it is deleted here; the widget itself lives on.
                delete item;
            } else {
                // A spacer is neither a layout nor a widget; the item itself moves and the new
                // grid owns it.
                to->addItem(item, row, col);
            }
        }
    }
}

// The pickers of the debt dialogs are captioned 选择.
void CaptionChooseButtons(MasterForm* form, std::initializer_list<const char*> columns) {
    // A column without a pick button is passed over.
    for (const char* c : columns)
        if (QPushButton* b = form->pickButton(QString::fromLatin1(c))) b->setText(QStringLiteral("选择"));
}

}  // namespace

TFormqkdj::TFormqkdj(QWidget* owner, bool edit) : MasterForm(debtForm(edit), owner) {
    setObjectName(QStringLiteral("TFormqkdj"));
    CaptionChooseButtons(this, {"khmc", "zy", "yghrq", "djrq"});
}

// The list's row has the number under zddh, while the form's field is djh, so it is set separately
// after the fields that share a name.
void TFormqkdj::fillFrom(const Query& debt) {
    fill(debt);
    setText(QStringLiteral("djh"), debt.str(kDebtNo));
}

// The row id is passed only when editing, and its presence is what makes SaveDebt update that row
// instead of inserting a new debt.
std::optional<Master::Refusal> TFormqkdj::writeRecord(const Master::Texts& texts, qint64*) {
    const auto iid = editing() ? std::optional<qint64>(rowId()) : std::nullopt;
    return Debts::SaveDebt(texts, text(QStringLiteral("djh")), iid);
}

// ================================================================ 还款管理

TFormxzhk::TFormxzhk(QWidget* owner) : MasterForm(repaymentForm(), owner) {
    setObjectName(QStringLiteral("TFormxzhk"));
    CaptionChooseButtons(this, {"zy"});
    // The debt repaid in a group of its own above the repayment's fields.
    QList<QWidget*> fields;
    // Hidden fields are left out; the rest keep the order of the spec, on which the split relies.
    for (const FieldSpec& f : desc().fields)
        if (!f.hidden) fields << field(f.column);
    auto* debt = new QGroupBox(this);
    // Relies on the fields panel being laid out by a QGridLayout; the cast is not checked.
    splitFields(static_cast<QGridLayout*>(m_fieldsPanel->layout()), fields, kDebtFields, debt);
    // Inserting at the panel's own index puts the group directly above it.
    m_outer->insertWidget(m_outer->indexOf(m_fieldsPanel), debt);
}

void TFormxzhk::showDebt(const Query& debt) {
    preset(QStringLiteral("qkdh"), debt.str(kDebtNo));
    for (const char* c : {"khmc", "lxdh", "sfzh"}) preset(QString::fromLatin1(c), debt.str(QString::fromLatin1(c)));
    // The debt's memo goes to qkzy, leaving zy free for the memo of this repayment.
    preset(QStringLiteral("qkzy"), debt.str(QStringLiteral("zy")));
    preset(QStringLiteral("qkje"), Fmt::number(debt.num(QStringLiteral("qkje"))));
    // The sum is read afresh from the stored repayments instead of from the list's yhkje column,
    // which dates from the last time the list was opened.
    const double repaid = Debts::RepaidSum(debt.str(kDebtNo));
    // A debt without repayments shows an empty field instead of 0, just as its stored yhkje is
    // empty before the first one.
    preset(QStringLiteral("yhkje"), Debts::HasRepayments(debt.str(kDebtNo)) ? Fmt::number(repaid) : QString());
}

std::optional<Master::Refusal> TFormxzhk::writeRecord(const Master::Texts& texts, qint64*) {
    return Debts::SaveRepayment(texts, text(QStringLiteral("djh")));
}

// Closes after one repayment. Accepting is what makes onAddRepayment reload the list.
void TFormxzhk::afterWrite() {
    Prompt::info(savedMessage(QStringLiteral("还款保存成功！")));
    accept();
}

// The repayment is already stored, so the dialog ends as accepted and the list is reloaded for it
// too.
void TFormxzhk::afterAlreadySaved() { accept(); }

// ================================================================ 欠款还款管理

TFormkhqkcx::TFormkhqkcx(QWidget* parent) : MasterListWindow(debtList(), parent) {
    setObjectName(QStringLiteral("TFormkhqkcx"));
    // Keeps the number of the clicked debt for the later return to it.
    connect(m_grid, &DataGrid::rowClicked, this, [this] { SelectedDocumentNo = m_list.str(kDebtNo); });
    // The repayments of the chosen debt in the group 还款明细记录, their buttons under them.
    QGroupBox* repayments = GroupDetail(this, QStringLiteral("还款明细记录"));
    auto* buttons = new QHBoxLayout;
    // Makes one button and connects it to a member function. The inner closure copies f because it
    // outlives this constructor, and the handler runs inside Guarded.
    const auto on = [this, repayments, buttons](const QString& caption, const QString& name,
                                                 void (TFormkhqkcx::*f)()) {
        QPushButton* b = NamedButton(repayments, name, caption);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, f] { Guarded([&] { (this->*f)(); }); });
    };
    on(QStringLiteral("新增还款"), QStringLiteral("BitBtn7"), &TFormkhqkcx::onAddRepayment);
    on(QStringLiteral("删除还款"), QStringLiteral("BitBtn8"), &TFormkhqkcx::onDeleteRepayment);
    on(QStringLiteral("导出还款"), QStringLiteral("BitBtn9"), &TFormkhqkcx::onExportRepayments);
    buttons->addStretch();
    // Appending to the group's box layout puts the buttons below the repayments; the cast relies
    // on GroupDetail giving the group such a layout.
    static_cast<QBoxLayout*>(repayments->layout())->addLayout(buttons);
}

// Returns null when the debt may not be edited. SaveDebt refuses such an edit as well, which
// covers a repayment added while the dialog is open.
QDialog* TFormkhqkcx::createEditForm() {
    const QString number = m_list.str(kDebtNo);
    if (Debts::HasRepayments(number)) {
        Prompt::warning(QStringLiteral("存在还款记录了，不能修改了！"));
        return nullptr;
    }
    SelectedDocumentNo = number;
    auto* f = new TFormqkdj(this, true);
    f->fillFrom(m_list);
    f->setAfterSave([this] { reloadAfterSave(true); });
    return f;
}

// Does nothing when the list is closed or the debt is no longer in it, for example when a
// repayment has settled it and the filter shows only unpaid debts.
void TFormkhqkcx::locateSelectedDebt() {
    if (m_list.isOpen() && m_list.locate(kDebtNo, SelectedDocumentNo)) m_grid->showQueryRow();
}

void TFormkhqkcx::afterEdit() { locateSelectedDebt(); }

QString TFormkhqkcx::deleteQuestion() const {
    return QStringLiteral("您确定要删除自动单号为：") + m_list.str(kDebtNo) + QStringLiteral("记录吗？");
}

bool TFormkhqkcx::deleteCurrent() {
    if (!Prompt::ask(deleteQuestion())) return false;
    // Both keys are needed: the row id finds the debt, the number finds its repayments. They are
    // read before the reopen, while the debt is still the current row.
    Debts::DeleteDebt(m_list.integer(QStringLiteral("iid")), m_list.str(kDebtNo));
    m_list.reopen();
    return true;
}

void TFormkhqkcx::onAddRepayment() {
    // Without a current debt there is nothing to repay.
    if (!m_list.isOpen() || m_list.isEmpty() || m_list.eof()) return;
    SelectedDocumentNo = m_list.str(kDebtNo);
    TFormxzhk d(this);
    d.showDebt(m_list);
    // After a cancel nothing was written, so the list stays as it is.
    if (d.exec() != QDialog::Accepted) return;
    m_list.reopen();
    locateSelectedDebt();
    refresh();
}

void TFormkhqkcx::onDeleteRepayment() {
    if (!m_detail.isOpen() || m_detail.isEmpty() || m_detail.eof()) return;
    const QString number = m_detail.str(kDebtNo);
    if (!Prompt::ask(QStringLiteral("您确定要删除自动单号为：") + number + QStringLiteral("记录吗？"))) return;
    // Read from the repayment itself and before it is deleted, so the return goes to the debt it
    // belonged to.
    SelectedDocumentNo = m_detail.str(QStringLiteral("qkdh"));
    Debts::DeleteRepayment(number);
    m_list.reopen();
    locateSelectedDebt();
    refresh();
}

void TFormkhqkcx::onExportRepayments() {
    // The whole grid is exported, so unlike deletion this needs no current row.
    if (!m_detail.isOpen() || m_detail.isEmpty()) return;
    ExportGridToExcelOle(m_detailGrid);
}

// ================================================================ 欠款统计

TFormqktj::TFormqktj(QWidget* parent) : MasterListWindow(balanceList(), parent) { setObjectName(QStringLiteral("TFormqktj")); }

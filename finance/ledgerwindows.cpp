/*
 * Builds the windows for invoices, income records and income statistics on the shared list window
 * and form classes. Functions at the top describe each window as data: its fields, search boxes,
 * columns and buttons. The classes below them add what such a description cannot express, such as
 * the running tax calculation, saving through the finance rules and printing. A search passes the
 * box texts by position to the rules, which fill the window's query. An edit dialog collects its
 * fields, writes them in writeRecord and reports the result in afterWrite.
 */
#include "finance/ledgerwindows.h"

#include "core/ui/guard.h"
#include "core/ui/widgetkit.h"
#include "core/ui/prompt.h"
#include "core/report/reportforms.h"
#include "finance/cashwindows.h"
#include "finance/vehiclestats.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// A partner unit for a form's field, looked up by its text.
FieldSpec PartnerSearchField(const QString& column, const QString& label, const QString& objectName,
                             const QString& pickerName) {
    // A custom field whose picker writes into the edit itself. The edit is looked up by object
    // name when the picker runs, so objectName must be the name the form gives to that edit.
    FieldSpec f = Field(column, label, objectName, FieldSpec::Custom);
    f.pickerName = pickerName;
    // objectName is captured by value, because the picker runs long after this function has
    // returned. If the form has no such edit, the result is false and nothing is picked.
    f.pickWith = [objectName](MasterForm& form) {
        auto* edit = form.findChild<QLineEdit*>(objectName);
        return edit && PickPartnerUnit(edit, nullptr, &form);
    };
    return f;
}

// ---------------------------------------------------------------- invoices

FormSpec invoiceForm(bool edit) {
    FormSpec s;
    s.caption = QStringLiteral("编辑发票");
    // The object names are more than labels: the constructor of TFormxzfp fetches the boxes by
    // them, and recompute relies on Edit5 to Edit8 being amount, rate, tax and total. Renaming or
    // swapping them here means changing the class too. The column names are the keys that
    // Invoices::Save reads.
    s.fields = {ComboField(QStringLiteral("fplb"), QStringLiteral("发票类别"), QStringLiteral("cbfplb"),
                           {QStringLiteral("进项"), QStringLiteral("出项")}),
                ComboField(QStringLiteral("fplx"), QStringLiteral("发票类型"), QStringLiteral("cbfplx"),
                           {QStringLiteral("普票"), QStringLiteral("专票"), QStringLiteral("其它")}),
                PartnerSearchField(QStringLiteral("dwmc"), QStringLiteral("单位名称"), QStringLiteral("Edit1"),
                                   QStringLiteral("BitBtn4")),
                DateField(QStringLiteral("kprq"), QStringLiteral("开票日期"), QStringLiteral("Edit2"),
                          QStringLiteral("BitBtn5"), QStringLiteral("Edit3")),
                Field(QStringLiteral("fpdm"), QStringLiteral("发票代码"), QStringLiteral("Edit3")),
                Field(QStringLiteral("fphm"), QStringLiteral("发票号码"), QStringLiteral("Edit4")),
                Field(QStringLiteral("bhsje"), QStringLiteral("不含税金额"), QStringLiteral("Edit5")),
                Field(QStringLiteral("sl"), QStringLiteral("税率"), QStringLiteral("Edit6")),
                Field(QStringLiteral("se"), QStringLiteral("税额"), QStringLiteral("Edit7")),
                Field(QStringLiteral("jshj"), QStringLiteral("价税合计金额"), QStringLiteral("Edit8")),
                Field(QStringLiteral("bzsm"), QStringLiteral("备注说明"), QStringLiteral("Edit9")),
                NumberNoField()};
    s.record.table = QStringLiteral("cl_fpb");
    // The same number series that Invoices::Save draws from, so the number shown and the number
    // saved belong together.
    s.record.numbered = DocKind::Invoice;
    s.isEdit = edit;
    s.firstField = QStringLiteral("cbfplb");
    s.todayColumns = {QStringLiteral("kprq")};
    s.addMessage = QStringLiteral("新增保存成功！");
    s.editMessage = QStringLiteral("修改成功！");
    return s;
}

ListWindowSpec invoiceList() {
    ListWindowSpec s;
    s.caption = QStringLiteral("发票登记管理");
    s.table.table = QStringLiteral("cl_fpb");
    SearchBoxSpec unit{QStringLiteral("客户名称"), QStringLiteral("Edit1")};
    unit.pickerName = QStringLiteral("BitBtn7");
    unit.pick = [](QLineEdit* box, QWidget* owner) { PickPartnerUnit(box, nullptr, owner); };
    // The order of the boxes fixes the positions that the search below reads; a box inserted in
    // the middle shifts those after it.
    s.boxes = {unit,
               DateBox(QStringLiteral("开票日期从"), QStringLiteral("Edit2"), QStringLiteral("BitBtn8"), 2),
               DateBox(QStringLiteral("到"), QStringLiteral("Edit3"), QStringLiteral("BitBtn9"), 3),
               {QStringLiteral("发票类型"), QStringLiteral("ComboBox1"), SearchBoxSpec::Choice,
                {QStringLiteral("所有"), QStringLiteral("普票"), QStringLiteral("专票"), QStringLiteral("其它")}},
               {QStringLiteral("发票代码或号码"), QStringLiteral("Edit4")}};
    // The five texts fill Invoices::Filter in the order of its members: unit, from, to, type, code
    // or number. The first choice of the type box, "所有", is the very text that OpenList takes as
    // no condition.
    s.search = [](Query& q, const QStringList& b) {
        Invoices::OpenList(q, {b.at(0), b.at(1), b.at(2), b.at(3), b.at(4)});
    };
    s.columns = {{QStringLiteral("fplb"), QStringLiteral("发票类别")},
                 {QStringLiteral("fplx"), QStringLiteral("发票类型")},
                 {QStringLiteral("dwmc"), QStringLiteral("单位名称"), 160},
                 {QStringLiteral("kprq"), QStringLiteral("开票日期"), 90},
                 {QStringLiteral("fpdm"), QStringLiteral("发票代码"), 110},
                 {QStringLiteral("fphm"), QStringLiteral("发票号码"), 110},
                 {QStringLiteral("bhsje"), QStringLiteral("不含税金额"), 90},
                 {QStringLiteral("sl"), QStringLiteral("税率"), 60},
                 {QStringLiteral("se"), QStringLiteral("税额")},
                 {QStringLiteral("jshj"), QStringLiteral("价税合计金额"), 100},
                 {QStringLiteral("bzsm"), QStringLiteral("备注说明"), 160}};
    s.buttonNames = BitBtnNames(s.buttons);
    s.buttonsOnOwnRow = true;
    s.countLabel.clear();
    s.firstLoad = ListWindowSpec::FirstLoad::DateWindow;
    s.windowDays = 30;
    s.afterSave = ListWindowSpec::AfterSave::Reopen;
    s.deleteAsk = ListWindowSpec::DeleteAsk::Plain;
    // Add and edit use the same dialog class, and the flag selects the form description. The owner
    // becomes the parent of the new dialog.
    s.addForm = [](QWidget* owner) { return new TFormxzfp(owner, false); };
    s.editForm = [](QWidget* owner) { return new TFormxzfp(owner, true); };
    return s;
}

// ---------------------------------------------------------------- income records

FormSpec incomeEditForm() {
    FormSpec s;
    s.caption = QStringLiteral("修改收入管理");
    // The columns are the ones Income::Update reads; a field left out here would arrive there as
    // an empty text and be stored as such or refused.
    s.fields = {VehicleField(QStringLiteral("cphm"), QStringLiteral("车牌号"), QStringLiteral("Edit1"),
                             Lookups::VehicleChoice::Available),
                Field(QStringLiteral("srxm"), QStringLiteral("收入项目"), QStringLiteral("Edit2"), FieldSpec::CodeName),
                DateField(QStringLiteral("skrq"), QStringLiteral("收款日期"), QStringLiteral("Edit3"), {},
                          QStringLiteral("Edit4")),
                NumberField(QStringLiteral("skje"), QStringLiteral("收款金额"), QStringLiteral("Edit4")),
                Field(QStringLiteral("fkr"), QStringLiteral("付款人"), QStringLiteral("Edit5")),
                Field(QStringLiteral("jsr"), QStringLiteral("经手人"), QStringLiteral("Edit6"), FieldSpec::Employee),
                Field(QStringLiteral("bz"), QStringLiteral("备注"), QStringLiteral("Edit7"))};
    s.record.table = QStringLiteral("cl_srgl");
    s.isEdit = true;
    s.firstField = QStringLiteral("Edit1");
    s.enterChain = {QStringLiteral("Edit1"), QStringLiteral("Edit2"), QStringLiteral("Edit3"), QStringLiteral("Edit4"),
                    QStringLiteral("Edit5"), QStringLiteral("Edit6"), QStringLiteral("Edit7")};
    return s;
}

ListWindowSpec incomeList() {
    ListWindowSpec s;
    s.caption = QStringLiteral("收入查询");
    s.table.table = QStringLiteral("cl_srgl");
    s.boxes = {{QStringLiteral("车牌号"), QStringLiteral("Edit1")},
               DateBox(QStringLiteral("日期从"), QStringLiteral("Edit2"), QStringLiteral("BitBtn7"), 2),
               DateBox(QStringLiteral("到"), QStringLiteral("Edit3"), QStringLiteral("BitBtn8")),
               {QStringLiteral("付款单位\n往来单位"), QStringLiteral("Edit4")}};
    // Plate, from, to and payer, in the order of the members of Income::Filter. The payer box
    // carries a two-line label but is a single condition on fkr.
    s.search = [](Query& q, const QStringList& b) { Income::OpenList(q, {b.at(0), b.at(1), b.at(2), b.at(3)}); };
    s.columns = {{QStringLiteral("Cphm"), QStringLiteral("车牌号"), 90},
                 {QStringLiteral("srxm"), QStringLiteral("收入项目"), 100},
                 {QStringLiteral("Skrq"), QStringLiteral("收款日期"), 90},
                 {QStringLiteral("Skje"), QStringLiteral("收款金额"), 90},
                 {QStringLiteral("Fkr"), QStringLiteral("付款单位"), 140},
                 {QStringLiteral("Jsr"), QStringLiteral("经手人")},
                 {QStringLiteral("Bz"), QStringLiteral("备注"), 140},
                 {QStringLiteral("sscd"), QStringLiteral("所属车队"), 90},
                 {QStringLiteral("czy"), QStringLiteral("操作员")}};
    s.buttonNames = BitBtnNames(s.buttons);
    s.statusName = QStringLiteral("StatusBar1");
    // The footer adds up skje, the column that Income::Total sums in the database for the same
    // filter.
    s.sumField = QStringLiteral("skje");
    s.sumLabel = QStringLiteral("总金额：");
    s.firstLoad = ListWindowSpec::FirstLoad::DateWindow;
    s.windowDays = 360;
    s.exportXlsx = true;
    s.deleteAsk = ListWindowSpec::DeleteAsk::Plate;
    // No add form is set here, because TFormsrcx creates its own in createAddForm.
    s.editForm = [](QWidget* owner) { return new TFormxgsr(owner); };
    return s;
}

// ---------------------------------------------------------------- statistics

ListWindowSpec statsList(VehicleStatsWindow::Kind kind) {
    // One description serves both statistics windows. The kind decides the caption, two column
    // titles, the amount field, the query that is run and whether the window starts with rows.
    const bool income = kind == VehicleStatsWindow::Kind::Income;
    ListWindowSpec s;
    s.caption = income ? QStringLiteral("收入统计") : QStringLiteral("收入类别统计");
    s.table.table = QStringLiteral("cl_xhmxb");
    s.boxes = {{QStringLiteral("车牌号"), QStringLiteral("Edit1")},
               DateBox(QStringLiteral("费用日期从"), QStringLiteral("Edit2"), QStringLiteral("BitBtn5"), 2),
               DateBox(QStringLiteral("到"), QStringLiteral("Edit3"), QStringLiteral("BitBtn6")),
               {QStringLiteral("所属车队"), QStringLiteral("ComboBox1"), SearchBoxSpec::Fleet}};
    s.search = [income](Query& q, const QStringList& b) {
        // The boxes stand as plate, from, to, fleet, but the filter takes the fleet second, hence
        // the order 0, 3, 1, 2. Passing them straight through would put a date in place of the
        // fleet.
        const VehicleStats::Filter f{b.at(0), b.at(3), b.at(1), b.at(2)};
        if (income) {
            VehicleStats::OpenIncome(q, f);
        } else {
            VehicleStats::OpenProfit(q, f);
        }
    };
    // The two queries name their amount differently. This name is used for the grid column and for
    // the footer sum, so both must follow the query together.
    const QString amount = income ? QStringLiteral("expr1001") : QStringLiteral("je");
    s.columns = {{QStringLiteral("cphm"), income ? QStringLiteral("车牌号") : QStringLiteral("车牌号码"), 100},
                 {QStringLiteral("fylb"), income ? QStringLiteral("收入项目") : QStringLiteral("费用类别"), 140},
                 {amount, QStringLiteral("金额"), 100}};
    // The buttons are set before their names are derived from them in the next line; in the other
    // order the names would belong to the default set.
    s.buttons = ListWindowSpec::Search | ListWindowSpec::Export | ListWindowSpec::Close;
    s.buttonNames = BitBtnNames(s.buttons);
    s.countLabel = QStringLiteral("总记录数：");
    s.statusName = QStringLiteral("StatusBar1");
    s.sumField = amount;
    s.sumLabel = QStringLiteral("合计金额：");
    s.storeClickedId = false;
    s.keepListOnError = true;
    // The income window lists the preset dates at once; the profit window waits for 查询.
    s.firstLoad = ListWindowSpec::FirstLoad::DateWindow;
    // Replaces the first listing of the profit window by closing the query, so the window opens
    // without rows and onPrint finds nothing to print until a search has run.
    if (!income) s.listing = [](Query& q) { q.close(); };
    return s;
}

}  // namespace

// ================================================================ 编辑发票

TFormxzfp::TFormxzfp(QWidget* owner, bool edit) : MasterForm(invoiceForm(edit), owner) {
    setObjectName(QStringLiteral("TFormxzfp"));
    // The base class has already built the fields from the form description, so the boxes can be
    // fetched by name here.
    cbfplb = NamedChild<QComboBox>(this, "cbfplb");
    cbfplx = NamedChild<QComboBox>(this, "cbfplx");
    Edit1 = NamedChild<QLineEdit>(this, "Edit1");
    Edit2 = NamedChild<QLineEdit>(this, "Edit2");
    Edit5 = NamedChild<QLineEdit>(this, "Edit5");
    Edit6 = NamedChild<QLineEdit>(this, "Edit6");
    Edit7 = NamedChild<QLineEdit>(this, "Edit7");
    Edit8 = NamedChild<QLineEdit>(this, "Edit8");
    edjh = NamedChild<QLineEdit>(this, "edjh");
    BitBtn3 = addButton(QStringLiteral("重填"), QStringLiteral("BitBtn3"), saveButton());
    // Clearing the form to start again makes sense for a new invoice; while editing it would lose
    // the record being changed, so the button is hidden.
    BitBtn3->setVisible(!edit);
    connect(BitBtn3, &QPushButton::clicked, this, [this] {
        Guarded([&] { startNew(); });
        focusFirst();
    });
    // Edit8 is left out on purpose of the calculation: a total typed by hand stays until the
    // amount, rate or tax changes. textChanged also fires for setText, so values the program puts
    // into these boxes are calculated as well.
    for (QLineEdit* e : {Edit5, Edit6, Edit7}) connect(e, &QLineEdit::textChanged, this, [this] { recompute(); });
}

void TFormxzfp::recompute() {
    // Setting Edit7 below emits textChanged at once and calls this method again from inside
    // itself. The flag ends that inner call; nothing is lost, because t already holds the total
    // that belongs to the new tax.
    if (m_recomputing) return;
    m_recomputing = true;
    const Invoices::TaxAndTotal t = Invoices::Recompute(Edit5->text(), Edit6->text(), Edit7->text(), Edit8->text());
    // A box is written just when its text differs, because setText moves the cursor to the end and
    // would disturb a clerk typing in the tax box. While amount and rate both count, a tax typed
    // by hand is replaced by their product.
    if (Edit7->text() != t.tax) Edit7->setText(t.tax);
    if (Edit8->text() != t.total) Edit8->setText(t.total);
    m_recomputing = false;
}

std::optional<Master::Refusal> TFormxzfp::writeRecord(const Master::Texts& typed, qint64*) {
    // The register keeps four decimals: a number typed with more is shown as it will be kept
    // (the tax and total follow it) and the clerk confirms it before anything is written.
    bool changed = false;
    // The order matters. Rounding the amount or the rate triggers recompute, which refreshes tax
    // and total before the loop reaches them. For example, amount 1234.56789 with rate 0.1 becomes
    // 1234.5679, and the boxes then show tax 123.4568 and total 1358.0247.
    for (QLineEdit* e : {Edit5, Edit6, Edit7, Edit8}) {
        const QString kept = Invoices::KeptText(e->text());
        if (kept == e->text()) continue;
        e->setText(kept);
        changed = true;
    }
    // On "no" the refusal has an empty message and names the amount column. The boxes keep the
    // rounded numbers, so saving again without further typing finds nothing to change and does not
    // ask a second time.
    if (changed && !Prompt::ask(QStringLiteral("金额和税率只保存4位小数，框中已是将要保存的数值，确定保存吗？")))
        return Master::Refusal{QString(), QStringLiteral("bhsje")};
    // typed was collected before the boxes were rounded, so after a change the fields are read
    // again; otherwise the old numbers would be saved.
    const Master::Texts texts = changed ? collect() : typed;
    Invoices::Saved outcome = Invoices::Saved::Added;
    // A row id is passed just for an edit. Without one, Save goes straight to adding the invoice.
    const auto iid = editing() ? std::optional<qint64>(rowId()) : std::nullopt;
    auto refusal = Invoices::Save(texts, edjh->text(), iid, &outcome);
    // Taken from what Save did and not from the mode of the dialog, since an edit can end as an
    // addition. afterWrite decides by it.
    m_added = outcome == Invoices::Saved::Added;
    return refusal;
}

void TFormxzfp::afterWrite() {
    // An edit whose invoice was deleted meanwhile was saved as a new one: the dialog goes on
    // as an add dialog.
    if (m_added) setRowId(0);
    // isEdit tells how the dialog was opened, m_added what the save did; both are true just when
    // an edit turned into an addition. The form is emptied first, then the message for an addition
    // is shown in place of the one for an edit, and the base class handling is skipped.
    if (m_added && desc().isEdit) {
        startNew();
        focusFirst();
        Prompt::info(savedMessage(desc().addMessage));
        return;
    }
    MasterForm::afterWrite();
}

TFormfpgl::TFormfpgl(QWidget* parent) : MasterListWindow(invoiceList(), parent) { setObjectName(QStringLiteral("TFormfpgl")); }

// ================================================================ 收入查询

TFormxgsr::TFormxgsr(QWidget* owner) : MasterForm(incomeEditForm(), owner) { setObjectName(QStringLiteral("TFormxgsr")); }

std::optional<Master::Refusal> TFormxgsr::writeRecord(const Master::Texts& texts, qint64*) {
    // The ledger result is kept in a member, because afterWrite has no other way to learn whether
    // the ledger row was found.
    return Income::Update(rowId(), texts, &m_ledger);
}

void TFormxgsr::afterWrite() {
    // The record itself is already committed at this point, so this is a warning and not a
    // refusal. The dialog closes as accepted, and the usual message of the base class is not
    // shown.
    if (m_ledger == Income::Ledger::Missing) {
        Prompt::warning(QStringLiteral("收入记录已修改，但没有找到它的费用明细记录，费用明细没有改！"));
        accept();
        return;
    }
    MasterForm::afterWrite();
}

TFormsrcx::TFormsrcx(QWidget* parent) : MasterListWindow(incomeList(), parent) { setObjectName(QStringLiteral("TFormsrcx")); }

void TFormsrcx::loadAll() {
    // The totals are cleared after the base class has loaded the rows, since clearing them earlier
    // could be undone by that load.
    MasterListWindow::loadAll();
    // The total waits for the first 查询.
    clearTotals();
}

QDialog* TFormsrcx::createAddForm() {
    auto* d = new TFormxzsr(this);
    d->setAfterSave([this] {
        // A query that has not been opened has nothing to run again, so the reopening is skipped
        // then; the window is refreshed in both cases.
        if (m_list.isOpen()) m_list.reopen();
        refresh();   // with its count, while the dialog stays open for the next
    });
    // click() runs the slots connected to the button before it returns, so the dialog has been
    // through that step when the caller gets it.
    d->ini->click();
    return d;
}

bool TFormsrcx::deleteCurrent() {
    // Overrides the general deletion because an income record has a ledger row as well;
    // Income::Delete removes both together. A "no" returns false with nothing touched. The list is
    // read again afterwards so that the deleted row disappears.
    if (!Prompt::ask(deleteQuestion())) return false;
    Income::Delete(m_list.integer(QStringLiteral("iid")));
    m_list.reopen();
    return true;
}

// ================================================================ 收入统计 / 收入类别统计

VehicleStatsWindow::VehicleStatsWindow(Kind kind, QWidget* parent) : MasterListWindow(statsList(kind), parent), m_kind(kind) {
    // The kind is kept in m_kind because the base class receives just the finished description,
    // while printing still has to choose between two forms.
    setObjectName(kind == Kind::Income ? QStringLiteral("TFormsrtj") : QStringLiteral("TFormsrlrtj"));
    m_print = addButton(QStringLiteral("打印预览"), QStringLiteral("BitBtn4"), button(ListWindowSpec::Export));
    connect(m_print, &QPushButton::clicked, this, [this] { Guarded([&] { onPrint(); }); });
}

bool VehicleStatsWindow::afterSearch() {
    // An empty result is reported but still counts as a finished search, so the result is true
    // either way.
    if (m_list.isEmpty()) Prompt::info(QStringLiteral("没有您需要查询的数据！"));
    return true;
}

void VehicleStatsWindow::onPrint() {
    // The list is closed in the profit window before its first search and empty after a search
    // without hits; in both cases the button does nothing.
    if (!m_list.isOpen() || m_list.isEmpty()) return;
    // Prints the rows of the open list, so the preview shows the last search even if the boxes
    // have been changed since. The form must match the kind, as the two queries deliver different
    // amount fields.
    FixedForms::preview(m_kind == Kind::Income ? VehicleStats::IncomeForm() : VehicleStats::ProfitForm(), m_list, this);
}

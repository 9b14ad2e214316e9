/*
 * Builds and drives the entry dialog for receipts and payments and the two-tab window that lists,
 * totals, deletes and exports them. Button clicks lead to handlers that pass the field texts
 * unparsed to Cashbook, which does the reading of amounts and dates and the database work. The two
 * tabs have their own filters, query and grid but write to the same three status bar labels, so a
 * search on either one replaces the totals. Each save in the dialog calls back into the window's
 * search, so the list behind the modal dialog stays current. The dialog has to be prepared before
 * its first save, since that step supplies the number and the date.
 */
#include "finance/cashwindows.h"

#include "core/appconnections.h"
#include "core/db/database.h"
#include "core/ui/datagrid.h"
#include "core/ui/datepicker.h"
#include "core/ui/export.h"
#include "core/ui/flowlayout.h"
#include "core/formats.h"
#include "core/ui/guard.h"
#include "core/ui/guardedsave.h"
#include "core/numbering.h"
#include "core/ui/prompt.h"
#include "core/ui/widgetkit.h"
#include "finance/memopicker.h"
#include "masterdata/lookupdialogs.h"
#include "masterdata/masterwindows.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

bool isReceipt(Cashbook::Kind kind) { return kind == Cashbook::Kind::Receipt; }

QLabel* redHint(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: red"));
    return l;
}

}  // namespace

// Returns true when the search found one row or the user picked one; on any other outcome both
// fields keep what was typed. phone may be null, as for the name filter of the receipts tab, which
// has no phone field beside it.
bool PickPartnerUnit(QLineEdit* name, QLineEdit* phone, QWidget* owner) {
    Lookups::PickedRow row;
    const Lookups::Found found = Lookups::SearchFirstPartnerUnit(name->text(), owner, &row);
    if (found != Lookups::Found::One && found != Lookups::Found::Picked) return false;
    name->setText(row.text(QStringLiteral("Gsmc")));
    if (phone) phone->setText(row.text(QStringLiteral("tell")));
    return true;
}

// ================================================================ 新增收入 / 新增支出

CashEntryDialog::CashEntryDialog(Cashbook::Kind kind, QWidget* owner) : QDialog(owner), m_kind(kind) {
    // Both kinds share the same fields and layout. Here the kind only switches captions; in onSave
    // it is m_kind that decides which kind of row is written.
    const bool receipt = isReceipt(kind);
    setWindowTitle(receipt ? QStringLiteral("新增收入") : QStringLiteral("新增支出"));
    // CustomizeWindowHint turns off the default title bar hints, and only the title is added back,
    // so the title bar has no close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    Edit1 = NamedEdit(this, QStringLiteral("Edit1"));
    Edit2 = NamedEdit(this, QStringLiteral("Edit2"));
    ComboBox5 = new QComboBox(this);
    ComboBox5->setObjectName(QStringLiteral("ComboBox5"));
    // Editable, so a method that is not in the list can be typed. onSave therefore reads the
    // current text and not the selected index.
    ComboBox5->setEditable(true);
    Edit3 = NamedEdit(this, QStringLiteral("Edit3"));
    Edit6 = NamedEdit(this, QStringLiteral("Edit6"));
    Edit4 = NamedEdit(this, QStringLiteral("Edit4"));
    Edit7 = NamedEdit(this, QStringLiteral("Edit7"));
    edjh = NamedEdit(this, QStringLiteral("edjh"));
    // prepare fills this hidden field and onSave hands its text to Cashbook::Save as the number
    // shown, so it has to keep its value between the two.
    edjh->setReadOnly(true);
    edjh->hide();
    // A refused value puts the focus into its field.
    for (const auto& [field, column] : {std::pair<QWidget*, const char*>{Edit1, "zy"}, {Edit2, "hkje"},
                                        {ComboBox5, "skfs"}, {Edit3, "djrq"}, {Edit6, "sgdh"}, {Edit4, "khmc"},
                                        {Edit7, "lxdh"}})
        SetFieldColumn(field, QString::fromLatin1(column));
    // Hidden, yet click() called from code still emits clicked, which is how RunCashEntryDialog
    // starts prepare.
    ini = NamedButton(this, QStringLiteral("ini"), QStringLiteral("ini"));
    ini->hide();
    QPushButton* memo = NamedButton(this, QStringLiteral("BitBtn3"), QStringLiteral("选择"));
    QPushButton* deleteMethod = NamedButton(this, QStringLiteral("BitBtn4"), QStringLiteral("删除结算方式"));
    QPushButton* date = NamedButton(this, QStringLiteral("BitBtn5"), QStringLiteral(">>>"));
    QPushButton* partner = NamedButton(this, QStringLiteral("BitBtn6"), QStringLiteral(">>>"));
    QPushButton* save = NamedButton(this, QStringLiteral("BitBtn1"), QStringLiteral("保存"));
    QPushButton* back = NamedButton(this, QStringLiteral("BitBtn2"), QStringLiteral("返回"));

    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int r = 0;
    // Adds one line to the grid: label, field and up to two extra widgets in columns 0 to 3. r is
    // captured by reference and advances with each call, so the order of the calls is the order on
    // screen.
    auto row = [&](const QString& label, QWidget* field, QWidget* extra = nullptr, QWidget* more = nullptr) {
        grid->addWidget(new QLabel(label, this), r, 0);
        grid->addWidget(field, r, 1);
        if (extra) grid->addWidget(extra, r, 2);
        if (more) grid->addWidget(more, r, 3);
        ++r;
    };
    row(QStringLiteral("摘要"), Edit1, memo);
    row(receipt ? QStringLiteral("收入金额") : QStringLiteral("支出金额"), Edit2);
    row(QStringLiteral("结算方式"), ComboBox5, new QLabel(QStringLiteral("(可直接输入)"), this), deleteMethod);
    row(receipt ? QStringLiteral("登记日期") : QStringLiteral("日期"), Edit3, date);
    row(QStringLiteral("手工单据号"), Edit6);
    outer->addLayout(grid);

    auto* group = new QGroupBox(receipt ? QStringLiteral("客户信息（可不填）") : QStringLiteral("对方名称或姓名（可不填）"), this);
    auto* g = new QGridLayout(group);
    g->addWidget(new QLabel(receipt ? QStringLiteral("客户名称") : QStringLiteral("对方名称"), group), 0, 0);
    g->addWidget(Edit4, 0, 1);
    g->addWidget(partner, 0, 2);
    g->addWidget(new QLabel(QStringLiteral("联系电话"), group), 1, 0);
    g->addWidget(Edit7, 1, 1);
    outer->addWidget(group);

    auto* buttons = new QHBoxLayout;
    // Hidden widgets take no room in a layout, so the row shows just the two visible buttons,
    // pushed to the right by the stretch.
    buttons->addWidget(edjh);
    buttons->addWidget(ini);
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(back);
    outer->addLayout(buttons);

    connect(ini, &QPushButton::clicked, this, [this] { Guarded([&] { prepare(); }); });
    // Not wrapped in Guarded like the handlers around it, because onSave brings its own
    // GuardedSave with a second callback for a save whose answer never came.
    connect(save, &QPushButton::clicked, this, [this] { onSave(); });
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    connect(memo, &QPushButton::clicked, this, [this] { Guarded([&] { onPickMemo(); }); });
    connect(deleteMethod, &QPushButton::clicked, this, [this] { Guarded([&] { onDeleteMethod(); }); });
    connect(date, &QPushButton::clicked, this, [this] { Guarded([&] { onPickDate(); }); });
    connect(partner, &QPushButton::clicked, this, [this] { Guarded([&] { onPickPartner(); }); });
}

void CashEntryDialog::reloadMethods() {
    ComboBox5->clear();
    ComboBox5->addItems(Cashbook::Methods());
    // findText gives -1 when the stored list lacks the default method. Index -1 also empties the
    // edit text, so setEditText has to come after it; the box then shows 现金 whether or not it is
    // in the list.
    ComboBox5->setCurrentIndex(ComboBox5->findText(Cashbook::kDefaultMethod));
    ComboBox5->setEditText(Cashbook::kDefaultMethod);
}

// Runs on opening and again after each save. The number is fetched first, so if that throws, the
// fields still hold their content. It is a proposal: Cashbook::Save may store the row under
// another one.
void CashEntryDialog::prepare() {
    edjh->setText(NewFinanceNo());
    // Edit3 and ComboBox5 are left out because they do not start empty: the date becomes today,
    // and reloadMethods sets the default method.
    for (QLineEdit* e : {Edit1, Edit2, Edit4, Edit6, Edit7}) e->clear();
    Edit3->setText(Fmt::date(QDate::currentDate()));
    reloadMethods();
}

void CashEntryDialog::onSave() {
    GuardedSave([&] {
        // The keys are the column names that the constructor attached to the fields with
        // SetFieldColumn. A refusal names its column by the same keys, which lets FocusFieldOf
        // find the field, so both lists have to be changed together.
        const Master::Texts fields{{QStringLiteral("zy"), Edit1->text()},    {QStringLiteral("hkje"), Edit2->text()},
                                   {QStringLiteral("skfs"), ComboBox5->currentText()},
                                   {QStringLiteral("djrq"), Edit3->text()},  {QStringLiteral("sgdh"), Edit6->text()},
                                   {QStringLiteral("khmc"), Edit4->text()},  {QStringLiteral("lxdh"), Edit7->text()}};
        // On a refusal nothing is cleared: the entry and its number stay in the form, so the user
        // can correct the one field and save again.
        if (const auto refusal = Cashbook::Save(m_kind, fields, edjh->text())) {
            Prompt::warning(refusal->message);
            FocusFieldOf(this, refusal->column);
            return;
        }
        // The callback is optional, and calling an empty std::function would throw. The list is
        // reloaded and the form emptied before the message, so both are already up to date when it
        // appears.
        if (m_afterSave) m_afterSave();
        prepare();
        Prompt::info(QStringLiteral("数据保存成功！"));
    }, [&] {
        // Saved by the attempt the server never answered: the list shows it, the form starts anew.
        if (m_afterSave) m_afterSave();
        // The form must be emptied here too. With the old entry left in it, another press of 保存
        // would write the same receipt or payment a second time.
        prepare();
    });
}

// Works on the text in the box, whether typed or chosen, and asks before deleting.
void CashEntryDialog::onDeleteMethod() {
    const QString method = ComboBox5->currentText();
    if (method.isEmpty()) {
        Prompt::warning(QStringLiteral("结算方式不能为空！"));
        return;
    }
    if (!Prompt::ask(QStringLiteral("您确定要删除你选择的结算方式吗？"))) return;
    // A text that is not in the list deletes nothing, and the reload puts the box back to 现金
    // either way. That holds even after deleting 现金 itself, because reloadMethods sets the text
    // without looking at the list.
    Cashbook::DeleteMethod(method);
    reloadMethods();
}

void CashEntryDialog::onPickMemo() { LookUpMemo(Edit1, Master::Match::Contains, this); }

void CashEntryDialog::onPickPartner() { PickPartnerUnit(Edit4, Edit7, this); }

void CashEntryDialog::onPickDate() {
    const QDate d = PickDate(this);
    // Without a valid date from the picker the field keeps its text.
    if (d.isValid()) Edit3->setText(Fmt::date(d));
}

void RunCashEntryDialog(Cashbook::Kind kind, QWidget* owner, std::function<void()> afterSave) {
    // prepare reads a new number and the settlement methods before the dialog is even visible, so
    // the main connection is needed first.
    if (!Database::isOpen(kMainDb)) EnsureServerConnection();
    // The cast gives the conditional a common type; pointers to the two sibling classes would not
    // convert to each other.
    CashEntryDialog* d = isReceipt(kind) ? static_cast<CashEntryDialog*>(new TFormxzsr(owner)) : new TFormxzzc(owner);
    d->setAfterSave(std::move(afterSave));
    // The click runs prepare directly, so the form is filled before exec shows it.
    d->ini->click();
    d->exec();
    // exec returns after the dialog has closed, so the callback, which may refer to the opener's
    // data, is not called past this point. Deleting here keeps closed dialogs from piling up as
    // children of the owner.
    delete d;
}

// ================================================================ 财务收支管理

TFormcwszgl::TFormcwszgl(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("财务收支管理"));
    auto* outer = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The order of these two calls fixes the page indexes, 0 for receipts and 1 for payments, on
    // which onTabChanged relies.
    PageControl1->addTab(buildTab(m_receipts), QStringLiteral("收入管理"));
    PageControl1->addTab(buildTab(m_payments), QStringLiteral("支出管理"));
    outer->addWidget(PageControl1, 1);

    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    // Appends a caption and an empty value label to the status bar and returns the value label,
    // which onSearch later fills through ReadStatus.
    auto panel = [&](const QString& caption, const char* name) {
        bar->addWidget(new QLabel(caption, bar));
        auto* value = new QLabel(bar);
        value->setObjectName(QString::fromLatin1(name));
        value->setMinimumWidth(120);
        bar->addWidget(value);
        return value;
    };
    m_receiptsTotal = panel(QStringLiteral("合计收入"), "sbReceipts");
    m_paymentsTotal = panel(QStringLiteral("合计支出"), "sbPayments");
    m_balance = panel(QStringLiteral("结余金额"), "sbBalance");
    // Both tabs register the same three labels. The order here gives the indexes 0, 1 and 2 that
    // onSearch passes to showTotal, so the two places have to agree.
    for (Tab* t : {&m_receipts, &m_payments})
        for (QLabel* total : {m_receiptsTotal, m_paymentsTotal, m_balance}) t->read.addTotal(total);
    outer->addWidget(bar);
    // Connected after both pages exist. Adding the first page already emits currentChanged, and at
    // that moment onTabChanged would use the payments grid before it was built.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) { onTabChanged(i); });
}

// Creates the controls of one tab and stores them in t. The lambdas keep a reference to t and the
// grid keeps a pointer to t.list, so t has to live as long as the window, as the two member tabs
// do.
QWidget* TFormcwszgl::buildTab(Tab& t) {
    const bool receipt = isReceipt(t.kind);
    // Control names: the receipts tab counts from 1, the payments tab from 11.
    const int base = receipt ? 0 : 10;
    // For example, BitBtn with n = 4 is BitBtn4 on the receipts tab and BitBtn14 on the payments
    // tab.
    auto name = [&](const char* prefix, int n) { return QString::fromLatin1(prefix) + QString::number(base + n); };
    auto* page = new QWidget;
    page->setObjectName(receipt ? QStringLiteral("TabSheet1") : QStringLiteral("TabSheet2"));
    auto* v = new QVBoxLayout(page);
    auto* top = new FlowLayout;   // the two condition groups, one under the other where narrow

    auto* filter = new QGroupBox(QStringLiteral("查询条件"), page);
    auto* f = new QHBoxLayout(filter);
    t.name = NamedEdit(filter, name("Edit", 1));
    f->addWidget(new QLabel(receipt ? QStringLiteral("客户名称") : QStringLiteral("对方名称或姓名"), filter));
    f->addWidget(t.name);
    // The payments tab gets no partner lookup, so its numbering skips BitBtn17.
    if (receipt) {
        QPushButton* lookup = NamedButton(filter, name("BitBtn", 7), QStringLiteral(">>>"));
        AttachPickerButton(t.name, lookup);
        connect(lookup, &QPushButton::clicked, this,
                [this, &t] { Guarded([&] { PickPartnerUnit(t.name, nullptr, this); }); });
        f->addWidget(lookup);
    }
    top->addWidget(filter);

    auto* range = new QGroupBox(QStringLiteral("日期段选择"), page);
    auto* rl = new QHBoxLayout(range);
    t.month = new QRadioButton(QStringLiteral("按月"), range);
    t.month->setObjectName(name("RadioButton", 1));
    t.month->setChecked(true);
    t.year = new QRadioButton(QStringLiteral("按年"), range);
    t.year->setObjectName(name("RadioButton", 2));
    t.from = NamedEdit(range, name("Edit", 2));
    t.to = NamedEdit(range, name("Edit", 3));
    rl->addWidget(t.month);
    rl->addWidget(t.year);
    rl->addWidget(new QLabel(QStringLiteral("日期从"), range));
    rl->addWidget(t.from);
    rl->addWidget(AttachDatePicker(t.from, name("BitBtn", 8), t.to));
    rl->addWidget(new QLabel(QStringLiteral("到"), range));
    rl->addWidget(t.to);
    rl->addWidget(AttachDatePicker(t.to, name("BitBtn", 9)));
    top->addWidget(range);
    // clicked, unlike toggled, also fires when the button is already chosen, so a second click on
    // 按月 brings the month back after the dates were edited by hand. The click only fills the
    // fields; the query waits for 查询统计.
    connect(t.month, &QRadioButton::clicked, this, [this, &t] { setRange(t, false); });
    connect(t.year, &QRadioButton::clicked, this, [this, &t] { setRange(t, true); });

    t.search = NamedButton(page, name("BitBtn", 1), QStringLiteral("查询统计"));
    t.add = NamedButton(page, name("BitBtn", 2), receipt ? QStringLiteral("新增收入") : QStringLiteral("新增支出"));
    t.remove = NamedButton(page, name("BitBtn", 3), receipt ? QStringLiteral("删除收入") : QStringLiteral("删除支出"));
    t.exportXls = NamedButton(page, name("BitBtn", 4), QStringLiteral("导出Excel"));
    t.close = NamedButton(page, name("BitBtn", 5), QStringLiteral("返回"));
    v->addLayout(top);
    // The buttons have a row of their own: beside the conditions they would not fit a
    // narrow frame.
    auto* buttonRow = new QHBoxLayout;
    for (QPushButton* b : {t.search, t.add, t.remove, t.exportXls, t.close}) buttonRow->addWidget(b);
    buttonRow->addStretch();
    v->addLayout(buttonRow);
    if (receipt) {
        auto* hints = new FlowLayout;
        hints->addWidget(redHint(QStringLiteral("提示：收款录入请先点击“新增收入”按钮！"), page));
        hints->addWidget(redHint(QStringLiteral("(如果新增收入后，没有查询到记录，这个日期段改一下)"), page));
        hints->addWidget(redHint(QStringLiteral("比如可以选择2020-1-1到今天的日期，然后再点“查询统计”按钮！"), page));
        v->addLayout(hints);
    }

    const QString amount = receipt ? QStringLiteral("收款金额") : QStringLiteral("付款金额");
    t.grid = new DataGrid(page, receipt ? QStringLiteral("DBGrid1") : QStringLiteral("DBGrid2"),
                          {{QStringLiteral("zddh"), QStringLiteral("自动编号"), 130},
                           {QStringLiteral("qkdh"), QStringLiteral("手工单号")},
                           {QStringLiteral("khmc"), receipt ? QStringLiteral("客户名称") : QStringLiteral("对方名称(姓名)"), 160},
                           {QStringLiteral("zy"), QStringLiteral("摘要"), 160},
                           {QStringLiteral("hkje"), amount, 90},
                           {QStringLiteral("skfs"), QStringLiteral("结算方式")},
                           {QStringLiteral("djrq"), QStringLiteral("日期"), 90},
                           {QStringLiteral("bzsm"), QStringLiteral("备注")},
                           {QStringLiteral("sgdh"), QStringLiteral("手工单号")}});
    t.grid->setRowNumbers(true);
    // The grid shows whatever state t.list is in, so each place that opens or closes the query
    // calls reload on the grid afterwards.
    t.grid->setQuery(&t.list);
    t.read.addGrid(t.grid);
    v->addWidget(t.grid, 1);

    connect(t.search, &QPushButton::clicked, this, [this, &t] { Guarded([&] { onSearch(t); }); });
    connect(t.add, &QPushButton::clicked, this, [this, &t] { Guarded([&] { onAdd(t); }); });
    connect(t.remove, &QPushButton::clicked, this, [this, &t] { Guarded([&] { onDelete(t); }); });
    connect(t.exportXls, &QPushButton::clicked, this, [this, &t] { Guarded([&] { onExport(t); }); });
    connect(t.close, &QPushButton::clicked, this, &QWidget::close);
    return page;
}

// Fills both date fields around today without querying. On 15 February 2024 the month runs from 1
// to 29 February and the year from 1 January to 31 December 2024.
void TFormcwszgl::setRange(Tab& t, bool wholeYear) {
    const QDate today = QDate::currentDate();
    const QDate first = wholeYear ? QDate(today.year(), 1, 1) : QDate(today.year(), today.month(), 1);
    // The month's last day is the day before the first of the next month, which covers months of
    // any length, leap years and December.
    const QDate last = wholeYear ? QDate(today.year(), 12, 31) : first.addMonths(1).addDays(-1);
    t.from->setText(Fmt::date(first));
    t.to->setText(Fmt::date(last));
}

void TFormcwszgl::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A widget gets a show event each time it is shown again. The flag limits the defaults to the
    // first time, so filters the user has set survive.
    if (m_shown) return;
    m_shown = true;
    m_receipts.name->clear();
    setRange(m_receipts, false);
    setRange(m_payments, false);
    // Just the receipts are queried here, as they are the page in front. The payments list is
    // first read when its tab is opened, with the range set above.
    Guarded([&] { onSearch(m_receipts); });
}

void TFormcwszgl::onTabChanged(int index) {
    Tab& shown = index == 0 ? m_receipts : m_payments;
    Tab& other = index == 0 ? m_payments : m_receipts;
    // The tab being left gives up its rows, and its grid is reloaded to show that. Coming back
    // runs its query again, which also returns the shared totals to that tab's filters.
    other.list.close();
    other.grid->reload();
    Guarded([&] { onSearch(shown); });
}

void TFormcwszgl::onSearch(Tab& t) {
    // Taken once, so that the list and the totals below work from the same texts.
    const Cashbook::Filter f{t.name->text(), t.from->text(), t.to->text()};
    t.read.run([&] {
        try {
            Cashbook::OpenList(t.list, t.kind, f);
        } catch (...) {
            // A date that does not read: the list stays closed until a query succeeds.
            t.list.close();
            t.grid->reload();
            // Rethrown so that the callers learn of the failure; the totals below are skipped.
            throw;
        }
        t.grid->reload();
        // TotalsOf takes no kind: both sums use this tab's filter, so payments are totalled even
        // while receipts are listed. With 500 received and 120 paid the labels get 500, 120 and
        // 380.
        const Cashbook::Totals totals = Cashbook::TotalsOf(f);
        t.read.showTotal(0, totals.receipts);
        t.read.showTotal(1, totals.payments);
        t.read.showTotal(2, totals.balance());
    });
}

void TFormcwszgl::onAdd(Tab& t) {
    // The list and its totals follow each save of the dialog, which stays open for the next.
    RunCashEntryDialog(t.kind, this, [this, &t] { Guarded([&] { onSearch(t); }); });
    // Runs once more after the dialog has closed, whether or not anything was saved.
    onSearch(t);
}

void TFormcwszgl::onDelete(Tab& t) {
    // Deleting needs a current row, and there is none while the query is closed, empty or past its
    // end.
    if (!t.list.isOpen() || t.list.isEmpty() || t.list.eof()) return;
    if (!Prompt::ask(QStringLiteral("您确定要删除你选择的这条记录吗？"))) return;
    // The row is identified by iid, read from the query's current position. The search that
    // follows refreshes both the list and the totals.
    Cashbook::Delete(t.list.integer(QStringLiteral("iid")));
    onSearch(t);
}

void TFormcwszgl::onExport(Tab& t) { ExportGridEhToXls(t.grid); }

/*
 * Builds, lists, exports and prints customers' freight statements, leaving the calculation and
 * storage to Statements. A build checks the period, lets Statements fill the work data, then
 * reopens the queries on it. The grids are bound once to query members, so an open, reopen or
 * close here is followed by a reload of the grid concerned. The first and third tabs read the same
 * work data, so clearing it refreshes both. Where a tab has a summary list, its current row
 * selects the detail lines, which have to be opened again whenever that row or list changes.
 */
#include "finance/statementwindows.h"

#include "core/ui/datagrid.h"
#include "core/ui/datepicker.h"
#include "core/ui/export.h"
#include "core/formats.h"
#include "core/ui/guard.h"
#include "core/ui/prompt.h"
#include "core/ui/waitbox.h"
#include "core/report/ui/reports.h"
#include "core/session.h"
#include "core/ui/widgetkit.h"
#include "finance/cashwindows.h"
#include "finance/statements.h"
#include "masterdata/masterwindows.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// The three prints and the design buttons share this template name, so a layout changed through
// 报表设计 on one tab applies to the prints of the others as well.
const QString kTemplate = QStringLiteral("sdgck2w_dz");
// Shown under the buttons of both build tabs. With 100 carried over, 500 of freight and 300
// received, the last line's balance reads 100 + 500 - 300 = 300.
const QString kHint = QStringLiteral("提示：最后一行的余额 = 上期余额 + 运费合计 - 收款合计");

// Guards the exports, prints and edits below. isOpen is tested first, so a query that was never
// opened or has been closed counts as having no rows and is not asked whether it is empty.
bool hasRows(const Query& q) { return q.isOpen() && !q.isEmpty(); }

// Shared by the two grids that list freshly built statements, so both tabs show the same columns.
// The first text of each entry is the field name looked up in the query, and renaming a field in
// the data means changing it here too.
QList<GridColumn> lineColumns() {
    return {{QStringLiteral("strdrq"), QStringLiteral("日期"), 120},
            {QStringLiteral("djh"), QStringLiteral("车牌号码"), 90},
            {QStringLiteral("spmc"), QStringLiteral("发车地点"), 110},
            {QStringLiteral("xhgg"), QStringLiteral("到达地点"), 110},
            {QStringLiteral("je"), QStringLiteral("运费金额"), 90, Col::TwoDecimals},
            {QStringLiteral("yfkje"), QStringLiteral("收款金额"), 90, Col::TwoDecimals},
            {QStringLiteral("qkje"), QStringLiteral("欠款"), 90, Col::TwoDecimals},
            {QStringLiteral("yexs"), QStringLiteral("余款"), 90, Col::TwoDecimals},
            {QStringLiteral("bzsm"), QStringLiteral("备注说明"), 220}};
}

// 小计 lines fuchsia, 总计 red.
void colourLines(DataGrid* grid) {
    // The kind of a line is told by its strdrq text: subtotal and total lines carry their label in
    // the date column, while ordinary lines hold a date there. The colour is worked out from the
    // row asked for, not from the query's current row.
    grid->setRowColor([](const Query& q, int row) {
        const QString label = q.valueAt(row, q.fieldIndex(QStringLiteral("strdrq"))).toString();
        if (label == Statements::kSubtotal) return QColor(Qt::magenta);
        if (label == Statements::kTotal) return QColor(Qt::red);
        return QColor(Qt::black);
    });
}

QLabel* redLabel(const QString& text, QWidget* parent, const QString& name = {}) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setStyleSheet(QStringLiteral("color: red"));
    return l;
}

QProgressBar* progressBar(QWidget* parent, const QString& name) {
    auto* p = new QProgressBar(parent);
    p->setObjectName(name);
    // Starts on a scale of 0 to 100, the one the builds put back when they end; during a run the
    // scale follows the total that is reported.
    p->setRange(0, 100);
    p->setValue(0);
    p->setMaximumWidth(160);
    return p;
}

// A period's two date edits with their pickers, labelled as the window labels them.
void periodRow(QHBoxLayout* row, QWidget* parent, QLineEdit* from, QLineEdit* to, const QString& fromPicker,
               const QString& toPicker) {
    row->addWidget(new QLabel(QStringLiteral("账期开始日期"), parent));
    row->addWidget(from);
    row->addWidget(AttachDatePicker(from, fromPicker, to));
    row->addWidget(new QLabel(QStringLiteral("截止日期"), parent));
    row->addWidget(to);
    row->addWidget(AttachDatePicker(to, toPicker));
}

// A customer edit with its ">>>" partner lookup.
void customerRow(QHBoxLayout* row, QWidget* parent, QLineEdit* edit, const QString& pickerName) {
    row->addWidget(new QLabel(QStringLiteral("客户名称"), parent));
    row->addWidget(edit);
    QPushButton* pick = NamedButton(parent, pickerName, QStringLiteral(">>>"));
    AttachPickerButton(edit, pick);
    // With parent as the connection's context, the handler goes away together with the group box
    // that holds the edit. The inner lambda may capture by reference because Guarded runs it
    // within the click, while the outer one has to copy the pointers to outlive this function.
    QObject::connect(pick, &QPushButton::clicked, parent, [edit, parent] { Guarded([&] { PickPartnerUnit(edit, nullptr, parent); }); });
    row->addWidget(pick);
}

// Names are read as Latin-1 and captions as UTF-8, so Chinese text belongs in the caption only.
// The name becomes the object name, by which a button can be found again later.
struct ButtonDef {
    const char* name;
    const char* caption;
    std::function<void()> act;
};

// A row of buttons; each runs its action guarded.
void addButtons(QBoxLayout* row, QWidget* parent, const std::vector<ButtonDef>& defs) {
    for (const ButtonDef& d : defs) {
        QPushButton* b = NamedButton(parent, QString::fromLatin1(d.name), QString::fromUtf8(d.caption));
        row->addWidget(b);
        // The action is copied into the connection. Callers pass a temporary list that is gone
        // once the row is built, so holding a reference to the entry would leave the click with a
        // dangling action.
        QObject::connect(b, &QPushButton::clicked, parent, [act = d.act] { Guarded(act); });
    }
}

}  // namespace

// ================================================================ 修改记录

TFormxgcwdz::TFormxgcwdz(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("修改记录"));
    auto* grid = new QGridLayout(this);
    int r = 0;
    // Adds one labelled edit per call and moves to the next grid row. The label is placed before r
    // is incremented, so label and edit share a row; after the four calls r is 4, which is where
    // the buttons go.
    auto field = [&](const char* name, const QString& label) {
        QLineEdit* e = NamedEdit(this, QString::fromLatin1(name));
        grid->addWidget(new QLabel(label, this), r, 0);
        grid->addWidget(e, r++, 1);
        return e;
    };
    Edit1 = field("Edit1", QStringLiteral("销售金额"));
    Edit2 = field("Edit2", QStringLiteral("已收款金额"));
    Edit3 = field("Edit3", QStringLiteral("余额（欠款）"));
    Edit4 = field("Edit4", QStringLiteral("备注说明"));
    QPushButton* ok = NamedButton(this, QStringLiteral("BitBtn1"), QStringLiteral("确定"));
    QPushButton* cancel = NamedButton(this, QStringLiteral("BitBtn2"), QStringLiteral("取消"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, r, 0, 1, 2);
    // The dialog neither checks nor stores anything. Accepting only ends exec, and the caller then
    // reads the edits, which is why they are public and why the dialog object must still exist at
    // that point.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// ================================================================ the window

TFormcwskgl::TFormcwskgl(QWidget* parent) : QWidget(parent), qcwhzbd(kLocalDb), qplhz(kLocalDb), qplmx(kLocalDb) {
    // The three queries on the work data are created on kLocalDb, where the built statements live.
    // qckhzcx and qckmxcx are left on the default connection, because they read the saved
    // statements.
    setObjectName(QStringLiteral("TFormcwskgl"));
    setWindowTitle(QStringLiteral("财务应收账期对账管理"));
    auto* outer = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The order of these calls fixes the tab indexes used elsewhere: 0 for one customer, 1 for the
    // history, 2 for all customers. onClear and the tab change handler depend on them.
    PageControl1->addTab(buildOneTab(), QStringLiteral("单个客户财务应收款账期对账管理"));
    PageControl1->addTab(buildHistoryTab(), QStringLiteral("历史对账查询"));
    PageControl1->addTab(buildAllTab(), QStringLiteral("批量客户财务应收款账期对账管理"));
    // Hiding keeps the tab in place, so the third tab stays at index 2 and the history widgets
    // still exist for the code that fills them. Removing the tab instead would shift the indexes.
    PageControl1->setTabVisible(1, false);
    outer->addWidget(PageControl1);
    // Connected after the tabs are added, so the change of current tab caused by the first addTab
    // does not reach it. Coming back to the first tab empties its list, since the work data may by
    // then hold a run over all customers, whose lines would otherwise appear as one customer's
    // statement. The reload makes the grid drop the closed rows.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 0) {
            qcwhzbd.close();
            DBGridEh2->reload();
        }
        if (i == 1) Guarded([&] { onHistory(); });
    });
}

TFormcwskgl::~TFormcwskgl() = default;

QWidget* TFormcwskgl::buildOneTab() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet1"));
    auto* v = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("查询账期条件"), page);
    auto* g = new QVBoxLayout(group);
    auto* row = new QHBoxLayout;
    Edit1 = NamedEdit(group, QStringLiteral("Edit1"));
    Edit2 = NamedEdit(group, QStringLiteral("Edit2"));
    Edit3 = NamedEdit(group, QStringLiteral("Edit3"));
    customerRow(row, group, Edit1, QStringLiteral("BitBtn7"));
    row->addWidget(redLabel(QStringLiteral("(请先选择好客户名称)"), group));
    periodRow(row, group, Edit2, Edit3, QStringLiteral("BitBtn8"), QStringLiteral("BitBtn9"));
    row->addStretch();
    g->addLayout(row);
    auto* buttons = new QHBoxLayout;
    addButtons(buttons, group,
               {{"BitBtn1", "查询统计", [this] { onBuild(); }},
                {"BitBtn5", "导出Excel", [this] { if (hasRows(qcwhzbd)) ExportGridEhToXls(DBGridEh2); }},
                {"BitBtn17", "打印", [this] { onPrint(); }},
                {"BitBtn2", "报表设计", [this] { onDesign(); }},
                {"BitBtn6", "返回", [this] { close(); }},
                {"BitBtn4", "删除当前对账数据", [this] { onClear(); }},
                {"BitBtn3", "保存对账数据", [this] { onSave(); }}});
    // The save button is created with the others and then hidden, so onSave stays wired. The
    // lookup goes by object name and its result is used unchecked, so the name here must match the
    // entry in the list above.
    group->findChild<QPushButton*>(QStringLiteral("BitBtn3"))->hide();
    pgg1 = progressBar(group, QStringLiteral("pgg1"));
    buttons->addStretch();
    g->addLayout(buttons);
    // The progress and the hint below the buttons, so the conditions fit a narrow frame.
    auto* progress = new QHBoxLayout;
    progress->addWidget(pgg1);
    progress->addWidget(redLabel(kHint, group, QStringLiteral("Label9")));
    progress->addStretch();
    g->addLayout(progress);
    v->addWidget(group);
    DBGridEh2 = new DataGrid(page, QStringLiteral("DBGridEh2"), lineColumns());
    DBGridEh2->setRowNumbers(true);
    colourLines(DBGridEh2);
    DBGridEh2->setQuery(&qcwhzbd);
    // Ties the grid to the read status through which onBuild runs its work; each tab has its own,
    // so a read on one does not involve the grids of another.
    m_oneRead.addGrid(DBGridEh2);
    v->addWidget(DBGridEh2, 1);
    return page;
}

QWidget* TFormcwskgl::buildAllTab() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet3"));
    auto* v = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("查询账期条件"), page);
    auto* g = new QVBoxLayout(group);
    auto* row = new QHBoxLayout;
    Edit8 = NamedEdit(group, QStringLiteral("Edit8"));
    Edit9 = NamedEdit(group, QStringLiteral("Edit9"));
    periodRow(row, group, Edit8, Edit9, QStringLiteral("BitBtn23"), QStringLiteral("BitBtn24"));
    rbb1 = new QRadioButton(QStringLiteral("所有"), group);
    rbb2 = new QRadioButton(QStringLiteral("欠款记录"), group);
    rbb3 = new QRadioButton(QStringLiteral("结清款记录"), group);
    // Checked before the handlers are connected, so building the tab does not query anything. It
    // also makes 所有 the filter for the first listing.
    rbb1->setChecked(true);
    for (auto [b, name] : {std::pair{rbb1, "rbb1"}, std::pair{rbb2, "rbb2"}, std::pair{rbb3, "rbb3"}}) {
        b->setObjectName(QString::fromLatin1(name));
        row->addWidget(b);
        // clicked is used rather than toggled: choosing another button toggles two of them, which
        // would list the summaries twice. Setting a button from code does not emit clicked, so
        // such a change has to call listSummaries itself.
        connect(b, &QRadioButton::clicked, this, [this] { Guarded([&] { listSummaries(); }); });
    }
    row->addStretch();
    g->addLayout(row);
    auto* buttons = new QHBoxLayout;
    addButtons(buttons, group,
               {{"BitBtn18", "查询统计", [this] { onBuildAll(); }},
                {"BitBtn19", "导出Excel", [this] { if (hasRows(qplmx)) ExportGridEhToXls(DBGridEh5); }},
                {"BitBtn22", "打印", [this] { onPrintAll(); }},
                {"BitBtn26", "报表设计", [this] { onDesign(); }},
                {"BitBtn29", "删除当前对账数据", [this] { onClear(); }},
                {"BitBtn20", "返回", [this] { close(); }}});
    pgg2 = progressBar(group, QStringLiteral("pgg2"));
    buttons->addStretch();
    g->addLayout(buttons);
    // The progress and the hint below the buttons, so the conditions fit a narrow frame.
    auto* progress = new QHBoxLayout;
    progress->addWidget(pgg2);
    progress->addWidget(redLabel(kHint, group, QStringLiteral("Label12")));
    progress->addStretch();
    g->addLayout(progress);
    v->addWidget(group);

    auto* sums = new QGroupBox(QStringLiteral("对账汇总记录(用鼠标点击一行记录，下面有对账明细显示)"), page);
    auto* sl = new QVBoxLayout(sums);
    DBGridEh4 = new DataGrid(sums, QStringLiteral("DBGridEh4"),
                             {{QStringLiteral("khbh"), QStringLiteral("客户编号"), 100},
                              {QStringLiteral("khmc"), QStringLiteral("客户名称"), 120},
                              {QStringLiteral("lxr"), QStringLiteral("联系人")},
                              {QStringLiteral("lxdh"), QStringLiteral("联系电话"), 100},
                              {QStringLiteral("ksrq"), QStringLiteral("账期开始日期"), 90},
                              {QStringLiteral("jsrq"), QStringLiteral("截止日期"), 90},
                              {QStringLiteral("sqje"), QStringLiteral("上期欠款"), 90, Col::TwoDecimals},
                              {QStringLiteral("sqye"), QStringLiteral("上期余款"), 90, Col::TwoDecimals},
                              {QStringLiteral("bqxsje"), QStringLiteral("本账期运费金额"), 100, Col::TwoDecimals},
                              {QStringLiteral("bqfkje"), QStringLiteral("本账期收款"), 90, Col::TwoDecimals},
                              {QStringLiteral("bqjyje"), QStringLiteral("本账期欠款"), 90, Col::TwoDecimals},
                              {QStringLiteral("ye"), QStringLiteral("本账期余款"), 90, Col::TwoDecimals},
                              {QStringLiteral("dzrq"), QStringLiteral("对账日期"), 90},
                              {QStringLiteral("zdr"), QStringLiteral("对账人")}});
    DBGridEh4->setRowNumbers(true);
    DBGridEh4->setQuery(&qplhz);
    m_allRead.addGrid(DBGridEh4);
    // The handler takes no row from the signal. It reads the current row of qplhz, the query this
    // grid is bound to, so the lines follow whatever row that query stands on.
    connect(DBGridEh4, &DataGrid::rowClicked, this, [this] { Guarded([&] { showSummaryLines(); }); });
    sl->addWidget(DBGridEh4);
    v->addWidget(sums, 1);
    auto* lines = new QGroupBox(QStringLiteral("对账明细记录"), page);
    auto* ll = new QVBoxLayout(lines);
    DBGridEh5 = new DataGrid(lines, QStringLiteral("DBGridEh5"), lineColumns());
    DBGridEh5->setRowNumbers(true);
    colourLines(DBGridEh5);
    DBGridEh5->setQuery(&qplmx);
    m_allRead.addGrid(DBGridEh5);
    ll->addWidget(DBGridEh5);
    v->addWidget(lines, 1);
    return page;
}

QWidget* TFormcwskgl::buildHistoryTab() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet2"));
    auto* v = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("查询账期条件"), page);
    auto* g = new QVBoxLayout(group);
    auto* row = new QHBoxLayout;
    Edit5 = NamedEdit(group, QStringLiteral("Edit5"));
    Edit6 = NamedEdit(group, QStringLiteral("Edit6"));
    Edit7 = NamedEdit(group, QStringLiteral("Edit7"));
    customerRow(row, group, Edit5, QStringLiteral("BitBtn14"));
    periodRow(row, group, Edit6, Edit7, QStringLiteral("BitBtn15"), QStringLiteral("BitBtn16"));
    row->addStretch();
    g->addLayout(row);
    // The buttons on a row of their own, so the conditions fit a narrow frame.
    auto* buttons = new QHBoxLayout;
    addButtons(buttons, group,
               {{"BitBtn10", "查询历史记录", [this] { onHistory(); }},
                {"BitBtn11", "导出明细到Excel", [this] { if (hasRows(qckmxcx)) ExportGridEhToXls(DBGridEh3); }},
                {"BitBtn13", "打印", [this] { onPrintSaved(); }},
                {"BitBtn21", "删除对账数据", [this] { onDeleteSaved(); }},
                {"BitBtn12", "返回", [this] { close(); }}});
    buttons->addStretch();
    g->addLayout(buttons);
    v->addWidget(group);
    auto* sums = new QGroupBox(QStringLiteral("历史对账汇总记录"), page);
    auto* sl = new QVBoxLayout(sums);
    DBGridEh1 = new DataGrid(sums, QStringLiteral("DBGridEh1"),
                             {{QStringLiteral("khmc"), QStringLiteral("客户名称"), 120},
                              {QStringLiteral("lxr"), QStringLiteral("联系人")},
                              {QStringLiteral("lxdh"), QStringLiteral("联系电话"), 100},
                              {QStringLiteral("ksrq"), QStringLiteral("账期开始日期"), 90},
                              {QStringLiteral("jsrq"), QStringLiteral("截止日期"), 90},
                              {QStringLiteral("sqje"), QStringLiteral("上期余额(欠款)"), 100},
                              {QStringLiteral("bqxsje"), QStringLiteral("本账期运费金额"), 100},
                              {QStringLiteral("bqjyje"), QStringLiteral("本账期余额(欠款)"), 110},
                              {QStringLiteral("dzrq"), QStringLiteral("对账日期"), 90},
                              {QStringLiteral("zdr"), QStringLiteral("对账人")}});
    DBGridEh1->setRowNumbers(true);
    DBGridEh1->setQuery(&qckhzcx);
    m_historyRead.addGrid(DBGridEh1);
    connect(DBGridEh1, &DataGrid::rowClicked, this, [this] { Guarded([&] { showSavedLines(); }); });
    sl->addWidget(DBGridEh1);
    v->addWidget(sums, 1);
    auto* lines = new QGroupBox(QStringLiteral("历史对账明细记录"), page);
    auto* ll = new QVBoxLayout(lines);
    // This list is kept apart from lineColumns: djh has another caption here, qkje stands for the
    // balance, and there is no yexs column. A change to one list does not carry over to the other.
    DBGridEh3 = new DataGrid(lines, QStringLiteral("DBGridEh3"),
                             {{QStringLiteral("strdrq"), QStringLiteral("日期"), 120},
                              {QStringLiteral("djh"), QStringLiteral("运输单号"), 90},
                              {QStringLiteral("spmc"), QStringLiteral("发车地点"), 110},
                              {QStringLiteral("xhgg"), QStringLiteral("到达地点"), 110},
                              {QStringLiteral("je"), QStringLiteral("运费金额"), 90},
                              {QStringLiteral("yfkje"), QStringLiteral("收款金额"), 90},
                              {QStringLiteral("qkje"), QStringLiteral("余额(欠款)"), 90},
                              {QStringLiteral("bzsm"), QStringLiteral("备注说明"), 220}});
    DBGridEh3->setRowNumbers(true);
    colourLines(DBGridEh3);
    DBGridEh3->setQuery(&qckmxcx);
    m_historyRead.addGrid(DBGridEh3);
    // Publishes the id of the clicked line in SelectedRecordId, outside this window. onCorrectLine
    // does not use it and takes the id from the query's current row instead.
    connect(DBGridEh3, &DataGrid::rowClicked, this, [](qint64 iid) { SelectedRecordId = iid; });
    DBGridEh3->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in the grid's coordinates and is mapped to the screen for the menu.
    // exec returns null when the menu is dismissed, which does not equal the edit action, so
    // nothing happens then. The position only places the menu; the line edited is the current row
    // of qckmxcx.
    connect(DBGridEh3, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        QAction* edit = menu.addAction(QStringLiteral("修改一行记录"));
        if (menu.exec(DBGridEh3->mapToGlobal(at)) == edit) Guarded([&] { onCorrectLine(); });
    });
    ll->addWidget(DBGridEh3);
    v->addWidget(lines, 1);
    return page;
}

void TFormcwskgl::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Show events also arrive when the window is hidden and shown again. Only the first one sets
    // the defaults, so the periods typed and the lists opened later survive.
    if (m_shown) return;
    m_shown = true;
    Edit1->clear();
    // The default period runs from 30 days back to today: opened on 31 March, it starts on 1
    // March. The three tabs get the same dates but are edited independently afterwards.
    const QString from = Fmt::date(QDate::currentDate().addDays(-30)), to = Fmt::date(QDate::currentDate());
    for (QLineEdit* f : {Edit2, Edit6, Edit8}) f->setText(from);
    for (QLineEdit* t : {Edit3, Edit7, Edit9}) t->setText(to);
    Guarded([&] {
        // A statement of one customer shows again on the first tab; a run of all customers
        // shows on the third.
        if (Statements::WorkSummaryCount() < 2) {
            // A count of 0 also comes here, which leaves the first tab with an open but empty
            // query. From 2 on, the lines belong to several customers and the first tab stays
            // unfilled.
            Statements::OpenWorkLines(qcwhzbd);
            DBGridEh2->reload();
        }
        listSummaries();
    });
    // When the first tab is already current this emits no change, so the statement opened above
    // stays visible. Coming from another tab, the change handler would close it again.
    PageControl1->setCurrentIndex(0);
}

// Opens the work lines without naming a customer, so it suits the first tab only while the work
// data holds a single customer's statement, as it does after BuildOne.
void TFormcwskgl::showStatement() {
    Statements::OpenWorkLines(qcwhzbd);
    DBGridEh2->reload();
}

void TFormcwskgl::onBuild() {
    QDate p0, p1;
    const QString customer = Edit1->text();
    // Runs before the bar moves and before any work data is touched, so rejected fields leave the
    // previous statement on the screen. The customer is passed by pointer because the batch build
    // has none to check.
    Statements::CheckPeriod(&customer, Edit2->text(), Edit3->text(), &p0, &p1);
    // The bar: 10 once the fields pass, then a step per order of the customer, and empty
    // again once the statement shows (also when the build fails).
    const auto empty = qScopeGuard([this] { ShowProgress(pgg1, 0, 100); });
    ShowProgress(pgg1, 10, 100);
    // The lambda uses this function's locals by reference, and the guard above empties the bar on
    // return. Both rely on run finishing the work before it returns; moving the build to the
    // background would need copies and another place to reset the bar.
    m_oneRead.run([&] {
        Statements::BuildOne(customer, p0, p1, [this](int done, int total) { ShowProgress(pgg1, done, total); });
        showStatement();
    });
}

void TFormcwskgl::onClear() {
    // Both tabs have a delete button leading here, so the current tab decides which list must have
    // rows before the question is asked. The deletion itself covers the whole work data, whichever
    // tab it was started from.
    const bool allTab = PageControl1->currentIndex() == 2;
    if (!hasRows(allTab ? qplhz : qcwhzbd)) return;
    if (!Prompt::ask(QStringLiteral("您确定要删除当前对账数据吗？"))) return;
    Statements::ClearWork();
    // Both views are opened again after the deletion, because each may still show rows that no
    // longer exist. listSummaries takes care of the third tab's detail lines too.
    showStatement();
    listSummaries();
    Prompt::info(QStringLiteral("数据删除成功！"));
}

void TFormcwskgl::onBuildAll() {
    QDate p0, p1;
    // A null customer stands for the batch case: this tab has only the two dates, so there is no
    // name to require.
    Statements::CheckPeriod(nullptr, Edit8->text(), Edit9->text(), &p0, &p1);
    // The bar follows the customers whose statements are built, and is empty again after
    // the run, however it ends.
    const auto empty = qScopeGuard([this] {
        // The run may have set the maximum to the number of customers. It is put back to 100
        // first, so that the bar is empty on the same scale it was created with.
        pgg2->setMaximum(100);
        pgg2->setValue(0);
    });
    m_allRead.run([&] {
        Statements::BuildAll(p0, p1, [this](int done, int total) { ShowProgress(pgg2, done, total); });
        // The summaries are listed under the filter still checked, so after a run with 欠款记录
        // selected the customers outside that filter are built but not listed. The first tab's
        // query is left alone and is closed when that tab is next entered.
        listSummaries();
    });
}

void TFormcwskgl::listSummaries() {
    // The first button is never tested: whatever is neither 欠款记录 nor 结清款记录 counts as all, so the
    // choice always has a value.
    const Statements::Owing which = rbb2->isChecked()   ? Statements::Owing::Owing
                                    : rbb3->isChecked() ? Statements::Owing::Settled
                                                        : Statements::Owing::All;
    Statements::OpenWorkSummaries(qplhz, which);
    DBGridEh4->reload();
    showSummaryLines();
}

void TFormcwskgl::showSummaryLines() {
    // With no summary to stand on, the lines are closed rather than left, so those of a previously
    // selected customer do not remain under an empty list. Otherwise the lines are picked by
    // customer name, the link between the two lists. The reload serves both cases.
    if (!hasRows(qplhz) || qplhz.eof()) {
        qplmx.close();
    } else {
        Statements::OpenWorkLines(qplmx, qplhz.str(QStringLiteral("khmc")));
    }
    DBGridEh5->reload();
}

void TFormcwskgl::onPrint() {
    if (!hasRows(qcwhzbd)) return;
    // The print reads the lines through a query of its own, so it does not depend on where the
    // grid's query stands. Number and name for the heading come from these lines, not from the
    // edit, which may have been changed since the build.
    Query all(kLocalDb);
    Statements::OpenWorkLines(all);
    Query sum(kLocalDb);
    Statements::OpenWorkSummaries(sum, Statements::Owing::All);
    // The contact is found only in the summaries, so the row is looked up by the name now in
    // Edit1. If the query is at its end afterwards, the contact is printed blank instead of being
    // read from no row.
    sum.locate(QStringLiteral("khmc"), Edit1->text());
    Statements::FillPrint(all, {all.str(QStringLiteral("khbh")), all.str(QStringLiteral("khmc")),
                                sum.eof() ? QString() : sum.str(QStringLiteral("lxr")), QString(),
                                Edit2->text(), Edit3->text()});
    Reports::preview(kTemplate, this);
}

void TFormcwskgl::onPrintAll() {
    if (!hasRows(qplhz) || qplhz.eof()) return;
    // Opens the lines again for the current summary, so the heading taken from qplhz and the lines
    // handed to FillPrint belong to the same customer. The period is taken from the summary as
    // well, since the date edits may have changed after the run.
    showSummaryLines();
    Statements::FillPrint(qplmx, {qplhz.str(QStringLiteral("khbh")), qplhz.str(QStringLiteral("khmc")),
                                  qplhz.str(QStringLiteral("lxr")), QString(),
                                  Fmt::date(qplhz.date(QStringLiteral("ksrq"))), Fmt::date(qplhz.date(QStringLiteral("jsrq")))});
    Reports::preview(kTemplate, this);
}

void TFormcwskgl::onDesign() { Reports::design(kTemplate, this); }

void TFormcwskgl::onSave() {
    if (!hasRows(qcwhzbd)) return;
    if (!Prompt::ask(QStringLiteral("您确定要保存当前的对账数据吗？"))) return;
    // A false result ends the method without a message here; the success text appears only after
    // SaveWork has reported true.
    if (!Statements::SaveWork()) return;
    Prompt::info(QStringLiteral("数据保存成功，可以到历史对账查询里查询！"));
}

void TFormcwskgl::onHistory() {
    // Blank dates are refused before parsing, so the message names the field that is missing. Both
    // ways into this method, the button and the tab change, run it under Guarded, which is what
    // allows it to throw. The checks come before the read, so a refused date leaves the lists as
    // they were.
    if (Edit6->text().trimmed().isEmpty()) throw InputError{QStringLiteral("账期开始日期不能为空！")};
    if (Edit7->text().trimmed().isEmpty()) throw InputError{QStringLiteral("截止日期不能为空！")};
    const QDate from = Fmt::requireDate(Edit6->text().trimmed());
    const QDate to = Fmt::requireDate(Edit7->text().trimmed());
    m_historyRead.run([&] {
        // The customer text is passed on unchecked, unlike the dates, so this method demands no
        // name. The lines are refreshed last because they depend on the summary row that the new
        // list stands on.
        Statements::OpenSaved(qckhzcx, Edit5->text(), from, to);
        DBGridEh1->reload();
        showSavedLines();
    });
}

void TFormcwskgl::showSavedLines() {
    // Works as showSummaryLines does, but one customer can have several saved statements, so name,
    // start and end date together identify the one whose lines are opened.
    if (!hasRows(qckhzcx) || qckhzcx.eof()) {
        qckmxcx.close();
    } else {
        Statements::OpenSavedLines(qckmxcx, qckhzcx.str(QStringLiteral("khmc")), qckhzcx.date(QStringLiteral("ksrq")),
                                   qckhzcx.date(QStringLiteral("jsrq")));
    }
    DBGridEh3->reload();
}

void TFormcwskgl::onDeleteSaved() {
    if (!hasRows(qckhzcx) || qckhzcx.eof()) return;
    if (!Prompt::ask(QStringLiteral("您确定要删除选择的对账数据吗？"))) return;
    // The summary's id and the name and dates that its lines are opened by are read from the
    // current row, so they have to be taken before the reopen below moves or removes that row.
    Statements::DeleteSaved(qckhzcx.integer(QStringLiteral("iid")), qckhzcx.str(QStringLiteral("khmc")),
                            qckhzcx.date(QStringLiteral("ksrq")), qckhzcx.date(QStringLiteral("jsrq")));
    // Reopening repeats the last history search, so the list keeps its conditions even if the
    // edits have changed since. The lines are then opened for the row now current, as the deleted
    // statement's lines must not stay on show.
    qckhzcx.reopen();
    DBGridEh1->reload();
    showSavedLines();
    Prompt::info(QStringLiteral("数据删除成功！"));
}

void TFormcwskgl::onCorrectLine() {
    if (!hasRows(qckmxcx) || qckmxcx.eof()) return;
    TFormxgcwdz d(this);
    // Turns an amount into edit text, with a null shown as 0, so the user always starts from a
    // number. A line without a receipt, for example, opens with 0 in the second field.
    auto text = [&](const char* f) {
        const QString name = QString::fromLatin1(f);
        return qckmxcx.isNull(name) ? QStringLiteral("0") : Fmt::number(qckmxcx.num(name));
    };
    d.Edit1->setText(text("je"));
    d.Edit2->setText(text("yfkje"));
    d.Edit3->setText(text("qkje"));
    d.Edit4->setText(qckmxcx.str(QStringLiteral("bzsm")));
    if (d.exec() != QDialog::Accepted) return;
    // Taken before the queries are reopened, because it is needed both to address the correction
    // and to find the line again afterwards.
    const qint64 iid = qckmxcx.integer(QStringLiteral("iid"));
    Statements::CorrectSavedLine(iid, d.Edit1->text(), d.Edit2->text(), d.Edit3->text(), d.Edit4->text());
    // The summaries are reopened together with the lines, so that both lists are read anew after
    // the correction. The reopened line query loses its place, hence the search by id; the grid is
    // moved only if the line is still there.
    qckhzcx.reopen();
    DBGridEh1->reload();
    qckmxcx.reopen();
    DBGridEh3->reload();
    if (qckmxcx.locateId(iid)) DBGridEh3->showQueryRow();
}

void TFormcwskgl::onPrintSaved() {
    if (!hasRows(qckhzcx) || qckhzcx.eof()) return;
    // As in onPrintAll, the lines are opened afresh so that they match the summary printed as the
    // heading. A saved summary also supplies the phone number, which the two work prints leave
    // blank.
    showSavedLines();
    Statements::FillPrint(qckmxcx, {qckhzcx.str(QStringLiteral("khbh")), qckhzcx.str(QStringLiteral("khmc")),
                                    qckhzcx.str(QStringLiteral("lxr")), qckhzcx.str(QStringLiteral("lxdh")),
                                    Fmt::date(qckhzcx.date(QStringLiteral("ksrq"))),
                                    Fmt::date(qckhzcx.date(QStringLiteral("jsrq")))});
    Reports::preview(kTemplate, this);
}

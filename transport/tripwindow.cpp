/*
 * Builds the tabbed window that searches trips and totals driver pay and carried goods, and opens
 * the dialogs that add, edit or settle a trip. The three pages built here work alike: filter texts
 * go to a Build function, the query is opened, its grid reloaded, then a sum query fills the
 * status bar. The current row of m_trips is the shared state: it decides which goods are listed
 * and which trip is edited, settled or handed to a cost tab. Cost pages start empty and are filled
 * through tab, setCostTab and setOnTabSelected. The first show sets the filters and searches.
 */
#include "transport/tripwindow.h"

#include "core/ui/datagrid.h"
#include "core/ui/datepicker.h"
#include "core/ui/export.h"
#include "core/ui/flowlayout.h"
#include "core/formats.h"
#include "core/ui/guard.h"
#include "core/ui/menurights.h"
#include "core/ui/readstatus.h"
#include "core/report/ui/reports.h"
#include "core/rights.h"
#include "core/session.h"
#include "core/ui/widgetkit.h"
#include "masterdata/lookupdialogs.h"
#include "masterdata/mastertables.h"
#include "masterdata/masterwindows.h"
#include "transport/tripdialogs.h"
#include "transport/tripeditor.h"
#include "transport/tripprint.h"
#include "transport/tripqueries.h"
#include "transport/trips.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Trips;

namespace {

// The eleven pages in order: object name and caption.
const std::pair<const char*, const char*> kTabs[] = {
    {"TabSheet1", "车辆运输管理"},       {"TabSheet2", "驾驶员工资统计"},       {"TabSheet3", "本趟运输加油管理"},
    {"TabSheet4", "本趟运输过路费过桥费管理"}, {"TabSheet5", "本趟运输其它费用管理"}, {"TabSheet6", "本趟运输换轮胎管理"},
    {"TabSheet10", "本趟维修"},           {"TabSheet11", "本趟洗车"},            {"TabSheet7", "本趟运输费用情况查询"},
    {"TabSheet8", "所有运输费用情况汇总"}, {"TabSheet9", "运输货品统计"},
};

// The cost buttons of tab 1 and the tab each opens.
const std::tuple<const char*, const char*, const char*> kCostButtons[] = {
    {"BitBtn23", "本趟加油", "TabSheet3"},      {"BitBtn24", "本趟过路费", "TabSheet4"},
    {"BitBtn25", "本趟换轮胎", "TabSheet6"},    {"BitBtn26", "本趟其它费用", "TabSheet5"},
    {"BitBtn72", "本趟维修费用", "TabSheet10"}, {"BitBtn73", "本趟洗车费用", "TabSheet11"},
    {"BitBtn36", "本趟费用情况查询", "TabSheet7"},
};

// A filter group: label / field pairs running left to right and onto further lines where
// the window is narrower than they are, then rows of buttons, which wrap the same way.
class FilterGrid {
public:
    // The layouts belong to the box, so a FilterGrid can be a local variable that is dropped once
    // the page is built.
    explicit FilterGrid(QGroupBox* box) : m_rows(new QVBoxLayout(box)), m_box(box) {}

    // A field with its optional ">>>" beside it.
    void add(const QString& label, QWidget* field, QWidget* picker = nullptr) {
        // A wrapping line of fields is started on demand: for the first field, and again for the
        // first one added after a row of buttons.
        if (!m_fields) {
            m_fields = new FlowLayout;
            m_rows->addLayout(m_fields);
        }
        auto* cell = new QHBoxLayout;
        cell->setSpacing(2);
        if (!label.isEmpty()) cell->addWidget(new QLabel(label, m_box));
        // Gives text and combo fields a usable width in the wrapping layout; other widgets, such
        // as the hint label, keep their own size.
        if (qobject_cast<QLineEdit*>(field) || qobject_cast<QComboBox*>(field)) field->setMinimumWidth(110);
        cell->addWidget(field, 1);
        if (picker) cell->addWidget(picker);
        m_fields->addLayout(cell);
    }
    // A row of buttons under the fields.
    void buttons(const QList<QPushButton*>& buttons) {
        auto* row = new FlowLayout;
        for (QPushButton* b : buttons) row->addWidget(b);
        m_rows->addLayout(row);
        // Ends the current group of fields, so a later add() lands below these buttons instead of
        // back among the fields above them.
        m_fields = nullptr;
    }

private:
    QVBoxLayout* m_rows;
    QGroupBox* m_box;
    FlowLayout* m_fields = nullptr;
};

// Only creates the button and ties it to its field. What a click looks up is connected by the
// caller.
QPushButton* pickerFor(QLineEdit* edit, QWidget* parent, const char* name) {
    QPushButton* b = NamedButton(parent, QString::fromLatin1(name), QStringLiteral(">>>"));
    SetUpPickerButton(b);
    AttachPickerButton(edit, b);
    return b;
}

QPushButton* button(QWidget* parent, const char* name, const char* caption) {
    return NamedButton(parent, QString::fromLatin1(name), QString::fromUtf8(caption));
}

// Runs a handler guarded on every click.
void onClick(QPushButton* b, QObject* context, std::function<void()> f) {
    // The handler is moved into the connection and lives as long as it does. The connection ends
    // when `context` is destroyed, so a handler capturing the window cannot outlive it.
    QObject::connect(b, &QPushButton::clicked, context, [f = std::move(f)] { Guarded(f); });
}

QComboBox* namedCombo(QWidget* parent, const char* name) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// A status bar of caption / value pairs; the labels are written into `labels`, the values
// are the totals of `read`.
QStatusBar* statusPairs(QWidget* parent, const char* name, const QStringList& captions, QLabel** labels, ReadStatus& read) {
    // `labels` must have room for two entries per caption: captions at even places, values at odd
    // ones. For "sb1" with three captions that is six labels, the values being named sb1_1, sb1_3
    // and sb1_5.
    auto* bar = new QStatusBar(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setSizeGripEnabled(false);
    for (int i = 0; i < captions.size(); ++i) {
        labels[2 * i] = new QLabel(captions.at(i), bar);
        labels[2 * i + 1] = new QLabel(QStringLiteral("0"), bar);
        labels[2 * i + 1]->setObjectName(QStringLiteral("%1_%2").arg(QString::fromLatin1(name)).arg(2 * i + 1));
        labels[2 * i + 1]->setMinimumWidth(120);
        // Registration order is the index showTotal takes later, so the order of the captions
        // fixes which sum goes where.
        read.addTotal(labels[2 * i + 1]);
        bar->addWidget(labels[2 * i]);
        bar->addWidget(labels[2 * i + 1]);
    }
    return bar;
}

// The sum of a field of an opened sum query (no rows give 0).
double sumOf(const Query& q, const char* field) { return q.num(QString::fromLatin1(field)); }

// Does nothing, without a message, when the grid has no query, the query was never opened or it
// holds no rows.
void exportIfRows(DataGrid* grid) {
    if (grid->query() && grid->query()->isOpen() && !grid->query()->isEmpty()) ExportGridEhToXls(grid);
}

}  // namespace

TFormclysgl::TFormclysgl(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TFormclysgl"));
    setWindowTitle(QStringLiteral("车辆运输管理"));
    pg1 = new QTabWidget(this);
    pg1->setObjectName(QStringLiteral("pg1"));
    // The position in kTabs becomes the tab index. The code relies on 车辆运输管理 coming first, because
    // index 0 is used to return to it.
    for (const auto& [name, caption] : kTabs) {
        QWidget* page = nullptr;
        const QString n = QString::fromLatin1(name);
        if (n == QLatin1String("TabSheet1")) page = buildTrips();
        else if (n == QLatin1String("TabSheet2")) page = buildPay();
        else if (n == QLatin1String("TabSheet9")) page = buildGoods();
        else {
            // A cost page gets just an empty layout, ready for the widgets of the code that
            // fetches it with tab().
            page = new QWidget;
            new QVBoxLayout(page);
        }
        page->setObjectName(n);
        pg1->addTab(page, QString::fromUtf8(caption));
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->addWidget(pg1);
    // Selecting 驾驶员工资统计 runs its statistics; the cost tabs run what their code set.
    connect(pg1->tabBar(), &QTabBar::tabBarClicked, this, [this](int index) {
        // The click signal arrives before the tab bar switches, so currentIndex() is still the
        // page being left. A click beside the tabs gives a negative index, and a click on the open
        // tab must not run its query again.
        if (index < 0 || index == pg1->currentIndex()) return;
        const QString name = pg1->widget(index)->objectName();
        // Switching first means the handler below runs with its own page already in front. Tabs
        // selected from code do not emit this signal and so start no statistics.
        pg1->setCurrentIndex(index);
        Guarded([&] {
            if (name == QLatin1String("TabSheet2")) payStatistics();
            else if (const auto run = m_onSelected.value(name)) run();
        });
    });
    resize(1100, 680);
}

// Null for an unknown name. The pages are searched by object name, so callers do not depend on the
// tab order.
QWidget* TFormclysgl::tab(const QString& objectName) const {
    for (int i = 0; i < pg1->count(); ++i)
        if (pg1->widget(i)->objectName() == objectName) return pg1->widget(i);
    return nullptr;
}

// `show` runs when a cost button of the first tab opens the page, and receives the trip query
// standing on the chosen trip. A second call for the same tab replaces the first.
void TFormclysgl::setCostTab(const QString& tabName, std::function<void(const Query&)> show) {
    m_costTabs.insert(tabName, std::move(show));
}

// `run` is for a click on the tab itself and gets no trip. TabSheet2 is handled before this table
// is consulted, so an entry for it would never run.
void TFormclysgl::setOnTabSelected(const QString& tabName, std::function<void()> run) {
    m_onSelected.insert(tabName, std::move(run));
}

// ---------------------------------------------------------------- tab 车辆运输管理

QWidget* TFormclysgl::buildTrips() {
    auto* page = new QWidget;
    auto* box = new QGroupBox(QStringLiteral("查询条件"), page);
    Edit1 = NamedEdit(box, QStringLiteral("Edit1"));
    Edit2 = NamedEdit(box, QStringLiteral("Edit2"));
    ComboBox3 = namedCombo(box, "ComboBox3");
    Edit3 = NamedEdit(box, QStringLiteral("Edit3"));
    Edit4 = NamedEdit(box, QStringLiteral("Edit4"));
    Edit8 = NamedEdit(box, QStringLiteral("Edit8"));
    Edit9 = NamedEdit(box, QStringLiteral("Edit9"));
    Edit88 = NamedEdit(box, QStringLiteral("Edit88"));
    ComboBox10 = namedCombo(box, "ComboBox10");
    // The first entry is the default, so the opening search covers every state. The other two are
    // the constants SetSettlementState writes, which keeps filter and stored text identical.
    ComboBox10->addItems({QStringLiteral("所有"), kSettled, kUnsettled});

    FilterGrid f(box);
    QPushButton* plate = pickerFor(Edit1, box, "BitBtn11");
    QPushButton* driver = pickerFor(Edit2, box, "BitBtn12");
    QPushButton* product = pickerFor(Edit8, box, "BitBtn18");
    QPushButton* address = pickerFor(Edit9, box, "BitBtn19");
    QPushButton* customer = pickerFor(Edit88, box, "BitBtn74");
    f.add(QStringLiteral("车牌号"), Edit1, plate);
    f.add(QStringLiteral("驾驶员"), Edit2, driver);
    f.add(QStringLiteral("所属车队"), ComboBox3);
    f.add(QStringLiteral("登记日期从"), Edit3, AttachDatePicker(Edit3, QStringLiteral("BitBtn6"), Edit4));
    f.add(QStringLiteral("到"), Edit4, AttachDatePicker(Edit4, QStringLiteral("BitBtn7")));
    f.add(QStringLiteral("货物名称"), Edit8, product);
    f.add(QStringLiteral("到达地址"), Edit9, address);
    f.add(QStringLiteral("客户名称"), Edit88, customer);
    f.add(QStringLiteral("运费结算状态"), ComboBox10);

    QPushButton* search = button(box, "BitBtn8", "查询运输");
    QPushButton* add = button(box, "BitBtn1", "新增运输");
    QPushButton* edit = button(box, "BitBtn2", "修改运输");
    QPushButton* xls = button(box, "BitBtn4", "导出Excel");
    QPushButton* quit = button(box, "BitBtn5", "退出");
    QPushButton* settle = button(box, "BitBtn57", "更改结算状态");
    f.buttons({search, add, edit, xls, quit, settle});
    QList<QPushButton*> costs;
    for (const auto& [name, caption, tabName] : kCostButtons) {
        QPushButton* b = button(box, name, caption);
        // The lambda keeps its own copy, because the loop's bindings are gone by the time a button
        // is clicked. The name has to be one from kTabs for tab() to find the page.
        const QString target = QString::fromLatin1(tabName);
        onClick(b, this, [this, target] { openCostTab(target); });
        costs << b;
    }
    f.buttons(costs);
    auto* hint = new QLabel(QStringLiteral("提示：请先点击“新增”按钮！"), box);
    hint->setStyleSheet(QStringLiteral("color: red"));
    // Added after the buttons, so it starts a new line of its own beneath them.
    f.add(QString(), hint);

    dbgrid3 = new DataGrid(page, QStringLiteral("dbgrid3"),
                           {{"djh", "自动单号", 130},     {"jszt", "结算状态", 70},   {"cphm", "车牌号"},
                            {"jsy", "驾驶员", 100},       {"khmc", "客户名称", 110},  {"tell", "联系电话", 90},
                            {"hwmc", "货物类型"},         {"ksdm", "发车地址", 100},  {"jsdm", "到达地址", 100},
                            {"sl", "数量/重量"},          {"dw", "单位", 50},         {"dj", "运费单价"},
                            {"je", "运费金额"},           {"tcbl", "提成比率(%)"},    {"jsygz", "驾驶员工资"},
                            {"fcrq", "发车日期", 90},     {"fcsj", "发车时间", 70},   {"ddrq", "到达日期", 90},
                            {"ddsj", "到达时间", 70},     {"drq", "登记日期", 90},    {"bzsm", "备注", 120},
                            {"fpsl", "发票税率(%)"},      {"fpje", "税费金额"},       {"xcsl", "卸车数量"},
                            {"yfxz", "运输性质"},         {"fhrq", "返回日期", 90},   {"fhsj", "返回时间", 70},
                            {"jszt", "结算状态", 70},     {"sscd", "所属车队"},       {"czy", "经手人"}});
    dbgrid3->setRowNumbers(true);
    // The grid displays m_trips without owning it. After the query is opened again the grid has to
    // be told with reload().
    dbgrid3->setQuery(&m_trips);
    auto* goodsBox = new QGroupBox(QStringLiteral("运输货物明细"), page);
    DBGrid4 = new DataGrid(goodsBox, QStringLiteral("DBGrid4"),
                           {{"spmc", "货品名称", 160}, {"xhgg", "型号规格", 140}, {"dw", "单位", 60},
                            {"sl", "数量"}, {"bzsm", "备注说明", 220}});
    DBGrid4->setQuery(&m_tripGoods);
    (new QVBoxLayout(goodsBox))->addWidget(DBGrid4);
    goodsBox->setMaximumHeight(180);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(box);
    layout->addWidget(dbgrid3, 1);
    layout->addWidget(goodsBox);
    layout->addWidget(statusPairs(page, "sb1", {QStringLiteral("总数量"), QStringLiteral("总金额"),
                                                QStringLiteral("驾驶员金额")}, sb1, m_tripsRead));
    // Both grids belong to the one read status, because a search refills the trips and the goods
    // lines together.
    m_tripsRead.addGrid(dbgrid3);
    m_tripsRead.addGrid(DBGrid4);

    const auto on = [this](QPushButton* b, std::function<void()> f) { onClick(b, this, std::move(f)); };
    on(search, [this] { queryTrips(); });
    on(add, [this] { newTrip(); });
    on(edit, [this] { editTrip(); });
    on(settle, [this] { changeSettlement(); });
    on(xls, [this] { exportTrips(); });
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
    on(plate, [this] {
        // A cancelled picker returns nothing and leaves the typed filter as it was; the other
        // pickers behave the same way.
        if (const auto row = Lookups::PickVehicle(Lookups::VehicleFilter{}, this)) Edit1->setText(row->text(QStringLiteral("cphm")));
    });
    on(driver, [this] {
        if (const auto row = Lookups::Pick(Lookups::Kind::Driver, this)) Edit2->setText(row->text(QStringLiteral("ygxm")));
    });
    on(product, [this] {
        Lookups::PickedRow row;
        // The text already typed is passed on as the search term, and the chosen row comes back
        // through `row`, which may be read only when Chosen() confirms a choice.
        const auto found = Lookups::SearchFirstProduct(Edit8->text(), this, &row, QString());
        if (Lookups::Chosen(found)) Edit8->setText(row.text(QStringLiteral("spmc")));
    });
    on(address, [this] {
        if (const auto row = Lookups::Pick(Lookups::Kind::PartnerUnit, this)) Edit9->setText(row->text(QStringLiteral("gsmc")));
    });
    on(customer, [this] {
        Lookups::PickedRow row;
        const auto found = Lookups::SearchFirstPartnerUnit(Edit88->text(), this, &row);
        if (Lookups::Chosen(found)) Edit88->setText(row.text(QStringLiteral("Gsmc")));
    });
    connect(dbgrid3, &DataGrid::rowClicked, this, [this] {
        Guarded([&] {
            // Remembered as a trip number rather than a row position, so requeryAndLocate can find
            // the trip again after the list has been rebuilt.
            SelectedDocumentNo = m_trips.str(QStringLiteral("djh"));
            reloadTripGoods();
        });
    });
    return page;
}

// Follows the current row of m_trips, so it has to be called after every move of that cursor. With
// no trip under the cursor an empty number is passed, and the goods of the trip shown before do
// not linger.
void TFormclysgl::reloadTripGoods() {
    LoadTripGoods(m_tripGoods, m_trips.eof() ? QString() : m_trips.str(QStringLiteral("djh")));
    DBGrid4->reload();
}

void TFormclysgl::queryTrips() {
    // Filled by position in the order of TripFilter's fields. All nine are texts, so the compiler
    // would not notice two of them swapped.
    TripFilter f{Edit1->text(), Edit2->text(), ComboBox3->currentText(), Edit3->text(), Edit4->text(),
                 Edit8->text(), Edit9->text(), Edit88->text(), ComboBox10->currentText()};
    m_tripsRead.run([&] {
        Query sums;
        // Checks the typed dates before either statement is opened, so a bad date stops the search
        // at this point.
        BuildTripList(m_trips, sums, f);
        m_trips.open();
        dbgrid3->reload();
        // Puts the query cursor and the highlighted grid row on the first trip, which the goods
        // lines loaded next depend on.
        m_trips.first();
        dbgrid3->showQueryRow();
        reloadTripGoods();
        sums.open();
        int i = 0;
        // The order matches the captions of sb1: quantity to total 0, freight to total 1, driver
        // pay to total 2.
        for (const char* field : {"expr1001", "expr1002", "expr1003"}) m_tripsRead.showTotal(i++, sumOf(sums, field));
    });
}

// Searches again with the filters as they stand. If the remembered trip is no longer among the
// results, the selection stays on the first row, where queryTrips left it.
void TFormclysgl::requeryAndLocate() {
    queryTrips();
    if (!SelectedDocumentNo.isEmpty() && m_trips.locate(QStringLiteral("djh"), SelectedDocumentNo)) {
        dbgrid3->showQueryRow();
        reloadTripGoods();
    }
}

void TFormclysgl::newTrip() {
    TFormxzys editor(this);
    editor.reset();
    // Runs while the editor is still open, so the list behind it shows each saved trip at once. It
    // has its own guard because an exception must not travel through the dialog's event loop.
    editor.onSaved = [this] { Guarded([&] { requeryAndLocate(); }); };
    editor.exec();
    // Repeated after closing, whether or not anything was saved.
    requeryAndLocate();
}

void TFormclysgl::editTrip() {
    if (!CheckModifyRight()) return;
    if (!m_trips.isOpen() || m_trips.isEmpty() || m_trips.eof()) return;
    TFormxzys editor(this);
    editor.reset();
    // Reads the current row of m_trips, so it must happen before exec(): the requery in onSaved
    // moves that cursor. The reset above comes first, or it would wipe the values filled in here.
    editor.fillForEdit(m_trips);
    editor.onSaved = [this] { Guarded([&] { requeryAndLocate(); }); };
    editor.exec();
    requeryAndLocate();
}

void TFormclysgl::changeSettlement() {
    // Without a current trip the button does nothing, not even the check of rights.
    if (!m_trips.isOpen() || m_trips.isEmpty() || m_trips.eof()) return;
    if (!CheckModifyRight()) return;
    TFormxgzt d(this);
    d.Edit1->setText(m_trips.str(QStringLiteral("cphm")));
    // The trip's own state, and nothing chosen for a trip without one (确定 then leaves it so).
    const QString state = m_trips.str(QStringLiteral("jszt"));
    // A stored state missing from the box is added, so the dialog shows what the trip really holds
    // instead of a different first entry.
    if (!state.isEmpty() && d.ComboBox10->findText(state) < 0) d.ComboBox10->addItem(state);
    d.ComboBox10->setCurrentIndex(state.isEmpty() ? -1 : d.ComboBox10->findText(state));
    if (d.exec() != QDialog::Accepted) return;
    // The row is addressed by iid, taken from the cursor, which must still stand on the trip the
    // dialog was opened for.
    SetSettlementState(m_trips.integer(QStringLiteral("iid")), d.ComboBox10->currentText());
    // The filter boxes are not read again, so text typed there since the last search has no effect
    // on this refresh.
    m_tripsRead.run([&] { m_trips.reopen(); });
    dbgrid3->reload();
    if (m_trips.locate(QStringLiteral("djh"), SelectedDocumentNo)) dbgrid3->showQueryRow();
}

void TFormclysgl::exportTrips() { exportIfRows(dbgrid3); }

// The cost buttons all end here. The page is shown first, then its registered function is given
// the current trip.
void TFormclysgl::openCostTab(const QString& tabName) {
    if (!m_trips.isOpen() || m_trips.isEmpty() || m_trips.eof()) return;
    // Selecting the page from code emits no tab click, so the function set with setOnTabSelected
    // does not run in addition to the one below.
    pg1->setCurrentWidget(tab(tabName));
    if (const auto show = m_costTabs.value(tabName)) show(m_trips);
}

// ---------------------------------------------------------------- tab 驾驶员工资统计

QWidget* TFormclysgl::buildPay() {
    auto* page = new QWidget;
    auto* box = new QGroupBox(QStringLiteral("统计条件"), page);
    Edit65 = NamedEdit(box, QStringLiteral("Edit65"));
    Edit5 = NamedEdit(box, QStringLiteral("Edit5"));
    ComboBox4 = namedCombo(box, "ComboBox4");
    Edit6 = NamedEdit(box, QStringLiteral("Edit6"));
    Edit7 = NamedEdit(box, QStringLiteral("Edit7"));
    FilterGrid f(box);
    f.add(QStringLiteral("运输单号"), Edit65);
    f.add(QStringLiteral("驾驶员"), Edit5);
    f.add(QStringLiteral("所属车队"), ComboBox4);
    f.add(QStringLiteral("登记日期从"), Edit6, AttachDatePicker(Edit6, QStringLiteral("BitBtn9"), Edit7));
    f.add(QStringLiteral("到"), Edit7, AttachDatePicker(Edit7, QStringLiteral("BitBtn10")));
    QPushButton* run = button(box, "BitBtn13", "统计");
    QPushButton* xls = button(box, "BitBtn14", "导出Excel");
    QPushButton* back = button(box, "BitBtn15", "返回");
    QPushButton* slip = button(box, "BitBtn16", "打印单个驾驶员明细");
    QPushButton* design = button(box, "BitBtn17", "工资报表设计");
    f.buttons({run, xls, back, slip, design});

    DBGridEh1 = new DataGrid(page, QStringLiteral("DBGridEh1"),
                             {{"jsyxm", "驾驶员姓名", 140}, {"expr1001", "驾驶员工资", 120}});
    DBGridEh1->setRowNumbers(true);
    DBGridEh1->setQuery(&m_pay);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(box);
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(statusPairs(page, "sb2", {QStringLiteral("驾驶员金额")}, sb2, m_payRead));
    m_payRead.addGrid(DBGridEh1);

    onClick(run, this, [this] { payStatistics(); });
    onClick(xls, this, [this] { exportIfRows(DBGridEh1); });
    // Index 0 is the trip list, which is shown as it was left, without a new search.
    connect(back, &QPushButton::clicked, this, [this] { pg1->setCurrentIndex(0); });
    onClick(slip, this, [this] { paySlip(); });
    // The same report number that paySlip previews, so a changed layout applies to the printed
    // slips.
    onClick(design, this, [this] { Reports::design(QStringLiteral("104"), this); });
    return page;
}

// Runs from the 统计 button and also each time the tab is clicked open, with whatever the filter
// boxes then hold.
void TFormclysgl::payStatistics() {
    m_payRead.run([&] {
        Query total;
        // Positional as well: trip number, driver, fleet, from, to. The Build call prepares both
        // statements, and each is opened separately below.
        BuildPayStatistics(m_pay, total, {Edit65->text(), Edit5->text(), ComboBox4->currentText(), Edit6->text(), Edit7->text()});
        m_pay.open();
        DBGridEh1->reload();
        total.open();
        m_payRead.showTotal(0, sumOf(total, "expr1001"));
    });
}

void TFormclysgl::paySlip() {
    // The slip is for the driver under the cursor, so the statistics must have been run and have
    // returned a row.
    if (!m_pay.isOpen() || m_pay.isEmpty() || m_pay.eof()) return;
    // Takes the driver from the statistics row but the period from the date boxes at the moment of
    // the click. The trip number and fleet filters are not passed on.
    FillPaySlip(m_pay.str(QStringLiteral("jsyxm")), Edit6->text(), Edit7->text());
    Reports::preview(QStringLiteral("104"), this);
}

// ---------------------------------------------------------------- tab 运输货品统计

QWidget* TFormclysgl::buildGoods() {
    auto* page = new QWidget;
    auto* box = new QGroupBox(QStringLiteral("统计条件"), page);
    Edit67 = NamedEdit(box, QStringLiteral("Edit67"));
    Edit68 = NamedEdit(box, QStringLiteral("Edit68"));
    Edit69 = NamedEdit(box, QStringLiteral("Edit69"));
    FilterGrid f(box);
    f.add(QStringLiteral("车牌号"), Edit67);
    f.add(QStringLiteral("登记日期从"), Edit68, AttachDatePicker(Edit68, QStringLiteral("BitBtn58"), Edit69));
    f.add(QStringLiteral("到"), Edit69, AttachDatePicker(Edit69, QStringLiteral("BitBtn59")));
    QPushButton* run = button(box, "BitBtn60", "统计");
    QPushButton* xls = button(box, "BitBtn61", "导出Excel");
    f.buttons({run, xls});
    DBGridEh5 = new DataGrid(page, QStringLiteral("DBGridEh5"),
                             {{"spmc", "货品名称", 160}, {"xhgg", "型号规格", 140}, {"dw", "单位", 60},
                              {"expr1001", "数量/重量", 100}});
    DBGridEh5->setRowNumbers(true);
    DBGridEh5->setQuery(&m_goodsStats);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(box);
    layout->addWidget(DBGridEh5, 1);
    layout->addWidget(statusPairs(page, "sbhp", {QStringLiteral("货品总计数量/重量")}, sbhp, m_goodsRead));
    m_goodsRead.addGrid(DBGridEh5);
    onClick(run, this, [this] { goodsStatistics(); });
    onClick(xls, this, [this] { exportIfRows(DBGridEh5); });
    return page;
}

// The tab handler has no built-in case for this page, so the figures appear when the 统计 button is
// pressed. Like the other reads, the list is on screen before its total is fetched.
void TFormclysgl::goodsStatistics() {
    m_goodsRead.run([&] {
        Query total;
        BuildGoodsStatistics(m_goodsStats, total, Edit67->text(), Edit68->text(), Edit69->text());
        m_goodsStats.open();
        DBGridEh5->reload();
        total.open();
        m_goodsRead.showTotal(0, sumOf(total, "expr1001"));
    });
}

// ---------------------------------------------------------------- show

void TFormclysgl::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A window is shown again after being hidden or minimised. The flag keeps the filters and
    // results the user had by then.
    if (m_shown) return;
    m_shown = true;
    // Thirty days back from today: on 31 March the period starts on 1 March. The same period is
    // put on all three pages.
    const QString from = Fmt::date(QDate::currentDate().addDays(-30));
    const QString to = Fmt::date(QDate::currentDate());
    Edit1->clear();
    Edit2->clear();
    Edit5->clear();
    for (QLineEdit* e : {Edit3, Edit6, Edit68}) e->setText(from);
    for (QLineEdit* e : {Edit4, Edit7, Edit69}) e->setText(to);
    // Must precede the search at the end, which takes its fleet from ComboBox3.
    for (QComboBox* box : {ComboBox3, ComboBox4})
        FillFleetCombo(box, [] { return Tables::FleetChoices(Tables::FleetSource::FleetTable); }, kAllFleets);
    pg1->setCurrentIndex(0);
    // Guarded here because no button click surrounds this call, and an exception must not escape
    // from an event handler into Qt.
    Guarded([&] { queryTrips(); });
}

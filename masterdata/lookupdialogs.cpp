/*
 * Runs the modal lookups in which a user picks a master record. A spec function describes each
 * dialog, and LookupDialog builds the widgets from it over a query that the caller owns;
 * searching, adding and picking all work on that same query, so the caller reads the picked row
 * from it after the dialog closes. Small subclasses supply the reload after an add.
 * RegisterLookupDialogs hands the dialogs to the shared provider, and the search-first functions
 * at the end query before deciding whether a dialog is needed.
 */
#include "masterdata/lookupdialogs.h"
#include "core/ui/keyboard.h"
#include "core/ui/listwindows.h"

#include "core/formats.h"
#include "core/ui/guard.h"
#include "core/ui/prompt.h"
#include "core/ui/widgetkit.h"
#include "masterdata/mastertables.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// Keeps its own copy of the spec but only a reference to the query, which therefore has to outlive
// the dialog. m_edit and m_type stay null when the spec asks for no search box or type filter;
// onSearch() tests for that.
LookupDialog::LookupDialog(const LookupSpec& desc, Query& q, QWidget* owner) : QDialog(owner), m_spec(desc), m_q(q) {
    // A form given in the spec wins over the one registered for the kind. The registry is read
    // only here, so a factory registered later does not reach an existing dialog.
    if (!m_spec.addForm) m_spec.addForm = Lookups::addForm(desc.kind);
    LetEscClose(this);
    setWindowTitle(desc.caption);
    if (!desc.closeBox) setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    if (!desc.searchLabel.isEmpty()) {
        top->addWidget(new QLabel(desc.searchLabel, this));
        m_edit = new QLineEdit(this);
        m_edit->setObjectName(QStringLiteral("Edit1"));
        top->addWidget(m_edit);
        if (desc.typeCombo) {
            top->addWidget(new QLabel(QStringLiteral("单位类型"), this));
            m_type = new QComboBox(this);
            m_type->setObjectName(QStringLiteral("ComboBox1"));
            m_type->setEditable(true);
            m_type->setMaxVisibleItems(20);
            top->addWidget(m_type);
        }
        auto* search = new QPushButton(QStringLiteral("查询"), this);
        search->setObjectName(desc.searchButtonName);
        // Without this, Enter in the search box could press one of the dialog's buttons, because
        // QDialog lets auto-default buttons answer that key. The other buttons are set the same
        // way.
        search->setAutoDefault(false);
        connect(search, &QPushButton::clicked, this, [this] { Guarded([&] { onSearch(); }); });
        top->addWidget(search);
    }
    top->addStretch();
    outer->addLayout(top);
    m_grid = new DataGrid(this, desc.gridName, desc.columns);
    m_grid->setQuery(&m_q);
    m_grid->setWheelMovesRow(desc.wheelMovesRow);
    m_grid->setRowNumbers(desc.rowNumbers);
    // Key presses arrive at the view and mouse events at its viewport, so the filter has to be
    // installed on both.
    m_grid->view()->installEventFilter(this);
    m_grid->view()->viewport()->installEventFilter(this);
    outer->addWidget(m_grid, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* pick = new QPushButton(desc.pickCaption, this);
    pick->setObjectName(QStringLiteral("BitBtn1"));
    auto* back = new QPushButton(desc.backCaption, this);
    back->setObjectName(QStringLiteral("BitBtn2"));
    for (QPushButton* b : {pick, back}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    if (desc.addButton) {
        auto* add = new QPushButton(QStringLiteral("新增"), this);
        add->setObjectName(QStringLiteral("BitBtn3"));
        add->setAutoDefault(false);
        connect(add, &QPushButton::clicked, this, [this] { Guarded([&] { onAdd(); }); });
        buttons->addWidget(add);
        // Hidden explicitly, so that showing the dialog does not reveal it; the button and its
        // handler still exist.
        add->setVisible(!desc.addButtonHidden);
    }
    outer->addLayout(buttons);
    connect(pick, &QPushButton::clicked, this, &QDialog::accept);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 420);
}

void LookupDialog::reloadGrid() { m_grid->reload(); }

// Rebuilds the query from the boxes and the search rule of the kind. The texts go in a fixed
// order, search text then type, and a box that was not built counts as empty text.
void LookupDialog::onSearch() {
    const QStringList boxes{m_edit ? m_edit->text() : QString(), m_type ? m_type->currentText() : QString()};
    Master::BuildSearch(m_q, Lookups::SearchOf(m_spec.kind), boxes);
    try {
        m_q.open();
    } catch (...) {
        // The grid may still show rows the query no longer holds, so it is refreshed before the
        // error goes on to the caller.
        reloadGrid();
        throw;
    }
    reloadGrid();
    if (m_q.isEmpty() && !m_spec.emptySearchMessage.isEmpty()) Prompt::info(m_spec.emptySearchMessage);
}

// Runs the add form modally, then lets the subclass reload the query through afterAdd() and
// refreshes the grid from it. The form's result is not looked at, so the reload also follows a
// cancelled add.
void LookupDialog::onAdd() {
    if (!m_spec.addForm) return;
    QDialog* form = m_spec.addForm(this);
    if (!form) return;
    form->exec();
    delete form;
    afterAdd();
    reloadGrid();
}

// A guarded dialog ignores the shortcut while its query is closed or has no rows; with guarded off
// it accepts without looking. isOpen() comes first so that a closed query is not asked for its
// rows.
void LookupDialog::onShortcut() {
    if (m_spec.guarded && (!m_q.isOpen() || m_q.isEmpty())) return;
    accept();
}

// Turns a double click or Enter on the grid into a pick where the spec allows it. Returning true
// keeps the event from the table view, even when the guard made onShortcut() do nothing; other
// events pass through.
bool LookupDialog::eventFilter(QObject* o, QEvent* e) {
    if (o == m_grid->view()->viewport() && e->type() == QEvent::MouseButtonDblClick && m_spec.doubleClickPicks) {
        onShortcut();
        return true;
    }
    if (o == m_grid->view() && e->type() == QEvent::KeyPress && m_spec.enterPicks) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            onShortcut();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// Refreshes the grid at each showing because the query may have been loaded after the dialog was
// built. A subclass that loads data on show does so before calling this.
void LookupDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    reloadGrid();
    if (m_spec.focusGrid) m_grid->view()->setFocus();
}

// ---------------------------------------------------------------- the ten dialogs

namespace {

using K = Lookups::Kind;

// The lookup grids open their columns 90 pixels wide.
constexpr int kLookupColumnWidth = 90;

LookupSpec codeNameSpec() {
    LookupSpec s;
    s.kind = K::CodeName;
    s.searchLabel = QStringLiteral("输入助记符\n或名称");
    s.columns = Columns({{"pyzjh", "助记符"}, {"bmmc", "编码名称"}}, kLookupColumnWidth);
    s.guarded = false;
    s.enterPicks = true;
    s.addButton = true;
    return s;
}

LookupSpec departmentSpec() {
    LookupSpec s;
    s.kind = K::Department;
    s.searchLabel = QStringLiteral("输入部门拼音助记符\n或名称");
    s.columns = Columns({{"pyzjh", "助记符"}, {"bmmc", "部门名称"}, {"fzr", "负责人"}, {"tell", "电话"}, {"bz", "备注"}},
                        kLookupColumnWidth);
    s.guarded = false;
    s.enterPicks = true;
    s.focusGrid = true;
    s.addButton = true;
    return s;
}

LookupSpec partnerUnitSpec() {
    LookupSpec s;
    s.kind = K::PartnerUnit;
    s.searchLabel = QStringLiteral("输入助记符\n或名称");
    // TFormdcdwxx::showEvent uses m_type unchecked, and the combo is built only beside a search
    // box, so both this and searchLabel have to stay set.
    s.typeCombo = true;
    s.columns = Columns({{"Gsmc", "公司名称"}, {"Dwlx", "单位类型"}, {"Dwdz", "单位地址"}, {"Tell", "电话"},
                         {"Lxr", "联系人"}, {"Email", "邮箱地址"}}, kLookupColumnWidth);
    s.enterPicks = true;
    s.focusGrid = true;
    s.wheelMovesRow = true;
    s.addButton = true;
    return s;
}

LookupSpec employeeSpec() {
    LookupSpec s;
    s.kind = K::Employee;
    s.searchLabel = QStringLiteral("输入员工拼音助记符\n或名称");
    s.columns = Columns({{"pyzjh", "助记符"}, {"ygxm", "员工姓名"}}, kLookupColumnWidth);
    s.enterPicks = true;
    s.focusGrid = true;
    s.addButton = true;
    return s;
}

LookupSpec fuelCardSpec() {
    LookupSpec s;
    s.kind = K::FuelCard;
    s.searchLabel = QStringLiteral("输入油卡编号");
    s.columns = Columns({{"ykbh", "油卡编号"}, {"fkrq", "办卡日期"}, {"jsr", "经手人"}, {"ykdw", "油卡单位"},
                         {"dqye", "当前余额"}, {"bz", "备注"}}, kLookupColumnWidth);
    return s;
}

LookupSpec guestSpec() {
    LookupSpec s;
    s.kind = K::Guest;
    s.searchLabel = QStringLiteral("输入贵宾拼音助记符\n或名称");
    s.columns = Columns({{"pyzjh", "助记符"}, {"xm", "姓名"}, {"zw", "职务"}, {"xb", "性别"}, {"mz", "民族"},
                         {"jg", "籍贯"}, {"tell", "电话"}, {"sjhm", "手机"}, {"addr", "住址"}}, kLookupColumnWidth);
    return s;
}

LookupSpec partSpec() {
    LookupSpec s;
    s.kind = K::Part;
    s.caption = QStringLiteral("配件信息");
    s.searchLabel = QStringLiteral("输入配件名称或配件编码");
    s.columns = Columns({{"pjbm", "配件编码"}, {"Pyzjh", "拼音助记符"}, {"Pjmc", "配件名称"}, {"Xhgg", "型号规格"},
                         {"Jldw", "单位"}, {"Dj", "单价"}}, kLookupColumnWidth);
    s.focusGrid = true;
    s.addButton = true;
    return s;
}

// No searchLabel, hence no search box and no 查询: the user picks from the rows the caller loaded.
LookupSpec applicationSpec() {
    LookupSpec s;
    s.kind = K::Application;
    s.caption = QStringLiteral("申请单信息");
    s.columns = Columns({{"sqdh", "申请单号"}, {"Ycbm", "用车部门"}, {"Ycrxm", "申请人"}, {"Ycsj", "用车时间"},
                         {"Gjys", "估计用时"}, {"Ycsy", "用车事由"}, {"scrs", "随从人数"}, {"Todf", "目的地"},
                         {"Sqcx", "申请车型"}, {"czy", "制单人"}, {"Ldtyf", "领导同意否"}, {"Ldxm", "领导姓名"},
                         {"Ldbz", "领导备注"}, {"Sendxx", "是否发信息"}, {"Drq", "申请日期"}, {"dqzt", "当前状态"},
                         {"sfgb", "是否关闭"}, {"Ycbz", "用车备注"}}, kLookupColumnWidth);
    return s;
}

LookupSpec goodsTypeSpec() {
    LookupSpec s;
    s.kind = K::GoodsType;
    s.caption = QStringLiteral("货物资料查询");
    s.searchLabel = QStringLiteral("输入货物名称");
    // The constructor also gives 新增 the name BitBtn3, so this name is free only while addButton
    // stays off.
    s.searchButtonName = QStringLiteral("BitBtn3");
    s.pickCaption = QStringLiteral("确定");
    s.columns = Columns({{"hwmc", "货物名称"}, {"dw", "单位"}}, kLookupColumnWidth);
    s.guarded = false;
    s.enterPicks = true;
    s.closeBox = true;
    return s;
}

LookupSpec productSpec() {
    LookupSpec s;
    s.kind = K::Product;
    s.caption = QStringLiteral("商品信息查询");
    s.searchLabel = QStringLiteral("请输入商品名称或规格或助记符");
    s.searchButtonName = QStringLiteral("BitBtn3");
    s.pickCaption = QStringLiteral("确定");
    s.backCaption = QStringLiteral("取消");
    s.columns = Columns({{"spmc", "商品名称"}, {"xhgg", "规格型号"}, {"dw", "单位"}, {"pyzjh", "拼音助记符"}}, kLookupColumnWidth);
    s.guarded = false;
    s.enterPicks = true;
    s.closeBox = true;
    s.wheelMovesRow = true;
    s.emptySearchMessage = QStringLiteral("没有查询到您需要的记录！");
    return s;
}

LookupSpec vehicleSpec() {
    LookupSpec s;
    s.kind = K::Vehicle;
    s.searchLabel = QStringLiteral("输入车牌号或拼音助记符");
    s.columns = Columns({{"Cphm", "车牌号码"}, {"Clpp", "车辆品牌"}, {"Clxh", "车辆型号"}, {"Clys", "车辆颜色"},
                         {"Cllx", "车辆类型"}, {"Zzd", "载重(吨)"}, {"Zws", "座位数"}, {"Clyh", "车辆油耗"},
                         {"Cslc", "车辆里程"}, {"Fdjh", "发动机号"}, {"Cjh", "车架号"}, {"Gysmc", "供应商名称"},
                         {"Gmjg", "购买价格"}, {"Gmrq", "购买日期"}, {"Jsyxm", "驾驶员"}, {"Ssbm", "所属部门"},
                         {"Sscz", "所属车主"}, {"Czsjhm", "车主手机号码"}, {"Sscd", "所属车队"}, {"Ykbh", "油卡编号"},
                         {"Bz", "备注"}, {"Sfty", "是否停用"}}, kLookupColumnWidth);
    s.guarded = false;
    s.enterPicks = true;
    s.focusGrid = true;
    s.addButton = true;
    s.addButtonHidden = true;
    return s;
}

LookupSpec driverSpec() {
    LookupSpec s;
    s.kind = K::Driver;
    s.searchLabel = QStringLiteral("输入驾驶员拼音助记符\n或姓名");
    s.gridName = QStringLiteral("DBGridEh1");
    s.columns = Columns({{"sfxz", "选择"}, {"ygxm", "驾驶员姓名"}, {"jsyzh", "驾驶证号"}, {"fzrq", "发证日期"},
                         {"yxqx", "有效期限"}, {"zjcx", "准驾车型"}, {"jl", "驾龄"}, {"sjhm", "手机号码"}}, kLookupColumnWidth);
    // Turns the first column into a centred tick box, 40 pixels wide instead of 90;
    // PickDriverNames reads the ticks through checkedRows(). This relies on sfxz staying first in
    // the list.
    s.columns.first().flags = Col::Check | Col::Center;
    s.columns.first().width = 40;
    s.rowNumbers = true;
    s.focusGrid = true;
    // Several drivers can be ticked, so neither a double click nor Enter, which is off by default,
    // ends the dialog.
    s.doubleClickPicks = false;
    s.addButton = true;
    return s;
}

// Makes the last row current: with 5 rows that is row 4, as rows count from 0. It has to follow
// the reload, since it uses the new row count.
void toLast(Query& q) { q.setRow(q.rowCount() - 1); }

}  // namespace

// Defines the constructor and showEvent of a dialog whose whole setup is its spec. #Name turns the
// class name into the object name. showEvent merely forwards, but it has to be defined because
// JY_LOOKUP_CLASS declares it for each dialog.
#define JY_LOOKUP_CTOR(Name, specFn)                                                   \
    Name::Name(Query& q, QWidget* owner) : LookupDialog(specFn(), q, owner) {          \
        setObjectName(QStringLiteral(#Name));                                          \
    }                                                                                  \
    void Name::showEvent(QShowEvent* e) { LookupDialog::showEvent(e); }

// TFormdcdwxx and TFormdchwxx are absent because they prepare data in a showEvent of their own;
// listing them here would define them twice.
JY_LOOKUP_CTOR(TFormdcpub, codeNameSpec)
JY_LOOKUP_CTOR(TFormdcbm, departmentSpec)
JY_LOOKUP_CTOR(TFormdcycr, employeeSpec)
JY_LOOKUP_CTOR(TFormdcykxx, fuelCardSpec)
JY_LOOKUP_CTOR(TFormdcgbxx, guestSpec)
JY_LOOKUP_CTOR(TFormdcpjxx, partSpec)
JY_LOOKUP_CTOR(TFormdcsqh, applicationSpec)
JY_LOOKUP_CTOR(TFormdcspxx, productSpec)
JY_LOOKUP_CTOR(TFormdcclxx, vehicleSpec)
JY_LOOKUP_CTOR(TFormdcjsyxx, driverSpec)

#undef JY_LOOKUP_CTOR

TFormdcdwxx::TFormdcdwxx(Query& q, QWidget* owner) : LookupDialog(partnerUnitSpec(), q, owner) {
    setObjectName(QStringLiteral("TFormdcdwxx"));
}

void TFormdcdwxx::showEvent(QShowEvent* e) {
    // The type filter lists the unit types afresh at every showing and starts empty; when they
    // cannot be read, it reads them at its next use.
    m_type->clear();
    m_type->setEditText(QString());
    FillChoicesOnUse(m_type, [] { return Tables::UnitTypeNames(); });
    LookupDialog::showEvent(e);
}

TFormdchwxx::TFormdchwxx(Query& q, QWidget* owner) : LookupDialog(goodsTypeSpec(), q, owner) {
    setObjectName(QStringLiteral("TFormdchwxx"));
}

// The goods type list loads itself at each showing, before the base refreshes the grid, so the
// provider's loadBase can skip this kind.
void TFormdchwxx::showEvent(QShowEvent* e) {
    Guarded([&] { Lookups::LoadBase(m_q, Lookups::Kind::GoodsType); });
    LookupDialog::showEvent(e);
}

// Repeats the search with the boxes as they stand, so a new code name that does not match the
// typed text is not listed.
void TFormdcpub::afterAdd() {
    onSearch();
    toLast(m_q);
}
void TFormdcbm::afterAdd() { m_q.sql(QStringLiteral("select * from cl_bmb  order by iid ")).open(); }
void TFormdcdwxx::afterAdd() {
    m_q.sql(QStringLiteral("select * from cl_wldwb  order by iid ")).open();
    toLast(m_q);
}
void TFormdcycr::afterAdd() { m_q.sql(QStringLiteral("select * from cl_ygb order by iid ")).open(); }
void TFormdcpjxx::afterAdd() {
    m_q.sql(QStringLiteral("select * from cl_pjb  order by iid ")).open();
    toLast(m_q);
}
// The spec asks for no 新增, so there is nothing to reload; the empty body is needed because
// JY_LOOKUP_CLASS declares the override. The other empty ones are alike.
void TFormdcykxx::afterAdd() {}
void TFormdcgbxx::afterAdd() {}
void TFormdcsqh::afterAdd() {}
// The vehicle lookup's 新增 is a hidden button; after it the lookup lists the operator's
// fleet with the new vehicle current.
void TFormdcclxx::afterAdd() {
    Lookups::LoadVehicles(m_q, {});
    toLast(m_q);
}
void TFormdcjsyxx::afterAdd() {
    Lookups::LoadBase(m_q, Lookups::Kind::Driver);
    toLast(m_q);
}
void TFormdchwxx::afterAdd() {}
void TFormdcspxx::afterAdd() {}

// ---------------------------------------------------------------- caller protocol

namespace Lookups {

namespace {
QHash<Kind, AddFormFactory>& addForms() {
    static QHash<Kind, AddFormFactory> forms;
    return forms;
}
}  // namespace

void setAddForm(Kind kind, AddFormFactory make) { addForms().insert(kind, std::move(make)); }

// A kind without a form yields an empty function, which onAdd() tests before use.
AddFormFactory addForm(Kind kind) { return addForms().value(kind); }

// The caller gets a plain pointer and deletes the dialog when done; `owner` is the Qt parent.
// Callers here use the result untested, so a new kind needs its own case.
LookupDialog* Create(Kind kind, Query& q, QWidget* owner) {
    switch (kind) {
    case Kind::CodeName: return new TFormdcpub(q, owner);
    case Kind::Department: return new TFormdcbm(q, owner);
    case Kind::PartnerUnit: return new TFormdcdwxx(q, owner);
    case Kind::Employee: return new TFormdcycr(q, owner);
    case Kind::FuelCard: return new TFormdcykxx(q, owner);
    case Kind::Guest: return new TFormdcgbxx(q, owner);
    case Kind::Part: return new TFormdcpjxx(q, owner);
    case Kind::Application: return new TFormdcsqh(q, owner);
    case Kind::GoodsType: return new TFormdchwxx(q, owner);
    case Kind::Product: return new TFormdcspxx(q, owner);
    case Kind::Vehicle: return new TFormdcclxx(q, owner);
    case Kind::Driver: return new TFormdcjsyxx(q, owner);
    }
    return nullptr;
}

void RegisterLookupDialogs() {
    Provider p;
    p.show = [](Kind kind, Query& q, QWidget* owner) {
        LookupDialog* d = Create(kind, q, owner);
        const bool picked = d->exec() == QDialog::Accepted;
        delete d;
        return picked;
    };
    p.loadBase = [](Query& q, Kind kind) {
        if (kind != Kind::GoodsType) LoadBase(q, kind);
    };
    p.loadVehicles = [](Query& q, VehicleChoice which) { LoadVehicles(q, which); };
    p.nameField = [](Kind kind) {
        switch (kind) {
        case Kind::Employee:
        case Kind::Driver: return QStringLiteral("ygxm");
        case Kind::PartnerUnit: return QStringLiteral("gsmc");
        case Kind::FuelCard: return QStringLiteral("ykbh");
        case Kind::Vehicle: return QStringLiteral("cphm");
        default: return QStringLiteral("bmmc");
        }
    };
    setProvider(std::move(p));
}

namespace {

// Common end of the search-first functions. For example, 0 rows give None and 1 row gives One
// without a dialog, while 3 rows, or 1 row with dialogForOne, open the dialog and give Picked or
// Cancelled. `out` may be null and is written only for One and Picked.
Found takeOrShow(Kind kind, Query& q, QWidget* owner, PickedRow* out, bool dialogForOne) {
    if (q.isEmpty()) return Found::None;
    if (q.rowCount() == 1 && !dialogForOne) {
        if (out) *out = PickedRow(q);
        return Found::One;
    }
    if (!Show(kind, q, owner)) return Found::Cancelled;
    if (out) *out = PickedRow(q);
    return Found::Picked;
}

}  // namespace

Found SearchFirstPartnerUnit(const QString& text, QWidget* owner, PickedRow* out) {
    Query q;
    SearchPartnerUnits(q, text);
    return takeOrShow(Kind::PartnerUnit, q, owner, out, false);
}

// Shows the dialog whatever the number of vehicles, with no shortcut for a single one.
std::optional<PickedRow> PickVehicle(const VehicleFilter& filter, QWidget* owner) {
    Query q;
    LoadVehicles(q, filter);
    if (!Show(Kind::Vehicle, q, owner)) return std::nullopt;
    return PickedRow(q);
}

QString DriverNamesText(const QStringList& names) {
    if (names.size() == 1) return names.first();
    QString text;
    for (const QString& n : names) text += n + QStringLiteral("|");
    return text;
}

// Creates the dialog directly instead of through Show() because the ticks live in its grid and
// have to be read before it is deleted. 选择 without a tick returns an empty text, which the caller
// can tell from the nothing returned on 返回.
std::optional<QString> PickDriverNames(QWidget* owner) {
    Query q;
    q.sql(QStringLiteral("select * from cl_jsyb order by ygxm ")).open();
    // The ticks belong to this dialog alone: another workstation picking at the same time
    // has its own.
    LookupDialog* d = Create(Kind::Driver, q, owner);
    const bool picked = d->exec() == QDialog::Accepted;
    QStringList names;
    if (picked)
        for (int row : d->grid()->checkedRows()) names << Fmt::cell(q.valueAt(row, q.fieldIndex(QStringLiteral("ygxm"))));
    delete d;
    if (!picked) return std::nullopt;
    return DriverNamesText(names);
}

Found SearchFirstVehicle(const QString& plate, QWidget* owner, PickedRow* out) {
    Query q;
    SearchVehicles(q, plate);
    if (q.isEmpty()) {
        Prompt::info(QStringLiteral("没有查询到车辆信息，请重输入车牌号！"));
        return Found::None;
    }
    return takeOrShow(Kind::Vehicle, q, owner, out, false);
}

Found SearchFirstFuelCard(const QString& text, QWidget* owner, PickedRow* out) {
    Query q;
    SearchFuelCards(q, text);
    if (q.isEmpty()) {
        Prompt::info(QStringLiteral("没有查询到您需要的记录!"));
        return Found::None;
    }
    return takeOrShow(Kind::FuelCard, q, owner, out, false);
}

Found SearchFirstProduct(const QString& text, QWidget* owner, PickedRow* out, const QString& noneMessage) {
    Query q;
    SearchProducts(q, text);
    if (q.isEmpty()) {
        if (!noneMessage.isEmpty()) Prompt::info(noneMessage);
        return Found::None;
    }
    // Passing true makes even a single match open the dialog, so this function never returns One.
    return takeOrShow(Kind::Product, q, owner, out, true);
}

}  // namespace Lookups

/*
 * Implements the three kinds of page behind the cost tabs: a list of one kind of cost with its
 * add, edit and delete actions, the costs of a single trip, and a profit summary over many trips.
 * CostTab is one class for six kinds; its kind picks columns, buttons, filters and dialogs. Its
 * runQuery() is the single way to refresh: it closes the list, rebuilds it from the filter fields
 * and the trip in the box, then shows the totals, and add, edit and delete end in it. The grids
 * stay bound to one query member for life, so refilling means reopening that query and reloading
 * the grid.
 */
#include "transport/tripcostpages.h"

#include "core/appconnections.h"
#include "core/ui/datepicker.h"
#include "core/ui/export.h"
#include "core/formats.h"
#include "core/ui/guard.h"
#include "core/ui/waitbox.h"
#include "core/ui/prompt.h"
#include "core/ui/menurights.h"
#include "core/rights.h"
#include "core/session.h"
#include "core/ui/widgetkit.h"
#include "masterdata/masterwindows.h"
#include "masterdata/mastertables.h"
#include "transport/tripcostdialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

using namespace TripCosts;

namespace {

// The first text of a column is the field name read from the list query, the second its caption,
// the number its width where one is given. Repair and wash share a set and differ in two captions
// only.
QList<GridColumn> columnsOf(Kind kind) {
    switch (kind) {
    case Kind::Fuel:
        return {{"wydjh", "运输单号", 120}, {"cphm", "车牌号"},       {"hwmc", "货物名称"},     {"ksdm", "发车地址"},
                {"jsdm", "到达地址"},       {"ysje", "运输费"},       {"yqzmc", "油气站名称"},  {"fkfs", "付款方式"},
                {"ykbh", "油卡编号"},       {"ylbh", "油料标号"},     {"jyl", "加油量"},        {"dj", "油单价"},
                {"jyqkye", "加油前卡余额"}, {"je", "加油金额"},       {"jyhkye", "加油后卡余额"}, {"jydrq", "加油日期"},
                {"jyjsr", "经手人"},        {"bz", "备注"},           {"sscd", "所属车队"}};
    case Kind::Toll:
        return {{"wydjh", "物流单号", 120}, {"cphm", "车牌号"},    {"hwmc", "货物名称"},     {"ksdm", "开始地址"},
                {"jsdm", "结束地址"},       {"ysje", "运输费"},    {"etcbh", "ETC编号"},     {"drq", "消费日期"},
                {"jsr", "经手人"},          {"qye", "消费前余额"}, {"xhje", "本次消费金额"}, {"xye", "现余额"},
                {"bzsm", "备注"},           {"fylb", "付款方式"},  {"sscd", "所属车队"}};
    case Kind::OtherFee:
        return {{"wydjh", "物流单号", 120}, {"hwmc", "货物名称"}, {"ksdm", "开始地址"}, {"jsdm", "结束地址"},
                {"ysje", "运输费"},         {"fylx", "费用类型"}, {"qtfymc", "费用名称"}, {"cphm", "车牌号"},
                {"xhje", "本次金额"},       {"drq", "日期"},      {"jsr", "经手人"},      {"bzsm", "备注"},
                {"sscd", "所属车队"}};
    case Kind::Tyre:
        return {{"wydjh", "物流单号", 120}, {"cphm", "车牌号"},   {"hwmc", "货物名称"}, {"ksdm", "开始地址"},
                {"jsdm", "结束地址"},       {"ysje", "运输费"},   {"drq", "日期"},      {"ltmc", "轮胎名称"},
                {"ltxh", "轮胎型号"},       {"xbh", "新轮胎号"},  {"jbh", "旧胎号"},    {"je", "金额"},
                {"bzsm", "备注说明"},       {"sscd", "所属车队"}};
    case Kind::Repair:
    case Kind::Wash:
        return {{"wydjh", "物流单号", 120},
                {"hwmc", "货物名称"},
                {"ksdm", "开始地址"},
                {"jsdm", "结束地址"},
                {"ysje", "运输费"},
                {"fymc", kind == Kind::Repair ? "维修费用名称" : "费用名称"},
                {"cphm", "车牌号"},
                {"je", kind == Kind::Repair ? "本次维修金额" : "本次金额"},
                {"drq", "日期"},
                {"jsr", "经手人"},
                {"bzsm", "备注"},
                {"sscd", "所属车队"}};
    }
    return {};
}

// What the button row of a cost tab offers, apart from the query, export and back buttons that all
// kinds have.
struct TabButtons {
    QStringList add;          // captions of the add buttons
    QString remove;
    bool edit;
};

// The position of a caption in the add list is the number that CostTab::add() passes to
// createAddDialog(), so the order matters: for tolls 0 opens the ETC dialog and 1 the cash dialog,
// for other fees 0 opens the single entry and 1 the batch. The edit flag must agree with
// createEditDialog(), which has no dialog for fuel and toll.
TabButtons buttonsOf(Kind kind) {
    switch (kind) {
    case Kind::Fuel: return {{QStringLiteral("新增加油")}, QStringLiteral("删除加油"), false};
    case Kind::Toll:
        return {{QStringLiteral("新增过路费(ETC支付)"), QStringLiteral("新增过路费(现金支付)")}, QStringLiteral("删除过路费"), false};
    case Kind::OtherFee:
        return {{QStringLiteral("新增其它费用"), QStringLiteral("批量添加费用")}, QStringLiteral("删除其它费用"), true};
    case Kind::Tyre: return {{QStringLiteral("新增换轮胎")}, QStringLiteral("删除换轮胎"), true};
    case Kind::Repair: return {{QStringLiteral("新增维修费用")}, QStringLiteral("删除维修费用"), true};
    case Kind::Wash: return {{QStringLiteral("新增洗车费用")}, QStringLiteral("删除洗车费用"), true};
    }
    return {};
}

// The object name serves as a key: TripCostPage finds its amount fields by it.
QLineEdit* namedEdit(QWidget* parent, const QString& name, const QString& text = {}) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    return e;
}

QComboBox* fleetBox(QWidget* parent, const QString& name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    FillFleetCombo(box, [] { return Tables::FleetChoices(Tables::FleetSource::FleetTable); }, kAllFleets);
    return box;
}

// A ">>>" beside a filter field, shown while the field has the focus.
QPushButton* lookupPicker(QLineEdit* edit, const QString& name, std::function<std::optional<Lookups::PickedRow>()> pick,
                          const QString& take) {
    auto* b = NamedButton(edit->parentWidget(), name, QStringLiteral(">>>"));
    AttachPickerButton(edit, b);
    // The picker and the field name are captured by value because the click comes long after this
    // function has returned. A pick that yields no row leaves the typed text alone.
    QObject::connect(b, &QPushButton::clicked, edit, [edit, pick, take] {
        Guarded([&] {
            if (const auto row = pick()) edit->setText(row->text(take));
        });
    });
    return b;
}

}  // namespace

// The values are given by position, so their order must follow the fields of Trip. The amount goes
// through a double before it is formatted, so an empty or non-numeric value becomes 0 and not an
// empty text.
TripCosts::Trip TripOfRow(const Lookups::PickedRow& row) {
    return {row.text(QStringLiteral("djh")),  row.text(QStringLiteral("hwmc")), row.text(QStringLiteral("ksdm")),
            row.text(QStringLiteral("jsdm")), Fmt::number(row.value(QStringLiteral("je")).toDouble()),
            row.text(QStringLiteral("cphm"))};
}

// ================================================================ cost tab

CostTab::CostTab(Kind kind, QWidget* parent) : QWidget(parent), m_kind(kind) {
    auto* outer = new QVBoxLayout(this);
    m_box = new TripBox(this, {}, true);
    connect(m_box->chooseButton(), &QPushButton::clicked, this, [this] { chooseTrip(); });
    outer->addWidget(m_box);

    auto* filters = new QGroupBox(QStringLiteral("查询条件"), this);
    auto* grid = new QGridLayout(filters);
    const QDate today = QDate::currentDate();
    m_plate = namedEdit(filters, QStringLiteral("edPlate"));
    // The period opens at today and the 30 days before it: on 31 March the fields read 1 March and
    // 31 March.
    m_from = namedEdit(filters, QStringLiteral("edFrom"), Fmt::date(today.addDays(-30)));
    m_to = namedEdit(filters, QStringLiteral("edTo"), Fmt::date(today));
    m_fleet = fleetBox(filters, QStringLiteral("cbFleet"));
    grid->addWidget(new QLabel(kind == Kind::Toll ? QStringLiteral("车牌号或ETC编号") : QStringLiteral("车牌号"), filters), 0, 0);
    grid->addWidget(m_plate, 0, 1);
    grid->addWidget(new QLabel(kind == Kind::Fuel ? QStringLiteral("加油日期从") : QStringLiteral("日期从"), filters), 0, 2);
    grid->addWidget(m_from, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("到"), filters), 0, 5);
    grid->addWidget(m_to, 0, 6);
    if (kind != Kind::Toll) {   // the toll tab's dates are typed
        grid->addWidget(AttachDatePicker(m_from, QStringLiteral("btnFromPick"), m_to), 0, 4);
        grid->addWidget(AttachDatePicker(m_to, QStringLiteral("btnToPick")), 0, 7);
    }
    grid->addWidget(new QLabel(QStringLiteral("所属车队"), filters), 0, 8);
    grid->addWidget(m_fleet, 0, 9);
    // Only fuel and toll get the choice box, and only fuel the card field. filter() tests both
    // pointers before it reads them, so a new kind needs no change there.
    if (kind == Kind::Fuel || kind == Kind::Toll) {
        m_choice = new QComboBox(filters);
        m_choice->setObjectName(QStringLiteral("cbChoice"));
        m_choice->addItems(kind == Kind::Fuel ? QStringList{QStringLiteral("所有"), kCash, kCard}
                                              : QStringList{QStringLiteral("所有"), kEtcToll, kCashToll});
        // A running column lets both kinds share the code below: fuel puts the card label and
        // field in columns 0 and 1 and the choice in 2 and 3, while toll, without a card, starts
        // its choice at 0.
        int col = 0;
        if (kind == Kind::Fuel) {
            m_card = namedEdit(filters, QStringLiteral("edCard"));
            grid->addWidget(new QLabel(QStringLiteral("油卡编号"), filters), 1, col++);
            grid->addWidget(m_card, 1, col++);
        }
        grid->addWidget(new QLabel(kind == Kind::Fuel ? QStringLiteral("是否油卡") : QStringLiteral("付款方式"), filters), 1, col++);
        grid->addWidget(m_choice, 1, col++);
    }
    auto* buttons = new QHBoxLayout;
    const TabButtons b = buttonsOf(kind);
    QPushButton* query = NamedButton(filters, QStringLiteral("btnQuery"), QStringLiteral("查询"));
    buttons->addWidget(query);
    connect(query, &QPushButton::clicked, this, [this] { runQuery(); });
    // The index is captured by value, so each button keeps its own number after the loop has moved
    // on.
    for (int i = 0; i < b.add.size(); ++i) {
        QPushButton* add = NamedButton(filters, i == 0 ? QStringLiteral("btnAdd") : QStringLiteral("btnAdd2"), b.add.at(i));
        buttons->addWidget(add);
        connect(add, &QPushButton::clicked, this, [this, i] { this->add(i); });
    }
    QPushButton* remove = NamedButton(filters, QStringLiteral("btnDelete"), b.remove);
    buttons->addWidget(remove);
    connect(remove, &QPushButton::clicked, this, [this] { deleteCurrent(); });
    // Fuel and toll lines have no edit button; they can be added and deleted here.
    if (b.edit) {
        QPushButton* edit = NamedButton(filters, QStringLiteral("btnEdit"), QStringLiteral("修改一行记录"));
        buttons->addWidget(edit);
        connect(edit, &QPushButton::clicked, this, [this] { editCurrent(); });
    }
    QPushButton* exportButton = NamedButton(filters, QStringLiteral("btnExport"), QStringLiteral("导出Excel"));
    QPushButton* back = NamedButton(filters, QStringLiteral("btnBack"), QStringLiteral("返回"));
    buttons->addWidget(exportButton);
    buttons->addWidget(back);
    buttons->addStretch();
    connect(exportButton, &QPushButton::clicked, this, [this] { exportList(); });
    connect(back, &QPushButton::clicked, this, &CostTab::backRequested);
    grid->addLayout(buttons, 2, 0, 1, 10);
    if (kind == Kind::Fuel) {
        grid->addWidget(new QLabel(QStringLiteral("(输入数据请点击“新增加油”按钮)"), filters), 3, 0, 1, 4);
        grid->addWidget(new QLabel(QStringLiteral("提示：只有admin操作员具有删除权限！"), filters), 3, 4, 1, 4);
    }
    outer->addWidget(filters);

    m_grid = new DataGrid(this, QStringLiteral("DBGrid1"), columnsOf(kind));
    // The grid keeps the address of m_list, which is why runQuery() closes and reopens this same
    // object and never swaps in another.
    m_grid->setQuery(&m_list);
    if (kind != Kind::Tyre) m_grid->setRowNumbers(true);
    outer->addWidget(m_grid, 1);
    auto* status = new QStatusBar(this);
    const QStringList captions = kind == Kind::Fuel ? QStringList{QStringLiteral("总加油量"), QStringLiteral("总加油金额"),
                                                                  QStringLiteral("记录数：")}
                                 : kind == Kind::Toll ? QStringList{QStringLiteral("总消费金额")}
                                                      : QStringList{QStringLiteral("总金额")};
    // The order of the captions fixes the indexes used later: runQuery() shows total 0 and, for
    // fuel, total 1 by the order in which they are added here, and sumText() reads the labels by
    // the same position. For fuel the labels are sbSum0 for the quantity, sbSum1 for the amount
    // and sbSum2 for the count.
    for (int i = 0; i < captions.size(); ++i) {
        status->addWidget(new QLabel(captions.at(i), status));
        auto* value = new QLabel(status);
        value->setObjectName(QStringLiteral("sbSum%1").arg(i));
        value->setMinimumWidth(90);
        status->addWidget(value);
        m_sums << value;
        // Fuel's third panel is its count of fills.
        if (i == 2) m_read.setCount(value);
        else m_read.addTotal(value);
    }
    m_read.addGrid(m_grid);
    outer->addWidget(status);
}

// Changes only the box. The list keeps its rows until runQuery() is called, so a caller who wants
// the costs of the new trip must do both, in this order.
void CostTab::setTrip(const Trip& t) { m_box->setTrip(t); }

// Gathers the fields as they are at this moment. Dates are passed on as the text typed, without a
// check here, and only the plate and card number are trimmed. The trip is given by its number,
// which is empty while no trip is set in the box. Card and choice keep their defaults for kinds
// that lack those fields.
TabFilter CostTab::filter() const {
    TabFilter f;
    f.plate = m_plate->text().trimmed();
    f.from = m_from->text();
    f.to = m_to->text();
    f.fleet = m_fleet->currentText();
    f.trip = m_box->trip().wydjh;
    if (m_card) f.card = m_card->text().trimmed();
    if (m_choice) f.choice = m_choice->currentText();
    return f;
}

// The one refresh of the tab, called by the query button, by showing the tab and after changes.
// BuildList() prepares two queries from one filter, the rows and their sums, so the totals belong
// to the same selection as the list.
void CostTab::runQuery() {
    Guarded([&] {
        // The old rows go first: should the new query fail, the grid does not go on showing
        // results of the previous filter, and the delete, edit and export actions stop at their
        // isOpen() test.
        m_list.close();
        m_grid->reload();
        m_read.run([&] {
            Query sums;
            BuildList(m_kind, filter(), m_list, sums);
            m_list.open();
            sums.open();
            m_grid->reload();
            // The sums come from the first field for all kinds; only fuel has a second, so
            // quantity goes to panel 0 and amount to panel 1. The count is taken from the opened
            // list and not from the sums.
            m_read.showTotal(0, sums.num(QStringLiteral("expr1001")));
            if (m_kind == Kind::Fuel) {
                m_read.showTotal(1, sums.num(QStringLiteral("expr1002")));
                m_read.showCount(m_list.rowCount());
            }
        });
    });
}

// An index outside the list gives a null pointer from value(), and so an empty text.
QString CostTab::sumText(int i) const { return m_sums.value(i) ? m_sums.value(i)->text() : QString(); }

// Without a picker, or when the pick yields no row, the trip in the box stays. A pick changes the
// box only; the list follows at the next query.
void CostTab::chooseTrip() {
    Guarded([&] {
        if (!m_picker) return;
        if (const auto row = m_picker(this)) setTrip(TripOfRow(*row));
    });
}

// The dialog is built with this tab as its parent and the box's trip already set, but the caller
// deletes it after use. The argument counts only for toll and other fees; the remaining kinds have
// one add button and ignore it.
QDialog* CostTab::createAddDialog(int which) {
    const Trip trip = m_box->trip();
    switch (m_kind) {
    case Kind::Fuel: {
        auto* d = new TFormbtjygl(this);
        d->setTrip(trip);
        return d;
    }
    case Kind::Toll: {
        // The two branches create different classes, so one is cast to the common base to give the
        // conditional expression a type.
        TripCostForm* d = which == 0 ? static_cast<TripCostForm*>(new TFormbtetcxh(this)) : new TFormbtgsxj(this);
        d->setTrip(trip);
        return d;
    }
    case Kind::OtherFee: {
        // The batch dialog is a plain QDialog and not a TripCostForm, so it is built on its own
        // path with its own setTrip().
        if (which == 1) {
            auto* d = new TFormbtqtfypl(this);
            d->setTrip(trip);
            return d;
        }
        auto* d = new TFormbtqtfy(this);
        d->setTrip(trip);
        return d;
    }
    case Kind::Tyre: {
        auto* d = new TFormbthlt(this);
        d->setTrip(trip);
        return d;
    }
    case Kind::Repair:
    case Kind::Wash: {
        TripCostForm* d = m_kind == Kind::Repair ? static_cast<TripCostForm*>(new TFormxzbtwx(this)) : new TFormxzxc(this);
        d->setTrip(trip);
        return d;
    }
    }
    return nullptr;
}

// A cost is always entered for a trip, so an empty trip number stops here with a warning, before a
// dialog is built.
void CostTab::add(int which) {
    if (m_box->trip().wydjh.isEmpty()) {
        Prompt::warning(QStringLiteral("物流单号不能为空！"));
        return;
    }
    if (m_kind == Kind::OtherFee || m_kind == Kind::Repair || m_kind == Kind::Wash)
        if (!Database::isOpen(kMainDb)) EnsureServerConnection();
    QDialog* d = nullptr;
    // The pointer starts as null, so if building the dialog fails there is nothing to run or
    // delete and the method just ends.
    Guarded([&] { d = createAddDialog(which); });
    if (!d) return;
    // The dialogs stay open for the next cost: the list behind follows each save.
    if (auto* form = qobject_cast<MasterForm*>(d)) form->setAfterSave([this] { runQuery(); });
    // The batch dialog is no MasterForm and so gets no callback after a save; its new rows appear
    // through the query that follows the dialog. That query runs whatever the dialog's result,
    // since costs may have been saved before it was closed.
    d->exec();
    delete d;
    runQuery();
}

// Checks the right first, then that the list has a current row, and asks before it deletes. The
// line is found by the iid of that row, so nothing may move or reopen the list between the
// question and the deletion.
void CostTab::deleteCurrent() {
    if (!CheckModifyRight()) return;
    if (!m_list.isOpen() || m_list.isEmpty() || m_list.eof()) return;
    // Fuel names the plate of the current row in its question; the other kinds use a fixed text.
    const QString question = m_kind == Kind::Fuel
                                 ? QStringLiteral("您确定要删除") + m_list.str(QStringLiteral("cphm")) + QStringLiteral("记录吗？")
                                 : QStringLiteral("您确定要删除你选择的这条记录吗？");
    if (!Prompt::ask(question)) return;
    Guarded([&] { DeleteLine(m_kind, m_list.integer(QStringLiteral("iid"))); });
    // Runs even if the deletion did not go through, so the grid shows what the database holds.
    runQuery();
}

// Returns null for fuel and toll, which have no edit dialog; editCurrent() then stops quietly. The
// other dialogs are filled from the current row of m_list, so the list must be open and on a row
// when this is called.
QDialog* CostTab::createEditDialog() {
    MasterForm* d = nullptr;
    switch (m_kind) {
    case Kind::OtherFee: d = new Tformxgyh(this); break;
    case Kind::Tyre: d = new TFormxghlt(this); break;
    case Kind::Repair: d = new TFormxgbtwx(this); break;
    case Kind::Wash: d = new TFormxgbtxc(this); break;
    default: return nullptr;
    }
    d->fill(m_list);
    return d;
}

void CostTab::editCurrent() {
    if (!CheckModifyRight()) return;
    if (!m_list.isOpen() || m_list.isEmpty() || m_list.eof()) return;
    // Kept before the dialog and the new query, because reopening the list loses the current row.
    const qint64 iid = m_list.integer(QStringLiteral("iid"));
    QDialog* d = nullptr;
    Guarded([&] { d = createEditDialog(); });
    if (!d) return;
    // The result is taken before the dialog is deleted. A cancelled edit leaves the list and its
    // position as they were, without a new query.
    const bool changed = d->exec() == QDialog::Accepted;
    delete d;
    if (!changed) return;
    runQuery();
    // Returns the grid to the edited line. If the edit moved it out of the filter, for example to
    // a date outside the period, it is not found and the grid stays where the query left it.
    if (m_list.isOpen() && m_list.locateId(iid)) m_grid->showQueryRow();
}

// Exports the rows of the last query, not those a changed filter would give. Tyre goes through a
// different export function from the other five kinds.
void CostTab::exportList() {
    if (!m_list.isOpen() || m_list.isEmpty()) return;
    Guarded([&] {
        if (m_kind == Kind::Tyre) ExportGridToXls(m_grid);
        else ExportGridEhToXls(m_grid);
    });
}

// ================================================================ one trip

TripCostPage::TripCostPage(QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    m_box = new TripBox(this,
                        {QStringLiteral("Edit47"), QStringLiteral("Edit48"), QStringLiteral("Edit49"),
                         QStringLiteral("Edit50"), QStringLiteral("Edit51"), QStringLiteral("Edit52")},
                        true);
    m_box->chooseButton()->setObjectName(QStringLiteral("BitBtn55"));
    m_box->clearButton()->setObjectName(QStringLiteral("BitBtn56"));
    connect(m_box->chooseButton(), &QPushButton::clicked, this, [this] { chooseTrip(); });
    outer->addWidget(m_box);
    auto* amounts = new QGridLayout;
    // Object names paired with captions. The names are keys in m_amounts, and showTrip() writes to
    // the fields through them, so a name changed here must be changed there and in the list of
    // totals below.
    const QList<QPair<const char*, const char*>> fields = {
        {"Edit53", "本趟运输金额"}, {"Edit54", "驾驶员工资"}, {"Edit55", "加油金额"},
        {"Edit56", "高速费过桥费"}, {"Edit57", "其它金额"},   {"Edit58", "换轮胎金额"},
        {"Edit66", "税费金额"},     {"Edit97", "维修金额"},   {"Edit98", "洗车金额"}};
    for (int i = 0; i < fields.size(); ++i) {
        auto* e = namedEdit(this, QString::fromLatin1(fields[i].first));
        e->setReadOnly(true);
        // Three pairs of label and field to a row: entry 4 lands in row 1, with its label in
        // column 2 and its field in column 3.
        amounts->addWidget(new QLabel(QString::fromUtf8(fields[i].second), this), i / 3, (i % 3) * 2);
        amounts->addWidget(e, i / 3, (i % 3) * 2 + 1);
        m_amounts.insert(e->objectName(), e);
    }
    // Only the six fields whose sums are read from the cost records are registered as totals. The
    // order is binding, because showTrip() addresses them by index. The other three fields come
    // from the trip row and are set directly.
    for (const char* sum : {"Edit55", "Edit56", "Edit57", "Edit58", "Edit97", "Edit98"})
        m_read.addTotal(m_amounts.value(QString::fromLatin1(sum)));
    outer->addLayout(amounts);
    auto* row = new QHBoxLayout;
    QPushButton* back = NamedButton(this, QStringLiteral("BitBtn37"), QStringLiteral("返回"));
    row->addStretch();
    row->addWidget(back);
    outer->addLayout(row);
    outer->addStretch();
    connect(back, &QPushButton::clicked, this, &TripCostPage::backRequested);
}

// Fills the page from two sources: the freight, the driver's pay and the fpje amount are in the
// trip row already and appear at once, while the six cost sums are read by trip number. An amount
// that is empty in the row shows as 0.
void TripCostPage::showTrip(const Lookups::PickedRow& trip) {
    Guarded([&] {
        const Trip t = TripOfRow(trip);
        const auto amount = [&](const char* field) { return Fmt::number(trip.value(QString::fromLatin1(field)).toDouble()); };
        m_box->setTrip(t);
        m_amounts[QStringLiteral("Edit53")]->setText(amount("je"));
        m_amounts[QStringLiteral("Edit54")]->setText(amount("jsygz"));
        m_amounts[QStringLiteral("Edit66")]->setText(amount("fpje"));
        m_read.run([&] {
            const TripSums s = CostsOfTrip(t.wydjh);
            int i = 0;
            // The values stand in the order in which the constructor registered the totals: index
            // 0 is jyje for Edit55, and index 4 is wxje for Edit97. Changing one list without the
            // other puts sums under wrong captions.
            for (const double v : {s.jyje, s.glje, s.qtje, s.hltje, s.wxje, s.xcje}) m_read.showTotal(i++, v);
        });
    });
}

// Unlike the cost tab, where a pick only sets the trip, a pick here shows the costs right away.
void TripCostPage::chooseTrip() {
    Guarded([&] {
        if (!m_picker) return;
        if (const auto row = m_picker(this)) showTrip(*row);
    });
}

// Searches all line edits below the page, nested ones included, by object name; an unknown name
// gives an empty text.
QString TripCostPage::value(const QString& objectName) const {
    if (auto* e = findChild<QLineEdit*>(objectName)) return e->text();
    return {};
}

// ================================================================ all trips

ProfitSummaryPage::ProfitSummaryPage(QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    auto* filters = new QGroupBox(QStringLiteral("查询条件"), this);
    auto* grid = new QGridLayout(filters);
    const QDate today = QDate::currentDate();
    m_plate = namedEdit(filters, QStringLiteral("Edit59"));
    m_driver = namedEdit(filters, QStringLiteral("Edit60"));
    m_from = namedEdit(filters, QStringLiteral("Edit61"), Fmt::date(today.addDays(-30)));
    m_to = namedEdit(filters, QStringLiteral("Edit62"), Fmt::date(today));
    m_goods = namedEdit(filters, QStringLiteral("Edit63"));
    m_destination = namedEdit(filters, QStringLiteral("Edit64"));
    m_fleet = fleetBox(filters, QStringLiteral("ComboBox9"));
    // A filter takes three grid columns, for label, field and picker, so col counts filters and
    // not columns: col 2 uses columns 6, 7 and 8. A null picker leaves the third one empty.
    const auto place = [&](int row, int col, const char* label, QWidget* w, QWidget* picker) {
        grid->addWidget(new QLabel(QString::fromUtf8(label), filters), row, col * 3);
        grid->addWidget(w, row, col * 3 + 1);
        if (picker) grid->addWidget(picker, row, col * 3 + 2);
    };
    // The last argument of lookupPicker() names the field of the picked row that goes into the
    // filter, here the plate.
    place(0, 0, "车牌号", m_plate,
          lookupPicker(m_plate, QStringLiteral("BitBtn45"),
                       [this] { return Lookups::PickVehicle({false, true, false, false}, this); }, QStringLiteral("cphm")));
    place(0, 1, "驾驶员", m_driver,
          lookupPicker(m_driver, QStringLiteral("BitBtn46"),
                       [this] { return Lookups::Pick(Lookups::Kind::Driver, this); }, QStringLiteral("ygxm")));
    place(0, 2, "登记日期从", m_from, AttachDatePicker(m_from, QStringLiteral("BitBtn42"), m_to));
    place(0, 3, "到", m_to, AttachDatePicker(m_to, QStringLiteral("BitBtn43")));
    place(1, 0, "货物名称", m_goods,
          lookupPicker(m_goods, QStringLiteral("BitBtn47"),
                       [this] { return Lookups::Pick(Lookups::Kind::CodeName, this); }, QStringLiteral("bmmc")));
    place(1, 1, "到达地址", m_destination,
          lookupPicker(m_destination, QStringLiteral("BitBtn48"),
                       [this] { return Lookups::Pick(Lookups::Kind::PartnerUnit, this); }, QStringLiteral("gsmc")));
    place(1, 2, "所属车队", m_fleet, nullptr);
    auto* buttons = new QHBoxLayout;
    QPushButton* run = NamedButton(filters, QStringLiteral("BitBtn44"), QStringLiteral("统计"));
    QPushButton* exportButton = NamedButton(filters, QStringLiteral("BitBtn40"), QStringLiteral("导出Excel"));
    QPushButton* back = NamedButton(filters, QStringLiteral("BitBtn41"), QStringLiteral("返回"));
    m_progress = new QProgressBar(filters);
    m_progress->setObjectName(QStringLiteral("pg2"));
    m_progress->setValue(0);
    for (QWidget* w : {static_cast<QWidget*>(run), static_cast<QWidget*>(exportButton), static_cast<QWidget*>(back),
                       static_cast<QWidget*>(m_progress)})
        buttons->addWidget(w);
    // Spans the four filters of three columns each.
    grid->addLayout(buttons, 2, 0, 1, 12);
    outer->addWidget(filters);
    connect(run, &QPushButton::clicked, this, [this] { runSummary(); });
    connect(exportButton, &QPushButton::clicked, this, [this] { exportSummary(); });
    connect(back, &QPushButton::clicked, this, &ProfitSummaryPage::backRequested);

    // Marks the amount columns that get a total in the footer; unit price and quantity carry no
    // mark.
    const int sum = Col::Sum;
    m_grid = new DataGrid(this, QStringLiteral("DBGridEh4"),
                          {{"wydjh", "运输单号", 120}, {"drq", "登记日期", 90}, {"cphm", "车牌号码"},
                           {"jsy", "驾驶员"},          {"khmc", "客户名称"},    {"hwmc", "货物类型"},
                           {"ksdm", "装货地址"},       {"jsdm", "目的地"},      {"sscd", "所属车队"},
                           {"ysxz", "运费性质"},       {"ysdj", "运费单价"},    {"yssl", "数量"},
                           {"ysje", "运输金额", 90, sum}, {"fpje", "开票、贴息", 90, sum}, {"jyje", "油费", 80, sum},
                           {"glje", "ETC", 80, sum},   {"qtje", "其它金额", 80, sum}, {"hltje", "换轮胎金额", 90, sum},
                           {"wxje", "维修金额", 80, sum}, {"xcje", "洗车金额", 80, sum}, {"jsygz", "驾驶员工资", 90, sum},
                           {"llje", "利润金额", 90, sum}, {"bzsm", "备注"}});
    m_grid->setQuery(&m_summary);
    m_read.addGrid(m_grid);
    m_grid->setRowNumbers(true);
    outer->addWidget(m_grid, 1);
}

// Works in two stages: FillSummary() computes the rows for the filter, then they are read from
// cl_ysjeb and shown. The read must come after the fill, or the grid would show what the table
// held before.
void ProfitSummaryPage::runSummary() {
    // The footer stays hidden while the rows are being replaced and comes back only after a
    // complete run, so no totals stand under a partial or failed result.
    m_grid->setFooterVisible(false);
    const auto summarise = [&] {
        // The filter is filled by position, so the order must follow the fields of SummaryFilter.
        // Typed names are trimmed; dates and fleet go in as shown.
        SummaryFilter f{m_plate->text().trimmed(), m_driver->text().trimmed(), m_from->text(), m_to->text(),
                        m_goods->text().trimmed(), m_destination->text().trimmed(), m_fleet->currentText()};
        // The bar goes on until the rows are on screen: the fill takes it to 80 %, reading the
        // summary and showing it in the grid the rest.
        FillSummary(f, [this](int n, int total) {
            // Scales the fill to the first 80 of 100 steps: 30 of 120 gives 20. The 64-bit product
            // keeps n * 80 from overflowing an int, which would happen above 26,843,545, and the
            // lower bound of 1 avoids a division by zero when there is nothing to fill.
            ShowProgress(m_progress, int(qint64(n) * 80 / std::max(total, 1)), 100);
        });
        ShowProgress(m_progress, 85, 100);
        m_summary.sql(QStringLiteral("select * from cl_ysjeb order by iid")).open();
        ShowProgress(m_progress, 95, 100);
        m_grid->reload();
        // Paints without waiting for the event loop, so that the bar reaches 100 after the rows
        // are drawn.
        m_grid->repaint();
        ShowProgress(m_progress, 100, 100);
    };
    const bool done = Guarded([&] { m_read.run(summarise); });
    // Resets the bar after success and failure alike. The maximum is kept at 1 or more because a
    // QProgressBar whose minimum and maximum are both 0 shows a moving busy sign instead of an
    // empty bar.
    ShowProgress(m_progress, 0, std::max(m_progress->maximum(), 1));
    if (done) m_grid->setFooterVisible(true);
}

// Does nothing until a summary with at least one row has been read; changed filters count only
// after the next run.
void ProfitSummaryPage::exportSummary() {
    if (!m_summary.isOpen() || m_summary.isEmpty()) return;
    Guarded([&] { ExportGridToFile(m_grid); });
}

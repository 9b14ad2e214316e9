/*
 * Builds the settlement state form and the trip picker, and runs the picker for callers that need
 * one trip. The picker does not own its rows: PickTrip loads the recent trips into a query, the
 * grid shows that query, and a search fills the same query anew. Whatever row the query stands on
 * when the dialog is accepted becomes the result. The query therefore has to be loaded before the
 * dialog is shown and has to outlive it.
 */
#include "transport/tripdialogs.h"
#include "core/ui/keyboard.h"

#include "core/ui/datagrid.h"
#include "core/ui/datepicker.h"
#include "core/formats.h"
#include "core/ui/guard.h"
#include "core/ui/widgetkit.h"
#include "transport/tripqueries.h"
#include "transport/trips.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Creates both buttons as children of the dialog and hands them back through the references, so
// the caller's public members point at them. The returned row has no parent yet; the caller must
// add it to its own layout, which then owns it.
QHBoxLayout* okCancel(QDialog* d, QPushButton*& ok, QPushButton*& cancel) {
    ok = NamedButton(d, QStringLiteral("BitBtn1"), QStringLiteral("确定"));
    cancel = NamedButton(d, QStringLiteral("BitBtn2"), QStringLiteral("取消"));
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

}  // namespace

TFormxgzt::TFormxgzt(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TFormxgzt"));
    setWindowTitle(QStringLiteral("运费结算状态"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    Edit1 = NamedEdit(this, QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    ComboBox10 = new QComboBox(this);
    ComboBox10->setObjectName(QStringLiteral("ComboBox10"));
    ComboBox10->addItems({Trips::kSettled, Trips::kUnsettled});
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("车牌号码"), this), 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("运费结算状态"), this), 1, 0);
    grid->addWidget(ComboBox10, 1, 1);
    grid->addLayout(okCancel(this, BitBtn1, BitBtn2), 2, 0, 1, 2);
    // The size is frozen from the layout's hint, so this has to stay after the last widget is
    // added.
    setFixedSize(sizeHint());
}

// Keeps a reference to the caller's query and gives the grid its address; the constructor itself
// loads nothing.
TFormdcwlxx::TFormdcwlxx(Query& q, QWidget* owner) : QDialog(owner), m_q(q) {
    setObjectName(QStringLiteral("TFormdcwlxx"));
    LetEscClose(this);
    setWindowTitle(QStringLiteral("物流记录查询"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    Edit1 = NamedEdit(this, QStringLiteral("Edit1"));
    Edit2 = NamedEdit(this, QStringLiteral("Edit2"));
    Edit3 = NamedEdit(this, QStringLiteral("Edit3"));
    BitBtn3 = NamedButton(this, QStringLiteral("BitBtn3"), QStringLiteral("查询"));
    dbgrid3 = new DataGrid(this, QStringLiteral("dbgrid3"),
                           {{QStringLiteral("djh"), QStringLiteral("自动单号"), 130},
                            {QStringLiteral("cphm"), QStringLiteral("车牌号")},
                            {QStringLiteral("jsy"), QStringLiteral("驾驶员"), 100},
                            {QStringLiteral("khmc"), QStringLiteral("客户名称"), 110},
                            {QStringLiteral("hwmc"), QStringLiteral("货物名称")},
                            {QStringLiteral("ksdm"), QStringLiteral("发车地址"), 100},
                            {QStringLiteral("jsdm"), QStringLiteral("到达地址"), 100},
                            {QStringLiteral("fcrq"), QStringLiteral("发车日期"), 90},
                            {QStringLiteral("fcsj"), QStringLiteral("发车时间"), 70},
                            {QStringLiteral("ddrq"), QStringLiteral("到达日期"), 90},
                            {QStringLiteral("ddsj"), QStringLiteral("到达时间"), 70},
                            {QStringLiteral("drq"), QStringLiteral("登记日期"), 90}});
    dbgrid3->setRowNumbers(true);
    dbgrid3->setQuery(&m_q);

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("输入运单号或车牌或驾驶员"), this));
    filters->addWidget(Edit1);
    filters->addWidget(new QLabel(QStringLiteral("日期从"), this));
    filters->addWidget(Edit2);
    filters->addWidget(AttachDatePicker(Edit2, QStringLiteral("BitBtn4"), Edit3));
    filters->addWidget(new QLabel(QStringLiteral("到"), this));
    filters->addWidget(Edit3);
    filters->addWidget(AttachDatePicker(Edit3, QStringLiteral("BitBtn6")));
    filters->addWidget(BitBtn3);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(filters);
    outer->addWidget(dbgrid3, 1);
    outer->addLayout(okCancel(this, BitBtn1, BitBtn2));
    connect(BitBtn3, &QPushButton::clicked, this, [this] { Guarded([&] { search(); }); });
    // A double click accepts only when the query is open and has a row. 确定 has no such test, which
    // is why PickTrip looks at eof() as well.
    connect(dbgrid3, &DataGrid::doubleClicked, this, [this] {
        if (m_q.isOpen() && !m_q.isEmpty()) accept();
    });
    resize(1000, 520);
}

// Each showing sets the dates back to the last 90 days, the span the caller has loaded: on 30 June
// the range starts at 1 April. The dates are only filled in here; no search runs until 查询 is
// clicked.
void TFormdcwlxx::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    const QDate today = QDate::currentDate();
    Edit2->setText(Fmt::date(today.addDays(-90)));
    Edit3->setText(Fmt::date(today));
    dbgrid3->reload();
    dbgrid3->setFocus();
}

// The grid is reloaded on failure too, so that it shows the query as the failed search left it.
// The exception then goes on to Guarded in the click handler.
void TFormdcwlxx::search() {
    try {
        Trips::SearchTrips(m_q, Edit1->text(), Edit2->text(), Edit3->text());
    } catch (...) {
        dbgrid3->reload();
        throw;
    }
    dbgrid3->reload();
}

namespace Trips {

// The query is declared before the dialog and so is destroyed after it, which the dialog's
// reference needs. The result is built from the current row while the query still exists. 确定 on an
// empty list gives nothing, the same as 取消.
std::optional<Lookups::PickedRow> PickTrip(QWidget* owner) {
    Query q;
    LoadRecentTrips(q);
    TFormdcwlxx d(q, owner);
    if (d.exec() != QDialog::Accepted || q.eof()) return std::nullopt;
    return Lookups::PickedRow(q);
}

}  // namespace Trips

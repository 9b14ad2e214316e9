/*
 * Provides two list windows over the expense ledger, one summed per plate and category and one
 * with single rows. Both are configured by one helper that takes the caption, search plan, columns
 * and amount column, and both tell the user when a search finds nothing. The summary previews its
 * loaded list through a fixed form. The detail window instead refills the print buffer for the
 * current row's vehicle and then opens a report template.
 */
#include "records/expensewindows.h"

#include "core/ui/guard.h"
#include "core/ui/prompt.h"
#include "core/report/reportforms.h"
#include "core/report/ui/reports.h"
#include "records/expenses.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kTemplate = QStringLiteral("105");

// `amount` names the result column behind the grand total: expr1001 for the grouped query, je for
// the single rows. It must exist in the result of `search`.
ListWindowSpec expenseQuery(const QString& caption, const Search::Plan& search, const QList<GridColumn>& columns,
                            const QString& amount) {
    ListWindowSpec s;
    s.caption = caption;
    s.table.table = QStringLiteral("cl_xhmxb");
    s.table.search = search;
    SearchBoxSpec from{QStringLiteral("费用日期从"), QStringLiteral("Edit2"), SearchBoxSpec::Date};
    // Position of the "到" box in s.boxes, counted from 0. The box order also has to match the
    // numbers used by the search pieces in Expenses, so inserting or moving a box means changing
    // both places.
    from.pickNext = 3;
    s.boxes = {{QStringLiteral("车牌号"), QStringLiteral("Edit1")},
               {QStringLiteral("所属车队"), QStringLiteral("cbsscd"), SearchBoxSpec::Fleet},
               from,
               {QStringLiteral("到"), QStringLiteral("Edit3"), SearchBoxSpec::Date},
               {QStringLiteral("费用类别"), QStringLiteral("Edit4")}};
    s.columns = columns;
    s.buttons = ListWindowSpec::Search | ListWindowSpec::Export | ListWindowSpec::Close;
    s.closeCaption = QStringLiteral("返回");
    s.countLabel = QStringLiteral("总记录数：");
    s.totals = {{QStringLiteral("合计金额："), amount, QStringLiteral("sb1_sum")}};
    s.firstLoad = ListWindowSpec::FirstLoad::DateWindow;
    s.wheelMovesRow = true;
    return s;
}

// The result is true whether or not the message appears; an empty list is reported, not treated as
// a failed search. A list that is not open gives no message.
bool sayWhenEmpty(const Query& list) {
    if (list.isOpen() && list.isEmpty()) Prompt::info(QStringLiteral("没有查询到您需要的数据！"));
    return true;
}

}  // namespace

TFormfyhzcx::TFormfyhzcx(QWidget* parent)
    : MasterListWindow(expenseQuery(QStringLiteral("费用汇总查询"), Expenses::SummarySearch(),
                                    Columns({{"cphm", "车牌号"}, {"fylb", "费用类别"}, {"expr1001", "金额"}}),
                                    QStringLiteral("expr1001")),
                       parent) {
    setObjectName(QStringLiteral("TFormfyhzcx"));
    QPushButton* preview = addButton(QStringLiteral("打印预览"), QStringLiteral("BitBtn2"), button(ListWindowSpec::Export));
    connect(preview, &QPushButton::clicked, this, [this] { Guarded([&] { onPreview(); }); });
}

bool TFormfyhzcx::afterSearch() { return sayWhenEmpty(m_list); }

void TFormfyhzcx::onPreview() {
    if (!m_list.isOpen() || m_list.isEmpty()) return;
    FixedForms::preview(FixedForms::groupedSummary(QStringLiteral("费用分类汇总表"), QStringLiteral("fylb"),
                                                   QStringLiteral("expr1001"), QStringLiteral("0.00"), 1),
                        m_list, this);
}

TFormclfymx::TFormclfymx(QWidget* parent)
    : MasterListWindow(expenseQuery(QStringLiteral("费用明细查询"), Expenses::DetailSearch(),
                                    Columns({{"fsrq", "日期"}, {"cphm", "车牌号"}, {"sscd", "所属车队"}, {"fylb", "费用类别"},
                                             {"je", "车辆支出金额"}}),
                                    QStringLiteral("je")),
                       parent) {
    setObjectName(QStringLiteral("TFormclfymx"));
    QPushButton* print = addButton(QStringLiteral("打印单个车牌号支出明细"), QStringLiteral("BitBtn5"), button(ListWindowSpec::Close));
    QPushButton* design = addButton(QStringLiteral("报表设计"), QStringLiteral("BitBtn6"), button(ListWindowSpec::Close));
    connect(print, &QPushButton::clicked, this, [this] { Guarded([&] { onPrintVehicle(); }); });
    connect(design, &QPushButton::clicked, this, [this] { Guarded([&] { onDesign(); }); });
}

void TFormclfymx::loadAll() { refresh(); }

bool TFormclfymx::afterSearch() { return sayWhenEmpty(m_list); }

void TFormclfymx::onPrintVehicle() {
    // The plate and fleet come from the current row, so an open, filled list is not enough: the
    // cursor must also stand on a row.
    if (!m_list.isOpen() || m_list.isEmpty() || m_list.eof()) return;
    const QString plate = m_list.str(QStringLiteral("cphm"));
    if (!Prompt::ask(QStringLiteral("您确定要打印车牌号为:") + plate + QStringLiteral("的支出费用明细吗？"))) return;
    // The dates are read from the boxes at this moment, so a range changed since the last search
    // applies to the print at once. The category box is not passed on: the print covers all
    // expense categories of the plate. The buffer must be filled before the preview opens.
    Expenses::FillDetailPrint(plate, m_list.str(QStringLiteral("sscd")), box(2)->text(), box(3)->text());
    Reports::preview(kTemplate, this);
}

void TFormclfymx::onDesign() { Reports::design(kTemplate, this); }

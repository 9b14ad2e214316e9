#pragma once
#include "core/report/reportlayout.h"
#include "finance/financecommon.h"

// The income and profit statistics over the expense ledger (cl_xhmxb), each in one grouped
// query: rows count as income when srbz is "收入" and as expense when it is "支出".
namespace VehicleStats {

struct Filter {
    QString plate;   // beginning of the plate
    QString fleet;   // the fleet box's text ("管理所有车队": every fleet the operator may see)
    QString from;    // Fsrq range, empty: open
    QString to;
};

// Income per plate and item: cphm, fylb, expr1001 (the sum of Je), ordered by plate and item.
// Throws InputError for a date that does not read; q then keeps what it held.
void OpenIncome(Query& q, const Filter& f);

// Profit per plate: one row per plate, direction and category with cphm, fylb and je (the
// sum, negative for expenses), ordered by plate, expenses first, then by category.
void OpenProfit(Query& q, const Filter& f);

// The printed forms over those lists: "车辆收入统计汇总表" (amounts in general format) and
// "车辆利润统计汇总表" (subtotals and total with two decimals).
ReportTemplate IncomeForm();
ReportTemplate ProfitForm();

}  // namespace VehicleStats

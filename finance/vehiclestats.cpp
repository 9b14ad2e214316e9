/*
 * Sums the vehicle ledger per plate and item, once for income alone and once for income and
 * expenses together, and defines the printed forms over those results. Both queries are put
 * together in the same order: select, shared filter, then direction and grouping. The forms name
 * result columns by text, so an alias changed in a query must be changed in its form.
 */
#include "finance/vehiclestats.h"

#include "core/ledger.h"
#include "core/report/reportforms.h"

namespace VehicleStats {

namespace {

// Must run while the statement is still in its where clause and already contains :cphm, as the
// grouping is added after it.
void addFilter(Query& q, const Filter& f) {
    q.bind(QStringLiteral("cphm"), Master::Pattern(f.plate, Master::Match::Prefix));
    Finance::AddFleetChoice(q, f.fleet);
    Finance::AddDateRange(q, QStringLiteral("Fsrq"), f.from, f.to);
}

}  // namespace

void OpenIncome(Query& q, const Filter& f) {
    Query next(q.connection());
    next.sql(QStringLiteral("select cphm, fylb, sum(je) as expr1001 from cl_xhmxb where cphm like :cphm "));
    addFilter(next, f);
    next.add(QStringLiteral(" and srbz= :srbz group by cphm, fylb order by cphm, fylb"))
        .bind(QStringLiteral("srbz"), Ledger::kIncome);
    next.open();
    q = next;
}

void OpenProfit(Query& q, const Filter& f) {
    Query next(q.connection());
    next.sql(QStringLiteral("select cphm, fylb, srbz, sum(case when srbz= :out then -je else je end) as je "
                            "from cl_xhmxb where cphm like :cphm "))
        .bind(QStringLiteral("out"), Ledger::kExpense);
    addFilter(next, f);
    // Rows of another direction are left out, since the case above would add them as income.
    // Income of 500 and 200 and an expense of 300 under one category give two rows, -300 first and
    // then 700.
    next.add(QStringLiteral(" and (srbz= :expense or srbz= :income) "
                            "group by cphm, srbz, fylb "
                            "order by cphm, case when srbz= :first then 0 else 1 end, fylb"))
        .bind(QStringLiteral("expense"), Ledger::kExpense)
        .bind(QStringLiteral("income"), Ledger::kIncome)
        .bind(QStringLiteral("first"), Ledger::kExpense);
    next.open();
    q = next;
}

ReportTemplate IncomeForm() {
    return FixedForms::groupedSummary(QStringLiteral("车辆收入统计汇总表"), QStringLiteral("fylb"),
                                      QStringLiteral("expr1001"), QString(), 2);
}

ReportTemplate ProfitForm() {
    return FixedForms::groupedSummary(QStringLiteral("车辆利润统计汇总表"), QStringLiteral("fylb"), QStringLiteral("je"),
                                      QStringLiteral("0.00"), 2);
}

}  // namespace VehicleStats

/*
 * Composes the SQL for trip lists, searches and statistics from a fixed select plus the filters
 * that are filled in. Where a list has a totals query, one Conditions object adds each filter to
 * both, so the totals cover exactly the listed rows. Sorting and grouping are appended last, and
 * to the list alone. The Build functions leave opening to the caller, while the Load and Search
 * functions open the query themselves.
 */
#include "transport/tripqueries.h"

#include "core/formats.h"
#include "core/listconditions.h"
#include "core/rights.h"
#include "core/session.h"
#include "masterdata/masterrules.h"

#include <QDate>

namespace Trips {

using Master::Match;
using Master::Pattern;
using Search::Conditions;
using Search::FleetCondition;

namespace {

// Blank dates pass, since a period may be open at either end. It runs before any SQL is set, so a
// query is not left half built over a bad date.
void checkDates(std::initializer_list<const QString*> texts) {
    for (const QString* t : texts)
        if (!t->trimmed().isEmpty()) Fmt::requireDate(t->trimmed());
}

}  // namespace

void BuildTripList(Query& list, Query& sums, const TripFilter& f) {
    checkDates({&f.from, &f.to});
    list.sql(QStringLiteral("select * from cl_ysb where cphm like :cphm "));
    // An aggregate without grouping gives one row even when no trip matches; its sums are then
    // null.
    sums.sql(QStringLiteral("select sum(sl) as expr1001,sum(je) as expr1002,sum(jsygz) as expr1003 from cl_ysb "
                            "where cphm like :cphm "));
    // This condition is always present and supplies the "where" that the later " and ..." pieces
    // attach to.
    for (Query* q : {&list, &sums}) q->bind(QStringLiteral("cphm"), Pattern(f.cphm, Match::Contains));
    Conditions c{&list, &sums};
    c.text(QStringLiteral(" and jsy like :jsy "), QStringLiteral("jsy"), f.jsy, Match::Prefix);
    c.date(QStringLiteral(" and drq>= :rq0 "), QStringLiteral("rq0"), f.from);
    c.dateTo(QStringLiteral("drq"), QStringLiteral("rq1"), f.to);
    c.text(QStringLiteral(" and hwmc like :hwmc "), QStringLiteral("hwmc"), f.hwmc, Match::Contains);
    c.text(QStringLiteral(" and jsdm like :jsdm "), QStringLiteral("jsdm"), f.jsdm, Match::Contains);
    c.text(QStringLiteral(" and khmc like :khmc "), QStringLiteral("khmc"), f.khmc, Match::Contains);
    const QString fleet = FleetCondition(f.sscd);
    if (!fleet.isEmpty()) c.add(QStringLiteral(" and sscd= :sscd "), QStringLiteral("sscd"), fleet);
    // "所有" is the choice for every settlement state, so it adds no condition, just like an empty
    // one.
    if (!f.jszt.isEmpty() && f.jszt != QStringLiteral("所有"))
        c.add(QStringLiteral(" and jszt= :jszt "), QStringLiteral("jszt"), f.jszt);
    list.add(QStringLiteral(" order by djh "));
}

void LoadTripGoods(Query& q, const QString& number) {
    q.sql(QStringLiteral("select * from x_hwmxb where djh= :djh order by iid"))
        .bind(QStringLiteral("djh"), number)
        .open();
}

void LoadRecentTrips(Query& q) {
    // The lower bound is inclusive: on 31 March of a common year the list starts with 31 December.
    const QDate today = QDate::currentDate();
    q.sql(QStringLiteral("select * from cl_ysb where drq>= :rq0 and drq< :rq1 order by djh"))
        .bind(QStringLiteral("rq0"), today.addDays(-90))
        .bind(QStringLiteral("rq1"), Search::UpTo(today))
        .open();
}

void SearchTrips(Query& q, const QString& text, const QString& from, const QString& to) {
    checkDates({&from, &to});
    // The brackets are needed because "and" binds tighter than "or"; without them the dates would
    // limit only the djh match. One search text is bound under all three names.
    q.sql(QStringLiteral("select * from cl_ysb where (cphm like :cphm or jsy like :jsy or djh like :djh ) "));
    for (const char* p : {"cphm", "jsy", "djh"}) q.bind(QString::fromLatin1(p), Pattern(text, Match::Contains));
    Conditions c{&q};
    c.date(QStringLiteral(" and drq>= :rq0 "), QStringLiteral("rq0"), from);
    c.dateTo(QStringLiteral("drq"), QStringLiteral("rq1"), to);
    q.add(QStringLiteral(" order by djh ")).open();
}

void BuildPayStatistics(Query& list, Query& total, const PayFilter& f) {
    checkDates({&f.from, &f.to});
    list.sql(QStringLiteral("select jsyxm,sum(avgje) as expr1001 from cl_jsygzb where jsyxm like :jsyxm "));
    total.sql(QStringLiteral("select sum(avgje) as expr1001 from cl_jsygzb where jsyxm like :jsyxm "));
    for (Query* q : {&list, &total}) q->bind(QStringLiteral("jsyxm"), Pattern(f.jsyxm, Match::Prefix));
    Conditions c{&list, &total};
    c.date(QStringLiteral(" and drq>= :rq0 "), QStringLiteral("rq0"), f.from);
    c.dateTo(QStringLiteral("drq"), QStringLiteral("rq1"), f.to);
    const QString fleet = FleetCondition(f.sscd);
    if (!fleet.isEmpty()) c.add(QStringLiteral(" and sscd= :sscd "), QStringLiteral("sscd"), fleet);
    // A trip number must match exactly, unlike the driver, whose name needs only its beginning.
    if (!f.djh.isEmpty()) c.add(QStringLiteral(" and djh= :djh "), QStringLiteral("djh"), f.djh);
    // Has to follow all conditions, as SQL wants "where" before "group by". The total stays
    // ungrouped and adds up all matching drivers.
    list.add(QStringLiteral(" group by jsyxm order by jsyxm"));
}

void BuildGoodsStatistics(Query& list, Query& total, const QString& cphm, const QString& from, const QString& to) {
    checkDates({&from, &to});
    list.sql(QStringLiteral("select spmc,xhgg,dw,sum(sl) as expr1001 from x_hwmxb where cphm like :cphm "));
    total.sql(QStringLiteral("select sum(sl) as expr1001 from x_hwmxb where cphm like :cphm "));
    for (Query* q : {&list, &total}) q->bind(QStringLiteral("cphm"), Pattern(cphm, Match::Contains));
    Conditions c{&list, &total};
    c.date(QStringLiteral(" and drq>= :rq0 "), QStringLiteral("rq0"), from);
    c.dateTo(QStringLiteral("drq"), QStringLiteral("rq1"), to);
    // The unit is part of the group, so one product carried as 5 of one unit and 3 of another
    // gives two rows, while the total shows 8.
    list.add(QStringLiteral(" group by spmc,xhgg,dw order by spmc,xhgg "));
}

}  // namespace Trips

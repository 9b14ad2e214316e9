// The profit summary of the transport window at the size of a large fleet's years:
// generates trips (cl_ysb) with a few cost rows of every kind each, then times the summary
// (the trips with their six sums written into the workstation's cl_ysjeb, which computes
// the profit) beside one hand-written aggregate of the same totals read by the driver alone.
//   build/bench/tripcost_bench [trips]
#include "app/subsystemrules.h"
#include "bench/benchkit.h"
#include "core/formats.h"
#include "core/query.h"
#include "core/rights.h"
#include "core/session.h"
#include "transport/tripcosts.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

// Fills cl_ysb and the cost tables inside one transaction. The recursive n(i) counts from 1 to
// :rows in the database itself, so one statement makes a whole table. Trip i gets the number 'YS'
// || (2400000000 + i), and the cost rows must build the same text to be matched to it.
void generate(int trips) {
    Transaction tx(kMainDb);
    Query q(kMainDb);
    const QString series = QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < :rows) ");
    q.sql(QStringLiteral("insert into cl_ysb (djh, cphm, jsy, hwmc, ksdm, jsdm, sscd, drq, je, jsygz, fpje, sl, dj, "
                         "yfxz, khmc) ") +
          series +
          QStringLiteral("select 'YS' || (2400000000 + i), '京A' || (10000 + (i % 800)), '驾驶员' || (i % 300), "
                         "'钢材', '杭州', '宁波', '第' || (i % 6) || '车队', :drq, 1000 + (i % 500), 300, 30, 10, "
                         "100 + (i % 50), '开票', '客户' || (i % 90) from n"))
        .bind(QStringLiteral("rows"), trips)
        .bind(QStringLiteral("drq"), QDate(2024, 3, 5).startOfDay())
        .exec();
    // Each table receives trips * perTrip rows, and the remainder of i spreads them evenly. With
    // 100000 trips, i = 1 goes to trip 2 and i = 100000 has remainder 0 and goes to trip 1, so
    // every trip ends with exactly perTrip rows.
    for (const auto& c : Bench::kTripCostTables) {
        // The table and column names are put in by arg, since a bound value can't stand for a
        // name. The "% 97" in the select survives arg because a space follows the percent sign.
        q.sql(QStringLiteral("insert into %1 (wydjh, %2, %3, cphm) ").arg(QString::fromLatin1(c.table),
                                                                         QString::fromLatin1(c.amount),
                                                                         QString::fromLatin1(c.number)) +
              series +
              QStringLiteral("select 'YS' || (2400000000 + (i % :trips) + 1), (i % 97) + 0.5, '%1' || i, '京A1' "
                             "from n")
                  .arg(QString::fromLatin1(c.table).left(2).toUpper()))
            .bind(QStringLiteral("rows"), trips * c.perTrip)
            .bind(QStringLiteral("trips"), trips)
            .exec();
    }
    tx.commit();
    if (Database::kind(kMainDb) == DbKind::Postgres) Bench::settleTables();
}

// The same totals by hand: every cost row once, summed per trip, taken off the trip's
// freight, pay and tax.
QString handWritten() {
    // Union all keeps equal rows: two costs of 5.5 for one trip must both count, and a plain union
    // would merge them. Summing by wydjh before the join leaves one cost row per trip, so the
    // freight is not repeated. Coalesce keeps the profit of a trip without costs from becoming
    // null.
    QStringList parts;
    for (const auto& c : Bench::kTripCostTables)
        parts << QStringLiteral("select wydjh, %1 as a from %2").arg(QString::fromLatin1(c.amount), QString::fromLatin1(c.table));
    return QStringLiteral("select t.djh, t.je - t.jsygz - t.fpje - coalesce(c.s, 0) as llje from cl_ysb t "
                          "left join (select wydjh, sum(a) as s from (") +
           parts.join(QStringLiteral(" union all ")) + QStringLiteral(") u group by wydjh) c on c.wydjh = t.djh order by t.djh");
}

}  // namespace

int main(int argc, char** argv) {
    UseCachedLocalTimeZone();
    QCoreApplication app(argc, argv);
    const int trips = argc > 1 ? std::atoi(argv[1]) : 100000;
    RegisterSubsystemRules();
    Bench::Env env(true);
    if (!env.ok()) return 1;
    SessionFleet = kAllFleets;
    QElapsedTimer genTime;
    genTime.start();
    generate(trips);
    // The 12 is fixed text, not summed from kTripCostTables, so it has to follow a change of
    // perTrip there.
    std::printf("trips: %d, cost rows per trip: 12\n", trips);
    Bench::time(QStringLiteral("generate"), double(genTime.nsecsElapsed()) / 1e6);

    Bench::heading(QStringLiteral("profit summary of every trip"));
    // The fields are filled by position, with the fleet last.
    const TripCosts::SummaryFilter all{{}, {}, {}, {}, {}, {}, kAllFleets};
    Query summary(kMainDb);
    TripCosts::BuildSummary(summary, all);
    // The first function gives the floor and the second the figure. The summary is built once,
    // outside the timing, and only opened again in the runs.
    const Bench::Pair read = Bench::bestPair([&] { Bench::readWithDriver(kMainDb, handWritten()); },
                                             [&] { summary.open(); });
    Bench::timeVsFloor(QStringLiteral("the summary's statement, read"), read.figureMs,
                       QStringLiteral("hand-written aggregate, driver alone"), read.floorMs);
    // The same text and bindings without Query: the gap to the reading above is what Query adds.
    const Bench::Pair driver = Bench::bestPair([&] { Bench::readWithDriver(kMainDb, handWritten()); },
                                               [&] { Bench::readWithDriver(kMainDb, summary.text(), summary.bindings()); });
    Bench::timeVsFloor(QStringLiteral("the summary's statement, driver alone"), driver.figureMs,
                       QStringLiteral("hand-written aggregate, driver alone"), driver.floorMs);
    const Bench::Pair fill = Bench::bestPair([&] { Bench::readWithDriver(kMainDb, handWritten()); },
                                             [&] { TripCosts::FillSummary(all); });
    Bench::timeVsFloor(QStringLiteral("统计 (cl_ysjeb filled, profit)"), fill.figureMs,
                       QStringLiteral("hand-written aggregate, driver alone"), fill.floorMs);
    // The same in one step (the bar would jump from 0 to the end): what the steps cost.
    const Bench::Pair once = Bench::bestPair([&] { Bench::readWithDriver(kMainDb, handWritten()); },
                                             [&] { TripCosts::FillSummary(all, {}, trips); });
    Bench::timeVsFloor(QStringLiteral("统计 in one step"), once.figureMs,
                       QStringLiteral("hand-written aggregate, driver alone"), once.floorMs);
    // Reads what the last fill left in the local database. The row count should equal trips and
    // both profit sums should agree, otherwise the timings compare different work.
    Query check(kLocalDb);
    check.sql(QStringLiteral("select count(*) as expr1000, sum(llje) as expr1001 from cl_ysjeb")).open();
    Query floor(kMainDb);
    floor.sql(QStringLiteral("select sum(llje) as expr1000 from (") + handWritten() + QStringLiteral(") x")).open();
    Bench::note(QStringLiteral("  rows / Σ profit"), QStringLiteral("%1 / %2 (hand-written Σ %3)")
                                                          .arg(check.integer(QStringLiteral("expr1000")))
                                                          .arg(Fmt::number(check.num(QStringLiteral("expr1001"))),
                                                               Fmt::number(floor.num(QStringLiteral("expr1000")))));

    Bench::heading(QStringLiteral("one trip's costs (the cost page)"));
    // This is trip 50000, the middle of the default 100000. A run with fewer than 50000 trips has
    // no such trip and times a lookup that finds nothing.
    const double one = Bench::bestMs([&] { TripCosts::CostsOfTrip(QStringLiteral("YS2400050000")); });
    Bench::time(QStringLiteral("six sums of one trip"), one);
    return 0;
}

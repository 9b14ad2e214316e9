// The receivables statements of every customer: generates partner units with orders and
// receipts, then times the all-customers run (read, build, write the work tables) and its
// reading and building alone beside the bare queries that read the same rows.
//   build/bench/statement_bench [customers] [orders] [receipts]
#include "app/subsystemrules.h"
#include "bench/benchkit.h"
#include "core/formats.h"
#include "core/query.h"
#include "finance/statements.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// Both days belong to the period. The queries below express its end as a time before the following
// midnight.
const QDate kFrom(2024, 1, 1);
const QDate kTo(2024, 12, 31);

// Inserts one row per statement, so the defaults mean 500 × (1 + 200 + 50) = 125,500 statements in
// one transaction.
void generate(int customers, int orders, int receipts) {
    Transaction tx(kMainDb);
    Query q(kMainDb);
    for (int c = 0; c < customers; ++c) {
        // The name is the only link between a unit and its orders and receipts: gsmc in cl_wldwb
        // must equal khmc in the other two tables. Customer 7 is 客户0007.
        const QString name = QStringLiteral("客户%1").arg(c, 4, 10, QLatin1Char('0'));
        q.sql(QStringLiteral("insert into cl_wldwb (gsmc, lxr, tell) values (:g, '联系人', '0931')"))
            .bind(QStringLiteral("g"), name)
            .exec();
        // The dates spread over 420 days from 2023-12-01, so orders fall before, inside and after
        // the period. Order 0 is on 2023-12-01, order 1 on 2025-01-01 (397 days on) and order 2 on
        // 2024-12-09 (794 % 420 = 374). As 397 and 420 share no factor, a day repeats only after
        // 420 orders.
        for (int o = 0; o < orders; ++o)
            q.sql(QStringLiteral("insert into cl_ysb (djh, cphm, ksdm, jsdm, je, drq, khmc, bzsm) "
                                 "values (:djh, '甘A001', '兰州', '西安', :je, :drq, :khmc, '')"))
                .bind(QStringLiteral("djh"), QStringLiteral("YS%1_%2").arg(c).arg(o))
                .bind(QStringLiteral("je"), 100.25 + o % 7)
                .bind(QStringLiteral("drq"), QDateTime(QDate(2023, 12, 1).addDays((o * 397) % 420), QTime(0, 0)))
                .bind(QStringLiteral("khmc"), name)
                .exec();
        // Receipts use the same span with another step: receipt 1 lies 211 days on, at 2024-06-29.
        // The value 应收款 in bz is needed, because the bare queries below select receipts by it.
        for (int r = 0; r < receipts; ++r)
            q.sql(QStringLiteral("insert into dd_hkb (zddh, zy, hkje, djrq, khmc, bz) "
                                 "values (:zddh, '货款', :hkje, :djrq, :khmc, '应收款')"))
                .bind(QStringLiteral("zddh"), QStringLiteral("CW%1_%2").arg(c).arg(r))
                .bind(QStringLiteral("hkje"), 300.5 + r)
                .bind(QStringLiteral("djrq"), QDateTime(QDate(2023, 12, 1).addDays((r * 211) % 420), QTime(0, 0)))
                .bind(QStringLiteral("khmc"), name)
                .exec();
    }
    tx.commit();
    if (Database::kind(kMainDb) == DbKind::Postgres) Bench::settleTables();
}

// The bare reads of the rows a run uses.
void readRows() {
    // The upper limit is midnight after the last day and is compared with "less than", so any time
    // on 31 December still counts.
    const QList<QPair<QString, QVariant>> period{{QStringLiteral(":p0"), QDateTime(kFrom, QTime(0, 0))},
                                                 {QStringLiteral(":p1"), QDateTime(kTo.addDays(1), QTime(0, 0))}};
    const QList<QPair<QString, QVariant>> before{{QStringLiteral(":p0"), QDateTime(kFrom, QTime(0, 0))}};
    // Amounts before the period are read as one sum per customer, and rows inside it singly. Both
    // sides use the same limit, :p0, so no dated row is counted twice or lost between them.
    Bench::readWithDriver(kMainDb, QStringLiteral("select khmc, sum(je) from cl_ysb where drq< :p0 group by khmc"), before);
    Bench::readWithDriver(kMainDb,
                          QStringLiteral("select khmc, sum(hkje) from dd_hkb where djrq< :p0 and bz= '应收款' group by khmc"),
                          before);
    // Sorting by customer first keeps each customer's rows together, and iid settles the order of
    // rows that are otherwise equal.
    Bench::readWithDriver(kMainDb,
                          QStringLiteral("select iid, khmc, drq, djh, je, cphm, ksdm, jsdm, bzsm from cl_ysb "
                                         "where drq>= :p0 and drq< :p1 order by khmc, drq, djh, iid"),
                          period);
    Bench::readWithDriver(kMainDb,
                          QStringLiteral("select iid, khmc, djrq, zddh, hkje, zy from dd_hkb "
                                         "where djrq>= :p0 and djrq< :p1 and bz= '应收款' order by khmc, zddh, iid"),
                          period);
    // This has no date limit, so units without any order or receipt in the period are read too.
    Bench::readWithDriver(kMainDb, QStringLiteral("select gsmc, lxr, tell from cl_wldwb order by gsmc, iid"));
}

}  // namespace

int main(int argc, char** argv) {
    UseCachedLocalTimeZone();
    // No window is opened here, so the core application is enough and no platform needs choosing.
    QCoreApplication app(argc, argv);
    // The arguments go by position: setting the receipts means giving customers and orders as
    // well.
    const int customers = argc > 1 ? std::atoi(argv[1]) : 500;
    const int orders = argc > 2 ? std::atoi(argv[2]) : 200;
    const int receipts = argc > 3 ? std::atoi(argv[3]) : 50;
    RegisterSubsystemRules();
    Bench::Env env(true);
    if (!env.ok()) return 1;
    QElapsedTimer t;
    t.start();
    generate(customers, orders, receipts);
    std::printf("%d customers, %d orders and %d receipts each (%s)\n", customers, orders, receipts,
                qPrintable(env.edition()));
    Bench::time(QStringLiteral("generate"), double(t.nsecsElapsed()) / 1e6);

    Bench::heading(QStringLiteral("statements of all customers"));
    int lines = 0;
    // The count restarts in each repetition; otherwise the note below would add up the lines of
    // all runs.
    const Bench::Pair build = Bench::bestPair(readRows, [&] {
        lines = 0;
        for (const Statements::Input& in : Statements::ReadAllInputs(kFrom, kTo))
            lines += int(Statements::Compute(in).lines.size());
    });
    Bench::timeVsFloor(QStringLiteral("read and build every statement"), build.figureMs,
                       QStringLiteral("the bare queries"), build.floorMs);
    Bench::note(QStringLiteral("  statement lines"), QString::number(lines));
    // The bare queries are timed again beside this run, so it has a floor of its own. Its excess
    // over the figure above is roughly the cost of writing the tables.
    const Bench::Pair run = Bench::bestPair(readRows, [] { Statements::BuildAll(kFrom, kTo); });
    Bench::timeVsFloor(QStringLiteral("the run (also writing the work tables)"), run.figureMs,
                       QStringLiteral("the bare queries"), run.floorMs);
    return 0;
}

// The list grid on a large table: generates transport-like rows and reports Query::open
// beside the driver alone, the memory of the rows beside the size of their values, and the
// grid's open, scroll, sort and footer times.
//   QT_QPA_PLATFORM=offscreen build/bench/grid_bench [rows]
#include "bench/benchkit.h"
#include "core/db/dialect.h"
#include "core/ui/datagrid.h"
#include "core/formats.h"
#include "core/query.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableView>

#include <cstdio>

int main(int argc, char** argv) {
    UseCachedLocalTimeZone();
    // Must be set before QApplication is constructed, since that is where Qt loads its platform
    // plugin. A platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 200000;
    Bench::Env env;
    if (!env.ok()) return 1;
    const DbKind kind = Database::kind(kMainDb);

    Query(kMainDb)
        .sql(Dialect::ddl(QStringLiteral("create table cl_ysb_bench (iid IDENTITY, djh text(30), cphm text(20), "
                                         "jsy text(20), khmc text(60), sl float, je float, jsygz float, drq datetime, "
                                         "bzsm text(200))"),
                          kind))
        .exec();
    // The dates come from a small table, so that the statement below runs on both editions.
    Query(kMainDb).sql(Dialect::ddl(QStringLiteral("create table bench_days (k integer, drq datetime)"), kind)).exec();
    QElapsedTimer genTime;
    genTime.start();
    {
        // One transaction spares a commit for each of the 1,500 single inserts.
        Transaction tx(kMainDb);
        // The days are numbered 0 to 1499, the values that `i % 1500` takes in the join below.
        // With fewer days the join would silently drop rows.
        for (int k = 0; k < 1500; ++k)
            Query(kMainDb)
                .sql(QStringLiteral("insert into bench_days (k, drq) values (:k, :drq)"))
                .bind(QStringLiteral("k"), k)
                .bind(QStringLiteral("drq"), QDate(2020, 1, 1).addDays(k + 1))
                .exec();
        // The counter n runs from 1 to `rows`, and each value gives one row. Adding 100000000
        // keeps the numbers in djh equally long, so that their text order is their numeric order.
        // The factor 7919 shares no divisor with 5000, so the 5,000 plates are all different but
        // scattered: row 1 gets 12919, row 2 gets 10838. Row 1 has an amount of 0.31 and the date
        // 2020-01-03.
        Query(kMainDb)
            .sql(QStringLiteral(
                "insert into cl_ysb_bench (djh, cphm, jsy, khmc, sl, je, jsygz, drq, bzsm) "
                "with recursive n(i) as (select 1 union all select i + 1 from n where i < :rows) "
                "select 'YS' || (100000000 + i), '京A' || (10000 + ((i % 5000) * 7919) % 5000), '驾驶员' || (i % 300), "
                "'客户单位' || (i % 1200), (i % 97) * 1.5, ((i * 31) % 100000) / 100.0, (i % 500) * 1.1, d.drq, "
                "'备注' || i from n join bench_days d on d.k = i % 1500"))
            .bind(QStringLiteral("rows"), rows)
            .exec();
        tx.commit();
    }
    std::printf("rows: %d\n", rows);
    Bench::time(QStringLiteral("generate table"), double(genTime.nsecsElapsed()) / 1e6);

    const QString sql = QStringLiteral("select * from cl_ysb_bench order by djh");
    Bench::heading(QStringLiteral("reading the rows"));
    // Declared before the grid, which is given its address, so that it is destroyed after the
    // grid.
    Query q(kMainDb);
    const Bench::Pair open = Bench::bestPair([&] { Bench::readWithDriver(kMainDb, sql); },
                                             [&] {
                                                 // Each run starts from a closed query and reads all
                                                 // rows anew; from the second run on, the time
                                                 // includes releasing the rows of the run before.
                                                 q.close();
                                                 q.sql(sql).open();
                                             });
    Bench::timeVsFloor(QStringLiteral("Query::open, all rows read"), open.figureMs, QStringLiteral("driver alone, every value"),
                       open.floorMs);
    // The rows of the timed runs are released and their memory handed back before the base value
    // is taken. Otherwise the new rows would fill memory already counted in rss0, and the
    // difference would come out too small.
    q.close();
    Bench::resetPeak();
    const long rss0 = Bench::rssKb();
    q.sql(sql).open();
    const long rss1 = Bench::rssKb();
    // Turns bytes into the kilobytes that rssKb() counts in.
    const double values = double(Bench::valueBytes(q)) / 1024;
    // This is the row store's own count of its bytes; the next figure is what the process grew by
    // as the system sees it, which takes in the allocator's overhead too.
    Bench::memoryVsFloor(QStringLiteral("rows held (row store)"), double(q.rows().bytesHeld()) / 1024,
                         QStringLiteral("the values themselves"), values);
    Bench::memoryVsFloor(QStringLiteral("resident memory added by the rows"), double(rss1 - rss0),
                         QStringLiteral("the values themselves"), values);

    Bench::heading(QStringLiteral("the grid"));
    // The calls below name columns by their place in this list, from 0: 1 is cphm, 2 jsy, 3 khmc,
    // 5 je, 7 drq. A column put in between shifts them all. The three marked Col::Sum are the ones
    // summed in the footer.
    DataGrid grid(nullptr, QStringLiteral("dbgrid3"),
                  {{QStringLiteral("djh"), QStringLiteral("自动单号"), 120},
                   {QStringLiteral("cphm"), QStringLiteral("车牌号")},
                   {QStringLiteral("jsy"), QStringLiteral("驾驶员")},
                   {QStringLiteral("khmc"), QStringLiteral("客户名称"), 120},
                   {QStringLiteral("sl"), QStringLiteral("数量/重量"), 80, Col::Sum},
                   {QStringLiteral("je"), QStringLiteral("运费金额"), 80, Col::Sum},
                   {QStringLiteral("jsygz"), QStringLiteral("驾驶员工资"), 80, Col::Sum},
                   {QStringLiteral("drq"), QStringLiteral("登记日期"), 90},
                   {QStringLiteral("bzsm"), QStringLiteral("备注"), 120}});
    grid.setRowNumbers(true);
    grid.resize(1200, 700);
    Bench::time(QStringLiteral("grid open (set query, show, paint)"), Bench::bestMs([&] {
                    grid.setQuery(&q);
                    grid.show();
                    // Paints at once instead of leaving it to the event loop, which does not run
                    // here, so the painting falls inside the timed part.
                    grid.view()->viewport()->repaint();
                }));
    Bench::time(QStringLiteral("scroll 100 pages through the list"), Bench::bestMs([&] {
                    QScrollBar* bar = grid.view()->verticalScrollBar();
                    for (int k = 0; k <= 100; ++k) {
                        // Steps by hundredths of the scroll range, from top to bottom in 101
                        // positions: with a maximum of 200,000, step 1 goes to 2,000.
                        bar->setValue(bar->maximum() * k / 100);
                        (void)grid.view()->viewport()->grab();   // paints the visible rows
                    }
                }));
    Bench::time(QStringLiteral("sort by 车牌号 (text)"), Bench::bestMs([&] { grid.sortBy(1, Qt::AscendingOrder); }));
    Bench::time(QStringLiteral("sort by 运费金额 (number), reversed"),
                Bench::bestMs([&] { grid.sortBy(5, Qt::DescendingOrder); }));
    Bench::time(QStringLiteral("sort by 登记日期 (date)"), Bench::bestMs([&] { grid.sortBy(7, Qt::AscendingOrder); }));
    // The third argument of the second call keeps 驾驶员 as the first key and adds 客户名称 after it. The
    // time covers both sorts.
    Bench::time(QStringLiteral("sort by 驾驶员 then 客户名称"), Bench::bestMs([&] {
                    grid.sortBy(2, Qt::AscendingOrder);
                    grid.sortBy(3, Qt::AscendingOrder, true);
                }));
    // The two-column sort from above is still set. This figure includes running the statement
    // again, which the next one leaves out, so their difference is the cost of the query.
    Bench::time(QStringLiteral("reopen + reload (sort kept, footer sums)"), Bench::bestMs([&] {
                    q.reopen();
                    grid.reload();
                }));
    Bench::time(QStringLiteral("reload with the sort kept"), Bench::bestMs([&] { grid.reload(); }));
    // With the sort gone, the difference between the last reload and the one before it is the cost
    // of sorting.
    grid.clearSort();
    Bench::time(QStringLiteral("reload unsorted (footer sums only)"), Bench::bestMs([&] { grid.reload(); }));
    // A check that the sums were really made: at 200,000 rows `(i * 31) % 100000` takes each value
    // from 0 to 99999 twice, so the amounts add up to 99,999,000.
    Bench::note(QStringLiteral("footer 运费金额"), grid.footerText(5));
    return 0;
}

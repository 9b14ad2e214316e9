// The expense ledger at the size of a large fleet's years: generates ledger rows
// (cl_xhmxb), lists them in a grid, sums them by vehicle and category with grouped SQL,
// and exports the list to .xlsx. Each step prints its time and peak memory beside the bare
// query (the driver alone reading every value).
//   QT_QPA_PLATFORM=offscreen build/bench/ledger_bench [rows]
#include "app/subsystemrules.h"
#include "bench/benchkit.h"
#include "core/db/dialect.h"
#include "core/ui/datagrid.h"
#include "core/ui/export.h"
#include "core/formats.h"
#include "core/ui/prompt.h"
#include "core/query.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTableView>

#include <cstdio>

namespace {

// The where clause matches no row, so the probe costs next to nothing whatever the ledger's size,
// yet the database must still resolve cl_xhmxb. A missing table therefore shows up as a DbError.
// Any other DbError is read the same way, and generate() then tries to create the table.
bool ledgerExists() {
    try {
        Query(kMainDb).sql(QStringLiteral("select count(*) as expr1000 from cl_xhmxb where 1 = 0")).open();
        return true;
    } catch (const DbError&) {
        return false;
    }
}

// Creates the ledger only when the probe fails and deletes nothing, so the new rows are added to
// those an existing table holds.
void generate(int rows) {
    const DbKind kind = Database::kind(kMainDb);
    if (!ledgerExists())
        Query(kMainDb)
            .sql(Dialect::ddl(QStringLiteral("create table cl_xhmxb (iid IDENTITY, riid integer, Cphm text(20), "
                                             "Fsrq datetime, Fylb text(20), Je float, Jsrxm text(50), Czy text(10), "
                                             "sscd text(30), rsqdh text(30), srbz text(10), djh text(30))"),
                              kind))
            .exec();
    // Dates and categories come from small tables, so that one statement fills the ledger on
    // both editions.
    Bench::makeDaysAndKinds(QDate(2021, 1, 1), 1500);
    // The one large insert runs inside this transaction. An exception from it skips the commit
    // below.
    Transaction tx(kMainDb);
    Query q(kMainDb);
    // Every column is computed from i, so equal row counts give equal data. For i = 3000 the plate
    // is 京A10600 (3000 % 800 = 600), the amount is 111000 % 100000 / 100.0 = 110.00, and djh is
    // YS2400001000. The integer division i / 3 gives three neighbouring rows one djh, while 100.0
    // keeps the cents. The remainders for plate and category repeat together every 2400 rows, the
    // least common multiple of 800 and 12, which limits the number of groups in the later sums.
    q.sql(QStringLiteral(
             "insert into cl_xhmxb (riid, Cphm, Fsrq, Fylb, Je, Jsrxm, Czy, sscd, rsqdh, srbz, djh) "
             "with recursive n(i) as (select 1 union all select i + 1 from n where i < :rows) "
             "select i % 7, '京A' || (10000 + (i % 800)), d.drq, c.fylb, ((i * 37) % 100000) / 100.0, "
             "'驾驶员' || (i % 300), 'A0' || (i % 9), '第' || (i % 6) || '车队', "
             "case when i % 3 = 0 then null else '' end, c.srbz, 'YS' || (2400000000 + i / 3) "
             "from n join bench_days d on d.k = i % 1500 join bench_kinds c on c.k = i % 12"))
        .bind(QStringLiteral("rows"), rows)
        .exec();
    tx.commit();
}

// Runs `f` once, printing its time and the peak of resident memory above `base`.
void timeAndPeak(const QString& what, long base, const std::function<void()>& f) {
    // The peak is reset before f runs, so an earlier step's higher peak is not charged to this
    // one. The base comes from the caller and is shared by several steps, so memory still held
    // from earlier steps counts in each figure.
    Bench::resetPeak();
    QElapsedTimer t;
    t.start();
    f();
    Bench::time(what, double(t.nsecsElapsed()) / 1e6);
    Bench::memory(QStringLiteral("  peak memory above the start"), double(Bench::peakKb() - base));
}

}  // namespace

int main(int argc, char** argv) {
    UseCachedLocalTimeZone();
    // The platform is chosen while QApplication is constructed, so the default must be set before
    // it. A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    RegisterSubsystemRules();
    Bench::Env env;
    if (!env.ok()) return 1;
    QElapsedTimer genTime;
    genTime.start();
    generate(rows);
    std::printf("ledger rows: %d\n", rows);
    Bench::time(QStringLiteral("generate the ledger"), double(genTime.nsecsElapsed()) / 1e6);

    Bench::heading(QStringLiteral("the list"));
    const QString list = QStringLiteral("select * from cl_xhmxb order by iid");
    Query q(kMainDb);
    // The first function gives floorMs and the second figureMs. The query is closed before each
    // reopening, so that every repetition starts from a closed query.
    const Bench::Pair open = Bench::bestPair([&] { Bench::readWithDriver(kMainDb, list); },
                                             [&] {
                                                 q.close();
                                                 q.sql(list).open();
                                             });
    Bench::timeVsFloor(QStringLiteral("Query::open, all rows read"), open.figureMs,
                       QStringLiteral("driver alone, every value"), open.floorMs);
    // The query is closed before the base is taken, so that the rows of the timed runs are not
    // counted as part of the starting memory.
    q.close();
    Bench::resetPeak();
    const long base = Bench::rssKb();
    timeAndPeak(QStringLiteral("driver alone, once"), base, [&] { Bench::readWithDriver(kMainDb, list); });
    // This leaves q open on the whole list. The memory figures below, the grid and the export all
    // use these rows.
    timeAndPeak(QStringLiteral("Query::open, once"), base, [&] { q.sql(list).open(); });
    // Bytes become kilobytes, the unit of the resident memory figures.
    const double values = double(Bench::valueBytes(q)) / 1024;
    Bench::memoryVsFloor(QStringLiteral("rows held (row store)"), double(q.rows().bytesHeld()) / 1024,
                         QStringLiteral("the values themselves"), values);
    Bench::memory(QStringLiteral("resident memory added by the list"), double(Bench::rssKb() - base));

    // Columns are addressed by position further down: 0 is the plate that gets sorted and 3 the
    // amount whose footer is printed. Inserting or moving a column means changing those indexes
    // too. The grid is declared after q and so is destroyed before the query it points to.
    DataGrid grid(nullptr, QStringLiteral("DBGrid1"),
                  {{QStringLiteral("Cphm"), QStringLiteral("车牌号")},
                   {QStringLiteral("Fsrq"), QStringLiteral("发生日期"), 90},
                   {QStringLiteral("Fylb"), QStringLiteral("费用类别")},
                   {QStringLiteral("Je"), QStringLiteral("金额"), 90, Col::Sum},
                   {QStringLiteral("srbz"), QStringLiteral("收支")},
                   {QStringLiteral("Jsrxm"), QStringLiteral("经手人")},
                   {QStringLiteral("Czy"), QStringLiteral("操作员")},
                   {QStringLiteral("sscd"), QStringLiteral("所属车队")},
                   {QStringLiteral("djh"), QStringLiteral("单据号"), 120},
                   {QStringLiteral("iid"), QStringLiteral("编号"), 40, Col::Hidden}});
    grid.resize(1200, 700);
    // repaint() paints at once, whereas update() would only queue the work, so the first painting
    // falls inside the measured time.
    timeAndPeak(QStringLiteral("grid open with the footer sum"), base, [&] {
        grid.setQuery(&q);
        grid.show();
        grid.view()->viewport()->repaint();
    });
    Bench::note(QStringLiteral("  footer 金额"), grid.footerText(3));
    timeAndPeak(QStringLiteral("sort by 车牌号 (text)"), base, [&] { grid.sortBy(0, Qt::AscendingOrder); });
    // The sort is undone and the grid reloaded so that the export below does not start from the
    // order by plate.
    grid.clearSort();
    grid.reload();

    Bench::heading(QStringLiteral("sums by vehicle and category (grouped SQL)"));
    const QString grouped = QStringLiteral(
        "select Cphm, Fylb, sum(Je) as expr1000, count(*) as expr1001 from cl_xhmxb where srbz = :srbz "
        "group by Cphm, Fylb order by Cphm, Fylb");
    Query sums(kMainDb);
    // The driver takes the parameter name with its colon, while Query::bind takes it without. Both
    // sides run the same text with the same value.
    const Bench::Pair group = Bench::bestPair(
        [&] { Bench::readWithDriver(kMainDb, grouped, {{QStringLiteral(":srbz"), QStringLiteral("支出")}}); },
        [&] { sums.sql(grouped).bind(QStringLiteral("srbz"), QStringLiteral("支出")).open(); });
    Bench::timeVsFloor(QStringLiteral("Query::open of the sums"), group.figureMs,
                       QStringLiteral("driver alone, every value"), group.floorMs);
    // The sums query is still open from its last timed run, so its row count can be read here.
    Bench::note(QStringLiteral("  rows of sums"), QString::number(sums.rowCount()));

    Bench::heading(QStringLiteral("export of the list to .xlsx"));
    Prompt::setScripted(true);
    const QString file = QDir(env.home()).filePath(QStringLiteral("ledger.xlsx"));
    // The answer and the file name are queued before the export starts, since nobody is there to
    // answer a dialog. The older format ends at 65,536 rows a sheet, far below the default
    // million.
    Prompt::setNextAnswer(true);   // more rows than an .xls holds: save an .xlsx instead
    Prompt::setNextFile(file);
    timeAndPeak(QStringLiteral("export (导出Excel, saved as .xlsx)"), base, [&] { ExportGridToXls(&grid); });
    Bench::note(QStringLiteral("  file"), QStringLiteral("%1 MB, %2")
                                              .arg(double(QFileInfo(file).size()) / 1048576, 0, 'f', 1)
                                              .arg(Prompt::lastText()));
    return 0;
}

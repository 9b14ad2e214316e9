// Report preparation and layout over generated print tables: one sheet of 50,000 lines,
// and 5,000 sheets of 10 lines. Prints reading plus layout beside its bare queries (the
// driver alone reading both tables, and Query::open of both), the page model's memory and
// the time to paint one page. The print tables live in the local work database, which is
// SQLite in both editions.
//   build/bench/report_bench [lines]     (default 50000: 1 × 50,000 and 5,000 × 10)
#include "app/subsystemrules.h"
#include "bench/benchkit.h"
#include "core/formats.h"
#include "core/heap.h"
#include "core/query.h"
#include "core/report/reportdata.h"
#include "core/report/ui/reportrender.h"
#include "core/report/ui/reports.h"
#include "core/report/reporttemplate.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

// Both texts are shared by the driver run and the Query run, so the two read the same rows in the
// same order.
const QString kHeaders = QStringLiteral("select * from tb_khb order by iid");
const QString kLines = QStringLiteral("select * from tb_mxb order by iid");

// Empties both print tables before filling them, so each scenario sees only its own sheets.
// Deletes and inserts share one transaction, which also spares a commit per row.
void fill(int sheets, int lines) {
    Transaction tx(kLocalDb);
    Query(kLocalDb).sql(QStringLiteral("delete from tb_khb")).exec();
    Query(kLocalDb).sql(QStringLiteral("delete from tb_mxb")).exec();
    Query head(kLocalDb);
    Query line(kLocalDb);
    for (int s = 1; s <= sheets; ++s) {
        // The sheet number is padded to five digits: s = 7 gives djh YS2024030100007 and zdjh
        // YS2024030100007_1. Above 99,999 the number just grows longer and stays unique.
        const QString djh = QStringLiteral("YS20240301%1").arg(s, 5, 10, QLatin1Char('0'));
        const QString sheet = djh + QStringLiteral("_1");
        head.sql(QStringLiteral("insert into tb_khb (djh, zdjh, khmc, khdz, khdh, jsyxm, fcsj, fcdz, yfje, zsl, bzsm, "
                                "cphm, jsr, gsmc, gsdh, gsdz) values (:djh, :zdjh, :khmc, :khdz, :khdh, :jsyxm, :fcsj, "
                                ":fcdz, :yfje, :zsl, :bzsm, :cphm, :jsr, :gsmc, :gsdh, :gsdz)"))
            .bind("djh", djh)
            .bind("zdjh", sheet)
            .bind("khmc", QStringLiteral("宁波港务集团有限公司"))
            .bind("khdz", QStringLiteral("浙江省宁波市北仑区港口大道1号"))
            .bind("khdh", QStringLiteral("0574-12345678"))
            .bind("jsyxm", QStringLiteral("张三,李四"))
            .bind("fcsj", QStringLiteral("2024-03-01 08:30"))
            .bind("fcdz", QStringLiteral("杭州仓库"))
            .bind("yfje", QStringLiteral("3500.00"))
            .bind("zsl", QStringLiteral("78.00"))
            .bind("bzsm", QStringLiteral("小心轻放"))
            .bind("cphm", QStringLiteral("浙A12345"))
            .bind("jsr", QStringLiteral("王经理"))
            .bind("gsmc", QStringLiteral("捷垣物流有限公司"))
            .bind("gsdh", QStringLiteral("0571-88886666"))
            .bind("gsdz", QStringLiteral("杭州市滨江区"))
            .exec();
        // The lines carry the djh and zdjh of their header, which ties them to their sheet. Names
        // count from 1 and quantities repeat every hundred lines: l = 123 gives 钢材124号 with 23.00.
        // Quantities are bound as text, like the header's amounts.
        for (int l = 0; l < lines; ++l)
            line.sql(QStringLiteral("insert into tb_mxb (djh, zdjh, bzsm, spmc, xhgg, dw, sl) "
                                    "values (:djh, :zdjh, :bzsm, :spmc, :xhgg, :dw, :sl)"))
                .bind("djh", djh)
                .bind("zdjh", sheet)
                .bind("bzsm", QString())
                .bind("spmc", QStringLiteral("钢材%1号").arg(l + 1))
                .bind("xhgg", QStringLiteral("Φ12"))
                .bind("dw", QStringLiteral("吨"))
                .bind("sl", QStringLiteral("%1.00").arg(l % 100))
                .exec();
    }
    tx.commit();
}

// Measures memory first and time afterwards. Memory freed by repeated timed runs may stay with the
// process, and a later reading would then show too little growth.
void scenario(const ReportTemplate& tpl, int sheets, int lines) {
    Bench::heading(QStringLiteral("%1 sheet(s) × %2 lines").arg(sheets).arg(lines));
    fill(sheets, lines);
    auto driver = [] {
        Bench::readWithDriver(kLocalDb, kHeaders);
        Bench::readWithDriver(kLocalDb, kLines);
    };
    // The first query is still open while the second is read, so both results are held together,
    // and both are released before the run ends.
    auto bare = [] {
        Query a(kLocalDb);
        a.sql(kHeaders).open();
        Query b(kLocalDb);
        b.sql(kLines).open();
    };
    // These are set anew by each run of prepare, so the note at the end describes the last timed
    // run.
    int pages = 0;
    qsizetype items = 0;
    // One run covers reading the datasets, laying them out, counting the items and freeing both
    // objects again, since data and doc are local to it.
    auto prepare = [&] {
        const ReportData data = ReportDataSets::read(tpl.datasets());
        const ReportDocument doc = LayoutReport(tpl, data, Reports::context());
        pages = doc.pageCount();
        items = 0;
        for (const ReportPage& p : doc.pages) items += p.items.size();
    };
    driver();   // warms the database cache
    // The peak and the starting size are taken after the warm-up, so what the driver's first read
    // leaves behind is not charged to the report.
    Bench::resetPeak();
    const long before = Bench::rssKb();
    {
        // Data and document live in a block of their own: both are alive when the memory is read,
        // and both are gone before the timed runs begin.
        const ReportData data = ReportDataSets::read(tpl.datasets());
        const ReportDocument doc = LayoutReport(tpl, data, Reports::context());
        Bench::memory(QStringLiteral("data and page model held"), double(Bench::rssKb() - before));
        Bench::memory(QStringLiteral("peak while preparing"), double(Bench::peakKb() - before));
        // What the preview waits for before its first page shows.
        Bench::time(QStringLiteral("paint one page"), Bench::bestMs([&] { (void)ReportRender::pageImage(doc, 0, 96); }));
    }
    // Each pair brings its own driver measurement, so each figure is compared with the floor
    // measured beside it. The figure of this pair serves again below as the floor for the layout.
    const Bench::Pair queries = Bench::bestPair(driver, bare);
    const Bench::Pair layout = Bench::bestPair(driver, prepare);
    Bench::timeVsFloor(QStringLiteral("bare queries (Query::open)"), queries.figureMs,
                       QStringLiteral("driver alone, both tables"), queries.floorMs);
    Bench::timeVsFloor(QStringLiteral("prepare + layout"), layout.figureMs, QStringLiteral("driver alone, both tables"),
                       layout.floorMs);
    Bench::timeVsFloor(QStringLiteral("prepare + layout"), layout.figureMs, QStringLiteral("bare queries (Query::open)"),
                       queries.figureMs);
    // Milliseconds times 1000 over the page count gives microseconds a page: 500 ms for 5,000
    // pages is 100. The lower limit of 1 prevents a division by zero when no page was laid out.
    Bench::note(QStringLiteral("pages, items"), QStringLiteral("%1 pages, %2 items, %3 µs a page")
                                                    .arg(pages)
                                                    .arg(items)
                                                    .arg(layout.figureMs * 1000 / std::max(pages, 1), 0, 'f', 0));
}

}  // namespace

int main(int argc, char** argv) {
    // The heap as the program sets it at start-up (app/main.cpp): the figures are the program's.
    KeepFreedMemoryForReuse();
    UseCachedLocalTimeZone();
    // This has to precede QApplication, whose constructor picks the platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterSubsystemRules();
    Bench::Env env(true);
    if (!env.ok()) return 1;
    std::printf("the print tables are in the local work database (SQLite in both editions)\n");
    // QFile::copy creates no directories, so the folder must exist first.
    QDir().mkpath(ReportTemplates::folder());
    // QFile::copy does not overwrite: a template already at the target stays and is the one loaded
    // next. The macro must expand to a string literal, as it is joined with the file name at
    // compile time.
    QFile::copy(QStringLiteral(JY_REPORT_TEMPLATES "/sdg.json"), ReportTemplates::pathOf(QStringLiteral("sdg")));
    const ReportTemplate tpl = ReportTemplates::load(ReportTemplates::pathOf(QStringLiteral("sdg")));
    // The minimum of 10 leaves at least one sheet for the second scenario, which divides by 10.
    // The division drops the remainder: 12,345 lines become 1,234 sheets with 12,340 lines.
    const int lines = argc > 1 ? std::max(10, std::atoi(argv[1])) : 50000;
    scenario(tpl, 1, lines);
    scenario(tpl, lines / 10, 10);
    return 0;
}

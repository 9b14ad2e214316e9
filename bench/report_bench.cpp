// Report preparation and layout over generated print tables:
//   one sheet with 50,000 lines, and 5,000 sheets with 10 lines each.
// Reports the time of the bare queries, of reading plus layout (with the time per page),
// of painting one page, and the memory of the page model.
//   build/bench/report_bench [--benchmark_filter=...]
#include "core/formats.h"
#include "app/schemas.h"
#include "core/apppaths.h"
#include "core/database.h"
#include "core/query.h"
#include "core/report/reportdata.h"
#include "core/report/reportrender.h"
#include "core/report/reporttemplate.h"
#include "core/settings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> g_home;
std::unique_ptr<TGlobal> g_settings;
int g_filled = -1;   // 0: one sheet of 50,000 lines; 1: 5,000 sheets of 10 lines

long residentKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLong();
    return 0;
}

void fill(int scenario) {
    if (g_filled == scenario) return;
    const int sheets = scenario == 0 ? 1 : 5000;
    const int lines = scenario == 0 ? 50000 : 10;
    Transaction tx(kLocalDb);
    Query(kLocalDb).sql(QStringLiteral("delete from tb_khb")).exec();
    Query(kLocalDb).sql(QStringLiteral("delete from tb_mxb")).exec();
    for (int s = 1; s <= sheets; ++s) {
        const QString sheet = QStringLiteral("YS20240301%1_%2").arg(s, 5, 10, QLatin1Char('0')).arg(1);
        Query(kLocalDb)
            .sql(QStringLiteral("insert into tb_khb (djh, zdjh, khmc, khdz, khdh, jsyxm, fcsj, fcdz, yfje, zsl, bzsm, "
                                "cphm, jsr, gsmc, gsdh, gsdz) values (:djh, :zdjh, :khmc, :khdz, :khdh, :jsyxm, :fcsj, "
                                ":fcdz, :yfje, :zsl, :bzsm, :cphm, :jsr, :gsmc, :gsdh, :gsdz)"))
            .bind("djh", sheet.left(sheet.indexOf(QLatin1Char('_'))))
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
        for (int l = 0; l < lines; ++l)
            Query(kLocalDb)
                .sql(QStringLiteral("insert into tb_mxb (djh, zdjh, bzsm, spmc, xhgg, dw, sl) "
                                    "values (:djh, :zdjh, :bzsm, :spmc, :xhgg, :dw, :sl)"))
                .bind("djh", sheet.left(sheet.indexOf(QLatin1Char('_'))))
                .bind("zdjh", sheet)
                .bind("bzsm", QString())
                .bind("spmc", QStringLiteral("钢材%1号").arg(l + 1))
                .bind("xhgg", QStringLiteral("Φ12"))
                .bind("dw", QStringLiteral("吨"))
                .bind("sl", QStringLiteral("%1.00").arg(l % 100))
                .exec();
    }
    tx.commit();
    g_filled = scenario;
    // Warm the database cache so that the first timed run is not the only cold one.
    Query(kLocalDb).sql(QStringLiteral("select * from tb_khb order by iid")).open();
    Query(kLocalDb).sql(QStringLiteral("select * from tb_mxb order by iid")).open();
}

ReportTemplate sheetTemplate() { return ReportTemplates::load(ReportTemplates::pathOf(QStringLiteral("sdg"))); }

void BM_BareQueries(benchmark::State& state) {
    fill(int(state.range(0)));
    for (auto _ : state) {
        Query a(kLocalDb);
        a.sql(QStringLiteral("select * from tb_khb order by iid")).open();
        Query b(kLocalDb);
        b.sql(QStringLiteral("select * from tb_mxb order by iid")).open();
        benchmark::DoNotOptimize(a.rowCount() + b.rowCount());
    }
}

void BM_PrepareAndLayout(benchmark::State& state) {
    fill(int(state.range(0)));
    const ReportTemplate tpl = sheetTemplate();
    int pages = 0;
    qsizetype items = 0;
    const long before = residentKb("VmRSS:");
    long peak = 0;
    for (auto _ : state) {
        const ReportData data = ReportDataSets::read(tpl.datasets());
        const ReportDocument doc = LayoutReport(tpl, data, ReportContext::current());
        pages = doc.pageCount();
        items = 0;
        for (const ReportPage& p : doc.pages) items += p.items.size();
        peak = std::max(peak, residentKb("VmRSS:"));
    }
    state.counters["pages"] = pages;
    state.counters["items"] = double(items);
    state.counters["per_page"] = benchmark::Counter(double(pages) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["rss_growth_MB"] = double(peak - before) / 1024.0;
    state.counters["peak_rss_MB"] = double(residentKb("VmHWM:")) / 1024.0;
}

// What the preview waits for before its first page shows: painting one page.
void BM_PaintOnePage(benchmark::State& state) {
    fill(int(state.range(0)));
    const ReportTemplate tpl = sheetTemplate();
    const ReportData data = ReportDataSets::read(tpl.datasets());
    const ReportDocument doc = LayoutReport(tpl, data, ReportContext::current());
    for (auto _ : state) benchmark::DoNotOptimize(ReportRender::pageImage(doc, 0, 96));
}

BENCHMARK(BM_BareQueries)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareAndLayout)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintOnePage)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    UseCachedLocalTimeZone();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_home = std::make_unique<QTemporaryDir>();
    AppPaths::setProgramFolder(g_home->path());
    AppPaths::setProgramName(QStringLiteral("jyclgl"));
    g_settings = std::make_unique<TGlobal>(AppPaths::settingsFile());
    RegisterAllSchemas();
    QString error;
    if (!Database::openLocal(&error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QDir().mkpath(ReportTemplates::folder());
    QFile::copy(QStringLiteral(JY_REPORT_TEMPLATES "/sdg.json"), ReportTemplates::pathOf(QStringLiteral("sdg")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Database::close(kLocalDb);
    return 0;
}

// The list grid on a large table: generates a table of transport-like rows in a temporary
// SQLite database and reports the time of the bare query beside the grid's open, scroll,
// sort and footer times.
#include "core/formats.h"
#include "core/database.h"
#include "core/datagrid.h"
#include "core/export.h"
#include "core/query.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

double ms(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

long rssKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

void report(const char* what, double t) { std::printf("%-40s %10.1f ms\n", what, t); }

}  // namespace

int main(int argc, char** argv) {
    UseCachedLocalTimeZone();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 200000;

    QTemporaryDir dir;
    ConnParams p;
    p.kind = DbKind::Sqlite;
    p.sqliteFile = dir.filePath(QStringLiteral("bench.db"));
    QString error;
    if (!Database::open(kMainDb, p, &error)) {
        std::fprintf(stderr, "cannot open the database: %s\n", qPrintable(error));
        return 1;
    }
    Query(kMainDb)
        .sql(Dialect::ddl(QStringLiteral("create table cl_ysb_bench (iid IDENTITY, djh text(30), cphm text(20), "
                                         "jsy text(20), khmc text(60), sl float, je float, jsygz float, drq datetime, "
                                         "bzsm text(200))"),
                          DbKind::Sqlite))
        .exec();
    const double gen = ms([&] {
        Query(kMainDb)
            .sql(QStringLiteral(
                "insert into cl_ysb_bench (djh, cphm, jsy, khmc, sl, je, jsygz, drq, bzsm) "
                "with recursive n(i) as (select 1 union all select i + 1 from n where i < :rows) "
                "select 'YS' || (100000000 + i), '京A' || (10000 + (i * 7919) % 5000), '驾驶员' || (i % 300), "
                "'客户单位' || (i % 1200), (i % 97) * 1.5, ((i * 31) % 100000) / 100.0, (i % 500) * 1.1, "
                "datetime('2020-01-01', '+' || (i % 1500) || ' days'), '备注' || i from n"))
            .bind(QStringLiteral("rows"), rows)
            .exec();
    });
    std::printf("rows: %d\n", rows);
    report("generate table", gen);

    const long rss0 = rssKb();
    Query q(kMainDb);
    const QString sql = QStringLiteral("select * from cl_ysb_bench order by djh");
    report("driver alone (QSqlQuery, every value)", ms([&] {
               QSqlQuery raw(Database::handle(kMainDb));
               raw.setForwardOnly(true);
               raw.exec(sql);
               const int n = raw.record().count();
               while (raw.next())
                   for (int i = 0; i < n; ++i) (void)raw.value(i);
           }));
    report("bare query (Query::open, all rows read)", ms([&] { q.sql(sql).open(); }));
    const long rss1 = rssKb();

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
    report("grid open (set query, show, paint)", ms([&] {
               grid.setQuery(&q);
               grid.show();
               grid.view()->viewport()->repaint();
           }));
    report("scroll 100 pages through the list", ms([&] {
               QScrollBar* bar = grid.view()->verticalScrollBar();
               for (int k = 0; k <= 100; ++k) {
                   bar->setValue(bar->maximum() * k / 100);
                   (void)grid.view()->viewport()->grab();   // paints the visible rows
               }
           }));
    report("sort by 车牌号 (text)", ms([&] { grid.sortBy(1, Qt::AscendingOrder); }));
    report("sort by 运费金额 (number), reversed", ms([&] { grid.sortBy(5, Qt::DescendingOrder); }));
    report("sort by 登记日期 (date)", ms([&] { grid.sortBy(7, Qt::AscendingOrder); }));
    report("sort by 驾驶员 then 客户名称", ms([&] {
               grid.sortBy(2, Qt::AscendingOrder);
               grid.sortBy(3, Qt::AscendingOrder, true);
           }));
    report("reopen + reload (sort kept, footer sums)", ms([&] {
               q.reopen();
               grid.reload();
           }));
    report("reload with the sort kept", ms([&] { grid.reload(); }));
    grid.clearSort();
    report("reload unsorted (footer sums only)", ms([&] { grid.reload(); }));
    std::printf("%-40s %10s\n", "footer 运费金额", qPrintable(grid.footerText(5)));
    const long rss2 = rssKb();
    std::printf("%-40s %10ld kB\n", "memory of the rows (query)", rss1 - rss0);
    std::printf("%-40s %10ld kB\n", "memory added by the grid", rss2 - rss1);
    Database::close(kMainDb);
    return 0;
}

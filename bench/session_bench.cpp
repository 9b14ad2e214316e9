// A clerk's session at the size of a large fleet's years: generates trips (by default
// 100,000 over 2024, twelve cost rows each), twelve ledger rows a trip (1.2 million), 500
// customers with receipts; then, as a clerk would, opens 车辆运输管理 and runs 查询运输 on every
// trip, runs 统计 on every trip, opens 财务账期对账管理 and runs the statements of all
// customers, repeats the heavy actions, and closes the windows. Prints the resident memory
// of the logged-in program, the peak after each action and what stays once the windows are
// closed, each beside its bound.
//   QT_QPA_PLATFORM=offscreen build/bench/session_bench [trips] [repeats]
#include "app/subsystemrules.h"
#include "bench/benchkit.h"
#include "core/formats.h"
#include "core/heap.h"
#include "core/query.h"
#include "core/ui/childwindows.h"
#include "finance/statementwindows.h"
#include "transport/transport_module.h"
#include "transport/tripwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <cstdlib>

namespace {

// The bounds the session keeps: the peak however often the heavy actions repeat, and what
// stays above the logged-in program once every window is closed.
constexpr long kPeakBoundKb = 200 * 1024;
constexpr long kKeptBoundKb = 50 * 1024;

constexpr int kCustomers = 500;

// Rows numbered by i = :first .. :rows.
const QString kSeries =
    QStringLiteral("with recursive n(i) as (select cast(:first as integer) union all select i + 1 from n where i < :rows) ");

// Runs `insert` for rows 1 .. rows in parts, each well within the server's answer limit.
void insertRows(Query& q, const QString& insert, int rows, const QList<QPair<QString, QVariant>>& binds = {}) {
    constexpr int kPart = 100000;
    for (int first = 1; first <= rows; first += kPart) {
        q.sql(insert).bind(QStringLiteral("first"), first).bind(QStringLiteral("rows"), std::min(rows, first + kPart - 1));
        for (const auto& [name, value] : binds) q.bind(name, value);
        q.exec();
    }
}

void generate(int trips) {
    Bench::makeDaysAndKinds(QDate(2024, 1, 1), 366);
    Transaction tx(kMainDb);
    Query q(kMainDb);
    const QString customer = QStringLiteral("'客户' || (1000 + i % %1)").arg(kCustomers);
    for (int c = 0; c < kCustomers; ++c)
        q.sql(QStringLiteral("insert into cl_wldwb (gsmc, lxr, tell) values (:g, '联系人', '0931')"))
            .bind(QStringLiteral("g"), QStringLiteral("客户%1").arg(1000 + c))
            .exec();
    insertRows(q, QStringLiteral("insert into cl_ysb (djh, cphm, jsy, hwmc, ksdm, jsdm, sscd, drq, je, jsygz, fpje, sl, dj, "
                         "yfxz, khmc, bzsm) ") +
          kSeries +
          QStringLiteral("select 'YS' || (2400000000 + i), '京A' || (10000 + (i % 800)), '驾驶员' || (i % 300), "
                         "'钢材', '杭州', '宁波', '第' || (i % 6) || '车队', d.drq, 1000 + (i % 500), 300, 30, 10, "
                         "100 + (i % 50), '开票', %1, '' from n join bench_days d on d.k = i % 366")
              .arg(customer),
               trips);
    for (const auto& c : Bench::kTripCostTables)
        insertRows(q, QStringLiteral("insert into %1 (wydjh, %2, %3, cphm) ").arg(QString::fromLatin1(c.table),
                                                                         QString::fromLatin1(c.amount),
                                                                         QString::fromLatin1(c.number)) +
              kSeries +
              QStringLiteral("select 'YS' || (2400000000 + (i % :trips) + 1), (i % 97) + 0.5, '%1' || i, '京A1' "
                             "from n")
                  .arg(QString::fromLatin1(c.table).left(2).toUpper()),
                   trips * c.perTrip, {{QStringLiteral("trips"), trips}});
    insertRows(q, QStringLiteral("insert into cl_xhmxb (riid, Cphm, Fsrq, Fylb, Je, Jsrxm, Czy, sscd, rsqdh, srbz, djh) ") + kSeries +
          QStringLiteral("select i % 7, '京A' || (10000 + (i % 800)), d.drq, c.fylb, ((i * 37) % 100000) / 100.0, "
                         "'驾驶员' || (i % 300), 'admin', '第' || (i % 6) || '车队', '', c.srbz, "
                         "'YS' || (2400000000 + i / 12 + 1) "
                         "from n join bench_days d on d.k = i % 366 join bench_kinds c on c.k = i % 12"),
               trips * 12);
    insertRows(q, QStringLiteral("insert into dd_hkb (zddh, zy, hkje, djrq, khmc, bz) ") + kSeries +
          QStringLiteral("select 'CW' || i, '货款', 300.5 + i % 50, d.drq, %1, '应收款' "
                         "from n join bench_days d on d.k = (i * 7) % 366")
              .arg(customer),
               kCustomers * 50);
    tx.commit();
    Bench::settleTables();
}

void click(QWidget* w, const char* button) {
    QPushButton* b = w->findChild<QPushButton*>(QString::fromLatin1(button));
    if (!b) {
        std::fprintf(stderr, "no button %s\n", button);
        std::exit(1);
    }
    b->click();
    QApplication::processEvents();
}

// Windows closed with WA_DeleteOnClose go once the event loop gets to them.
void settle() {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

void peak(const QString& what) {
    Bench::memory(QStringLiteral("  peak after ") + what, double(Bench::peakKb()));
#if defined(__GLIBC__)
    const struct mallinfo2 m = mallinfo2();
    std::printf("    rss %.1f MB, heap in use %.1f MB, free %.1f MB, mapped %.1f MB\n", Bench::rssKb() / 1024.0,
                m.uordblks / 1048576.0, m.fordblks / 1048576.0, m.hblkhd / 1048576.0);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    // The heap as the program sets it at start-up (app/main.cpp): the figures are the program's.
    KeepFreedMemoryForReuse();
    UseCachedLocalTimeZone();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int trips = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    RegisterSubsystemRules();
    Bench::Env env(true);
    if (!env.ok()) return 1;
    Bench::actAsClerk();

    QElapsedTimer genTime;
    genTime.start();
    generate(trips);
    Bench::time(QStringLiteral("generate"), double(genTime.nsecsElapsed()) / 1e6);
    std::printf("%s: trips %d, cost rows %d, ledger rows %d, customers %d, receipts %d\n", qPrintable(env.edition()),
                Bench::count("cl_ysb"), trips * 12, Bench::count("cl_xhmxb"), Bench::count("cl_wldwb"), Bench::count("dd_hkb"));

    // The program as a clerk finds it once logged in: what the generation took is handed back.
    Bench::resetPeak();
    const long loggedIn = Bench::rssKb();
    Bench::heading(QStringLiteral("a clerk's session"));
    Bench::memory(QStringLiteral("logged in"), double(loggedIn));

    auto* trips_ = static_cast<TFormclysgl*>(ChildWindows::show(QStringLiteral("TFormclysgl"), &NewTransportWindow));
    trips_->resize(1366, 768);
    settle();
    for (QLineEdit* e : {trips_->Edit3, trips_->Edit4}) e->clear();
    auto* statements = ChildWindows::open(QStringLiteral("TFormcwskgl"), [] { return new TFormcwskgl; });
    statements->resize(1366, 768);
    settle();
    statements->PageControl1->setCurrentIndex(2);
    statements->Edit8->setText(QStringLiteral("2024-01-01"));
    statements->Edit9->setText(QStringLiteral("2024-12-31"));
    peak(QStringLiteral("opening both windows"));

    QTabWidget* tabs = trips_->pg1;
    QWidget* summaryTab = trips_->findChild<QWidget*>(QStringLiteral("TabSheet8"));
    for (int r = 1; r <= repeats; ++r) {
        QElapsedTimer t;
        t.start();
        tabs->setCurrentIndex(0);
        click(trips_, "BitBtn8");
        peak(QStringLiteral("查询运输 (all, %1)").arg(r));
        tabs->setCurrentWidget(summaryTab);
        QApplication::processEvents();
        click(summaryTab, "BitBtn44");
        peak(QStringLiteral("统计 (all, %1)").arg(r));
        click(statements, "BitBtn18");
        peak(QStringLiteral("all customers' statements (%1)").arg(r));
        Bench::time(QStringLiteral("  round %1").arg(r), double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("  trips listed %d\n", trips_->trips().rowCount());
    const long top = Bench::peakKb();
    Bench::memoryVsFloor(QStringLiteral("peak of the session"), double(top), QStringLiteral("bound"), double(kPeakBoundKb));

    CloseChildWindows();
    settle();
    const long closed = Bench::rssKb();
    peak(QStringLiteral("closing the windows"));
    Bench::memoryVsFloor(QStringLiteral("kept above the logged-in program"), double(closed - loggedIn),
                         QStringLiteral("bound"), double(kKeptBoundKb));
    return 0;
}

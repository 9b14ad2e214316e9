// The transport window on many trips: generates trips (by default 100,000 over two years)
// with their ledger rows, driver pay rows and goods lines, then times opening tab
// 车辆运输管理 on one year of them and the driver pay statistics, each beside the bare SQL of
// the same statements (the driver alone reading every value).
//   QT_QPA_PLATFORM=offscreen build/bench/transport_bench [trips]
#include "app/subsystemrules.h"
#include "bench/benchkit.h"
#include "core/db/dialect.h"
#include "core/formats.h"
#include "core/query.h"
#include "core/rights.h"
#include "transport/tripqueries.h"
#include "transport/tripwindow.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>

namespace {

// Rows numbered by i = 1 .. :n, joined to a day of 2023-2024 and a fleet.
const QString kRows = QStringLiteral(
    "with recursive n(i) as (select 1 union all select i + 1 from n where i < :n) "
    "select %1 from n join bench_days d on d.k = i % 731 join bench_fleets f on f.k = i % 3 where %2");

// Puts the select list and the condition into kRows in a single pass, so text inside them is not
// searched for markers again. Where SQL is itself a template for arg(), the modulo sign needs a
// space after it: "i %3" would be taken for the marker %3. A caller that gives a condition but no
// binds has to pass an empty list for the binds.
void fill(const QString& insert, const QString& select, int trips, const QList<QPair<QString, QVariant>>& binds = {},
          const QString& where = QStringLiteral("1 = 1")) {
    Query q(kMainDb);
    q.sql(insert + QLatin1Char(' ') + kRows.arg(select, where)).bind(QStringLiteral("n"), trips);
    for (const auto& [name, value] : binds) q.bind(name, value);
    q.exec();
}

// Three fleets, every second trip with two drivers; three ledger rows, one pay row per
// driver and two goods lines a trip.
void generate(int trips) {
    const DbKind kind = Database::kind(kMainDb);
    Query(kMainDb).sql(Dialect::ddl(QStringLiteral("create table bench_days (k integer, drq datetime)"), kind)).exec();
    Query(kMainDb).sql(Dialect::ddl(QStringLiteral("create table bench_fleets (k integer, sscd text(20))"), kind)).exec();
    Transaction tx(kMainDb);
    Query q(kMainDb);
    // 731 days are the 365 of 2023 and the 366 of 2024, numbered 0 to 730. The inner join looks up
    // i % 731, so a missing number would silently drop trips. The default 100,000 trips place
    // 49,996 of them in 2024.
    for (int k = 0; k < 731; ++k)
        q.sql(QStringLiteral("insert into bench_days (k, drq) values (:k, :drq)"))
            .bind(QStringLiteral("k"), k)
            .bind(QStringLiteral("drq"), QDate(2023, 1, 1).addDays(k))
            .exec();
    // Fleets are numbered from 0 for the join on i % 3, but named from 1: k = 0 is 第1车队.
    for (int k = 0; k < 3; ++k)
        q.sql(QStringLiteral("insert into bench_fleets (k, sscd) values (:k, :sscd)"))
            .bind(QStringLiteral("k"), k)
            .bind(QStringLiteral("sscd"), QStringLiteral("第%1车队").arg(k + 1))
            .exec();
    // These SQL pieces are shared by the inserts below, so that the rows of one trip agree in
    // every table. Trip 1 is YS10000000000001 everywhere.
    const QString number = QStringLiteral("'YS' || (10000000000000 + i)");
    const QString plate = QStringLiteral("'浙A' || (10000 + i % 500)");
    const QString first = QStringLiteral("'驾驶员' || (i % 200)");
    // The shift of 7 is no multiple of 200, so the second driver always differs from the first.
    const QString second = QStringLiteral("'驾驶员' || ((i + 7) % 200)");
    // A trip with two drivers ends its list with a bar, one with a single driver has none: trip 2
    // reads 驾驶员2|驾驶员9| and trip 3 reads 驾驶员3.
    const QString drivers = QStringLiteral("case when i % 2 = 0 then %1 || '|' || %2 || '|' else %1 end").arg(first, second);
    // The quantity is i % 37 + 1, from 1 to 37, and the pay is four for each unit. Being a
    // multiple of 4, it halves without a remainder even in integer division.
    const QString pay = QStringLiteral("((i % 37 + 1) * 4)");
    fill(QStringLiteral("insert into cl_ysb (djh, cphm, jsy, hwmc, ksdm, jsdm, dw, sl, dj, je, tcbl, jsygz, fcrq, fcsj, "
                        "drq, czy, bzsm, sscd, fpsl, xcsl, yfxz, jszt, fpje, xhdd, khmc, tell)"),
         QStringLiteral("%1, %2, %3, '货物' || (i % 40), '发车地址' || (i % 90), '到达地址' || (i % 300), '吨', "
                        "i % 37 + 1, 12.5, (i % 37 + 1) * 12.5, 32, %4, '2024-01-01', '08:30', d.drq, "
                        "'经手人' || (i % 20), '备注' || i, f.sscd, 3, 0, '开票', "
                        "case when i % 4 = 0 then '已结算' else '未结算' end, (i % 37 + 1) * 0.375, '', "
                        "'客户' || (i % 800), '0571-' || (10000000 + i % 800)")
             .arg(number, plate, drivers, pay),
         trips);
    // The amounts repeat the formulas of the trip row and must change with them. Trip 2 has
    // quantity 3, so its income is 37.5, its pay 12 and its tax 1.125, as in je, jsygz and fpje of
    // cl_ysb.
    const struct {
        const char* fylb;
        const char* amount;
        const char* srbz;
    } ledger[] = {{"运输收入", "(i % 37 + 1) * 12.5", "收入"}, {"驾驶员工资", "((i % 37 + 1) * 4)", "支出"},
                  {"开发票税费", "(i % 37 + 1) * 0.375", "支出"}};
    // Category and direction are bound as values, while the amount goes into the text because it
    // is an expression over i.
    for (const auto& r : ledger)
        fill(QStringLiteral("insert into cl_xhmxb (riid, Cphm, Fsrq, Fylb, Je, Jsrxm, Czy, sscd, srbz, djh)"),
             QStringLiteral("0, %1, d.drq, :fylb, %2, %3, 'admin', f.sscd, :srbz, %4")
                 .arg(plate, QString::fromLatin1(r.amount), drivers, number),
             trips, {{QStringLiteral("fylb"), QString::fromUtf8(r.fylb)}, {QStringLiteral("srbz"), QString::fromUtf8(r.srbz)}});
    const QString payRow = QStringLiteral("insert into cl_jsygzb (djh, jsyxm, rs, jsyje, avgje, drq, sscd, sl, dj, je, "
                                          "cphm, hwmc, bzsm, dw)");
    // The first driver gets a row on every trip. The expression 2 - i % 2 gives the number of
    // drivers, 1 for odd i and 2 for even: trip 2 shares 12 as 6 each, and trip 3 pays its 16 to
    // one driver.
    fill(payRow, QStringLiteral("%1, %2, 2 - i % 2, %3, %3 / (2 - i % 2), d.drq, f.sscd, i % 37 + 1, 12.5, "
                                "(i % 37 + 1) * 12.5, %4, '货物' || (i % 40), %5, '吨'")
                     .arg(number, first, pay, plate, drivers),
         trips);
    // The second driver exists only on even trips, hence the condition. With the rows above,
    // 100,000 trips make 150,000 pay rows, and the shares of a trip add up to its pay.
    fill(payRow, QStringLiteral("%1, %2, 2, %3, %3 / 2, d.drq, f.sscd, i % 37 + 1, 12.5, (i % 37 + 1) * 12.5, %4, "
                                "'货物' || (i % 40), %5, '吨'")
                     .arg(number, second, pay, plate, drivers),
         trips, {}, QStringLiteral("i % 2 = 0"));
    // Each of the two goods lines takes half the trip's quantity, so together they match sl in
    // cl_ysb. Dividing by 2.0 keeps the half: quantity 3 gives 1.5 and 1.5.
    for (const auto& [spmc, xhgg] : {std::pair{"螺纹钢", "HRB400"}, std::pair{"盘条", "Φ8"}})
        fill(QStringLiteral("insert into x_hwmxb (djh, drq, cphm, spmc, xhgg, dw, sl, bzsm)"),
             QStringLiteral("%1, d.drq, %2, :spmc, :xhgg, '吨', (i % 37 + 1) / 2.0, ''").arg(number, plate), trips,
             {{QStringLiteral("spmc"), QString::fromUtf8(spmc)}, {QStringLiteral("xhgg"), QString::fromUtf8(xhgg)}});
    tx.commit();
    Bench::settleTables();
}

// A button of the window timed beside the bare SQL of the two statements it runs.
void timeBesideBare(QWidget* w, const char* button, const Query& list, const Query& sums, const QString& what,
                    const QString& bareName) {
    // Only the text and bindings of the two queries are used, so the caller need not open them.
    // The comparison holds only while the window's filters match the ones these queries were built
    // with.
    const Bench::Pair pair = Bench::bestPair(
        [&] {
            Bench::readWithDriver(kMainDb, list.text(), list.bindings());
            Bench::readWithDriver(kMainDb, sums.text(), sums.bindings());
        },
        [&] {
            w->findChild<QPushButton*>(QString::fromLatin1(button))->click();
            // Events the click has posted, such as repaints, are handled here so that they count
            // in the measured time.
            QApplication::processEvents();
        });
    Bench::timeVsFloor(what, pair.figureMs, bareName, pair.floorMs);
}

}  // namespace

int main(int argc, char** argv) {
    UseCachedLocalTimeZone();
    // Set before QApplication is constructed, since a later change would no longer affect the
    // platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int trips = argc > 1 ? std::atoi(argv[1]) : 100000;
    RegisterSubsystemRules();
    Bench::Env env(true);
    if (!env.ok()) return 1;
    Bench::actAsClerk();

    QElapsedTimer genTime;
    genTime.start();
    generate(trips);
    Bench::time(QStringLiteral("generate trips and their rows"), double(genTime.nsecsElapsed()) / 1e6);
    std::printf("%s: trips %d, ledger rows %d, pay rows %d, goods lines %d\n", qPrintable(env.edition()),
                Bench::count("cl_ysb"), Bench::count("cl_xhmxb"), Bench::count("cl_jsygzb"), Bench::count("x_hwmxb"));

    TFormclysgl w;
    w.resize(1400, 900);
    w.show();
    QApplication::processEvents();
    // The same two dates go into the window's fields and into the builders below. If they
    // differed, the window and the bare SQL would read different rows.
    const QString from = QStringLiteral("2024-01-01"), to = QStringLiteral("2024-12-31");
    for (QLineEdit* e : {w.Edit3, w.Edit6}) e->setText(from);
    for (QLineEdit* e : {w.Edit4, w.Edit7}) e->setText(to);

    Bench::heading(QStringLiteral("tab 车辆运输管理, one year"));
    Query list(kMainDb), sums(kMainDb);
    // Fills list and sums with the statements for all fleets and the chosen year. The filter
    // values go by position, so the empty ones have to keep their places.
    Trips::BuildTripList(list, sums, {{}, {}, kAllFleets, from, to, {}, {}, {}, QStringLiteral("所有")});
    timeBesideBare(&w, "BitBtn8", list, sums, QStringLiteral("查询运输 (list, sums, goods of the first trip, grid)"),
                   QStringLiteral("bare SQL of the list and sums"));
    // The count comes from the window's own query, as the last timed click left it.
    Bench::note(QStringLiteral("  trips listed"), QString::number(w.trips().rowCount()));

    Bench::heading(QStringLiteral("driver pay statistics, one year"));
    Query pay(kMainDb), total(kMainDb);
    // The statistics use the same year and fleets, matching the dates set in the window above.
    Trips::BuildPayStatistics(pay, total, {{}, {}, kAllFleets, from, to});
    timeBesideBare(&w, "BitBtn13", pay, total, QStringLiteral("统计 (per driver, total, grid)"),
                   QStringLiteral("bare SQL of both statements"));
    Bench::note(QStringLiteral("  drivers"), QString::number(w.pay().rowCount()));
    w.close();
    return 0;
}

/*
 * Checks the trip list, the pay and goods statistics and the trip picker against four saved trips
 * whose expected sums can be added up by hand. The list and statistics builders prepare a pair of
 * queries, one for the rows and one for the totals, and the tests open both and fold the results
 * into a short string. The signed-in fleet narrows the trip list and pay statistics, but not the
 * goods statistics or the picker. It is shared session state, so the place where a test changes it
 * matters.
 */
#include "core/formats.h"
#include "core/ui/guard.h"
#include "core/query.h"
#include "support/drive.h"
#include "transport/tripqueries.h"
#include "tripfixture.h"

using namespace Trips;
using drive::column;

namespace {

// The trips are numbered 1 to 4. 1 and 2 belong to 一车队, 3 and 4 to 二车队, and trip 1 alone has two
// drivers.
class QueriesTest : public TripTest {
protected:
    void SetUp() override {
        TripTest::SetUp();
        // number suffix, plate, drivers, fleet, record date, goods, arrival, customer, state,
        // quantity, freight, pay
        const struct {
            const char* n;
            const char* cphm;
            const char* jsy;
            const char* sscd;
            const char* drq;
            const char* hwmc;
            const char* jsdm;
            const char* khmc;
            const char* jszt;
            const char* sl;
            const char* je;
            const char* jsygz;
        } trips[] = {
            {"1", "浙A10001", "张三|李四|", "一车队", "2024-03-01", "钢材", "宁波北仑", "宁波港务", "未结算", "10", "1000", "301"},
            {"2", "浙A10002", "李四", "一车队", "2024-03-10", "煤炭", "上海", "申能集团", "已结算", "20", "2000", "200"},
            {"3", "浙B20001", "王五", "二车队", "2024-03-15", "钢材", "宁波镇海", "镇海炼化", "未结算", "5", "500", "50"},
            {"4", "浙B20002", "张三丰", "二车队", "2024-04-02", "水泥", "杭州", "宁波港务", "未结算", "8", "800", "80"},
        };
        for (const auto& t : trips) {
            // Starts from the fixture's trip and replaces the fields that the filters and sums
            // look at; the rest is the same for all four.
            Texts x = trip(QStringLiteral("YS2403010010000%1").arg(QString::fromLatin1(t.n)));
            x["cphm"] = QString::fromUtf8(t.cphm);
            x["jsy"] = QString::fromUtf8(t.jsy);
            x["sscd"] = QString::fromUtf8(t.sscd);
            x["drq"] = QString::fromLatin1(t.drq);
            x["hwmc"] = QString::fromUtf8(t.hwmc);
            x["jsdm"] = QString::fromUtf8(t.jsdm);
            x["khmc"] = QString::fromUtf8(t.khmc);
            x["jszt"] = QString::fromUtf8(t.jszt);
            x["sl"] = QString::fromLatin1(t.sl);
            x["je"] = QString::fromLatin1(t.je);
            x["jsygz"] = QString::fromLatin1(t.jsygz);
            // Every trip carries 3 of 螺纹钢 and its own quantity of 盘条, so the goods totals are 4 ×
            // 3 = 12 and 10 + 20 + 5 + 8 = 43.
            SaveTrip(x, goods({{"螺纹钢", "3"}, {"盘条", t.sl}}), false);
        }
    }

    // The numbers' last digits of the listed trips, and the three sums.
    static QString list(const TripFilter& f) {
        Query q, sums;
        BuildTripList(q, sums, f);
        q.open();
        sums.open();
        QString out;
        for (const QString& djh : column(q, "djh")) out += djh.right(1);
        return out + QStringLiteral(" %1/%2/%3").arg(Fmt::number(sums.num("expr1001")), Fmt::number(sums.num("expr1002")),
                                                     Fmt::number(sums.num("expr1003")));
    }
};

TEST_F(QueriesTest, TripListFiltersAndSums) {
    // Both date limits are inclusive: 2024-03-10 to 2024-03-15 finds trips 2 and 3, which lie
    // exactly on them. The driver filter compares the start of the text, so 张三 also finds 张三丰 but
    // 李四 misses trip 1.
    const struct {
        const char* what;
        const char* fleetOfOperator;
        TripFilter f;
        const char* want;
    } cases[] = {
        {"no filter", "管理所有车队", {}, "1234 43/4300/631"},
        {"plate contains", "管理所有车队", {.cphm = "A1"}, "12 30/3000/501"},
        {"driver begins with (the first of two drivers)", "管理所有车队", {.jsy = "张三"}, "14 18/1800/381"},
        {"the second driver of a trip is not found", "管理所有车队", {.jsy = "李四"}, "2 20/2000/200"},
        {"record dates", "管理所有车队", {.from = "2024-03-10", .to = "2024-03-15"}, "23 25/2500/250"},
        {"goods, arrival and customer contain", "管理所有车队", {.hwmc = "钢", .jsdm = "宁波"}, "13 15/1500/351"},
        {"customer", "管理所有车队", {.khmc = "港务"}, "14 18/1800/381"},
        {"fleet box", "管理所有车队", {.sscd = "二车队"}, "34 13/1300/130"},
        {"fleet box for every fleet", "管理所有车队", {.sscd = "管理所有车队"}, "1234 43/4300/631"},
        {"settlement state", "管理所有车队", {.jszt = "已结算"}, "2 20/2000/200"},
        {"settlement state 所有", "管理所有车队", {.jszt = "所有"}, "1234 43/4300/631"},
        {"nothing matches: sums read 0", "管理所有车队", {.cphm = "沪"}, " 0/0/0"},
        {"a scoped operator sees his fleet only", "一车队", {}, "12 30/3000/501"},
        {"whatever the fleet box says", "一车队", {.sscd = "二车队"}, "12 30/3000/501"},
        {"or with every fleet in the box", "一车队", {.sscd = "管理所有车队"}, "12 30/3000/501"},
        {"scoped, with further filters", "二车队", {.jsy = "张", .from = "2024-04-01"}, "4 8/800/80"},
    };
    for (const auto& c : cases) {
        // Set before the query is built, and again for each case, because the fleet restriction
        // comes from the session and not from the filter.
        SessionFleet = QString::fromUtf8(c.fleetOfOperator);
        EXPECT_EQ(list(c.f), QString::fromUtf8(c.want)) << c.what;
    }
    TripFilter bad;
    bad.from = QStringLiteral("2024-13-01");
    Query q, sums;
    // Month 13 is refused while the query is being built, before anything is opened.
    EXPECT_THROW(BuildTripList(q, sums, bad), InputError);
}

TEST_F(QueriesTest, TypedWildcardsMatchThemselves) {
    // Gives trip 3 a customer with a real percent sign. Used as a wildcard, % would list all four
    // trips, and _ would match every plate.
    drive::exec("update cl_ysb set khmc='100%纯' where djh='YS24030100100003'");
    EXPECT_EQ(list({.khmc = "%"}), QStringLiteral("3 5/500/50"));
    EXPECT_EQ(list({.cphm = "_"}), QStringLiteral(" 0/0/0"));
}

TEST_F(QueriesTest, PayStatisticsPerDriver) {
    // Joins one name=pay entry per driver with the overall total. The rows are not sorted here, so
    // the expected strings also fix the order.
    const auto stats = [](const PayFilter& f) {
        Query q, total;
        BuildPayStatistics(q, total, f);
        q.open();
        total.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next()) out << q.str("jsyxm") + QLatin1Char('=') + Fmt::number(q.num("expr1001"));
        return out.join(u' ') + QStringLiteral(" Σ") + Fmt::number(total.num("expr1001"));
    };
    // Trip 1: 301 for two drivers gives 151 and 150, together the whole pay.
    EXPECT_EQ(stats({}), QStringLiteral("张三=151 张三丰=80 李四=350 王五=50 Σ631"));
    // The total follows the filter: 151 + 80 = 231, although trip 1 paid 301 in all.
    EXPECT_EQ(stats({.jsyxm = "张三"}), QStringLiteral("张三=151 张三丰=80 Σ231"));
    // Trip 1 of March 1 and trip 4 of April drop out, which leaves 李四 just his 200 from trip 2.
    EXPECT_EQ(stats({.from = "2024-03-02", .to = "2024-03-31"}), QStringLiteral("李四=200 王五=50 Σ250"));
    EXPECT_EQ(stats({.djh = "YS24030100100001"}), QStringLiteral("张三=151 李四=150 Σ301"));
    // Trips 3 and 4 belong to this fleet: 80 + 50 = 130.
    EXPECT_EQ(stats({.sscd = "二车队"}), QStringLiteral("张三丰=80 王五=50 Σ130"));
    SessionFleet = QStringLiteral("一车队");
    // Asking for every fleet does not widen the operator's own scope: trips 1 and 2 give 301 + 200
    // = 501.
    EXPECT_EQ(stats({.sscd = "管理所有车队"}), QStringLiteral("张三=151 李四=350 Σ501"));
    // 王五 drives for the other fleet, so nothing is found and the total reads 0 instead of being
    // blank.
    EXPECT_EQ(stats({.jsyxm = "王"}), QStringLiteral(" Σ0"));
}

TEST_F(QueriesTest, GoodsStatisticsPerProductOfSavedTrips) {
    // A goods line without a quantity and with another size: it has to form a group of its own and
    // count as 0.
    drive::exec("insert into x_hwmxb (djh, cphm, spmc, xhgg, dw, drq) "
                "values ('YS9', '浙A10001', '螺纹钢', 'Φ16', '吨', '2024-03-01 00:00:00')");
    Query buffer(kLocalDb);   // lines only in the editor do not count
    buffer.sql("insert into x_hwmxlsb (djh, spmc, sl) values ('YS8', '螺纹钢', 1000)").exec();
    // Size and unit are part of the label, because the same product in another size is listed
    // separately.
    const auto stats = [](const QString& plate, const QString& from, const QString& to) {
        Query q, total;
        BuildGoodsStatistics(q, total, plate, from, to);
        q.open();
        total.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.str("spmc") + q.str("xhgg") + q.str("dw") + QLatin1Char('=') + Fmt::number(q.num("expr1001"));
        return out.join(u' ') + QStringLiteral(" Σ") + Fmt::number(total.num("expr1001"));
    };
    EXPECT_EQ(stats({}, {}, {}), QStringLiteral("盘条Φ12吨=43 螺纹钢Φ12吨=12 螺纹钢Φ16吨=0 Σ55"));
    // Plates containing B2 are trips 3 and 4: 5 + 8 = 13 and 2 × 3 = 6. The Φ16 line hangs on an A
    // plate and drops out.
    EXPECT_EQ(stats(QStringLiteral("B2"), {}, {}), QStringLiteral("盘条Φ12吨=13 螺纹钢Φ12吨=6 Σ19"));
    // Trips 2 and 3 fall in this range: 20 + 5 = 25 and 2 × 3 = 6.
    EXPECT_EQ(stats({}, QStringLiteral("2024-03-10"), QStringLiteral("2024-03-31")),
              QStringLiteral("盘条Φ12吨=25 螺纹钢Φ12吨=6 Σ31"));
    // A scoped operator still sees the goods of every fleet.
    SessionFleet = QStringLiteral("一车队");
    EXPECT_EQ(stats(QStringLiteral("B"), {}, {}), QStringLiteral("盘条Φ12吨=13 螺纹钢Φ12吨=6 Σ19"));
}

TEST_F(QueriesTest, TripPickerSearchesNumberPlateAndDriver) {
    Query q;
    // Finds trip 1 through its second driver, which the driver filter of the trip list does not
    // do.
    SearchTrips(q, QStringLiteral("李四"), {}, {});
    EXPECT_EQ(column(q, "djh"), (QStringList{"YS24030100100001", "YS24030100100002"}));
    // Part of a number is enough, here the final digits of trip 3.
    SearchTrips(q, QStringLiteral("0003"), {}, {});
    EXPECT_EQ(column(q, "djh"), QStringList{"YS24030100100003"});
    // Without a search text the dates alone decide, and trip 2 on the first day is included.
    SearchTrips(q, QString(), QStringLiteral("2024-03-10"), QStringLiteral("2024-03-31"));
    EXPECT_EQ(column(q, "djh"), (QStringList{"YS24030100100002", "YS24030100100003"}));
    // Scoped operators pick among every fleet's trips.
    SessionFleet = QStringLiteral("一车队");
    SearchTrips(q, QStringLiteral("浙B"), {}, {});
    EXPECT_EQ(q.rowCount(), 2);
    // The base listing holds the last 90 days.
    Query().sql("update cl_ysb set drq= :d").bind("d", QDate::currentDate().addDays(-90)).exec();
    // One day further back, trip 4 must drop out of the listing.
    Query().sql("update cl_ysb set drq= :d where djh='YS24030100100004'").bind("d", QDate::currentDate().addDays(-91)).exec();
    LoadRecentTrips(q);
    // Trip 3 is listed although the operator is still limited to 一车队, so the base listing ignores
    // the fleet too.
    EXPECT_EQ(column(q, "djh"), (QStringList{"YS24030100100001", "YS24030100100002", "YS24030100100003"}));
}

}  // namespace

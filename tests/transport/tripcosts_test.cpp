/*
 * Drives the costs of a freight trip (fuel, tolls, other fees, tyres, repairs, washes) through
 * save, edit, delete, listing and summary, and checks the rows, balances and messages that result.
 * A save returns nothing on success or a refusal with a message, so ASSERT_FALSE on it means
 * "saved". A saved amount lands in the table of its kind and as a row in the ledger cl_xhmxb;
 * FillSummary then totals the cost tables per trip into cl_ysjeb in the local database. The
 * fixture puts in one vehicle, one fuel card and one ETC card before each test, and the expected
 * balances start from those rows. The first test needs no database: it works on three text fields.
 */
#include "core/formats.h"
#include "core/ui/guard.h"
#include "core/query.h"
#include "support/concurrent.h"
#include "support/drive.h"
#include "transport/tripcosts.h"
#include "tripfixture.h"

#include <QDate>
#include <QSqlQuery>

using namespace TripCosts;
using drive::column;
using drive::exec;
using drive::rowCount;

namespace {

// ---------------------------------------------------------------- fuel amounts

TEST(FuelAmounts, LitresFollowTheAmountAndTypedLitresRewriteTheAmount) {
    // Picks which function a case runs: Amount runs AfterAmount, Button runs ComputeLitres, Litres
    // runs AfterLitres.
    enum Step { Amount, Button, Litres };
    // The three texts are price, amount and litres, in that order. Litres are amount / price: 300
    // / 7.5 = 40, and 100 / 7.3 = 13.698... becomes 13.7. The other way round, 7.5 × 40.4 = 303,
    // while 2.5 × 5 = 12.5 becomes 12 because a half goes to the even unit.
    const struct {
        const char* what;
        Step step;
        FuelAmounts in;
        FuelAmounts out;
    } cases[] = {
        {"leaving the amount fills empty litres", Amount, {"7.5", "300", ""}, {"7.5", "300", "40"}},
        {"leaving the amount keeps typed litres", Amount, {"7.5", "300", "12"}, {"7.5", "300", "12"}},
        {"litres rounded to 2 decimals", Amount, {"7.3", "100", ""}, {"7.3", "100", "13.7"}},
        {"a price that is no number becomes 1", Amount, {"abc", "300", ""}, {"1", "300", "300"}},
        {"price 0 leaves the litres", Amount, {"0", "300", ""}, {"0", "300", ""}},
        {"no price: nothing", Amount, {"", "300", ""}, {"", "300", ""}},
        {"typed litres rewrite the amount, whole units", Litres, {"7.5", "300", "40.4"}, {"7.5", "303", "40.4"}},
        {"whole units round halves to even", Litres, {"2.5", "", "5"}, {"2.5", "12", "5"}},
        {"litres that are no number leave the amount", Litres, {"7.5", "300", "x"}, {"7.5", "300", "x"}},
        {"the button recomputes typed litres", Button, {"7.5", "300", "12"}, {"7.5", "300", "40"}},
        {"the button with no price leaves litres 0", Button, {"", "300", "12"}, {"", "300", "0"}},
        {"the button does nothing without an amount", Button, {"7.5", "", "12"}, {"7.5", "", "12"}},
    };
    for (const auto& c : cases) {
        // The functions rewrite their argument in place, so each case works on a copy and the
        // table stays as written.
        FuelAmounts a = c.in;
        if (c.step == Amount) AfterAmount(a);
        else if (c.step == Button) ComputeLitres(a);
        else AfterLitres(a);
        // All three fields are compared together, so a case also fails when a field that should
        // stay untouched changes.
        EXPECT_EQ(QStringList({a.dj, a.je, a.jyl}), QStringList({c.out.dj, c.out.je, c.out.jyl})) << c.what;
    }
}

// ---------------------------------------------------------------- the fixture

class TripCostsTest : public TripTest {
protected:
    // Puts in the rows the tests count from: a vehicle of fleet 一车队 with odometer 5000, fuel card
    // Y1 holding 500 and ETC card E1 holding 100. The trip in m_trip exists only in memory; a test
    // that needs it in the summary must save it with Trips::SaveTrip first.
    void SetUp() override {
        TripTest::SetUp();
        exec("insert into cl_cldab(Cphm,Sscd,Dqzt,sclc) values('浙A12345','一车队','可用',5000)");
        exec("insert into cl_ykxxb(ykbh,Ykdw,Dqye) values('Y1','中石化',500)");
        exec("insert into x_etcb(etcbh,cphm,ye,djh,sscd) values('E1','浙A12345',100,'ET24030500100001','一车队')");
        m_trip = {QString::fromUtf8(kTripNo), QStringLiteral("钢材"), QStringLiteral("杭州"),
                  QStringLiteral("宁波"), QStringLiteral("125"), QStringLiteral("浙A12345")};
    }

    static constexpr const char* kTripNo = "YS24030500100001";

    // Gives a fill at price 7.5 with the litres left unset, which SaveFuel stores as 1. The card
    // must fit the kind of payment: 油卡 needs a card number and 现金 must have none, or the save is
    // refused.
    FuelFill fuel(const char* kind, const char* card, const char* amount) const {
        FuelFill f;
        f.trip = m_trip;
        f.cphm = m_trip.cphm;
        f.fkfs = QString::fromUtf8(kind);
        f.ykbh = QString::fromUtf8(card);
        f.jydrq = QStringLiteral("2024-03-05");
        f.dj = QStringLiteral("7.5");
        f.je = QString::fromUtf8(amount);
        f.jsr = QStringLiteral("老李");
        return f;
    }
    // With etc set, the toll names card E1 twice, by etcbh and by the card's own djh. SaveEtcToll
    // refuses the toll when the two belong to different cards, so a test that changes one of them
    // alone provokes that refusal.
    Toll toll(const char* amount, bool etc) const {
        Toll t;
        t.trip = m_trip;
        t.cphm = m_trip.cphm;
        t.xhje = QString::fromUtf8(amount);
        t.drq = QStringLiteral("2024-03-05");
        t.jsr = QStringLiteral("老李");
        if (etc) {
            t.etcbh = QStringLiteral("E1");
            t.etcDjh = QStringLiteral("ET24030500100001");
        }
        return t;
    }
    // An empty amount is allowed here: the tyre line is saved, but without a ledger row.
    Tyre tyre(const char* amount) const {
        Tyre t;
        t.trip = m_trip;
        t.cphm = m_trip.cphm;
        t.drq = QStringLiteral("2024-03-05");
        t.ltmc = QStringLiteral("米其林");
        t.je = QString::fromUtf8(amount);
        return t;
    }
    // Fills the structure by position, so the order of the values must follow the order of its
    // members. The two empty braces leave members blank. An empty name is accepted for a wash but
    // refused for a repair.
    Service service(const char* name, const char* amount) const {
        return {m_trip, {}, m_trip.cphm, QString::fromUtf8(name), QString::fromUtf8(amount),
                QStringLiteral("2024-03-05"), QStringLiteral("老李"), {}};
    }

    // Reads the table again on every call, so a comparison before and after a save shows what was
    // really stored.
    static double cardBalance() {
        return Query().sql("select dqye from cl_ykxxb where ykbh='Y1'").open().num("dqye");
    }
    // Looks the card up by its djh, not by E1. The result is dereferenced at once, which relies on
    // the row put in by SetUp.
    static double etcBalance() { return *EtcBalance(QStringLiteral("ET24030500100001")); }
    // Turns a document number into the iid that DeleteLine, EditTyre and EditService take. Table
    // and column names are spliced into the text because SQL cannot bind them; the number itself
    // is bound. The number column differs by table: djh in cl_jyjlb and cl_ltb, zddjh in x_etcxhb,
    // x_btclwxb and x_btxcb.
    static qint64 idOf(const char* table, const QString& numberColumn, const QString& number) {
        return Query()
            .sql(QStringLiteral("select iid from %1 where %2= :n").arg(QString::fromLatin1(table), numberColumn))
            .bind("n", number)
            .open()
            .integer("iid");
    }
    // Returns the query already open, so a caller can read fields directly or use rowCount to see
    // whether the number has a ledger row at all.
    static Query ledger(const QString& number) {
        Query q;
        q.sql("select * from cl_xhmxb where djh= :djh").bind("djh", number).open();
        return q;
    }

    // The builders above copy this into every cost. A test that needs another trip changes a copy,
    // so the costs built later still belong to this one.
    Trip m_trip;
};

// ---------------------------------------------------------------- one trip, every cost

TEST_F(TripCostsTest, OneTripThroughEveryKindOfCostAddsUpOnThePageTheTabsAndTheSummary) {
    Trips::SaveTrip(trip(QString::fromUtf8(kTripNo)), {}, false);   // freight 125, pay 38 (37.5 stored whole), tax 3.75
    // Each save reports the number it gave out; the ledger checks further down find their rows by
    // these numbers.
    Saved fuelNo, etcNo, cashNo, feeNo, tyreNo, repairNo, washNo;
    ASSERT_FALSE(SaveFuel(fuel("油卡", "Y1", "30"), &fuelNo));
    ASSERT_FALSE(SaveEtcToll(toll("12", true), false, &etcNo));
    ASSERT_FALSE(SaveCashToll(toll("8", false), &cashNo));
    OtherFee fee{m_trip, {}, m_trip.cphm, QStringLiteral("停车费"), QStringLiteral("杂费"), QStringLiteral("5"),
                 QStringLiteral("2024-03-05"), QStringLiteral("老李"), {}};
    ASSERT_FALSE(SaveOtherFee(fee, &feeNo));
    QStringList batch;
    // One call saves two fees and appends a number for each, in the order of the entries. Together
    // with the single fee of 5 the kind totals 5 + 3 + 2 = 10.
    ASSERT_FALSE(SaveOtherFeeBatch(m_trip, QStringLiteral("杂费"),
                                   {{QStringLiteral("杂费"), QStringLiteral("装卸费"), QStringLiteral("3")},
                                    {QStringLiteral("杂费"), QStringLiteral("过磅费"), QStringLiteral("2")}},
                                   QStringLiteral("2024-03-05"), QStringLiteral("老李"), &batch));
    ASSERT_FALSE(SaveTyre(tyre("4"), &tyreNo));
    ASSERT_FALSE(SaveService(Kind::Repair, service("补胎", "6"), &repairNo));
    ASSERT_FALSE(SaveService(Kind::Wash, service("", "1.5"), &washNo));
    // A cost of another trip counts nowhere here.
    Trip other = m_trip;
    // Only the trip number differs; plate and date stay the same. A total that went by vehicle or
    // day would therefore pick up the 1000 and fail.
    other.wydjh = QStringLiteral("YS24030500100099");
    Service elsewhere = service("洗车", "1000");
    elsewhere.trip = other;
    ASSERT_FALSE(SaveService(Kind::Wash, elsewhere));

    // Tolls count as one kind whether paid by card or in cash: 12 + 8 = 20. The six amounts differ
    // from each other, so a sum put in the wrong field shows.
    const TripSums s = CostsOfTrip(QString::fromUtf8(kTripNo));
    EXPECT_EQ(std::vector<double>({s.jyje, s.glje, s.qtje, s.hltje, s.wxje, s.xcje}),
              std::vector<double>({30, 20, 10, 4, 6, 1.5}));

    // Each tab lists the trip's lines of its kind and sums them.
    const struct {
        Kind kind;
        int rows;
        double sum;
    } tabs[] = {{Kind::Fuel, 1, 30}, {Kind::Toll, 2, 20}, {Kind::OtherFee, 3, 10},
                {Kind::Tyre, 1, 4},  {Kind::Repair, 1, 6}, {Kind::Wash, 1, 1.5}};
    for (const auto& t : tabs) {
        Query list, sums;
        // BuildList only prepares the two queries, one for the lines and one for their totals; the
        // caller opens them. The filter names the trip alone, and kAllFleets stands for no limit
        // on the fleet.
        BuildList(t.kind, {{}, {}, {}, kAllFleets, QString::fromUtf8(kTripNo), {}, {}}, list, sums);
        list.open();
        sums.open();
        EXPECT_EQ(list.rowCount(), t.rows) << Info(t.kind).table.toStdString();
        // The total of the amounts comes back as expr1002 for fuel and as expr1001 for the other
        // kinds.
        EXPECT_EQ(sums.num(t.kind == Kind::Fuel ? "expr1002" : "expr1001"), t.sum) << Info(t.kind).table.toStdString();
    }

    // Every cost wrote one ledger row "支出" under its own number; washes and repairs
    // point at their row, the tyre at none.
    EXPECT_EQ(rowCount("cl_xhmxb"), 3 + 9 + 1);   // the trip's three, nine costs here, one elsewhere
    const struct {
        QString number;
        QString category;
        double amount;
    } rows[] = {{fuelNo.number, kFuelFee, 30},  {etcNo.number, kEtcToll, 12},   {cashNo.number, kCashToll, 8},
                {feeNo.number, kOtherFee, 5},   {batch.value(0), kOtherFee, 3}, {batch.value(1), kOtherFee, 2},
                {tyreNo.number, kTyreFee, 4},   {repairNo.number, kRepairFee, 6}, {washNo.number, kWashFee, 1.5}};
    // Looking up by number proves both that the row exists and that it is the only one; a cost
    // booked twice would give 2. The fleet is not part of the costs built above, yet it must be in
    // the ledger row.
    for (const auto& r : rows) {
        Query q = ledger(r.number);
        ASSERT_EQ(q.rowCount(), 1) << r.number.toStdString();
        EXPECT_EQ(q.str("fylb"), r.category);
        EXPECT_EQ(q.num("je"), r.amount);
        EXPECT_EQ(q.str("srbz"), QStringLiteral("支出"));
        EXPECT_EQ(q.str("sscd"), QStringLiteral("一车队"));
    }
    EXPECT_EQ(ledger(tyreNo.number).integer("riid"), 0);
    EXPECT_EQ(ledger(washNo.number).integer("riid"), idOf("x_btxcb", "zddjh", washNo.number));
    EXPECT_EQ(ledger(repairNo.number).integer("riid"), idOf("x_btclwxb", "zddjh", repairNo.number));

    // ETC and cash tolls share one EX sequence; the cash row carries no card.
    EXPECT_TRUE(etcNo.number.startsWith("EX"));
    // The last five digits are the running part of a number. The cash toll was saved right after
    // the ETC toll, so with a shared sequence it is exactly one higher.
    EXPECT_EQ(cashNo.number.right(5).toInt(), etcNo.number.right(5).toInt() + 1);
    Query cash;
    cash.sql("select * from x_etcxhb where zddjh= :n").bind("n", cashNo.number).open();
    EXPECT_EQ(QStringList({cash.str("etcbh"), cash.str("djh"), Fmt::number(cash.num("qye")), Fmt::number(cash.num("xye")),
                           cash.str("fylb")}),
              QStringList({"", "", "0", "0", kCashToll}));
    // The batch took consecutive QT numbers after the single fee's.
    EXPECT_EQ(batch.value(0).right(5).toInt(), feeNo.number.right(5).toInt() + 1);
    EXPECT_EQ(batch.value(1).right(5).toInt(), feeNo.number.right(5).toInt() + 2);

    // The summary: freight − pay − tax − every cost.
    EXPECT_EQ(FillSummary({{}, {}, {}, {}, {}, {}, kAllFleets}), 1);
    // The summary is written to the local database, so it has to be read through that connection
    // and not the default one.
    Query sum(kLocalDb);
    sum.sql("select * from cl_ysjeb order by iid").open();
    ASSERT_EQ(sum.rowCount(), 1);
    EXPECT_EQ(sum.str("wydjh"), QString::fromUtf8(kTripNo));
    EXPECT_EQ(sum.num("ysje"), 125);
    EXPECT_EQ(sum.num("glje"), 20);
    // Despite the two columns, both hold all tolls, cash included: 12 + 8 = 20. The profit below
    // subtracts that 20 once.
    EXPECT_EQ(sum.num("etcje"), 20);
    // Worked out: 125 − 38 − 3.75 = 83.25, the costs add up to 71.5, and 11.75 remains.
    EXPECT_DOUBLE_EQ(sum.num("llje"), 125 - 38 - 3.75 - (30 + 20 + 10 + 4 + 6 + 1.5));
}

TEST_F(TripCostsTest, SummarySelectsTripsByItsFiltersAndStartsEmptyEachTime) {
    Trips::SaveTrip(trip(QString::fromUtf8(kTripNo)), {}, false);
    // The second trip differs in date, driver, fleet and destination, so each of those filters can
    // tell the two apart. Plate and freight stay the same, which is why both are found by plate
    // and both earn 83.25.
    Trips::Texts second = trip(QStringLiteral("YS24030600100001"));
    second["drq"] = QStringLiteral("2024-03-06");
    second["jsy"] = QStringLiteral("王五|");
    second["sscd"] = QStringLiteral("二车队");
    second["jsdm"] = QStringLiteral("上海");
    Trips::SaveTrip(second, {}, false);
    const struct {
        const char* what;
        // The positions used are plate, driver, first day, last day, destination (sixth) and fleet
        // (seventh). Both days belong to the range: a range from 2024-03-05 to 2024-03-05 still
        // finds the trip of that day.
        SummaryFilter f;
        QStringList trips;
    } cases[] = {
        {"all", {{}, {}, {}, {}, {}, {}, kAllFleets}, {QString::fromUtf8(kTripNo), "YS24030600100001"}},
        {"driver begins with", {{}, "王", {}, {}, {}, {}, kAllFleets}, {"YS24030600100001"}},
        {"driver not in the middle", {{}, "五", {}, {}, {}, {}, kAllFleets}, {}},
        {"date range", {{}, {}, "2024-03-05", "2024-03-05", {}, {}, kAllFleets}, {QString::fromUtf8(kTripNo)}},
        {"destination contains", {{}, {}, {}, {}, {}, "海", kAllFleets}, {"YS24030600100001"}},
        {"fleet", {{}, {}, {}, {}, {}, {}, "一车队"}, {QString::fromUtf8(kTripNo)}},
        {"plate contains", {"A123", {}, {}, {}, {}, {}, kAllFleets}, {QString::fromUtf8(kTripNo), "YS24030600100001"}},
        {"a % typed matches itself", {"%", {}, {}, {}, {}, {}, kAllFleets}, {}},
    };
    for (const auto& c : cases) {
        // The cases run one after another on the same table. Rows left over from the case before
        // would show at once in the cases that expect no trip.
        FillSummary(c.f);
        Query q(kLocalDb);
        q.sql("select wydjh, llje from cl_ysjeb order by iid").open();
        EXPECT_EQ(column(q, "wydjh"), c.trips) << c.what;
        // A trip without costs earns freight − pay − tax.
        for (q.first(); !q.eof(); q.next()) EXPECT_DOUBLE_EQ(q.num("llje"), 125 - 38 - 3.75) << c.what;
    }
    // A date that does not read stops before the last summary is emptied.
    EXPECT_EQ(FillSummary({{}, {}, {}, {}, {}, {}, kAllFleets}), 2);
    // Month 13 cannot be read as a date. The call must throw before it touches the table, so that
    // the two rows of the call before are still there to be counted.
    EXPECT_THROW(FillSummary({{}, {}, "2024-13-01", {}, {}, {}, kAllFleets}), InputError);
    EXPECT_EQ(Query(kLocalDb).sql("select count(*) as n from cl_ysjeb").open().integer("n"), 2);
}

TEST_F(TripCostsTest, SummaryInStepsGivesTheRowsOfOneStepAndMovesTheBarToTheEnd) {
    // Eight trips (one without a number) of two fleets, costs of every kind on trips at the
    // edges of the steps, and costs of no selected trip.
    exec("insert into cl_ysb(djh,cphm,jsy,sscd,drq,je,jsygz,fpje) values"
         "('YS24030500100003','浙A1','张三','一车队','2024-03-05',100,10,1),"
         "('YS24030500100001','浙A2','李四','二车队','2024-03-05',200,20,2),"
         "('YS24030500100007','浙A3','张三','一车队','2024-03-06',300,30,3),"
         "('YS24030500100002','浙A4','王五','一车队','2024-03-06',400,40,4),"
         "(null,'浙A5','张三','一车队','2024-03-07',500,50,5),"
         "('YS24030500100010','浙A6','李四','二车队','2024-03-07',600,60,6),"
         "('YS24030500100005','浙A7','王五','一车队','2024-03-08',700,70,7),"
         "('YS24030500100009','浙A8','张三','二车队','2024-03-08',800,80,8)");
    // Trip ...0002 has two fills, 12 + 13 = 25. The 99 belongs to a number with no trip. The 98
    // has no number at all and must not be given to the trip whose own number is null.
    exec("insert into cl_jyjlb(wydjh,je) values('YS24030500100001',11),('YS24030500100002',12),"
         "('YS24030500100002',13),('YS24030500100010',14),('YS24030500100004',99),(null,98)");
    exec("insert into x_etcxhb(wydjh,xhje) values('YS24030500100003',21),('YS24030500100005',22),('YS24030500100009',23)");
    exec("insert into x_btqtfyb(wydjh,xhje) values('YS24030500100007',31),('YS24030500100003',32)");
    // The 97 is another cost whose number has no trip; it must turn up in no total.
    exec("insert into cl_ltb(wydjh,je) values('YS24030500100005',41),('YS24030500100008',97)");
    exec("insert into x_btclwxb(wydjh,je) values('YS24030500100010',51),('YS24030500100001',52)");
    exec("insert into x_btxcb(wydjh,je) values('YS24030500100009',6.5),('YS24030500100002',7.5)");
    // Turns every summary row into one text, in iid order. The iid itself is left out because
    // refilling may hand out new ones; what has to agree is the content and the order of the rows.
    const auto rows = [] {
        Query q(kLocalDb);
        q.sql("select * from cl_ysjeb order by iid").open();
        QStringList out;
        for (q.first(); !q.eof(); q.next()) {
            QStringList row;
            for (const char* c : {"wydjh", "cphm", "jsy", "sscd", "drq", "ysje", "jsygz", "fpje", "jyje", "glje", "etcje",
                                  "qtje", "hltje", "wxje", "xcje", "llje"})
                row << q.str(c);
            out << row.join(u'|');
        }
        return out;
    };
    for (const SummaryFilter& f : {SummaryFilter{{}, {}, {}, {}, {}, {}, kAllFleets},
                                   SummaryFilter{{}, {}, {}, {}, {}, {}, QStringLiteral("一车队")}}) {
        // Five of the eight trips belong to 一车队, the one without a number among them. Such a trip
        // still gets a summary row.
        const int trips = f.sscd == kAllFleets ? 8 : 5;
        // A step of 1000 is larger than the number of trips, so this run does everything in one
        // step and serves as the yardstick for the smaller steps.
        ASSERT_EQ(FillSummary(f, {}, 1000), trips);
        const QStringList once = rows();
        ASSERT_EQ(once.size(), trips);
        for (int per : {1, 2, 3}) {
            // Collects each report as (done, total). The least number of calls is the opening (0,
            // total) plus one per step, the steps being rounded up: 8 trips in steps of 3 make (8
            // − 1) / 3 + 1 = 3 steps and so at least 4 calls.
            QList<QPair<int, int>> calls;
            EXPECT_EQ(FillSummary(f, [&](int done, int total) { calls.append({done, total}); }, per), trips);
            EXPECT_EQ(rows(), once) << per;
            ASSERT_FALSE(calls.isEmpty());
            EXPECT_EQ(calls.first(), qMakePair(0, trips)) << per;
            EXPECT_EQ(calls.last(), qMakePair(trips, trips)) << per;
            // One call a step at least, each further along than the one before or as far.
            EXPECT_GE(calls.size(), 1 + (trips - 1) / per + 1) << per;
            // Starts at 1 because each call is compared with the one before it. Equal values are
            // allowed, as a step may report more than once, but the bar must not run backwards and
            // the total must not change midway.
            for (qsizetype i = 1; i < calls.size(); ++i) {
                EXPECT_GE(calls.at(i).first, calls.at(i - 1).first) << per;
                EXPECT_EQ(calls.at(i).second, trips) << per;
            }
        }
    }
    // The totals of the first trip in number order, costs of every kind counted once.
    FillSummary({{}, {}, {}, {}, {}, {}, kAllFleets}, {}, 1);
    Query one(kLocalDb);
    one.sql("select * from cl_ysjeb where wydjh='YS24030500100002'").open();
    EXPECT_EQ(one.num("jyje"), 25);
    EXPECT_EQ(one.num("xcje"), 7.5);
    // With steps of one trip the result is 400 − 40 − 4 − 25 − 7.5 = 323.5. The two fills of the
    // trip are added before they are subtracted, and neither counts twice.
    EXPECT_DOUBLE_EQ(one.num("llje"), 400 - 40 - 4 - 25 - 7.5);
}

TEST_F(TripCostsTest, SummarySumsAndProfitComeBackToTheAmountsToTheLastPlace) {
    // Amounts whose sums and differences doubles do not hold exactly; a trip without a plate,
    // which no plate filter selects, not even an empty one.
    exec("insert into cl_ysb(djh,cphm,sscd,drq,je,jsygz,fpje) values"
         "('YS24030500100001','浙A1','一车队','2024-03-05',0.3,0,0),"
         "('YS24030500100002','浙A2','一车队','2024-03-05',5000,1200.5,0.0001),"
         "('YS24030500100003','浙A3','一车队','2024-03-05',10,0,0),"
         "('YS24030500100004',null,'一车队','2024-03-05',70,0,0)");
    // In doubles 0.1 + 0.2 is slightly more than 0.3, so a plain subtraction from 0.3 would leave
    // a tiny loss instead of 0. The three fills of 1000.01 must come to 3000.03.
    exec("insert into cl_jyjlb(wydjh,je) values('YS24030500100001',0.1),('YS24030500100001',0.2),"
         "('YS24030500100002',1000.01),('YS24030500100002',1000.01),('YS24030500100002',1000.01),"
         "('YS24030500100003',10.05),('YS24030500100004',1)");
    // A double sum of 0.7 and 0.1 falls just short of 0.8. The 0.0045 shows that four decimals
    // have to survive: 10 − 10.05 − 0.0045 = −0.0545.
    exec("insert into x_etcxhb(wydjh,xhje) values('YS24030500100002',0.7),('YS24030500100002',0.1),"
         "('YS24030500100003',0.0045)");
    const struct {
        const char* trip;
        double jyje, glje, llje;
    } cases[] = {
        {"YS24030500100001", 0.3, 0, 0},   // breaks even: 0, not a hair below
        {"YS24030500100002", 3000.03, 0.8, 798.6699},
        {"YS24030500100003", 10.05, 0.0045, -0.0545},
    };
    ASSERT_EQ(FillSummary({{}, {}, {}, {}, {}, {}, kAllFleets}), 3);
    // As stored, past the program's own reading.
    QSqlQuery q(Database::handle(kLocalDb));
    for (const auto& c : cases) {
        q.prepare("select jyje, glje, etcje, llje from cl_ysjeb where wydjh= ?");
        q.addBindValue(QString::fromLatin1(c.trip));
        ASSERT_TRUE(q.exec() && q.next()) << c.trip;
        // EXPECT_EQ is deliberate here: EXPECT_DOUBLE_EQ accepts values a few last places apart,
        // which is the very difference this test is about.
        EXPECT_EQ(q.value(0).toDouble(), c.jyje) << c.trip;
        EXPECT_EQ(q.value(1).toDouble(), c.glje) << c.trip;
        EXPECT_EQ(q.value(2).toDouble(), c.glje) << c.trip;
        EXPECT_EQ(q.value(3).toDouble(), c.llje) << c.trip;
    }
    // Ends the select on the local connection before the next FillSummary empties and refills the
    // table it was reading.
    q.finish();
    EXPECT_EQ(FillSummary({QStringLiteral("A"), {}, {}, {}, {}, {}, kAllFleets}), 3);
}

// ---------------------------------------------------------------- fuel cards

TEST_F(TripCostsTest, FuelByCardLowersTheStoredBalanceIsRefusedWhenShortAndTheDeleteGivesItBack) {
    // Lowers the card from 500 to 300 so that two fills, 120 and then 180, use it up exactly.
    exec("update cl_ykxxb set dqye= 300 where ykbh='Y1'");
    Saved first;
    ASSERT_FALSE(SaveFuel(fuel("油卡", "Y1", "120"), &first));
    EXPECT_EQ(cardBalance(), 180);
    Query row;
    row.sql("select * from cl_jyjlb where djh= :n").bind("n", first.number).open();
    // The fill keeps the balance before and after it: 300 − 120 = 180. These are copies in the
    // fill's own row, apart from the balance on the card.
    EXPECT_EQ(row.num("jyqkye"), 300);
    EXPECT_EQ(row.num("jyhkye"), 180);
    EXPECT_EQ(row.num("jyl"), 1);   // litres left empty store 1
    EXPECT_EQ(first.fleet, QStringLiteral("一车队"));

    // More than the stored balance: refused, nothing written.
    const auto short_ = SaveFuel(fuel("油卡", "Y1", "180.01"));
    ASSERT_TRUE(short_);
    EXPECT_EQ(short_->message, QStringLiteral("油卡余额不够本次付款，请先充值"));
    // A save touches the card, the fill table and the ledger. All three are checked, because a
    // refusal after only part of the work would leave them disagreeing.
    EXPECT_EQ(cardBalance(), 180);
    EXPECT_EQ(rowCount("cl_jyjlb"), 1);
    EXPECT_EQ(rowCount("cl_xhmxb"), 1);

    // Exactly the balance passes and leaves 0.
    Saved all;
    ASSERT_FALSE(SaveFuel(fuel("油卡", "Y1", "180"), &all));
    EXPECT_EQ(cardBalance(), 0);

    // A cash fill changes no card and stores no balances.
    Saved cash;
    // A cash fill may go without an amount, which is stored as 0; no card is involved, so both
    // balance columns are 0 as well.
    ASSERT_FALSE(SaveFuel(fuel("现金", "", ""), &cash));
    row.sql("select * from cl_jyjlb where djh= :n").bind("n", cash.number).open();
    EXPECT_EQ(QStringList({row.str("ykbh"), Fmt::number(row.num("je")), Fmt::number(row.num("jyqkye")),
                           Fmt::number(row.num("jyhkye"))}),
              QStringList({"", "0", "0", "0"}));
    EXPECT_EQ(cardBalance(), 0);

    // Deleting the card fills gives their amounts back; the cash one gives nothing; the
    // vehicle's odometer stays (the lines carry none).
    DeleteLine(Kind::Fuel, idOf("cl_jyjlb", "djh", first.number));
    // The card stood at 0 and gets back the 120 of this fill only. The 180 of the second fill
    // stays spent, as that line is still there.
    EXPECT_EQ(cardBalance(), 120);
    DeleteLine(Kind::Fuel, idOf("cl_jyjlb", "djh", cash.number));
    EXPECT_EQ(cardBalance(), 120);
    EXPECT_EQ(ledger(first.number).rowCount(), 0);
    // Of the three fills saved, the two deleted ones are gone and the card fill of 180 remains.
    EXPECT_EQ(rowCount("cl_jyjlb"), 1);
    EXPECT_EQ(Query().sql("select sclc from cl_cldab").open().num("sclc"), 5000);
}

TEST_F(TripCostsTest, FuelChecksRunInOrderAndWriteNothing) {
    const struct {
        const char* what;
        // Each case starts from a fill that would pass and spoils one thing; a lambda called on
        // the spot changes the field that fuel() does not take as a parameter. 2024-02-30 is well
        // formed but no real day, Y is only the beginning of card Y1 and must not match it, and
        // the amount "1O" ends in a letter.
        FuelFill f;
        const char* message;
    } cases[] = {
        {"plate", [&] { auto f = fuel("现金", "", "10"); f.cphm.clear(); return f; }(), "车牌号码不能为空！"},
        {"date", [&] { auto f = fuel("现金", "", "10"); f.jydrq.clear(); return f; }(), "加油日期不能为空！"},
        {"payment", fuel("", "", "10"), "付款方式不能为空！"},
        {"bad date", [&] { auto f = fuel("现金", "", "10"); f.jydrq = "2024-02-30"; return f; }(), "加油日期格式不对！"},
        {"card without number", fuel("油卡", "", "10"), "油卡编号不能为空！"},
        {"cash with a card", fuel("现金", "Y1", "10"), "付款方式为现金时，油卡编号应为空！"},
        {"unknown card", fuel("油卡", "Y", "10"), "没有这张油卡，请重新输入油卡编号！"},
        {"amount no number", fuel("现金", "", "1O"), "金额格式不对！"},
    };
    for (const auto& c : cases) {
        const auto r = SaveFuel(c.f);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->message, QString::fromUtf8(c.message)) << c.what;
    }
    // Counted once after all cases: a single refused fill that wrote something would show here.
    EXPECT_EQ(rowCount("cl_jyjlb"), 0);
    EXPECT_EQ(rowCount("cl_xhmxb"), 0);
    EXPECT_EQ(cardBalance(), 500);
}

TEST_F(TripCostsTest, TwoWorkstationsPayingFromOneCardNeverLoseADebitNorOverdraw) {
    exec("update cl_ykxxb set dqye= 30 where ykbh='Y1'");
    // Atomic because both workers add to it at the same time.
    std::atomic<int> refused{0};
    // Two workers try 20 fills of 1 each against a balance of 30. However they interleave, 30 of
    // the 40 must pass and 10 be refused. Each worker hands its own connection name to SaveFuel,
    // so the two really compete as separate database sessions.
    const auto errors = RunOnConnections(mainParams(), 2, [&](const QString& conn, int) {
        for (int n = 0; n < 20; ++n) {
            FuelFill f = fuel("油卡", "Y1", "1");
            if (const auto r = SaveFuel(f, nullptr, conn)) {
                EXPECT_EQ(r->message, QStringLiteral("油卡余额不够本次付款，请先充值"));
                ++refused;
            }
        }
    });
    // One entry per worker; an empty text means that it ended without an error.
    EXPECT_EQ(errors, (std::vector<QString>{{}, {}}));
    EXPECT_EQ(refused.load(), 10);
    EXPECT_EQ(cardBalance(), 0);
    EXPECT_EQ(rowCount("cl_jyjlb"), 30);
    EXPECT_EQ(rowCount("cl_xhmxb"), 30);
    // Each fill found the balance the one before it left.
    Query q;
    q.sql("select jyqkye, jyhkye from cl_jyjlb order by jyqkye desc").open();
    // Reading from the highest balance down, the rows must run 30 to 29, 29 to 28 and so on to 1
    // to 0. Had two fills read the same balance, a value would appear twice and break the chain,
    // even if the number of rows were right.
    double before = 30;
    for (q.first(); !q.eof(); q.next()) {
        EXPECT_EQ(q.num("jyqkye"), before);
        EXPECT_EQ(q.num("jyhkye"), before - 1);
        before -= 1;
    }
}

// ---------------------------------------------------------------- tolls

TEST_F(TripCostsTest, EtcTollBelowZeroAsksFirstAndDeletesRefundOnlyTheCard) {
    Saved paid;
    ASSERT_FALSE(SaveEtcToll(toll("30", true), false, &paid));
    EXPECT_EQ(etcBalance(), 70);
    Query row;
    row.sql("select * from x_etcxhb where zddjh= :n").bind("n", paid.number).open();
    EXPECT_EQ(QStringList({Fmt::number(row.num("qye")), Fmt::number(row.num("xhje")), Fmt::number(row.num("xye")),
                           row.str("djh"), row.str("etcbh")}),
              QStringList({"100", "30", "70", "ET24030500100001", "E1"}));

    // 100 more would leave −30: the save stops and asks.
    const auto ask = SaveEtcToll(toll("100", true), false);
    ASSERT_TRUE(ask);
    // This is a question rather than a plain refusal: the special column value tells the caller to
    // ask the user, and the same toll goes through when saved again with the second argument true.
    EXPECT_EQ(ask->column, kNegativeBalance);
    EXPECT_EQ(etcBalance(), 70);
    EXPECT_EQ(rowCount("x_etcxhb"), 1);
    Saved over;
    ASSERT_FALSE(SaveEtcToll(toll("100", true), true, &over));
    // 70 − 100 = −30: once agreed to, the card may go below zero, unlike a fuel card.
    EXPECT_EQ(etcBalance(), -30);

    Saved cash;
    ASSERT_FALSE(SaveCashToll(toll("8", false), &cash));
    // A cash line names no card, so deleting it must leave the balance at −30. Deleting the ETC
    // line of 100 afterwards brings it back to 70.
    DeleteLine(Kind::Toll, idOf("x_etcxhb", "zddjh", cash.number));
    EXPECT_EQ(etcBalance(), -30);
    DeleteLine(Kind::Toll, idOf("x_etcxhb", "zddjh", over.number));
    EXPECT_EQ(etcBalance(), 70);
    EXPECT_EQ(ledger(over.number).rowCount(), 0);
    EXPECT_EQ(ledger(cash.number).rowCount(), 0);
    EXPECT_EQ(rowCount("x_etcxhb"), 1);

    // The number retyped after the lookup names another card than the one looked up: refused,
    // so the row never names one card and charges another.
    Query().sql("insert into x_etcb(etcbh,cphm,ye,djh) values('E2','浙B99999',500,'ET24030500100002')").exec();
    Toll retyped = toll("5", true);
    retyped.etcbh = QStringLiteral("E2");
    // Going below zero is agreed to in advance, so the mismatch of the cards is the one thing left
    // that can stop this save.
    const auto mixed = SaveEtcToll(retyped, true);
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->message, QStringLiteral("ETC编号“E2”不是查找到的ETC卡（E1），请点“>>>”重新查找ETC卡！"));
    EXPECT_EQ(mixed->column, QStringLiteral("etcbh"));
    // Both cards are checked, since the charge could have gone to either: the one found by djh or
    // the one typed as etcbh.
    EXPECT_EQ(etcBalance(), 70);
    EXPECT_EQ(*EtcBalance(QStringLiteral("ET24030500100002")), 500);
    EXPECT_EQ(rowCount("x_etcxhb"), 1);

    // No card looked up: refused.
    Toll none = toll("5", true);
    none.etcbh.clear();
    EXPECT_EQ(SaveEtcToll(none, true)->message, QStringLiteral("ETC编号不能为空！"));
}

// ---------------------------------------------------------------- other fees

TEST_F(TripCostsTest, BatchNeedsACategoryAndATickAndAnEditMovesTheLedgerAmount) {
    const QString day = QStringLiteral("2024-03-05");
    const FeeEntry e{QStringLiteral("杂费"), QStringLiteral("装卸费"), QStringLiteral("50")};
    // The first call has an entry but no category, the second a category but no entry, so each
    // message is provoked on its own.
    EXPECT_EQ(SaveOtherFeeBatch(m_trip, {}, {e}, day, {})->message, QStringLiteral("请先选择一个费用类别！"));
    EXPECT_EQ(SaveOtherFeeBatch(m_trip, QStringLiteral("杂费"), {}, day, {})->message,
              QStringLiteral("请选择要添加的费用！"));
    EXPECT_EQ(rowCount("x_btqtfyb"), 0);

    QStringList numbers;
    ASSERT_FALSE(SaveOtherFeeBatch(m_trip, QStringLiteral("杂费"), {e}, day, QStringLiteral("老李"), &numbers));
    // A fee is edited by its number and not by an iid. The new amount has to reach both the fee
    // row and the ledger row, otherwise the trip's costs and the ledger would differ.
    ASSERT_FALSE(EditOtherFee(numbers.value(0), QStringLiteral("杂费"), QStringLiteral("装卸费"), {}, "80"));
    Query q = ledger(numbers.value(0));
    EXPECT_EQ(q.num("je"), 80);
    EXPECT_EQ(q.str("fylb"), kOtherFee);
    EXPECT_EQ(Query().sql("select xhje from x_btqtfyb").open().num("xhje"), 80);
    EXPECT_EQ(EditOtherFee(numbers.value(0), {}, {}, {}, "8O")->message, QStringLiteral("金额格式不对！"));
}

TEST_F(TripCostsTest, FeeNameEditorReplacesTheSameCategoryAndNameAndTheCatalogueFillsAFee) {
    FeeNameSaved how{};
    ASSERT_FALSE(SaveFeeName(QStringLiteral("杂费"), QStringLiteral("停车费"), {}, "10", &how));
    EXPECT_EQ(how, FeeNameSaved::Added);
    ASSERT_FALSE(SaveFeeName(QStringLiteral("路桥"), QStringLiteral("停车费"), {}, "20", &how));
    // Category and name together identify an entry. 停车费 under 杂费 is replaced, its namesake under
    // 路桥 is left alone, and two rows remain after three saves.
    ASSERT_FALSE(SaveFeeName(QStringLiteral("杂费"), QStringLiteral("停车费"), {}, "15", &how));
    EXPECT_EQ(how, FeeNameSaved::Replaced);
    EXPECT_EQ(rowCount("x_fymcb2"), 2);
    EXPECT_EQ(FeeCategories(), QStringList({"杂费", "路桥"}));
    const FeeEntry e = CatalogueEntry(QStringLiteral("停车费"));   // the first the database returns
    // The lookup goes by name alone although two categories share it. One entry is taken whole, so
    // the price 20 must come with 路桥 and not with the 15 of 杂费.
    EXPECT_EQ(e.fylx, QStringLiteral("路桥"));
    EXPECT_EQ(e.je, QStringLiteral("20"));
    // An unknown name gives an empty entry, not an error.
    EXPECT_EQ(CatalogueEntry(QStringLiteral("无此费")).fylx, QString());
    EXPECT_EQ(SaveFeeName({}, QStringLiteral("x"), {}, {})->message, QStringLiteral("费用类别，不能为空！"));
    EXPECT_EQ(SaveFeeName(QStringLiteral("x"), {}, {}, {})->message, QStringLiteral("费用名称不能为空！"));
}

// ---------------------------------------------------------------- tyres, repairs, washes

TEST_F(TripCostsTest, TyreSavedWithNothingGetsItsLedgerRowWhenEditedToAnAmount) {
    Saved t;
    ASSERT_FALSE(SaveTyre(tyre(""), &t));
    EXPECT_EQ(ledger(t.number).rowCount(), 0);
    // Fetched once and used for the edits and for the attempt after the deletion; the iid stays
    // the same while the line is edited.
    const qint64 iid = idOf("cl_ltb", "djh", t.number);
    // The first value is the amount. As the line had none before, there is no ledger row to change
    // and the edit has to create one, taking plate and fleet from what is already stored.
    ASSERT_FALSE(EditTyre(iid, {"800", "换前轮", "X1", "米其林", "11R22.5", "J9"}));
    Query l = ledger(t.number);
    ASSERT_EQ(l.rowCount(), 1);
    EXPECT_EQ(QStringList({l.str("fylb"), Fmt::number(l.num("je")), l.str("cphm"), l.str("jsrxm"), l.str("sscd")}),
              QStringList({kTyreFee, "800", "浙A12345", "", "一车队"}));
    // This time the ledger row exists, so it must be changed from 800 to 900; adding a second row
    // would charge the tyre twice.
    ASSERT_FALSE(EditTyre(iid, {"900", {}, {}, {}, {}, {}}));
    EXPECT_EQ(ledger(t.number).num("je"), 900);
    EXPECT_EQ(rowCount("cl_xhmxb"), 1);

    // A line deleted at another workstation is reported, not silently skipped.
    exec("delete from cl_ltb");
    EXPECT_EQ(EditTyre(iid, {"1", {}, {}, {}, {}, {}})->message, QStringLiteral("该记录已被删除，无法修改！"));
}

TEST_F(TripCostsTest, DeletingATyreLineTakesEveryRowOfItsNumberAndRepairEditsFollowTheLedger) {
    Saved t;
    ASSERT_FALSE(SaveTyre(tyre("800"), &t));
    // The tyre window of the running costs keeps several tyres under one number.
    Query().sql("insert into cl_ltb(cphm,djh,je) values('浙A12345', :d, 0)").bind("d", t.number).exec();
    // Two lines now share the number, and it does not matter which iid is found: the deletion goes
    // by the number of that line and takes both, along with the ledger row.
    DeleteLine(Kind::Tyre, idOf("cl_ltb", "djh", t.number));
    EXPECT_EQ(rowCount("cl_ltb"), 0);
    EXPECT_EQ(rowCount("cl_xhmxb"), 0);

    Saved r;
    ASSERT_FALSE(SaveService(Kind::Repair, service("补胎", "60"), &r));
    // The values after the iid are name and amount, then one more text. The amount must move in
    // the ledger row of the same number as well.
    ASSERT_FALSE(EditService(Kind::Repair, idOf("x_btclwxb", "zddjh", r.number), "换胎", "90", "急"));
    EXPECT_EQ(ledger(r.number).num("je"), 90);
    EXPECT_EQ(Query().sql("select fymc from x_btclwxb").open().str("fymc"), QStringLiteral("换胎"));
    // A repair needs its name; a wash does not.
    EXPECT_EQ(SaveService(Kind::Repair, service("", "5"))->message, QStringLiteral("维修名称不能为空！"));
    EXPECT_FALSE(SaveService(Kind::Wash, service("", "5")));
    // An empty amount is refused for a service, whereas a tyre or a cash fill may be saved without
    // one.
    EXPECT_EQ(SaveService(Kind::Wash, service("", ""))->message, QStringLiteral("本次金额不能为空！"));
}

// ---------------------------------------------------------------- the cost lists

TEST_F(TripCostsTest, TabFiltersNarrowTheirOwnList) {
    ASSERT_FALSE(SaveFuel(fuel("油卡", "Y1", "10")));
    ASSERT_FALSE(SaveFuel(fuel("现金", "", "20")));
    ASSERT_FALSE(SaveEtcToll(toll("3", true), false));
    ASSERT_FALSE(SaveCashToll(toll("4", false)));
    const struct {
        const char* what;
        Kind kind;
        // The positions used are plate or ETC number, first day, fleet (fourth), trip, card number
        // and way of payment. For tolls the first one matches either the start of the ETC number
        // or a part of the plate: "E" finds E1 but not the cash toll, which has no card, and
        // "A123" finds both by their plate.
        TabFilter f;
        int rows;
    } cases[] = {
        {"fuel, every trip", Kind::Fuel, {}, 2},
        {"fuel by card number", Kind::Fuel, {{}, {}, {}, {}, {}, "Y1", {}}, 1},
        {"fuel paid in cash", Kind::Fuel, {{}, {}, {}, {}, {}, {}, "现金"}, 1},
        {"fuel outside the dates", Kind::Fuel, {{}, "2024-03-06", {}, {}, {}, {}, {}}, 0},
        {"fuel of another trip", Kind::Fuel, {{}, {}, {}, {}, "YS1", {}, {}}, 0},
        {"tolls by ETC number prefix", Kind::Toll, {"E", {}, {}, {}, {}, {}, {}}, 1},
        {"tolls by plate", Kind::Toll, {"A123", {}, {}, {}, {}, {}, {}}, 2},
        {"tolls in cash", Kind::Toll, {{}, {}, {}, {}, {}, {}, "过路费现金"}, 1},
        {"tolls of another fleet", Kind::Toll, {{}, {}, {}, "二车队", {}, {}, {}}, 0},
    };
    for (const auto& c : cases) {
        Query list, sums;
        BuildList(c.kind, c.f, list, sums);
        list.open();
        EXPECT_EQ(list.rowCount(), c.rows) << c.what;
    }
    Query list, sums;
    // The date is checked while the queries are being built, so the error comes before either of
    // them is opened.
    EXPECT_THROW(BuildList(Kind::Wash, {{}, "05/03/2024", {}, {}, {}, {}, {}}, list, sums), InputError);
}

}  // namespace

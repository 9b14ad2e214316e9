/*
 * Checks the fuel-fill rules twice over: first as plain calculations on text values, with no
 * fixture, then through their effects on the database that FuelDbTest sets up. The database tests
 * save fills with Costs::SaveFuel, change them with Fuel::SaveEdit, and read tables, card balances
 * and odometers back. Both save calls give a result that tests false when the save went through
 * and carries a message when it was refused, hence the ASSERT_FALSE around them. The expected
 * balances start from 1000 on K1 and 500 on K2. Steps within a test build on each other, so their
 * order matters.
 */
#include "core/formats.h"
#include "core/numbering.h"
#include "core/query.h"
#include "core/rights.h"
#include "core/session.h"
#include "running/fuel.h"
#include "support/drive.h"
#include "support/fuelfixture.h"
#include "costs/costlines.h"

using drive::exec;
using drive::rowCount;

namespace {

class FuelTest : public FuelDbTest {
protected:
    // Loads a stored fill as an unchanged edit, so a test alters just the fields it is about. The
    // fields are read straight after open(), so iid must name an existing row. bclc is left unset:
    // the edit carries no new odometer reading until the test gives one.
    static Fuel::Edit editOf(qint64 iid) {
        Query q;
        q.sql("select * from cl_jyjlb where iid= :iid").bind("iid", iid).open();
        Fuel::Edit e;
        e.cphm = q.str("cphm");
        e.jydrq = Fmt::date(q.date("jydrq"));
        e.fkfs = q.str("fkfs");
        e.ykbh = q.str("ykbh");
        e.je = Fmt::number(q.num("je"));
        e.sclc = Fmt::number(q.num("sclc"));
        return e;
    }
};

}  // namespace

// The amount, litres and consumption rules of the edit dialog (the new-fill dialog's are the
// fuel line's, tests/costs).
TEST(FuelRules, AmountLitresAndConsumption) {
    struct Case {
        const char* rule;
        QString dj, je, jyl;
        QString wantDj, wantJe, wantJyl;
    };
    using Costs::FuelAmounts;
    // 600 / 7.35 = 81.632..., expected as 81.63 in place of the 68.03 given. 7.35 * 70 = 514.5
    // replaces the 500. The price stays as it was in both cases.
    const Case cases[] = {
        {"editAmount", "7.35", "600", "68.03", "7.35", "600", "81.63"},
        {"editLitres", "7.35", "500", "70", "7.35", "514.5", "70"},  // not rounded
    };
    for (const Case& c : cases) {
        FuelAmounts a{c.dj, c.je, c.jyl};
        const QString rule = QString::fromLatin1(c.rule);
        if (rule == "editAmount") Fuel::EditAmountChanged(a.dj, a.je, a.jyl);
        // The two functions take je and jyl in opposite order: the edited value comes second, the
        // recalculated one last.
        if (rule == "editLitres") Fuel::EditLitresChanged(a.dj, a.jyl, a.je);
        EXPECT_EQ(a.dj, c.wantDj) << c.rule << " " << c.je.toStdString();
        EXPECT_EQ(a.je, c.wantJe) << c.rule << " " << c.je.toStdString();
        EXPECT_EQ(a.jyl, c.wantJyl) << c.rule << " " << c.je.toStdString();
    }

    struct Leg {
        Fuel::Figures in;
        QString je, jyl;
        Fuel::Figures want;
    };
    // In the first leg 12500 - 12000 = 500, then 450 / 500 = 0.9 and 60 * 100 / 500 = 12. The last
    // leg has a distance of 300 but no amount, and then scbglyh stays blank too, although 60
    // litres are given.
    const Leg legs[] = {
        {{"12500", "12000", "", "", ""}, "450", "60", {"12500", "12000", "500", "0.9", "12"}},
        {{"12000", "12000", "", "", ""}, "450", "60", {"12000", "12000", "0", "", ""}},   // no leg: no figures
        {{"", "12000", "", "", ""}, "450", "60", {"", "12000", "", "", ""}},
        {{"12300", "12000", "", "", ""}, "", "60", {"12300", "12000", "300", "", ""}},
    };
    for (const Leg& l : legs) {
        Fuel::Figures f = l.in;
        // Has to run before AfterLeg, whose figures are divided by the distance worked out here.
        Fuel::AfterReadings(f);
        Fuel::AfterLeg(f, l.je, l.jyl);
        EXPECT_EQ(f.scxc, l.want.scxc);
        EXPECT_EQ(f.scyh, l.want.scyh);
        EXPECT_EQ(f.scbglyh, l.want.scbglyh);
    }
    QString scyh;
    Fuel::EditLegChanged("300", "450", scyh);
    EXPECT_EQ(scyh, QStringLiteral("1.5"));
}

TEST_F(FuelTest, CardFillEditMovingToAnotherCardAndDeleteKeepBothBalances) {
    auto f = fill("浙A1", "油卡", "K1", "300");
    f.sclc = QStringLiteral("12000");
    ASSERT_FALSE(Costs::SaveFuel(f));
    const qint64 iid = lastIid();
    EXPECT_EQ(balance("K1"), 700);
    // These queries name no fill, so they rely on the tables holding just this one.
    EXPECT_EQ(value("select jyqkye as v from cl_jyjlb"), 1000);
    EXPECT_EQ(value("select jyhkye as v from cl_jyjlb"), 700);
    EXPECT_EQ(value("select je as v from cl_xhmxb where fylb='加油费' and srbz='支出'"), 300);
    EXPECT_EQ(odometer("浙A1"), 12000);   // no reading: the odometer stays

    // Same card, new amount: the difference moves.
    Fuel::Edit e = editOf(iid);
    e.je = "350";
    ASSERT_FALSE(Fuel::SaveEdit(iid, e));
    // 1000 - 350 = 650. Charging 350 on top of the first 300 would leave 350.
    EXPECT_EQ(balance("K1"), 650);
    // Another card: the first gets everything back, the second pays.
    e.ykbh = "K2";
    e.bclc = "12600";
    ASSERT_FALSE(Fuel::SaveEdit(iid, e));
    EXPECT_EQ(balance("K1"), 1000);
    EXPECT_EQ(balance("K2"), 150);
    EXPECT_EQ(value("select je as v from cl_xhmxb"), 350);
    EXPECT_EQ(odometer("浙A1"), 12600);
    // More than the new card holds: refused, nothing moves.
    e.je = "600";
    // Even with the fill's present 350 given back, K2 would hold 150 + 350 = 500, less than 600.
    const auto refused = Fuel::SaveEdit(iid, e);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message, QStringLiteral("油卡余额不够本次付款，请先充值"));
    EXPECT_EQ(balance("K2"), 150);
    EXPECT_EQ(value("select je as v from cl_jyjlb"), 350);
    // Edited to cash: the card gets its money back.
    e.je = "350";
    e.fkfs = "现金";
    e.ykbh.clear();
    ASSERT_FALSE(Fuel::SaveEdit(iid, e));
    EXPECT_EQ(balance("K2"), 500);
    e.fkfs = "油卡";
    e.ykbh = "K2";
    ASSERT_FALSE(Fuel::SaveEdit(iid, e));
    EXPECT_EQ(balance("K2"), 150);

    Costs::DeleteLine(Costs::Kind::Fuel, iid);
    // The fill is on K2 at this point, so 150 + 350 = 500 goes back there. K1 was repaid when the
    // fill moved and must not be credited again.
    EXPECT_EQ(balance("K2"), 500);
    EXPECT_EQ(balance("K1"), 1000);
    EXPECT_EQ(rowCount("cl_jyjlb"), 0);
    EXPECT_EQ(rowCount("cl_xhmxb"), 0);
    EXPECT_EQ(odometer("浙A1"), 12000);   // its latest fill: the odometer it carried
}

TEST_F(FuelTest, ListFiltersOrdersAndKeepsAnOperatorInHisFleet) {
    // The three amounts differ, so je alone tells which fills a search returned and in what order.
    ASSERT_FALSE(Costs::SaveFuel(fill("浙B2", "现金", "", "100", "2024-03-01")));
    ASSERT_FALSE(Costs::SaveFuel(fill("浙A1", "油卡", "K1", "200", "2024-03-02")));
    ASSERT_FALSE(Costs::SaveFuel(fill("浙A1", "现金", "", "300", "2024-03-03")));
    // The boxes are, in order: plate, first day, last day, card, fleet, payment and sorting.
    // Shorter lists are padded with empty strings, which filter nothing.
    auto list = [](QStringList boxes) {
        while (boxes.size() < 7) boxes << QString();
        Query q;
        Search::Build(q, Fuel::ListSearch(), boxes);
        q.open();
        return drive::column(q, "je");
    };
    EXPECT_EQ(list({}), QStringList({"100", "200", "300"}));
    EXPECT_EQ(list({"", "", "", "", "", "", Fuel::kByPlate}), QStringList({"200", "300", "100"}));
    EXPECT_EQ(list({"浙A"}), QStringList({"200", "300"}));
    EXPECT_EQ(list({"A1"}), QStringList());   // the plate is a prefix
    // Both ends of the period are included, so a single day can be asked for.
    EXPECT_EQ(list({"", "2024-03-02", "2024-03-02"}), QStringList({"200"}));
    EXPECT_EQ(list({"", "", "", "K1"}), QStringList({"200"}));
    EXPECT_EQ(list({"", "", "", "", "", "现金"}), QStringList({"100", "300"}));
    EXPECT_EQ(list({"", "", "", "", "二车队", "所有"}), QStringList({"100"}));
    SessionFleet = QStringLiteral("一车队");
    // Asking for all fleets does not widen a bound session: the 100 of 浙B2 stays out.
    EXPECT_EQ(list({"", "", "", "", kAllFleets, "所有"}), QStringList({"200", "300"}));
}

TEST_F(FuelTest, StatisticsGroupInSqlAndTheDetailFollowsTheGroup) {
    ASSERT_FALSE(Costs::SaveFuel([] { auto f = fill("浙A1", "油卡", "K1", "300", "2024-03-01"); f.jyl = "40"; return f; }()));
    ASSERT_FALSE(Costs::SaveFuel([] { auto f = fill("浙B2", "现金", "", "450", "2024-03-02"); f.jyl = "60"; return f; }()));
    ASSERT_FALSE(Costs::SaveFuel([] { auto f = fill("浙A1", "现金", "", "100", "2024-03-03"); f.jyl = "10"; return f; }()));
    // Boxes 1 to 4 are payment, fleet, first day and last day. The caller keeps q because
    // OpenStatsDetail needs it afterwards.
    auto run = [](Fuel::Grouping g, const QStringList& boxes, Query& q) {
        Search::Build(q, Fuel::StatsSearch(g), boxes);
        q.open();
    };
    Query q;
    run(Fuel::Grouping::Vehicle, {"", "所有", kAllFleets, "2024-03-01", "2024-03-31"}, q);
    EXPECT_EQ(drive::column(q, "cphm"), QStringList({"浙A1", "浙B2"}));
    // 浙A1 adds up its two fills, 40 + 10 = 50 litres and 300 + 100 = 400, while 浙B2 has a single
    // one.
    EXPECT_EQ(drive::column(q, "expr1001"), QStringList({"50", "60"}));
    EXPECT_EQ(drive::column(q, "expr1002"), QStringList({"400", "450"}));
    run(Fuel::Grouping::Vehicle, {"", "现金", kAllFleets, "", ""}, q);
    EXPECT_EQ(drive::column(q, "expr1002"), QStringList({"100", "450"}));
    // The detail takes its group from the row q stands on, here 浙A1. The cash filter is passed
    // along as well, which leaves out that vehicle's card fill of 300.
    q.first();
    Query detail;
    Fuel::OpenStatsDetail(Fuel::Grouping::Vehicle, detail, q, {"", "现金", kAllFleets, "", ""});
    EXPECT_EQ(drive::column(detail, "je"), QStringList({"100"}));
    run(Fuel::Grouping::Vehicle, {"", "所有", "二车队", "", ""}, q);
    EXPECT_EQ(drive::column(q, "cphm"), QStringList({"浙B2"}));

    // Per card: card payments only, whatever 是否油卡 shows.
    run(Fuel::Grouping::Card, {"", "现金", kAllFleets, "", ""}, q);
    EXPECT_EQ(drive::column(q, "ykbh"), QStringList({"K1"}));
    EXPECT_EQ(drive::column(q, "yqzmc"), QStringList({""}));
    EXPECT_EQ(drive::column(q, "expr1002"), QStringList({"300"}));
    q.first();
    // The detail has to ignore the cash box just as the summary does, or it would list nothing
    // under a total of 300.
    Fuel::OpenStatsDetail(Fuel::Grouping::Card, detail, q, {"", "现金", kAllFleets, "", ""});
    EXPECT_EQ(drive::column(detail, "je"), QStringList({"300"}));
}

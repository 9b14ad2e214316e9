/*
 * Exercises the fuel side of the costs code at two levels. The first test feeds typed texts
 * through the amount and litres rules; the others save and delete fills through the fixture, then
 * read back the tables, the card balance and the vehicle's odometer. A save answers with a refusal
 * or with nothing, so a true result means that it was turned down.
 */
#include "core/query.h"
#include "costs/costlines.h"
#include "running/fuel.h"
#include "support/drive.h"
#include "support/fuelfixture.h"

using drive::rowCount;

namespace {
using FuelTest = FuelDbTest;
}  // namespace

// The amount and litres rules of the new-fill dialogs (the trip's and the fuel record's).
TEST(FuelRules, AmountAndLitresOfANewFill) {
    struct Case {
        const char* rule;
        QString dj, je, jyl;
        QString wantDj, wantJe, wantJyl;
    };
    using Costs::FuelAmounts;
    // Litres are amount / price at two decimals: 500 / 7.35 = 68.027 gives 68.03. Going back, the
    // amount becomes a whole number: 68.1 * 7.35 = 500.535 gives 501 and replaces the 500.5 typed.
    const Case cases[] = {
        {"amount", "7.35", "500", "", "7.35", "500", "68.03"},     // leaving 金额
        {"litres", "7.35", "500", "68.03", "7.35", "500", "68.03"}, // 500.0205 rounds to 500
        {"compute", "7.35", "500.5", "9", "7.35", "500.5", "68.1"},
        {"litres", "7.35", "500.5", "68.1", "7.35", "501", "68.1"},
        {"compute", "0", "300", "", "0", "300", "0"},               // price 0: litres stay 0
        {"amount", "0", "300", "", "0", "300", ""},
        {"amount", "abc", "300", "", "1", "300", "300"},            // a price that does not read is 1
        {"amount", "7.5", "300", "12", "7.5", "300", "12"},         // litres given: kept
        {"compute", "", "300", "12", "", "300", "0"},
        {"compute", "7.5", "", "12", "7.5", "", "12"},              // no amount: nothing
        {"litres", "7.5", "9", "x", "7.5", "9", "x"},               // litres that do not read
    };
    for (const Case& c : cases) {
        FuelAmounts a{c.dj, c.je, c.jyl};
        const QString rule = QString::fromLatin1(c.rule);
        if (rule == "amount") Costs::AfterAmount(a);
        if (rule == "litres") Costs::AfterLitres(a);
        if (rule == "compute") Costs::ComputeLitres(a);
        EXPECT_EQ(a.dj, c.wantDj) << c.rule << " " << c.je.toStdString();
        EXPECT_EQ(a.je, c.wantJe) << c.rule << " " << c.je.toStdString();
        EXPECT_EQ(a.jyl, c.wantJyl) << c.rule << " " << c.je.toStdString();
    }
}

// The fuel line's own rules: its checks in order, its card debit and the vehicle's odometer.
TEST_F(FuelTest, SaveRefusesInTheOrderOfTheChecksAndWritesNothing) {
    struct Case {
        Costs::FuelFill f;
        const char* message;
    };
    auto noPlate = fill("", "现金", "", "100");
    auto noDate = fill("浙A1", "现金", "", "100", "");
    auto noDateNoPayment = fill("浙A1", "", "", "100", "");   // the date is asked first
    auto noPayment = fill("浙A1", "", "", "100");
    auto badDate = fill("浙A1", "现金", "", "100", "2024-13-40");
    auto noCard = fill("浙A1", "油卡", "", "100");
    auto cashCard = fill("浙A1", "现金", "K1", "100");
    // One hundredth above the 500 on K2, so the comparison with the balance has to be exact.
    auto short_ = fill("浙A1", "油卡", "K2", "500.01");
    auto other = fill("浙A1", "支票", "", "100");
    const Case cases[] = {
        {noPlate, "车牌号码不能为空！"},
        {noDate, "加油日期不能为空！"},
        {noDateNoPayment, "加油日期不能为空！"},
        {noPayment, "付款方式不能为空！"},
        {badDate, "加油日期格式不对！"},
        {noCard, "油卡编号不能为空！"},
        {cashCard, "付款方式为现金时，油卡编号应为空！"},
        {short_, "油卡余额不够本次付款，请先充值"},
        {other, "付款方式只能是“现金”或“油卡”！"},
    };
    for (const Case& c : cases) {
        const auto r = Costs::SaveFuel(c.f);
        // Stops here if the save went through, since the next line reads the refusal's message.
        ASSERT_TRUE(r) << c.message;
        EXPECT_EQ(r->message, QString::fromUtf8(c.message));
    }
    // Checked once after the loop: a row or a debit left by a refused case would show here.
    EXPECT_EQ(rowCount("cl_jyjlb"), 0);
    EXPECT_EQ(rowCount("cl_xhmxb"), 0);
    EXPECT_EQ(balance("K2"), 500);

    // The whole balance passes and leaves 0.
    ASSERT_FALSE(Costs::SaveFuel(fill("浙B2", "油卡", "K2", "500")));
    EXPECT_EQ(balance("K2"), 0);
    EXPECT_EQ(value("select jyhkye as v from cl_jyjlb"), 0);
}

// Saves fills of two successive days, then deletes them oldest first, to show that a deletion
// moves the odometer back just when it takes the newest line. bclc is the reading that reaches the
// vehicle.
TEST_F(FuelTest, OdometerIsWrittenOnlyWithAReadingAndGoesBackOnlyFromTheLatestFill) {
    auto first = fill("浙A1", "现金", "", "100", "2024-03-01");
    first.sclc = "12000";
    first.bclc = "12400";
    ASSERT_FALSE(Costs::SaveFuel(first));
    // Kept now, because lastIid() names the second fill once that is saved.
    const qint64 firstIid = lastIid();
    EXPECT_EQ(odometer("浙A1"), 12400);
    auto second = fill("浙A1", "现金", "", "100", "2024-03-02");
    second.sclc = "12400";
    second.bclc = "12900";
    ASSERT_FALSE(Costs::SaveFuel(second));
    EXPECT_EQ(odometer("浙A1"), 12900);
    EXPECT_EQ(Fuel::VehicleOdometer("浙A1"), QStringLiteral("12900"));
    // The limit is exclusive: midnight of 2 March finds the 12400 of 1 March, not the second
    // fill's 12900, and midnight of 1 March finds nothing.
    EXPECT_EQ(*Fuel::ReadingBefore("浙A1", QDateTime(QDate(2024, 3, 2), QTime())), QStringLiteral("12400"));
    EXPECT_FALSE(Fuel::ReadingBefore("浙A1", QDateTime(QDate(2024, 3, 1), QTime())));

    // An earlier fill deleted: the vehicle keeps its newest reading.
    Costs::DeleteLine(Costs::Kind::Fuel, firstIid);
    EXPECT_EQ(odometer("浙A1"), 12900);
    Costs::DeleteLine(Costs::Kind::Fuel, lastIid());
    // The first fill's row is gone by now; 12400 agrees with the sclc of the line just deleted.
    EXPECT_EQ(odometer("浙A1"), 12400);
}

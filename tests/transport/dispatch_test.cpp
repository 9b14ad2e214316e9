// Dispatch and return of a vehicle: the states, the dispatch row, the application, the
// ledger rows of a return, two workstations using one application; the board's queries.
#include "core/rights.h"
#include "core/session.h"
#include "support/concurrent.h"
#include "support/drive.h"
#include "support/fixtures.h"
#include "support/testenv.h"
#include "transport/dispatch.h"


using namespace drive;

namespace {

// Exercises dispatching a vehicle, booking its return, printing the sheet and listing the board,
// with the results read back from the database. A test normally saves a dispatch from a complete
// set of form texts, asks for the trip to return and hands that trip to the return save. Vehicle
// state, trip row, application state and ledger are then checked with separate queries. The
// session's user and fleet are globals set for each test, so a test may change them freely. The
// save calls give back a refusal, or nothing on success, which is why success reads as a false
// result.
class DispatchTest : public DbTest {
protected:
    // Two fleets, two brands and one plate with a blank inside give the filters something to tell
    // apart. The first update touches every vehicle, so the 解放 brand has to be set after it.
    void SetUp() override {
        DbTest::SetUp();
        AddVehicle("甘A001", "一车队");
        AddVehicle("甘A 002", "二车队");
        AddVehicle("陕B003", "二车队");
        Query().sql("update cl_cldab set dqzt='可用', clpp='东风', clxh='EQ1090'").exec();
        Query().sql("update cl_cldab set clpp='解放' where cphm='陕B003'").exec();
        SessionUserCode = "op1";
        SessionFleet = kAllFleets;
    }
    // A form that saves as it stands; tests blank or replace single entries. Yjhcsj and Ccbz are
    // left empty on purpose, and without a second argument no application is named.
    static Dispatch::Texts dispatch(const QString& plate, const QString& application = {}) {
        return {{"cphm", plate},         {"sqdh", application}, {"Ycbm", "运输部"},   {"Ccsj", "2024-05-06"},
                {"yclx", "职员"},        {"Ycrxm", "张三"},      {"Sxry", "李四"},     {"Jsrxm", "王五"},
                {"Toaddr", "兰州"},      {"Ccyy", "送货"},      {"Cclc", "1000"},     {"Yjhcsj", ""},
                {"Ccbz", ""},            {"wldw", "兰州钢厂"}};
    }
    // Times of day come apart from the dates in the texts: 2024-05-06 in Ccsj and 08:00 here make
    // the stored dispatch time 2024-05-06 08:00.
    static const Dispatch::Times kTimes;
    static QString state(const QString& plate) {
        return Query().sql("select dqzt from cl_cldab where cphm= :c").bind("c", plate).open().str("dqzt");
    }
    static void addApplication(const char* number, const char* state) {
        Query().sql("insert into cl_ycsqb(sqdh,dqzt,sfgb) values(:n,:s,'否')").bind("n", number).bind("s", state).exec();
    }
    static QString applicationState(const char* number) {
        return Query().sql("select dqzt from cl_ycsqb where sqdh= :n").bind("n", number).open().str("dqzt");
    }
    // EXPECT does not stop the caller, so after a refusal the test goes on with a default Saved
    // and reports the refusal's message.
    static Dispatch::Saved mustSave(const Dispatch::Texts& t) {
        Dispatch::Saved saved;
        const auto r = Dispatch::Save(t, kTimes, &saved);
        EXPECT_FALSE(r) << r->message.toStdString();
        return saved;
    }
    // Selects by document number, not by row id, so rows of other documents stay out. The query
    // comes back open and can be walked more than once.
    static Query ledger(const QString& number) {
        Query q;
        q.sql("select * from cl_xhmxb where djh= :d order by fylb").bind("d", number).open();
        return q;
    }
};
const Dispatch::Times DispatchTest::kTimes{QTime(8, 0), QTime(18, 0)};

TEST_F(DispatchTest, DispatchThenReturnBooksTheTripAndFreesTheVehicle) {
    const Dispatch::Saved saved = mustSave(dispatch("甘A001"));
    EXPECT_EQ(saved.fleet, "一车队");
    EXPECT_EQ(state("甘A001"), "出车");
    Query row;
    row.sql("select * from cl_ccdjb").open();
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_TRUE(saved.number.startsWith("SQ"));
    EXPECT_EQ(row.str("rsqdh"), saved.number);
    EXPECT_EQ(row.dateTime("Ccsj"), QDateTime(QDate(2024, 5, 6), QTime(8, 0)));
    // Yjhcsj was empty, so its 18:00 is dropped and the column stays null; an empty application
    // number is stored as null too.
    EXPECT_TRUE(row.isNull("Yjhcsj"));
    EXPECT_TRUE(row.isNull("Hcsj"));
    EXPECT_TRUE(row.isNull("sqdh"));
    EXPECT_EQ(row.str("sscd"), "一车队");
    EXPECT_EQ(row.str("Czy"), "op1");

    const auto trip = Dispatch::TripToReturn("甘A001");
    ASSERT_TRUE(trip);
    EXPECT_EQ(trip->number, saved.number);
    EXPECT_EQ(trip->driver, "王五");
    EXPECT_EQ(trip->startOdometer, 1000);
    // Out at 08:00 and back at 20:00 the same day: half a day.
    EXPECT_EQ(Dispatch::DaysOut(trip->start, QDateTime(QDate(2024, 5, 6), QTime(20, 0))), 0.5);
    // 49 hours, from 08:00 on the 6th to 09:00 on the 8th, count as 2 days: the odd hour adds
    // nothing, while the 12 hours above made a half.
    EXPECT_EQ(Dispatch::DaysOut(trip->start, QDateTime(QDate(2024, 5, 8), QTime(9, 0))), 2.0);

    // The figures fit the dispatch: 1250 less the starting 1000 is the 250 in Bcxc. Glf is left
    // empty to show what becomes of an item without an amount.
    Dispatch::Texts back{{"cphm", "甘A001"}, {"Hcsj", "2024-05-06"}, {"Hclc", "1250"}, {"Bcxc", "250"},
                         {"Ccts", "0.5"},    {"Yfsr", "3000"},       {"Btbz", "0.8"},  {"Glbt", "200"},
                         {"Clbt", "50"},     {"Glf", ""},            {"Tcwz", "一号库"}};
    QString fleet;
    const auto r = Dispatch::SaveReturn(*trip, back, QTime(20, 0), &fleet);
    ASSERT_FALSE(r) << r->message.toStdString();
    EXPECT_EQ(fleet, "一车队");
    EXPECT_EQ(state("甘A001"), "可用");
    // The return odometer is carried over to the vehicle's own record.
    EXPECT_EQ(Query().sql("select sclcr from cl_cldab where cphm='甘A001'").open().num("sclcr"), 1250);
    // Runs the same select again; the query still holds the row as it was before the return.
    row.reopen();
    EXPECT_EQ(row.dateTime("Hcsj"), QDateTime(QDate(2024, 5, 6), QTime(20, 0)));
    EXPECT_EQ(row.num("Bcxc"), 250);
    // An empty fee is stored as 0 in the trip row, though it gets no ledger row below.
    EXPECT_EQ(row.num("Glf"), 0);
    EXPECT_EQ(row.str("Tcwz"), "一号库");

    // Income counts as income, allowances as costs; items left empty book nothing.
    Query q = ledger(saved.number);
    QStringList rows;
    for (q.first(); !q.eof(); q.next())
        rows << QStringLiteral("%1 %2 %3 %4").arg(q.str("fylb"), q.str("srbz"), q.str("je"), q.str("jsrxm"));
    // Sorted here by character code, so the expected list does not depend on how the database
    // orders Chinese text.
    rows.sort();
    EXPECT_EQ(rows, QStringList({"公里补贴 支出 200 王五", "差旅补贴 支出 50 王五", "运费收入 收入 3000 王五"}));
    for (q.first(); !q.eof(); q.next()) {
        // Each ledger row points back to its trip by row id, beside the document number it was
        // selected by.
        EXPECT_EQ(q.integer("riid"), trip->iid);
        EXPECT_EQ(q.str("sscd"), "一车队");
        EXPECT_EQ(q.date("fsrq"), QDate(2024, 5, 6));
    }

    // Saved again (the vehicle set back by hand): a changed item is rewritten, a new one
    // added, one set back to 0 removed; one row per item.
    back["Glbt"] = "220";
    back["Clbt"] = "0";
    back["Jbbt"] = "30";
    // No dispatch is open any more, so the lookup gives the trip just returned. The vehicle
    // already stands at 可用 and SaveReturn accepts that.
    ASSERT_FALSE(Dispatch::SaveReturn(*Dispatch::TripToReturn("甘A001"), back, QTime(20, 0)));
    q = ledger(saved.number);
    rows.clear();
    for (q.first(); !q.eof(); q.next()) rows << q.str("fylb") + " " + q.str("je");
    rows.sort();
    EXPECT_EQ(rows, QStringList({"公里补贴 220", "加班补贴 30", "运费收入 3000"}));
}

// The days out are those between the dispatch and the return as saved, whatever the field
// said: a return typed two days later with the days left at 0 stores 2.
TEST_F(DispatchTest, ReturnStoresTheDaysOutOfTheSavedDateAndTime) {
    mustSave(dispatch("甘A001"));
    ASSERT_FALSE(Dispatch::SaveReturn(*Dispatch::TripToReturn("甘A001"),
                                      {{"cphm", "甘A001"}, {"Hcsj", "2024-05-08"}, {"Ccts", "0"}}, QTime(8, 0)));
    EXPECT_EQ(Query().sql("select Ccts from cl_ccdjb").open().num("Ccts"), 2);
    // Saved again with another time of day.
    ASSERT_FALSE(Dispatch::SaveReturn(*Dispatch::TripToReturn("甘A001"),
                                      {{"cphm", "甘A001"}, {"Hcsj", "2024-05-08"}, {"Ccts", "2"}}, QTime(20, 0)));
    // From 08:00 on the 6th to 20:00 on the 8th is 60 hours, hence 2.5; the 2 passed in is
    // overridden just as the 0 was.
    EXPECT_EQ(Query().sql("select Ccts from cl_ccdjb").open().num("Ccts"), 2.5);
}

TEST_F(DispatchTest, ReturnZeroOdometerKeepsTheVehiclesAndReadsItsOwnLedgerRowsOnly) {
    const Dispatch::Saved saved = mustSave(dispatch("甘A001"));
    // 900 differs from the dispatch odometer of 1000, so the check below can tell a kept value
    // from one taken from the trip.
    Query().sql("update cl_cldab set sclcr=900 where cphm='甘A001'").exec();
    // Another record's ledger row with the same row id and category is not this return's.
    Query().sql("insert into cl_xhmxb(riid,cphm,fylb,je,djh) values(:r,'甘A001','过路费',7,'XC1')").bind("r", saved.iid).exec();
    // No Hclc is passed, which counts as an unknown odometer. The negative toll is booked with its
    // sign instead of being refused or skipped like a zero.
    ASSERT_FALSE(Dispatch::SaveReturn(*Dispatch::TripToReturn("甘A001"),
                                      {{"cphm", "甘A001"}, {"Hcsj", "2024-05-07"}, {"Glf", "-12.5"}}, QTime(9, 0)));
    EXPECT_EQ(Query().sql("select sclcr from cl_cldab where cphm='甘A001'").open().num("sclcr"), 900);
    EXPECT_EQ(Query().sql("select je from cl_xhmxb where djh='XC1'").open().num("je"), 7);
    EXPECT_EQ(ledger(saved.number).num("je"), -12.5);
}

TEST_F(DispatchTest, RefusedDispatchesWriteNothing) {
    addApplication("7", "已审批");
    addApplication("8", "已出车");
    Query().sql("update cl_cldab set dqzt='维修' where cphm='陕B003'").exec();
    struct Case {
        const char* name;
        Dispatch::Texts texts;
        const char* message;
        const char* column;
    };
    // Takes the texts by value, so each case changes its own copy in one field.
    const auto with = [](Dispatch::Texts t, const char* key, const char* value) {
        t[key] = value;
        return t;
    };
    // Each case is meant to fail for one reason, and the column names the field at fault.
    // 2024-02-30 has the right form but is no calendar day. The vehicle in repair comes with the
    // usable application 7, so the refusal can only be due to the vehicle.
    const Case cases[] = {
        {"no plate", dispatch(""), "车牌号不能为空！", "cphm"},
        {"no driver", with(dispatch("甘A001"), "Jsrxm", ""), "驾驶员不能为空！", "Jsrxm"},
        {"no date", with(dispatch("甘A001"), "Ccsj", ""), "出车时间不能为空！", "Ccsj"},
        {"bad date", with(dispatch("甘A001"), "Ccsj", "2024-02-30"), "出车时间不是有效的日期！", "Ccsj"},
        {"bad odometer", with(dispatch("甘A001"), "Cclc", "1.2.3"), "出车里程不是有效的数字！", "Cclc"},
        {"application no number", dispatch("甘A001", "A7"), "申请单号必须是整数！", "sqdh"},
        {"application used", dispatch("甘A001", "8"), "出车申请单号有问题，不能出车！", "sqdh"},
        {"application unknown", dispatch("甘A001", "9"), "出车申请单号有问题，不能出车！", "sqdh"},
        {"vehicle in repair", dispatch("陕B003", "7"), "此车目前状态,不能出车！", "cphm"},
        {"vehicle unknown", dispatch("甘Z999"), "此车目前状态,不能出车！", "cphm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = Dispatch::Save(c.texts, kTimes);
        // Must stop the test here, since the next lines read through the result.
        ASSERT_TRUE(r);
        EXPECT_EQ(r->message, c.message);
        EXPECT_EQ(r->column, c.column);
    }
    EXPECT_EQ(rowCount("cl_ccdjb"), 0);
    EXPECT_EQ(applicationState("7"), "已审批");   // the refused vehicle left the application alone
    EXPECT_EQ(state("陕B003"), "维修");
}

TEST_F(DispatchTest, AnApplicationServesOneDispatchAndZeroStandsForNone) {
    addApplication("7", "已审批");
    // An approved application numbered 0 really exists, so treating 0 as an ordinary number would
    // use it up and show in the state checked below.
    addApplication("0", "已审批");
    mustSave(dispatch("甘A001", "7"));
    EXPECT_EQ(applicationState("7"), "已出车");
    EXPECT_EQ(Query().sql("select sqdh from cl_ccdjb").open().integer("sqdh"), 7);
    // Another, available vehicle is used, which leaves the spent application as the only ground
    // for refusal.
    const auto again = Dispatch::Save(dispatch("陕B003", "7"), kTimes);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->message, "出车申请单号有问题，不能出车！");
    EXPECT_EQ(state("陕B003"), "可用");

    // The same vehicle can go out now because the refused attempt left its state alone.
    mustSave(dispatch("陕B003", "0"));
    EXPECT_EQ(applicationState("0"), "已审批");
    EXPECT_EQ(Query().sql("select sqdh from cl_ccdjb where cphm='陕B003'").open().integer("sqdh"), 0);
}

// Two workstations dispatch two vehicles on one application at the same moment: the second
// save waits for the first one's transaction and is then refused.
TEST_F(DispatchTest, TwoWorkstationsCannotUseOneApplication) {
    addApplication("7", "已审批");
    // Stays empty if the second save goes through, so the later assertion catches a double use of
    // the application.
    std::optional<Dispatch::Refusal> second;
    // Each lambda passes on the connection name it is given, so the two saves run in separate
    // transactions. An ASSERT inside a lambda leaves only that lambda, not the test.
    const QString error = RunSecondWhileFirstOpen(
        mainParams(), [&](const QString& ws) { ASSERT_FALSE(Dispatch::Save(dispatch("甘A001", "7"), kTimes, nullptr, ws)); },
        [&](const QString& ws) { second = Dispatch::Save(dispatch("陕B003", "7"), kTimes, nullptr, ws); });
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->message, "出车申请单号有问题，不能出车！");
    EXPECT_EQ(rowCount("cl_ccdjb"), 1);
    EXPECT_EQ(state("甘A001"), "出车");
    EXPECT_EQ(state("陕B003"), "可用");
}

TEST_F(DispatchTest, TheReturnCompletesTheOpenDispatch) {
    // A vehicle that has never been out has no trip to return.
    EXPECT_FALSE(Dispatch::TripToReturn("甘A001"));
    const Dispatch::Saved open = mustSave(dispatch("甘A001"));
    // A later row that is already returned (typed in by hand) is not the one to complete.
    Query().sql("insert into cl_ccdjb(rsqdh,cphm,Hcsj) values('SQX','甘A001','2024-05-07 10:00:00')").exec();
    // The hand-typed row is newer, yet the open dispatch wins; only when none is open does the
    // latest row count.
    EXPECT_EQ(Dispatch::TripToReturn("甘A001")->number, open.number);
    ASSERT_FALSE(Dispatch::SaveReturn(*Dispatch::TripToReturn("甘A001"), {{"cphm", "甘A001"}, {"Hcsj", "2024-05-08"}}, QTime(9, 0)));
    // Every dispatch returned: the latest one is saved again.
    EXPECT_EQ(Dispatch::TripToReturn("甘A001")->number, "SQX");
}

TEST_F(DispatchTest, ReturnRefusalsWriteNothing) {
    mustSave(dispatch("甘A001"));
    // One trip serves all the cases, because a refused return leaves it open.
    const auto trip = *Dispatch::TripToReturn("甘A001");
    const struct {
        Dispatch::Texts texts;
        const char* message;
    } cases[] = {
        {{{"cphm", ""}, {"Hcsj", "2024-05-07"}}, "车牌号码不能为空！"},
        {{{"cphm", "甘A001"}, {"Hcsj", ""}}, "回车时间不能为空！"},
        {{{"cphm", "甘A001"}, {"Hcsj", "5/7/2024"}}, "回车时间不是有效的日期！"},
        {{{"cphm", "甘A001"}, {"Hcsj", "2024-05-07"}, {"Yfsr", "10"}, {"Hclc", "-"}}, "回车里程不是有效的数字！"},
        {{{"cphm", "甘A001"}, {"Hcsj", "2024-05-07"}, {"Yfsr", "10"}, {"Qtfy", "1.2.3"}}, "其它费用不是有效的数字！"},
    };
    for (const auto& c : cases) {
        const auto r = Dispatch::SaveReturn(trip, c.texts, QTime(9, 0));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->message, c.message);
    }
    // The last two cases carry an income of 10 beside a malformed number, so a ledger row here
    // would mean that booking had begun before all figures were checked.
    EXPECT_EQ(rowCount("cl_xhmxb"), 0);
    EXPECT_EQ(state("甘A001"), "出车");
}

TEST_F(DispatchTest, SheetHoldsTheFieldsAsTheyStand) {
    Dispatch::Texts t = dispatch("甘A001", "7");
    t["Yjhcsj"] = "";
    SessionUserName = "操作员甲";
    CompanyName = "捷垣运输";
    // The number and texts go straight to the sheet; no dispatch has been saved in this test.
    ASSERT_FALSE(Dispatch::FillSheet(t, {QTime(8, 5, 9), QTime(18, 0)}));
    ASSERT_FALSE(Dispatch::FillSheet(t, {QTime(8, 5, 9), QTime(18, 0)}));   // one sheet at a time
    // The sheet lies in the local database, not in the main one the other checks read.
    Query q(kLocalDb);
    q.sql("select * from x_ccdyb").open();
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.str("ccsj"), "2024-05-06 8:05:09");
    // With no expected return date the time is still printed, after the blank that would follow
    // the date.
    EXPECT_EQ(q.str("hcsj"), " 18:00:00");
    EXPECT_EQ(q.str("ycr"), "职员:张三");
    // The printed destination comes from wldw, not from the 兰州 held in Toaddr.
    EXPECT_EQ(q.str("toaddr"), "兰州钢厂");
    EXPECT_EQ(q.str("djh"), "7");
    EXPECT_EQ(q.str("czy"), "操作员甲");
    EXPECT_EQ(q.str("gsmc"), "捷垣运输");
    EXPECT_EQ(Dispatch::FillSheet(dispatch(""), {})->message, "车牌号不能为空！");
    // Without a kind the user prints by name alone, no colon before it.
    t["yclx"] = "";
    t["Ycrxm"] = "买买提·艾力";
    ASSERT_FALSE(Dispatch::FillSheet(t, {QTime(8, 5, 9), QTime(18, 0)}));
    q.sql("select * from x_ccdyb").open();
    EXPECT_EQ(q.str("ycr"), "买买提·艾力");
}

TEST_F(DispatchTest, BoardListsByFiltersAndScope) {
    Query().sql("update cl_cldab set dqzt='出车' where cphm='甘A 002'").exec();
    // Loads through the same call for every filter and keeps just the plates, in the order the
    // board gets them.
    const auto plates = [](const Board::Filters& f) {
        Query q;
        Board::LoadVehicles(q, f);
        return column(q, "cphm");
    };
    Board::Filters all;
    EXPECT_EQ(plates(all), QStringList({"甘A001", "甘A 002", "陕B003"}));
    Board::Filters f;
    f.plate = "甘A";
    EXPECT_EQ(plates(f), QStringList({"甘A001", "甘A 002"}));
    // Added to the plate filter still set in f: both conditions must hold, which leaves one of the
    // two 甘A vehicles.
    f.state = "出车";
    EXPECT_EQ(plates(f), QStringList({"甘A 002"}));
    Board::Filters brand;
    brand.brand = "解放";
    EXPECT_EQ(plates(brand), QStringList({"陕B003"}));
    Board::Filters fleet;
    fleet.fleet = "二车队";
    EXPECT_EQ(plates(fleet), QStringList({"甘A 002", "陕B003"}));
    SessionFleet = "一车队";   // an operator of one fleet sees his own whatever the box says
    EXPECT_EQ(plates(fleet), QStringList({"甘A001"}));
    SessionFleet = "三车队";
    EXPECT_TRUE(plates(all).isEmpty());

    // The session is still limited to 三车队, which has no vehicles, yet all brands and fleets are
    // offered: the choices do not follow the operator's scope.
    const Board::Choices c = Board::FilterChoices();
    EXPECT_EQ(c.brands, QStringList({"所有", "东风", "解放"}));
    EXPECT_EQ(c.fleets, QStringList({"管理所有车队", "一车队", "二车队"}));
    EXPECT_EQ(Board::PictureFile("维修"), "backpic/维修.bmp");
    // A state without a picture of its own falls back to the one for 其它.
    EXPECT_EQ(Board::PictureFile("报废"), "backpic/其它.bmp");
    // Blanks around plate and brand are trimmed, but the one inside the plate is part of it and
    // stays.
    EXPECT_EQ(Board::Caption(" 甘A 002 ", "东风 "), "甘A 002 东风");
}

TEST_F(DispatchTest, InformationWindowTellsWhatTheVehicleIsDoing) {
    mustSave(dispatch("甘A001"));
    const auto out = Board::InfoOf("甘A001");
    ASSERT_TRUE(out);
    EXPECT_EQ(out->title, "车辆状态：出车");
    EXPECT_EQ(out->text, "车牌号：甘A001\r\n车型号：EQ1090\r\n颜色：\r\n类型：\r\n载重吨：\r\n座位数：\r\n油耗：\r\n"
                         "出车时间：2024-05-06 8:00:00\r\n目的地：兰州\r\n出车原因：送货\r\n预计回车时间：");
    // An available vehicle has no trip to tell of, so its text ends with the vehicle's own data.
    const auto free = Board::InfoOf("陕B003");
    ASSERT_TRUE(free);
    EXPECT_TRUE(free->text.endsWith("油耗：\r\n"));
    // A vehicle on leave without a leave row shows the lines with empty values.
    Query().sql("update cl_cldab set dqzt='其它' where cphm='陕B003'").exec();
    EXPECT_TRUE(Board::InfoOf("陕B003")->text.endsWith("开始时间：\r\n结束时间：\r\n驾驶员编号：\r\n驾驶员姓名："));
    Query().sql("update cl_cldab set dqzt='报废' where cphm='陕B003'").exec();
    // A state the window has no text for gives no result at all, the same as an unknown plate.
    EXPECT_FALSE(Board::InfoOf("陕B003"));
    EXPECT_FALSE(Board::InfoOf("甘Z999"));
}

}  // namespace

/*
 * Checks the trip rules from the bottom up: pure functions first recompute amounts and split the
 * drivers' pay, then trips are saved to a test database and their rows read back. A save turns one
 * set of texts plus goods lines into rows of cl_ysb, cl_xhmxb, cl_jsygzb and x_hwmxb, tied
 * together by the number in djh. The database tests therefore compare the tables after a new trip,
 * an edit, a failed write, a number already taken and refused input. The last test covers the
 * editor's goods buffer, which lives in the local database and is filled from a saved trip.
 */
#include "core/formats.h"
#include "core/ui/guard.h"
#include "core/helpers.h"
#include "core/query.h"
#include "support/drive.h"
#include "tripfixture.h"

using namespace Trips;
using drive::column;
using drive::rowCount;

namespace {

// ---------------------------------------------------------------- amount rules

struct AmountCase {
    // Printed when a comparison fails, since the loop runs all cases inside one test.
    const char* what;
    bool taxOnly;   // a change of the tax rate (rule B alone)
    // Seven texts in the order sl, dj, je, tcbl, jsygz, fpsl, fpje. An empty text is a field left
    // blank, which the rules treat differently from "0" in some places.
    Amounts in;
    Amounts out;
};

TEST(AmountRules, AsTheEditorRecomputes) {
    // The first case runs the whole chain: 10 × 12.5 = 125 freight, 30 % of it = 37.5 pay, 3 % of
    // it = 3.75 tax. A factor that is empty or 0 stops its product from overwriting a typed value,
    // so freight 500 survives a price of 0. An empty tax rate becomes "0" once there is a freight.
    // Rounding shows in 333.33 × 3 % = 9.9999, which gives "10".
    const AmountCase cases[] = {
        {"quantity × price, pay by percentage, tax", false,
         {"10", "12.5", "", "30", "", "3", ""}, {"10", "12.5", "125", "30", "37.5", "3", "3.75"}},
        {"price 0 keeps a typed freight", false,
         {"10", "0", "500", "10", "", "3", ""}, {"10", "0", "500", "10", "50", "3", "15"}},
        {"price empty keeps a typed freight", false,
         {"10", "", "500", "", "80", "", ""}, {"10", "", "500", "", "80", "0", "0"}},
        {"percentage 0 keeps a typed pay", false,
         {"2", "50", "", "0", "80", "6", ""}, {"2", "50", "100", "0", "80", "6", "6"}},
        {"a typed freight is recomputed while price and quantity are set", false,
         {"4", "25", "999", "", "", "", ""}, {"4", "25", "100", "", "", "0", "0"}},
        {"tax rounded to 2 decimals", false,
         {"", "", "333.33", "", "", "3", ""}, {"", "", "333.33", "", "", "3", "10"}},
        {"no freight: the tax fields stay as they are", false,
         {"", "", "", "", "", "", "7"}, {"", "", "", "", "", "", "7"}},
        {"a price that is no number ends rule A; the tax rule still runs", false,
         {"10", "abc", "200", "50", "1", "5", ""}, {"10", "abc", "200", "50", "1", "5", "10"}},
        {"an endless price is no number either", false,
         {"10", "inf", "200", "50", "1", "5", ""}, {"10", "inf", "200", "50", "1", "5", "10"}},
        {"clearing the tax rate sets it to 0", true,
         {"10", "12.5", "125", "30", "37.5", "", "3.75"}, {"10", "12.5", "125", "30", "37.5", "0", "0"}},
        {"the tax rule alone leaves freight and pay", true,
         {"10", "12.5", "7", "30", "1", "10", ""}, {"10", "12.5", "7", "30", "1", "10", "0.7"}},
        {"a tax rate that is no number leaves the tax amount", true,
         {"", "", "100", "", "", "x", "5"}, {"", "", "100", "", "", "x", "5"}},
        {"an endless tax rate leaves the tax amount", true,
         {"", "", "100", "", "", "inf", "5"}, {"", "", "100", "", "", "inf", "5"}},
    };
    for (const AmountCase& c : cases) {
        // The rules change their argument in place, so they work on a copy and the case keeps its
        // input.
        Amounts a = c.in;
        if (c.taxOnly) ApplyTaxRule(a);
        else ApplyAmountRules(a);
        // Lists let one comparison cover all seven fields and print them together. They are
        // compared as text, so the format counts too: "10" is expected, not "10.00".
        const QStringList got = {a.sl, a.dj, a.je, a.tcbl, a.jsygz, a.fpsl, a.fpje};
        const QStringList want = {c.out.sl, c.out.dj, c.out.je, c.out.tcbl, c.out.jsygz, c.out.fpsl, c.out.fpje};
        EXPECT_EQ(got, want) << c.what;
        // The rules reach a fixed point: running them again on their own results changes
        // nothing (the editor writes each result back into a field that runs them again).
        Amounts again = a;
        if (c.taxOnly) ApplyTaxRule(again);
        else ApplyAmountRules(again);
        EXPECT_EQ(again.je, a.je) << c.what;
        EXPECT_EQ(again.fpje, a.fpje) << c.what;
    }
}

// ---------------------------------------------------------------- driver split

TEST(DriverSplit, NamesAndSharesAddUpToThePay) {
    // Whole shares rarely divide evenly, so the first driver takes the difference. For 301 and two
    // drivers, 150.5 rounds to the even 150 for the second and leaves 151 for the first. For 200
    // and three, the others get 67 each and the first 66.
    const struct {
        // Names are separated by bars. A trailing bar adds no driver, blank parts are dropped and
        // spaces around a name are trimmed, so " 张三 | |李四" is two drivers.
        const char* field;
        double pay;   // as typed; the stored pay is rounded to a whole amount
        QStringList names;
        QList<double> shares;
    } cases[] = {
        {"张三", 302.5, {"张三"}, {302}},
        {"张三|李四|", 301, {"张三", "李四"}, {151, 150}},
        {"张三|李四", 301, {"张三", "李四"}, {151, 150}},
        {"张三|李四|王五|", 100, {"张三", "李四", "王五"}, {34, 33, 33}},
        {"张三|李四|王五|", 200, {"张三", "李四", "王五"}, {66, 67, 67}},
        {" 张三 | |李四", 37.5, {"张三", "李四"}, {19, 19}},
        {"张三|李四|", 0, {"张三", "李四"}, {0, 0}},
    };
    for (const auto& c : cases) {
        const QStringList names = DriverNames(QString::fromUtf8(c.field));
        EXPECT_EQ(names, c.names) << c.field;
        // Rounding comes before the split because whole shares could never add up to 302.5. Halves
        // go to the even neighbour: 302.5 becomes 302 and 37.5 becomes 38.
        const double pay = RoundTo(0, c.pay);
        const QList<double> shares = PayShares(pay, int(names.size()));
        EXPECT_EQ(shares, c.shares) << c.field;
        double sum = 0;
        for (double s : shares) sum += s;
        // Exact comparison of doubles works here because the pay and the shares are whole numbers.
        EXPECT_EQ(sum, pay) << c.field;
    }
}

// ---------------------------------------------------------------- the save

class SaveTest : public TripTest {
protected:
    // Flattens the ledger rows of one trip into strings, so a test can compare content, number and
    // order of the rows at once. Sorting by iid gives the list a fixed order to compare against.
    static QStringList ledger(const QString& number) {
        Query q;
        q.sql("select * from cl_xhmxb where djh= :djh order by iid").bind("djh", number).open();
        QStringList rows;
        for (q.first(); !q.eof(); q.next())
            rows << QStringLiteral("%1 %2 %3 riid=%4 %5 %6 %7 %8")
                        .arg(q.str("Fylb"), q.str("srbz"), Fmt::number(q.num("Je")))
                        .arg(q.integer("riid"))
                        .arg(q.str("Cphm"), q.str("Jsrxm"), q.str("Czy"), Fmt::date(q.date("Fsrq")));
        return rows;
    }
    // Gives one string for each driver's row: name, number of drivers, own share / whole pay, and
    // the driver field as it was typed.
    static QStringList payRows(const QString& number) {
        Query q;
        q.sql("select * from cl_jsygzb where djh= :djh order by iid").bind("djh", number).open();
        QStringList rows;
        for (q.first(); !q.eof(); q.next())
            rows << QStringLiteral("%1 rs=%2 %3/%4 %5").arg(q.str("jsyxm")).arg(q.integer("rs"))
                        .arg(Fmt::number(q.num("avgje")), Fmt::number(q.num("jsyje")), q.str("bzsm"));
        return rows;
    }
    // Includes the plate, because the goods rows store the trip's cphm next to the goods and must
    // follow it.
    static QStringList goodsRows(const QString& number) {
        Query q;
        q.sql("select * from x_hwmxb where djh= :djh order by iid").bind("djh", number).open();
        QStringList rows;
        for (q.first(); !q.eof(); q.next())
            rows << QStringLiteral("%1 %2 %3").arg(q.str("spmc"), Fmt::number(q.num("sl")), q.str("cphm"));
        return rows;
    }
};

TEST_F(SaveTest, NewTripWritesItsRowsOfEveryKind) {
    // Mixes complete, blank and half-filled lines: the blank ones must be skipped, while 盘条
    // without a quantity must still be stored.
    QList<GoodsLine> lines = goods({{"螺纹钢", "4"}, {"", ""}, {"盘条", ""}, {"线材", "6"}});
    lines << GoodsLine{};   // a blank line of the ten
    // The last argument tells an edit (true) from a new trip (false). The result is the number the
    // trip was really saved under, which callers must use from here on.
    const QString number = SaveTrip(trip(), lines, false);
    EXPECT_EQ(number, QStringLiteral("YS24030500100001"));

    Query q;
    q.sql("select * from cl_ysb").open();
    // An assertion rather than an expectation, as the reads below need the row to exist.
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.num("jsygz"), 38);   // 37.5 rounds to the even 38
    EXPECT_EQ(q.num("je"), 125);
    // Unlike the pay, the tax amount keeps its decimals.
    EXPECT_EQ(q.num("fpje"), 3.75);
    EXPECT_EQ(q.date("drq"), QDate(2024, 3, 5));
    // The trip row keeps the name from the trip's texts, while the ledger rows below carry op1.
    EXPECT_EQ(q.str("czy"), QStringLiteral("王经理"));
    EXPECT_EQ(q.str("xhdd"), QString());
    // A blank text must be stored as an empty string. The comparison above cannot tell, because a
    // null QString equals an empty one.
    EXPECT_FALSE(q.isNull("xhdd"));
    EXPECT_EQ(q.str("fcsj"), QStringLiteral("08:30"));
    EXPECT_EQ(q.num("xcsl"), 0);

    // One income row for the freight and two expense rows for pay and tax. The pay appears as the
    // rounded 38, so the ledger agrees with the trip row.
    EXPECT_EQ(ledger(number), (QStringList{
                                  QStringLiteral("运输收入 收入 125 riid=0 浙A12345 张三|李四| op1 2024-03-05"),
                                  QStringLiteral("驾驶员工资 支出 38 riid=0 浙A12345 张三|李四| op1 2024-03-05"),
                                  QStringLiteral("开发票税费 支出 3.75 riid=0 浙A12345 张三|李四| op1 2024-03-05"),
                              }));
    // Counted in SQL so that null is told apart from an empty text; the 3 covers all ledger rows
    // of the trip.
    EXPECT_EQ(Query().sql("select count(*) as n from cl_xhmxb where rsqdh is null").open().integer("n"), 3);
    // The rounded 38 is split, not the typed 37.5, which gives 19 for each of the two drivers.
    EXPECT_EQ(payRows(number), (QStringList{QStringLiteral("张三 rs=2 19/38 张三|李四|"),
                                            QStringLiteral("李四 rs=2 19/38 张三|李四|")}));
    EXPECT_EQ(goodsRows(number), (QStringList{QStringLiteral("螺纹钢 4 浙A12345"), QStringLiteral("盘条 0 浙A12345"),
                                              QStringLiteral("线材 6 浙A12345")}));
}

TEST_F(SaveTest, EditReplacesEveryRowOfTheTrip) {
    const QString number = SaveTrip(trip(), goods({{"螺纹钢", "4"}, {"盘条", "2"}}), false);
    Texts edited = trip(number);
    edited["jsy"] = QStringLiteral("王五");
    // Zero freight and, below, an empty tax amount check that such amounts still get their ledger
    // rows, with 0 in them.
    edited["je"] = QStringLiteral("0");
    edited["jsygz"] = QStringLiteral("301");
    edited["fpje"] = QString();
    // Saving the edit twice shows that it also replaces rows written by an earlier edit; rows left
    // behind would double the lists below.
    for (int i = 0; i < 2; ++i) SaveTrip(edited, goods({{"线材", "7"}}), true);

    EXPECT_EQ(rowCount("cl_ysb"), 1);
    EXPECT_EQ(ledger(number), (QStringList{QStringLiteral("运输收入 收入 0 riid=0 浙A12345 王五 op1 2024-03-05"),
                                           QStringLiteral("驾驶员工资 支出 301 riid=0 浙A12345 王五 op1 2024-03-05"),
                                           QStringLiteral("开发票税费 支出 0 riid=0 浙A12345 王五 op1 2024-03-05")}));
    // With one driver instead of two, the old second pay row must be gone and the share equals the
    // whole pay.
    EXPECT_EQ(payRows(number), QStringList{QStringLiteral("王五 rs=1 301/301 王五")});
    EXPECT_EQ(goodsRows(number), QStringList{QStringLiteral("线材 7 浙A12345")});
}

TEST_F(SaveTest, FailureInTheMiddleLeavesTheOldTripWhole) {
    const QString number = SaveTrip(trip(), goods({{"螺纹钢", "4"}}), false);
    const QStringList oldLedger = ledger(number);
    // The pay rows can no longer be written: the edit fails after it deleted the old rows
    // and wrote the new trip and ledger rows.
    drive::exec("drop table cl_jsygzb");
    // Keeping the djh column lets the old pay rows still be deleted by number, so the failure
    // comes later, when a full pay row is inserted.
    drive::exec("create table cl_jsygzb (djh varchar(16))");
    Texts edited = trip(number);
    edited["cphm"] = QStringLiteral("浙B99999");
    // The input itself is valid, so the error has to come from the database and not from the
    // checks that run before writing.
    EXPECT_THROW(SaveTrip(edited, goods({{"盘条", "9"}}), true), DbError);

    Query q;
    q.sql("select * from cl_ysb").open();
    ASSERT_EQ(q.rowCount(), 1);
    // The old plate shows that the delete and the new rows were rolled back together.
    EXPECT_EQ(q.str("cphm"), QStringLiteral("浙A12345"));
    EXPECT_EQ(ledger(number), oldLedger);
    EXPECT_EQ(goodsRows(number), QStringList{QStringLiteral("螺纹钢 4 浙A12345")});

    // A new trip that fails leaves nothing behind.
    EXPECT_THROW(SaveTrip(trip(QStringLiteral("YS24030500100002")), goods({{"盘条", "9"}}), false), DbError);
    // The counts are those of the first trip alone: one trip row, three ledger rows and one goods
    // row.
    EXPECT_EQ(rowCount("cl_ysb"), 1);
    EXPECT_EQ(rowCount("cl_xhmxb"), 3);
    EXPECT_EQ(rowCount("x_hwmxb"), 1);
}

TEST_F(SaveTest, NewTripNeverOverwritesATripSavedUnderItsNumber) {
    // Supplies the 001 that stands between the date and the running number in the numbers expected
    // below.
    SessionUserId = QStringLiteral("001");
    // The next free number is built from the current date, so a fixed date like the fixture's
    // would not match it.
    const QString today = QStringLiteral("YS") + QDate::currentDate().toString("yyMMdd") + QStringLiteral("001");
    const QString shown = today + QStringLiteral("00001");
    ASSERT_EQ(SaveTrip(trip(shown), goods({{"螺纹钢", "4"}}), false), shown);
    // A second workstation showed the same number and saves its own trip.
    Texts other = trip(shown);
    // A different plate makes it visible which trip a stored row belongs to.
    other["cphm"] = QStringLiteral("浙C55555");
    // Saved as new under a number already in use, the trip moves on to the next one, 00002, and
    // the caller learns this from the return value.
    const QString saved = SaveTrip(other, goods({{"盘条", "2"}}), false);
    EXPECT_EQ(saved, today + QStringLiteral("00002"));

    EXPECT_EQ(goodsRows(shown), QStringList{QStringLiteral("螺纹钢 4 浙A12345")});
    EXPECT_EQ(goodsRows(saved), QStringList{QStringLiteral("盘条 2 浙C55555")});
    // Full sets of rows under both numbers show that the second trip's ledger and pay rows went to
    // its new number, and that the first trip's were neither deleted nor added to.
    EXPECT_EQ(ledger(shown).size(), 3);
    EXPECT_EQ(ledger(saved).size(), 3);
    EXPECT_EQ(payRows(shown).size(), 2);
    EXPECT_EQ(payRows(saved).size(), 2);
}

TEST_F(SaveTest, ChecksComeInOrderAndBadInputWritesNothing) {
    // Each case spoils one field of an otherwise valid trip. A driver field of bars and blanks
    // counts as empty because no name is left in it, and 1e12 is a valid number but lies above the
    // upper limit.
    const struct {
        const char* field;
        const char* value;
        const char* message;
    } cases[] = {
        {"drq", "", "登记日期不能为空！"},
        {"cphm", "", "车牌号不能为空！"},
        {"jsy", "", "驾驶员不能为空！"},
        {"jsy", " | |", "驾驶员不能为空！"},
        {"sscd", "", "所属车队不能为空！"},
        {"drq", "2024-02-30", "登记日期“2024-02-30”不是正确的日期！"},
        {"je", "12a", "运费金额“12a”不是有效的数值！"},
        {"fpje", "-", "发票金额“-”不是有效的数值！"},
        {"drq", "2024-03-05 10:00:00", "登记日期“2024-03-05 10:00:00”不是正确的日期！"},   // a day, no time
        {"dj", "inf", "运费单价“inf”不是有效的数值！"},
        {"sl", "1e12", "数量/重量必须在-99999999999.9999到99999999999.9999之间！"},
    };
    for (const auto& c : cases) {
        Texts t = trip();
        t[QString::fromLatin1(c.field)] = QString::fromUtf8(c.value);
        try {
            SaveTrip(t, goods({{"螺纹钢", "4"}}), false);
            // Reached only if the save did not throw. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << c.field << " " << c.value << " was saved";
        } catch (const InputError& e) {
            EXPECT_EQ(e.message, QString::fromUtf8(c.message));
        }
    }
    // The first missing field is named, not a later one.
    Texts t = trip();
    t["cphm"] = QString();
    t["sscd"] = QString();
    // CheckTrip returns the first problem instead of throwing it, and cphm is checked before sscd.
    EXPECT_EQ(CheckTrip(t)->message, QStringLiteral("车牌号不能为空！"));
    EXPECT_THROW(SaveTrip(trip(), goods({{"螺纹钢", "四"}}), false), InputError);
    // Texts longer than their columns, on both databases alike: the field's caption, and a
    // goods line by its row.
    t = trip();
    t["bzsm"] = QString(300, QChar(u'备'));
    EXPECT_EQ(CheckTrip(t)->message, QStringLiteral("备注说明不能超过255个字！"));
    // The column names the field at fault, apart from the text of the message.
    EXPECT_EQ(CheckTrip(t)->column, QStringLiteral("bzsm"));
    try {
        // The save has to refuse the same text by itself, without its caller running CheckTrip
        // first.
        SaveTrip(t, goods({{"螺纹钢", "4"}}), false);
        ADD_FAILURE() << "a 300-character remark was saved";
    } catch (const InputError& e) {
        EXPECT_EQ(e.message, QStringLiteral("备注说明不能超过255个字！"));
    }
    QList<GoodsLine> lines = goods({{"螺纹钢", "4"}, {"盘条", "2"}});
    // Index 1 is reported as row 2, since the message counts lines from 1.
    lines[1].xhgg = QString(101, QChar(u'规'));
    try {
        SaveTrip(trip(), lines, false);
        ADD_FAILURE() << "a long goods line was saved";
    } catch (const InputError& e) {
        // Compares only the beginning, which leaves the exact limit out of the test.
        EXPECT_TRUE(e.message.startsWith(QStringLiteral("货物明细第2行的型号规格不能超过"))) << e.message.toStdString();
    }
    // Checked once after all the refused saves, so a row left by any of them would show here.
    for (const char* table : {"cl_ysb", "cl_xhmxb", "cl_jsygzb", "x_hwmxb"}) EXPECT_EQ(rowCount(table), 0) << table;
}

TEST_F(TripTest, SettlementStateIsSettledOrUnsettled) {
    // A trip without goods lines is valid.
    SaveTrip(trip(), {}, false);
    const qint64 iid = Query().sql("select iid from cl_ysb").open().integer("iid");
    SetSettlementState(iid, kSettled);
    EXPECT_EQ(Query().sql("select jszt from cl_ysb").open().str("jszt"), kSettled);
    // 所有 means "all" and is no state of a single trip. It and the empty text are refused, and the
    // stored state stays as it was.
    EXPECT_THROW(SetSettlementState(iid, QStringLiteral("所有")), InputError);
    EXPECT_THROW(SetSettlementState(iid, QString()), InputError);
    EXPECT_EQ(Query().sql("select jszt from cl_ysb").open().str("jszt"), kSettled);
}

// ---------------------------------------------------------------- goods lines of the editor

TEST_F(TripTest, BufferStartsBlankAndLoadsAStoredTrip) {
    Buffer::Reset(QStringLiteral("YS1"));
    // The buffer table is in the local database, so the query has to name that connection; the
    // queries for saved trips use the default one.
    Query q(kLocalDb);
    q.sql("select * from x_hwmxlsb order by iid").open();
    ASSERT_EQ(q.rowCount(), 10);
    EXPECT_EQ(column(q, "djh"), QStringList(10, QStringLiteral("YS1")));
    q.first();
    // A blank line has a null quantity, not 0, and the total must still come out as 0.
    EXPECT_TRUE(q.isNull("sl"));
    EXPECT_EQ(Buffer::TotalQuantity(), 0);

    const QString number = SaveTrip(trip(), goods({{"螺纹钢", "4"}, {"盘条", "2.5"}}), false);
    Buffer::LoadTrip(number);
    const QList<GoodsLine> lines = Buffer::Lines();
    // The two stored lines take the place of the ten blank ones from the reset.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(1).spmc, QStringLiteral("盘条"));
    EXPECT_EQ(lines.at(1).sl, QStringLiteral("2.5"));
    // 4 + 2.5; both values are exact in binary, so no tolerance is needed.
    EXPECT_EQ(Buffer::TotalQuantity(), 6.5);
    Buffer::Clear();
    EXPECT_TRUE(Buffer::Lines().isEmpty());
}

}  // namespace

/*
 * Checks customer statements from the arithmetic up to the printed page. The first test feeds
 * orders and receipts straight into Compute and compares lines and summaries as text; the others
 * put rows into the database, build statements into the local work tables and read them back. A
 * build replaces what the work tables held, so results are collected before the next build. From
 * there a statement can be saved under its customer and period, corrected line by line, or copied
 * to the print tables and rendered as a PDF. Throughout, an amount left empty is something other
 * than zero, and the tests keep the two apart.
 */
#include "core/db/database.h"
#include "core/formats.h"
#include "core/ui/guard.h"
#include "core/report/ui/reportrender.h"
#include "core/report/ui/reports.h"
#include "core/report/reporttemplate.h"
#include "core/session.h"
#include "core/settings.h"
#include "finance/statements.h"
#include "support/drive.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

using namespace Statements;

// Without a time the result is midnight, which the statement prints as a bare date; with one, the
// time is printed too.
QDateTime at(int y, int m, int d, int h = 0, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

// An amount without a value becomes "-" and zero becomes "0", so a test fails when one is given in
// place of the other.
QString amount(const std::optional<double>& v) { return v ? Fmt::number(*v) : QStringLiteral("-"); }

// strdrq|plate|spmc|je|yfkje|qkje|ye
QStringList render(const Statement& s) {
    // For an order line djh holds the plate and spmc the place of departure; for a receipt djh is
    // empty and spmc says 客户付款.
    QStringList out;
    for (const Line& l : s.lines)
        out << QStringList{l.strdrq, l.djh, l.spmc, amount(l.je), amount(l.yfkje), amount(l.qkje), amount(l.ye)}.join('|');
    return out;
}

// Only sqye and ye can be without a value here; the other four are plain numbers.
QString render(const Summary& m) {
    return QStringList{Fmt::number(m.sqje), amount(m.sqye), Fmt::number(m.bqxsje), Fmt::number(m.bqfkje),
                       Fmt::number(m.bqjyje), amount(m.ye)}
        .join('|');
}

// The order number is made from the time down to the minute, so two orders of the same minute
// would share it. Orders at one time can still be told apart by iid.
Order order(const QDateTime& when, double je, const QString& plate = QStringLiteral("甘A001"), qint64 iid = 0) {
    return {when, QStringLiteral("YS") + when.toString("yyMMddHHmm"), iid, je, plate, QStringLiteral("兰州"),
            QStringLiteral("西安"), QString()};
}

Receipt receipt(const QDateTime& when, double hkje, const QString& no, qint64 iid) {
    return {when, no, iid, hkje, QStringLiteral("货款")};
}

// One input with two expected summaries, because the one-customer build and the run of all
// customers present a credit differently.
struct Case {
    const char* name;
    Input in;
    QStringList lines;
    QString summary;      // sqje|sqye|bqxsje|bqfkje|bqjyje|ye of the one-customer build
    QString allSummary;   // the same of the all-customers run
};

// The balance is opening debt minus opening credit, plus freight, minus receipts. In the first
// case that is 0 - 300 + 120.25 - 50 = -229.75. The total line shows it as a debt of 0 and a
// credit of 229.75, the one-customer summary as the negative number, and the summary for all
// customers as the total line does, with the opening credit of 300 besides.
TEST(StatementEngine, LinesAndSummariesAsBuilt) {
    // The remark of a late payment is the receipt's own 摘要 with the late note in brackets; the
    // receipts here all carry 货款.
    const QString note = QStringLiteral("货款(") + kLateNote + QStringLiteral(")");
    // A month gets a subtotal only if it has transport. Receipts from months without any follow
    // after the last subtotal but still count in the total: 40 + 5 + 10 + 7 = 62 and 300.5 - 62 =
    // 238.5. The inputs of that case are given out of order, so sorting by time is tested as well.
    // In the rounding case 0.125 becomes 0.12 and 0.375 becomes 0.38, and the balance is taken
    // from the rounded figures: 0.12 + 0.12 - 0.38 = -0.14.
    Case cases[] = {
        {"credit before the period (customer 乙)",
         {"乙", QDate(2024, 5, 1), QDate(2024, 5, 31), 0, 300,
          {order(at(2024, 5, 6), 120.25)}, {receipt(at(2024, 5, 30), 50, "CW1", 1)}},
         {"上期余额(欠款)|||0|300|0|300", "2024-05-06|甘A001|兰州|120.25|-|-|-", "2024-05-30||客户付款|-|50|-|-",
          "小计|||120.25|50|-|-", "总计|||120.25|50|0|229.75"},
         "0|-|120.25|50|-229.75|-",
         "0|300|120.25|50|0|229.75"},
        {"no orders: receipts after an empty subtotal",
         {"甲", QDate(2024, 5, 1), QDate(2024, 5, 31), 100, 0, {}, {receipt(at(2024, 5, 10), 30, "CW1", 1)}},
         {"上期余额(欠款)|||100|0|100|-", "小计|||0|0|-|-", "2024-05-10||客户付款|-|30|-|-", "总计|||0|30|70|-"},
         "100|-|0|30|70|-",
         "100|-|0|30|70|-"},
        {"months with and without transport, receipts before, inside and after",
         {"丙", QDate(2024, 1, 1), QDate(2024, 4, 30), 0, 0,
          {order(at(2024, 3, 5), 200.5, "甘B002", 2), order(at(2024, 1, 10), 100, "甘A001", 1)},
          {receipt(at(2024, 4, 2), 7, "CW4", 4), receipt(at(2024, 3, 31, 15, 30), 5, "CW3", 3),
           receipt(at(2024, 2, 15), 10, "CW2", 2), receipt(at(2024, 1, 20), 40, "CW1", 1)}},
         {"上期余额(欠款)|||0|0|0|-", "2024-01-10|甘A001|兰州|100|-|-|-", "2024-01-20||客户付款|-|40|-|-",
          "小计|||100|40|-|-", "2024-03-05|甘B002|兰州|200.5|-|-|-", "2024-03-31 15:30:00||客户付款|-|5|-|-",
          "小计|||200.5|5|-|-", "2024-02-15||客户付款.|-|10|-|-", "2024-04-02||客户付款|-|7|-|-",
          "总计|||300.5|62|238.5|-"},
         "0|-|300.5|62|238.5|-",
         "0|-|300.5|62|238.5|-"},
        {"halves round to even; freight keeps its decimals",
         {"丁", QDate(2024, 5, 1), QDate(2024, 5, 31), 0.125, 0,
          {order(at(2024, 5, 2), 0.125)}, {receipt(at(2024, 5, 3), 0.375, "CW1", 1)}},
         {"上期余额(欠款)|||0.12|0|0.12|-", "2024-05-02|甘A001|兰州|0.125|-|-|-", "2024-05-03||客户付款|-|0.38|-|-",
          "小计|||0.12|0.38|-|-", "总计|||0.12|0.38|0|0.14"},
         "0.12|-|0.12|0.38|-0.14|-",
         "0.12|-|0.12|0.38|0|0.14"},
        {"a period from mid-month; the last day counts whole",
         {"戊", QDate(2024, 5, 15), QDate(2024, 6, 10), 0, 0,
          {order(at(2024, 6, 10, 9), 30), order(at(2024, 5, 20), 20), order(at(2024, 6, 11), 99)},
          {receipt(at(2024, 6, 10, 18), 25, "CW2", 2), receipt(at(2024, 5, 14), 99, "CW1", 1)}},
         {"上期余额(欠款)|||0|0|0|-", "2024-05-20|甘A001|兰州|20|-|-|-", "小计|||20|0|-|-",
          "2024-06-10 9:00:00|甘A001|兰州|30|-|-|-", "2024-06-10 18:00:00||客户付款|-|25|-|-", "小计|||30|25|-|-",
          "总计|||50|25|25|-"},
         "0|-|50|25|25|-",
         "0|-|50|25|25|-"},
        {"an advance payment before the period",
         {"己", QDate(2024, 5, 1), QDate(2024, 5, 31), 0, 100,
          {order(at(2024, 5, 6), 500)}, {receipt(at(2024, 5, 7), 300, "CW1", 1)}},
         {"上期余额(欠款)|||0|100|0|100", "2024-05-06|甘A001|兰州|500|-|-|-", "2024-05-07||客户付款|-|300|-|-",
          "小计|||500|300|-|-", "总计|||500|300|100|-"},
         "0|-|500|300|100|-",
         "0|100|500|300|100|-"},
    };
    for (const Case& c : cases) {
        // Compute works on the input alone, with no database. It drops what lies outside the
        // period itself: with an end on June 10, an order of June 11 is left out while a receipt
        // of June 10 at 18:00 counts.
        const Statement s = Compute(c.in);
        EXPECT_EQ(render(s), c.lines) << c.name;
        EXPECT_EQ(render(s.summary), c.summary) << c.name;
        // The second summary is derived from the same statement and input, so nothing is computed
        // anew for it.
        EXPECT_EQ(render(AllCustomersSummary(s, c.in)), c.allSummary) << c.name;
        for (const Line& l : s.lines)
            if (l.spmc == kPaidLate) EXPECT_EQ(l.bzsm, note) << c.name;
    }
}

// The statements read from the database and written to the work tables.
class StatementsTest : public DbTest {
protected:
    // The user's name matters here because it is written into the summaries as zdr.
    void SetUp() override {
        DbTest::SetUp();
        SessionUserCode = QStringLiteral("op1");
        SessionUserName = QStringLiteral("王会计");
    }
    // An order from 兰州; `bzsm` may be a null.
    static void addOrder(const QString& customer, const QDateTime& when, double je, const QString& cphm = "甘A001",
                         const QString& jsdm = "西安", const QVariant& bzsm = QString("")) {
        // The counter is static and runs on through all tests of the process, so no number is
        // given twice.
        static int orders = 0;
        Query().sql("insert into cl_ysb (djh, cphm, ksdm, jsdm, je, drq, khmc, bzsm) "
                    "values (:djh, :cphm, '兰州', :jsdm, :je, :drq, :khmc, :bzsm)")
            .bind("djh", QString("YS%1").arg(++orders, 5, 10, QChar('0'))).bind("cphm", cphm).bind("jsdm", jsdm)
            .bind("je", je).bind("drq", when).bind("khmc", customer).bind("bzsm", bzsm)
            .exec();
    }
    // The kind decides whether a receipt counts: 应收款 does, 应付款 does not. The operator is fixed as
    // op7, different from the session's op1, so a build that overwrote it would be noticed.
    static void addReceipt(const QString& customer, const QDateTime& when, double hkje, const QString& kind = "应收款",
                           const QString& zy = "货款") {
        static int n = 0;
        Query().sql("insert into dd_hkb (zddh, zy, hkje, djrq, czy, khmc, bz) values (:zddh, :zy, :hkje, :djrq, 'op7', :khmc, :bz)")
            .bind("zddh", QString("CW%1").arg(++n, 5, 10, QChar('0'))).bind("zy", zy).bind("hkje", hkje).bind("djrq", when)
            .bind("khmc", customer).bind("bz", kind).exec();
    }
    // Names are not kept unique, and one test relies on adding the same name twice.
    static void addUnit(const QString& name, const QString& phone) {
        Query().sql("insert into cl_wldwb (gsmc, lxr, tell) values (:g, '联系人', :t)").bind("g", name).bind("t", phone).exec();
    }
    // Without a customer the lines of the whole work table are returned. An empty amount reads as
    // an empty text here and zero as "0".
    static QStringList workLines(const QString& customer = {}) {
        Query q(kLocalDb);
        OpenWorkLines(q, customer);
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << QStringList{q.str("khmc"), q.str("strdrq"), q.str("spmc"), q.str("je"), q.str("yfkje"), q.str("qkje"),
                               q.str("ye")}
                       .join('|');
        return out;
    }
};

TEST_F(StatementsTest, OneCustomerBuildReadsTheDatabaseLeavesReceiptsAloneAndRebuildsTheSame) {
    addUnit("乙", "0931-1");
    addReceipt("乙", at(2024, 4, 10), 300);
    addReceipt("乙", at(2024, 4, 11), 999, "应付款");     // payments never count
    addOrder("乙", at(2024, 5, 6), 120.25);
    addReceipt("乙", at(2024, 5, 30), 50);
    addReceipt("乙", at(2024, 5, 31, 16, 45), 10);          // the last day counts whole
    addOrder("甲", at(2024, 5, 6), 77);                      // another customer

    // The payment of 999 and the order of customer 甲 must leave no trace: 0 - 300 + 120.25 - 60 =
    // -239.75, where 60 includes the receipt of 16:45 on the last day.
    const Statement s = BuildOne("乙", QDate(2024, 5, 1), QDate(2024, 5, 31));
    EXPECT_EQ(render(s.summary), "0|-|120.25|60|-239.75|-");
    EXPECT_EQ(s.summary.lxdh, "0931-1");
    const QStringList first = workLines();
    // Opening balance, one order, two receipts, subtotal and total.
    EXPECT_EQ(first.size(), 6);
    EXPECT_EQ(first.last(), "乙|总计||120.25|60|0|239.75");
    // The receipts keep their operator.
    Query ops;
    ops.sql("select count(*) as expr1000 from dd_hkb where czy= 'op7'").open();
    // Four, since the payment row was entered by op7 too.
    EXPECT_EQ(ops.integer("expr1000"), 4);

    // A second build of the same period has to replace the first. If it added to it, there would
    // be twelve lines and two summaries.
    BuildOne("乙", QDate(2024, 5, 1), QDate(2024, 5, 31));
    EXPECT_EQ(workLines(), first);
    EXPECT_EQ(WorkSummaryCount(), 1);
    Query sum(kLocalDb);
    OpenWorkSummaries(sum, Owing::All);
    EXPECT_EQ(sum.str("zdr"), "王会计");
    EXPECT_DOUBLE_EQ(sum.num("bqjyje"), -239.75);

    QDate p0, p1;
    const QString empty;
    // A pointer to an empty name means that a customer is required but was not given, which is an
    // error. A null pointer, as in the last call, means that no customer is asked for, and only
    // the dates are read.
    EXPECT_THROW(CheckPeriod(&empty, "2024-05-01", "2024-05-31", &p0, &p1), InputError);
    const QString name = "乙";
    EXPECT_THROW(CheckPeriod(&name, "2024-05-01", "", &p0, &p1), InputError);
    EXPECT_THROW(CheckPeriod(&name, "2024-5-x", "2024-05-31", &p0, &p1), InputError);
    CheckPeriod(nullptr, "2024-05-01", "2024-05-31", &p0, &p1);
    EXPECT_EQ(p1, QDate(2024, 5, 31));
}

TEST_F(StatementsTest, AllCustomersRunMatchesSingleBuildsAndFiltersOwing) {
    addUnit("乙", "1");
    addUnit("甲", "2");
    addUnit("空", "3");   // nothing at all: a settled statement of zeros
    addReceipt("乙", at(2024, 4, 10), 300);
    addOrder("乙", at(2024, 5, 6), 120.25);
    addReceipt("乙", at(2024, 5, 30), 50);
    addOrder("甲", at(2024, 5, 6), 80);
    addOrder("甲", at(2024, 6, 1), 1000);   // after the period
    const QDate p0(2024, 5, 1), p1(2024, 5, 31);

    QStringList single;
    // The lines are taken right after each build, because the next one replaces them.
    for (const QString& c : {QString("乙"), QString("甲"), QString("空")}) {
        BuildOne(c, p0, p1);
        single << workLines();
    }
    QList<QPair<int, int>> progress;   // the bar follows the customers
    // The result is the number of units handled. Progress is reported once before the first
    // customer and then after each one, hence four reports for three units.
    EXPECT_EQ(BuildAll(p0, p1, [&](int done, int total) { progress.append({done, total}); }), 3);
    EXPECT_EQ(progress, (QList<QPair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    QStringList all;
    for (const QString& c : {QString("乙"), QString("甲"), QString("空")}) all << workLines(c);
    EXPECT_EQ(all, single);

    Query q(kLocalDb);
    OpenWorkSummaries(q, Owing::All);
    EXPECT_EQ(q.rowCount(), 3);
    ASSERT_TRUE(q.locate("khmc", "乙"));
    // The credit of 乙 is shown as a positive ye of 229.75 with bqjyje at 0, and not as a negative
    // balance.
    EXPECT_EQ(QStringList({q.str("sqje"), q.str("sqye"), q.str("bqjyje"), q.str("ye")}).join('|'), "0|300|0|229.75");
    OpenWorkSummaries(q, Owing::Owing);
    // Only 甲 owes, with 80; the order of 1000 lies after the period. A customer in credit counts
    // as settled, just like one with nothing at all.
    EXPECT_EQ(drive::column(q, "khmc"), QStringList{"甲"});
    OpenWorkSummaries(q, Owing::Settled);
    QStringList settled = drive::column(q, "khmc");
    settled.sort();
    EXPECT_EQ(settled, (QStringList{"乙", "空"}));

    // Two units of one name each get the whole statement.
    addUnit("甲", "4");
    // The run goes by unit rows and not by distinct names, so the second 甲 raises the count to 4.
    // Both statements carry the full 80; the orders are not divided between them.
    EXPECT_EQ(BuildAll(p0, p1), 4);
    OpenWorkSummaries(q, Owing::Owing);
    EXPECT_EQ(drive::column(q, "bqxsje"), (QStringList{"80", "80"}));

    // Vehicles, routes, remarks and 摘要 that change from row to row, a null remark among
    // them, come through as they are stored.
    addUnit("丁", "5");
    addOrder("丁", at(2024, 5, 2), 1);
    // A QVariant made from a type alone is null, so the remark is stored as a database null and
    // not as an empty text.
    addOrder("丁", at(2024, 5, 3), 2, "甘B002", "银川", QVariant(QMetaType(QMetaType::QString)));
    addOrder("丁", at(2024, 5, 3), 3, "甘B002", "银川", QString("急"));
    addReceipt("丁", at(2024, 5, 10), 1);
    addReceipt("丁", at(2024, 5, 11), 1, "应收款", "运费");
    BuildAll(p0, p1);
    Query lines(kLocalDb);
    // The coalesce makes a null remark visible, which str alone would not tell from an empty one.
    // Opening, subtotal and total lines have no drq and drop out, and iid gives the order in which
    // the lines were written.
    lines.sql("select djh, spmc, xhgg, coalesce(bzsm, '(空)') as bz from x_cwmxb where khmc= '丁' and drq is not null "
              "order by iid")
        .open();
    QStringList got;
    for (lines.first(); !lines.eof(); lines.next())
        got << QStringList{lines.str("djh"), lines.str("spmc"), lines.str("xhgg"), lines.str("bz")}.join('|');
    EXPECT_EQ(got, (QStringList{"甘A001|兰州|西安|", "甘B002|兰州|银川|(空)", "甘B002|兰州|银川|急", "|客户付款||货款",
                                "|客户付款||运费"}));

    ClearWork();
    EXPECT_EQ(WorkSummaryCount(), 0);
    EXPECT_TRUE(workLines().isEmpty());
}

// The statements are made while the orders are read, customer after customer. Orders without
// a customer name belong to the unit of the empty name, which comes first among the units
// but whose orders a server may give last: the run then still keeps the units' order and
// gives every statement all its orders.
TEST_F(StatementsTest, AllCustomersRunKeepsTheUnitsOrderWhereAnOrdersNameSortsApart) {
    addUnit("乙", "2");
    addUnit("", "0");
    addUnit("甲", "1");
    addOrder("甲", at(2024, 5, 6), 80);
    addOrder("乙", at(2024, 5, 8), 10);
    // Written directly because addOrder fills in a plate and places. This order has neither, and
    // its customer is a null, which must be treated like the empty name.
    Query().sql("insert into cl_ysb (djh, je, drq, khmc) values ('YS0', 5, :drq, :khmc)")
        .bind("drq", at(2024, 5, 7))
        .bind("khmc", QVariant(QMetaType(QMetaType::QString)))
        .exec();
    // This receipt carries the empty name while the order above carries a null; both must end up
    // in one statement, with freight 5 and payment 2.
    addReceipt("", at(2024, 5, 9), 2);
    QList<QPair<int, int>> progress;
    EXPECT_EQ(BuildAll(QDate(2024, 5, 1), QDate(2024, 5, 31), [&](int done, int total) { progress.append({done, total}); }),
              3);
    // Only the first and last reports are fixed here; the steps between are left open.
    EXPECT_EQ(progress.value(0), qMakePair(0, 3));
    EXPECT_EQ(progress.last(), qMakePair(3, 3));

    Query q(kLocalDb);
    OpenWorkSummaries(q, Owing::All);
    QStringList sums;
    for (q.first(); !q.eof(); q.next())
        sums << QStringList{q.str("khmc"), q.str("lxdh"), q.str("bqxsje"), q.str("bqfkje")}.join('|');
    // The order of the summaries is part of the check. The phone numbers show that each statement
    // was matched with its own unit.
    EXPECT_EQ(sums, (QStringList{"|0|5|2", "乙|2|10|0", "甲|1|80|0"}));
    EXPECT_EQ(workLines(), (QStringList{"|上期余额(欠款)||0|0|0|", "|2024-05-07||5|||", "|2024-05-09|客户付款||2||",
                                        "|小计||5|2||", "|总计||5|2|3|", "乙|上期余额(欠款)||0|0|0|",
                                        "乙|2024-05-08|兰州|10|||", "乙|小计||10|0||", "乙|总计||10|0|10|",
                                        "甲|上期余额(欠款)||0|0|0|", "甲|2024-05-06|兰州|80|||", "甲|小计||80|0||",
                                        "甲|总计||80|0|80|"}));
}

TEST_F(StatementsTest, SavedStatementsAreKeyedByCustomerAndExactPeriod) {
    addUnit("乙", "1");
    addUnit("甲", "2");
    addReceipt("乙", at(2024, 4, 10), 300);
    addOrder("乙", at(2024, 5, 6), 120.25);
    addReceipt("乙", at(2024, 5, 30), 50);
    addOrder("甲", at(2024, 5, 8), 80);
    const QDate may0(2024, 5, 1), may1(2024, 5, 31), apr0(2024, 4, 1);
    // A failed ASSERT in the lambda leaves only the lambda, so the test itself would go on.
    auto save = [](const QString& c, const QDate& p0, const QDate& p1) {
        BuildOne(c, p0, p1);
        ASSERT_TRUE(SaveWork());
    };
    save("乙", may0, may1);
    save("乙", apr0, may1);   // a period that holds the other
    save("甲", may0, may1);
    save("乙", may0, may1);   // again: replaces its copy
    // These lines must be read before BuildAll overwrites the work tables, as they are compared
    // with the saved copy later.
    const QStringList mayLines = workLines();
    BuildAll(may0, may1);
    EXPECT_FALSE(SaveWork());  // the run of all customers is not saved
    // Four saves leave three copies: the last one has the customer and both dates of the first and
    // takes its place, while the period from April stays separate although it contains May.
    EXPECT_EQ(drive::rowCount("x_cwhzb"), 3);

    Query sums;
    OpenSaved(sums, "", apr0, may1);
    EXPECT_EQ(sums.rowCount(), 3);
    // The April copy ends on the same day but starts before May 1, so it is not found.
    OpenSaved(sums, "乙", may0, may1);   // by the start of the period
    ASSERT_EQ(sums.rowCount(), 1);
    EXPECT_DOUBLE_EQ(sums.num("bqjyje"), -229.75);
    // The lines are opened by customer and exact period, which keeps the two overlapping copies of
    // 乙 apart.
    Query lines;
    OpenSavedLines(lines, "乙", may0, may1);
    QStringList saved;
    for (lines.first(); !lines.eof(); lines.next())
        saved << QStringList{lines.str("khmc"), lines.str("strdrq"), lines.str("spmc"), lines.str("je"), lines.str("yfkje"),
                             lines.str("qkje"), lines.str("ye")}
                     .join('|');
    EXPECT_EQ(saved, mayLines);   // the credit ye is saved with it

    // The summary is identified by its id and the lines by customer and period, so all of them
    // must describe the same statement. The April copy has to survive.
    DeleteSaved(sums.integer("iid"), "乙", may0, may1);
    OpenSaved(sums, "", apr0, may1);
    EXPECT_EQ(sums.rowCount(), 2);
    OpenSavedLines(lines, "乙", apr0, may1);
    // Opening balance, May's order, receipt and subtotal, then April's receipt and the total.
    EXPECT_EQ(lines.rowCount(), 6);   // April's receipt is a line of a month without transport
    OpenSavedLines(lines, "甲", may0, may1);
    ASSERT_EQ(lines.rowCount(), 4);

    // A corrected line keeps an empty amount empty and the totals follow it.
    ASSERT_TRUE(lines.locate("strdrq", "2024-05-08"));
    // The texts are freight, payment, balance and remark. An empty text is stored as null and not
    // as 0.
    CorrectSavedLine(lines.integer("iid"), "100", "", "", "改");
    // The query still holds the old rows, so it is reopened and the line located again before it
    // is checked.
    lines.reopen();
    ASSERT_TRUE(lines.locate("strdrq", "2024-05-08"));
    EXPECT_TRUE(lines.isNull("yfkje"));
    EXPECT_EQ(lines.str("bzsm"), "改");
    ASSERT_TRUE(lines.locate("strdrq", kSubtotal));
    // The change of the order from 80 to 100 runs through the subtotal and the total line and on
    // into the saved summary.
    EXPECT_DOUBLE_EQ(lines.num("je"), 100);
    ASSERT_TRUE(lines.locate("strdrq", kTotal));
    EXPECT_DOUBLE_EQ(lines.num("je"), 100);
    EXPECT_DOUBLE_EQ(lines.num("qkje"), 100);
    OpenSaved(sums, "甲", may0, may1);
    EXPECT_DOUBLE_EQ(sums.num("bqxsje"), 100);
    EXPECT_DOUBLE_EQ(sums.num("bqjyje"), 100);
    // A text that is no number is rejected with an InputError, as in the invoice register.
    EXPECT_THROW(CorrectSavedLine(lines.integer("iid"), "1x", "", "", ""), InputError);

    // A corrected subtotal or total line keeps the figures typed into it.
    for (const QString& label : {kSubtotal, kTotal}) {
        ASSERT_TRUE(lines.locate("strdrq", label));
        CorrectSavedLine(lines.integer("iid"), "120", "20", "999", "按合同");
        lines.reopen();
        ASSERT_TRUE(lines.locate("strdrq", label));
        EXPECT_EQ(QStringList({lines.str("je"), lines.str("yfkje"), lines.str("qkje"), lines.str("bzsm")}),
                  QStringList({"120", "20", "999", "按合同"}))
            << label.toStdString();
    }
    ASSERT_TRUE(lines.locate("strdrq", kSubtotal));
    EXPECT_DOUBLE_EQ(lines.num("qkje"), 999);   // the total's correction left the subtotal alone
}

TEST_F(StatementsTest, PrintFillsOneSheetAndThePdfShowsThePeriodAndTotal) {
    QDir().mkpath(ReportTemplates::folder());
    // The report is read from the template folder, so its template must be copied there before it
    // is prepared. QFile::copy does not overwrite, so the folder must not hold that file yet.
    ASSERT_TRUE(QFile::copy(QStringLiteral(JY_REPORT_TEMPLATES "/sdgck2w_dz.json"),
                            ReportTemplates::folder() + QStringLiteral("/sdgck2w_dz.json")));
    settings().s_gsmc = QStringLiteral("捷垣物流有限公司");
    addReceipt("乙", at(2024, 4, 10), 300);
    addOrder("乙", at(2024, 5, 6), 120.25);
    addReceipt("乙", at(2024, 5, 30), 50);
    BuildOne("乙", QDate(2024, 5, 1), QDate(2024, 5, 31));
    Query lines(kLocalDb);
    OpenWorkLines(lines);
    // FillPrint reads the open work lines and writes the head to tb_khb and the lines to tb_mxb.
    FillPrint(lines, {"乙", "乙", "", "", "2024-05-01", "2024-05-31"});

    Query sheet(kLocalDb);
    sheet.sql("select * from tb_khb").open();
    ASSERT_EQ(sheet.rowCount(), 1);
    // The sheet code is the plate of the statement's transport followed by "_1".
    EXPECT_EQ(sheet.str("zdjh"), "甘A001_1");
    EXPECT_EQ(sheet.str("bzsm"), "账期：2024-05-01 到 2024-05-31");
    sheet.sql("select * from tb_mxb order by ixh").open();
    // Opening balance, order, receipt, subtotal and total.
    EXPECT_EQ(sheet.rowCount(), 5);
    ASSERT_TRUE(sheet.locate("strdrq", kTotal));
    EXPECT_DOUBLE_EQ(sheet.num("ye"), 229.75);
    ASSERT_TRUE(sheet.locate("strdrq", kSubtotal));
    // A subtotal has no balance, and it must reach the print table as null, or a 0 would be
    // printed.
    EXPECT_TRUE(sheet.isNull("ye"));
    // The statement's own lines keep no sheet code.
    Query coded(kLocalDb);
    coded.sql("select count(*) as expr1000 from x_cwmxb where zdjh is not null and zdjh<> ''").open();
    EXPECT_EQ(coded.integer("expr1000"), 0);

    const QString pdf = QDir(ReportTemplates::folder()).filePath("statement.pdf");
    ReportRender::exportPdf(Reports::prepare("sdgck2w_dz"), pdf);
    QProcess p;
    // The external program pdftotext must be installed; the last argument "-" makes it write to
    // standard output, where the test reads it.
    p.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains("账期：2024-05-01 到 2024-05-31")) << text.toStdString();
    EXPECT_TRUE(text.contains(kTotal));
    EXPECT_TRUE(text.contains("229.75"));

    // A statement without transport prints under "_1".
    BuildOne("丙", QDate(2024, 5, 1), QDate(2024, 5, 31));
    OpenWorkLines(lines);
    FillPrint(lines, {"丙", "丙", "", "", "2024-05-01", "2024-05-31"});
    sheet.sql("select zdjh from tb_khb").open();
    EXPECT_EQ(sheet.str("zdjh"), "_1");
}

}  // namespace

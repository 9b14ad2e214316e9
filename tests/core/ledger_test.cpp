/*
 * Writes ledger rows and due-date rows through their modules, then reads the tables back with
 * plain selects, so the stored columns are checked and not just the returned counts. The ledger
 * tests put insert, rewrite, setAmount and remove through one table. The due-row tests run the
 * same calls over several table descriptions, which name the key, flag and date columns. The
 * operator comes from a session global that the fixture sets before each test, and rows are read
 * in iid order where a test steps through them.
 */
#include "core/duerows.h"
#include "system/otheritems.h"
#include "core/ledger.h"
#include "core/query.h"
#include "core/session.h"
#include "masterdata/masterdata_rules_module.h"
#include "records/records_rules_module.h"
#include "running/running_rules_module.h"
#include "support/drive.h"
#include "support/testenv.h"

namespace {

using drive::rowCount;

// Table and order are spliced into the text because SQL identifiers cannot be bound as parameters,
// so pass fixed names only. Ordering by iid gives the rows in the order they were inserted, which
// callers stepping with next() count on.
Query rowsOf(const QString& table, const QString& order = QStringLiteral("iid")) {
    Query q;
    q.sql(QStringLiteral("select * from %1 order by %2").arg(table, order)).open();
    return q;
}

QDateTime day(int d) { return QDateTime(QDate(2024, 3, d), QTime(0, 0)); }

class LedgerTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // No ledger row below carries an operator: the insert takes it from this global, and the
        // test reads op1 back from Czy.
        SessionUserCode = QStringLiteral("op1");
    }
};

TEST_F(LedgerTest, InsertWritesEveryColumnWithItsDirection) {
    Ledger::insert(Ledger::Row::expense("规费费用", "甘A001", day(5), 120.5, "张三", "一车队", "GF1"));
    Ledger::insert(Ledger::Row::income("运输收入", "甘A002", day(6), 900, "李四|", "二车队", "YS1"));
    Ledger::Row trip = Ledger::Row::expense("驾驶员工资", "甘A002", day(6), 300, "李四|", "二车队", "YS1");
    // Clearing the optional stores NULL. A row that leaves the field alone stores an empty string,
    // as the checks on the first row show.
    trip.rsqdh.reset();  // the transport order leaves the application number out
    Ledger::insert(trip);
    Ledger::Row fuel = Ledger::Row::expense("加油费", "甘A003", day(7), 50, "王五", "", "JY1");
    fuel.riid = 77;
    Ledger::insert(fuel);

    Query q = rowsOf(Ledger::kTable);
    ASSERT_EQ(q.rowCount(), 4);
    EXPECT_EQ(q.integer("riid"), 0);
    EXPECT_EQ(q.str("Cphm"), "甘A001");
    EXPECT_EQ(q.date("Fsrq"), QDate(2024, 3, 5));
    EXPECT_EQ(q.str("Fylb"), "规费费用");
    EXPECT_DOUBLE_EQ(q.num("Je"), 120.5);
    EXPECT_EQ(q.str("Jsrxm"), "张三");
    EXPECT_EQ(q.str("Czy"), "op1");
    EXPECT_EQ(q.str("sscd"), "一车队");
    // NULL and empty text are two different results here, so the null check stands beside the text
    // check.
    EXPECT_FALSE(q.isNull("rsqdh"));
    EXPECT_EQ(q.str("rsqdh"), "");
    EXPECT_EQ(q.str("srbz"), "支出");
    EXPECT_EQ(q.str("djh"), "GF1");
    // Each next() moves one insert further: the income row, then the trip with the cleared number,
    // then the fuel row with riid 77.
    q.next();
    EXPECT_EQ(q.str("srbz"), "收入");
    q.next();
    EXPECT_TRUE(q.isNull("rsqdh"));
    q.next();
    EXPECT_EQ(q.integer("riid"), 77);
}

TEST_F(LedgerTest, RewriteAndDeleteTouchOnlyTheMatchedRows) {
    Ledger::insert(Ledger::Row::expense("规费费用", "甘A001", day(5), 100, "张三", "一车队", "GF1"));
    Ledger::insert(Ledger::Row::expense("规费费用", "甘A009", day(5), 200, "赵六", "一车队", "GF2"));
    // This row has no document number, so it can be addressed only by its riid together with its
    // category.
    Ledger::Row income = Ledger::Row::income("运输收入", "甘A002", day(6), 900, "李四", "二车队", "");
    income.riid = 5;
    Ledger::insert(income);
    // The same row goes in again under another category. Two rows now share riid 5, and a match on
    // the riid alone could not tell them apart.
    income.fylb = "加班补贴";
    Ledger::insert(income);

    // The edit of a numbered record: plate, date, amount, handler, operator and fleet follow;
    // category and direction stay.
    SessionUserCode = "op2";
    // The new values deliberately carry another category, the opposite direction and an empty
    // number. The row is found again under GF1 below with its old category and 支出, so a rewrite
    // takes none of these three from its argument.
    EXPECT_EQ(Ledger::rewrite(Ledger::Match::documentNo("GF1"),
                              Ledger::Row::income("别的类别", "甘B001", day(9), 150, "钱七", "三车队", "")),
              1);
    Query q;
    q.sql("select * from cl_xhmxb where djh= :d").bind("d", "GF1").open();
    EXPECT_EQ(q.str("Cphm"), "甘B001");
    EXPECT_EQ(q.date("Fsrq"), QDate(2024, 3, 9));
    EXPECT_DOUBLE_EQ(q.num("Je"), 150);
    EXPECT_EQ(q.str("Jsrxm"), "钱七");
    EXPECT_EQ(q.str("Czy"), "op2");
    EXPECT_EQ(q.str("sscd"), "三车队");
    EXPECT_EQ(q.str("Fylb"), "规费费用");
    EXPECT_EQ(q.str("srbz"), "支出");
    q.sql("select * from cl_xhmxb where djh= :d").bind("d", "GF2").open();
    EXPECT_DOUBLE_EQ(q.num("Je"), 200);

    // By source row and category: only that category of the row.
    EXPECT_EQ(Ledger::setAmount(Ledger::Match::record(5, "加班补贴"), 30), 1);
    q.sql("select * from cl_xhmxb where riid= :r order by iid").bind("r", 5).open();
    // In iid order the income row comes first with its 900 untouched, and the second category
    // shows the new 30.
    EXPECT_EQ(drive::column(q, "Je"), QStringList({"900", "30"}));

    EXPECT_EQ(Ledger::remove(Ledger::Match::documentNo("GF1")), 1);
    EXPECT_EQ(Ledger::remove(Ledger::Match::record(5, "运输收入")), 1);
    q = rowsOf(Ledger::kTable);
    EXPECT_EQ(drive::column(q, "Fylb"), QStringList({"规费费用", "加班补贴"}));
    // A match with neither number nor row id would take other records' rows: refused.
    EXPECT_THROW(Ledger::remove(Ledger::Match::documentNo("")), DbError);
    // Four rows went in and two were removed. The count is still 2 after the refused call, so the
    // exception came without any deletion.
    EXPECT_EQ(rowCount("cl_xhmxb"), 2);
}

TEST_F(LedgerTest, WritesJoinTheCallersTransaction) {
    {
        // The inner block ends the transaction's life without a commit, which rolls it back.
        // Neither insert is handed the transaction, so a count of 0 in both tables shows that they
        // joined it and committed nothing themselves.
        Transaction tx;
        Ledger::insert(Ledger::Row::expense("年检费用", "甘A001", day(5), 10, "", "", "NJ1"));
        DueRows::insert(DueRows::inspection(), {"NJ1", QDate(2025, 3, 5), {{"cphm", "甘A001"}}});
        // no commit: the save failed later
    }
    EXPECT_EQ(rowCount("cl_xhmxb"), 0);
    EXPECT_EQ(rowCount("cl_njdqb"), 0);
}

// Due rows: the flag after insert, after marking handled and rewriting with the same or a
// new date, for each rewrite policy.
TEST_F(LedgerTest, DueRowFlagFollowsTheTablesPolicy) {
    // The keep policy is set on a copy of a table description, so the case does not depend on the
    // policy affiliation() comes with.
    DueRows::Table keep = DueRows::affiliation();
    keep.onRewrite = DueRows::OnRewrite::KeepFlag;
    struct Case {
        const char* name;
        DueRows::Table table;
        // The flag is set to 是 once, before both rewrites, so the second rewrite starts from what
        // the first left. For maintenance that runs 是, then 是 with the same date, then 否 once the
        // date moves.
        const char* afterSameDate;
        const char* afterNewDate;
    };
    const Case cases[] = {
        {"reset on every edit", DueRows::insurance(), "否", "否"},
        {"reset when the date moves", DueRows::maintenance(), "是", "否"},
        {"keep", keep, "是", "是"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DueRows::Table& t = c.table;
        const QDate due(2025, 1, 31);
        DueRows::insert(t, {"D1", due, {{"cphm", "甘A001"}, {"sscd", "一车队"}}});
        // D2 is the bystander: it is marked handled along with D1 and must keep 是 while D1 is
        // rewritten twice.
        DueRows::insert(t, {"D2", due, {{"cphm", "甘A002"}}});
        // A fresh query on each call reads the current flag; q still holds the row as it was
        // before the update.
        auto flag = [&](const char* key) {
            Query q;
            q.sql(QStringLiteral("select * from %1 where djh= :k").arg(t.table)).bind("k", key).open();
            return q.str(t.flagColumn);
        };
        Query q = rowsOf(t.table);
        EXPECT_EQ(q.str(t.flagColumn), "否");
        EXPECT_EQ(q.dateTime(t.dueColumn), QDateTime(due, QTime(0, 0)));
        // An empty copyColumn means the table stores the due date once. Where there is a second
        // column, insert and rewrite must keep it equal to the first.
        if (!t.copyColumn.isEmpty()) {
            EXPECT_EQ(q.date(t.copyColumn), due);
        }
        // There is no where clause, so D1 and D2 are both marked handled.
        Query().sql(QStringLiteral("update %1 set %2='是'").arg(t.table, t.flagColumn)).exec();

        EXPECT_EQ(DueRows::rewrite(t, {"D1", due, {{"cphm", "甘B001"}, {"sscd", "二车队"}}}), 1);
        EXPECT_EQ(flag("D1"), c.afterSameDate);
        EXPECT_EQ(DueRows::rewrite(t, {"D1", due.addYears(1), {{"cphm", "甘B001"}, {"sscd", "二车队"}}}), 1);
        EXPECT_EQ(flag("D1"), c.afterNewDate);
        EXPECT_EQ(flag("D2"), "是");
        q.sql(QStringLiteral("select * from %1 where djh='D1'").arg(t.table)).open();
        EXPECT_EQ(q.str("cphm"), "甘B001");
        EXPECT_EQ(q.str("sscd"), "二车队");
        EXPECT_EQ(q.date(t.dueColumn), due.addYears(1));
        if (!t.copyColumn.isEmpty()) {
            EXPECT_EQ(q.date(t.copyColumn), due.addYears(1));
        }

        EXPECT_EQ(DueRows::remove(t, "D1"), 1);
        EXPECT_EQ(DueRows::remove(t, "D2"), 1);
        EXPECT_EQ(rowCount(t.table.toLatin1().constData()), 0);
    }
}

TEST_F(LedgerTest, DueRowSaveInsertsWhenMissingAndKeysByTheTablesColumn) {
    // A due date added by an edit: the record had no due row yet.
    DueRows::save(DueRows::otherItem(), {"QT1", QDate(2025, 5, 1), {{"cphm", "甘A001"}}});
    // Marking the row handled first means the 否 checked below can only come from the second save.
    Query().sql("update x_qtdqb set Sfcl='是'").exec();
    DueRows::save(DueRows::otherItem(), {"QT1", QDate(2025, 6, 1), {{"cphm", "甘A001"}}});
    Query q = rowsOf("x_qtdqb");
    // One row after two saves: the first found nothing and inserted, the second rewrote that row
    // instead of adding another.
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.date("dqrq"), QDate(2025, 6, 1));
    EXPECT_EQ(q.str("Sfcl"), "否");

    // Driving licences are keyed by the licence number.
    DueRows::insert(DueRows::drivingLicence(), {"62010119800101", QDate(2026, 1, 1),
                                                {{"riid", 0}, {"Jsyxm", "张三"}, {"sscd", "一车队"}}});
    q = rowsOf("cl_jzdqb");
    EXPECT_EQ(q.str("Jsybh"), "62010119800101");
    EXPECT_EQ(q.date("cxNsrq"), QDate(2026, 1, 1));
    EXPECT_EQ(q.str("Sfcl"), "否");
    // An unknown key is no error for rewrite: it reports 0 rows.
    EXPECT_EQ(DueRows::rewrite(DueRows::drivingLicence(), {"其它号码", QDate(2027, 1, 1), {}}), 0);
    EXPECT_EQ(DueRows::remove(DueRows::drivingLicence(), "62010119800101"), 1);
}

}  // namespace

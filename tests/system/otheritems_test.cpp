/*
 * Checks the rules and the storage of other items without a window: the proposed due date, the
 * field checks, saving, deleting and the filtered list. An item is kept in x_qttxb, and while it
 * has a due date it also has a row in x_qtdqb with the same djh. SaveOtherItem covers both new
 * items and edits; the tests choose an edit by setting iid along with djh. Most storage tests save
 * an item, change or delete it, and then read both tables again to see that they still agree.
 */
#include "system/otheritems.h"
#include "core/ui/guard.h"
#include "core/query.h"
#include "core/session.h"
#include "support/fixtures.h"
#include "support/testenv.h"

namespace {

class OtherItemsTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        AddVehicle("甘A001", "一车队");
        SessionUserName = "李四";
        // The user id becomes part of every new item number, which a test below checks.
        SessionUserId = "005";
    }
    // Each call runs the query again and shows the table as it is at that moment; a Query obtained
    // earlier has to be replaced to see later saves. Ordering by iid keeps the rows in the order
    // they were inserted.
    static Query rows(const QString& table) {
        Query q;
        q.sql(QStringLiteral("select * from %1 order by iid").arg(table)).open();
        return q;
    }
    // iid and djh are left unset, so saving the result as it stands creates a new item.
    static OtherItem item(const QString& due = "2024-05-10") {
        OtherItem i;
        i.cphm = "甘A001";
        i.xmmc = "二级维护";
        i.blrq = "2024-01-11";
        i.dqrq = due;
        i.bzsm = "备注";
        return i;
    }
};

TEST(OtherItemRules, DefaultDueDate) {
    struct Case {
        const char* name;
        const char* done;
        // Three outcomes: a date to propose, an empty text that clears the due date, and nullopt,
        // which leaves the due date as it was.
        std::optional<QString> due;
    };
    const Case cases[] = {
        {"二级维护", "2009-01-10", QString("2009-05-10")},
        {"二级维护", "2009-02-01", QString("2009-06-01")},
        {"一级评定", "2008-03-01", QString("2009-03-01")},  // 365 days over a leap day
        {"罐体检测", "2009-01-10", QString("2010-01-10")},
        {"道路运输证", "2009-02-30", QString("")},           // not a date: cleared
        {"年审", "2009-01-10", std::nullopt},                // no interval: unchanged
        {"", "2009-01-10", std::nullopt},
        {"车辆行驶证", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.done);
        EXPECT_EQ(OtherItemDefaultDue(QString::fromUtf8(c.name), QString::fromUtf8(c.done)), c.due);
    }
}

// The check reports one problem at a time, in a fixed order: plate, item name, done date. Filling
// the fields one by one uncovers the next message, and an empty text means the item may be saved.
// The due date and the remark may stay empty.
TEST(OtherItemRules, RequiredFieldsInOrder) {
    OtherItem i;
    EXPECT_EQ(CheckOtherItem(i), "车牌号码不能为空！");
    i.cphm = "甘A001";
    EXPECT_EQ(CheckOtherItem(i), "项目名称不能为空！");
    i.xmmc = "年审";
    EXPECT_EQ(CheckOtherItem(i), "办理日期不能为空！");
    i.blrq = "2024-01-01";
    EXPECT_EQ(CheckOtherItem(i), "");
}

TEST_F(OtherItemsTest, TextsLongerThanTheirColumnAreRefused) {
    OtherItem i = item();
    // The limit is inclusive: 255 characters pass and 256 are refused.
    i.bzsm = QString(256, u'x');
    EXPECT_EQ(CheckOtherItem(i), "备注不能超过255个字！");
    i.bzsm = QString(255, u'x');
    EXPECT_EQ(CheckOtherItem(i), "");
}

TEST_F(OtherItemsTest, NewItemWritesItsDueRowOnlyWithADueDate) {
    const QString djh = SaveOtherItem(item());
    EXPECT_TRUE(djh.startsWith("QT")) << djh.toStdString();
    // Counting from 0, characters 8 to 10 of the number hold the user id set in SetUp.
    EXPECT_EQ(djh.mid(8, 3), "005");
    OtherItem noDue = item("");
    // A plate without a vehicle record is still accepted; the item is saved with an empty fleet,
    // as checked below.
    noDue.cphm = "无此车";
    noDue.xmmc = "年审";
    const QString djh2 = SaveOtherItem(noDue);
    EXPECT_NE(djh2, djh);

    Query items = rows("x_qttxb");
    ASSERT_EQ(items.rowCount(), 2);
    EXPECT_EQ(items.str("djh"), djh);
    // The item passed in carries no fleet or operator. The fleet comes from the vehicle's record
    // and the operator from the session.
    EXPECT_EQ(items.str("sscd"), "一车队");
    EXPECT_EQ(items.str("czy"), "李四");
    EXPECT_EQ(items.date("blrq"), QDate(2024, 1, 11));
    EXPECT_EQ(items.date("dqrq"), QDate(2024, 5, 10));
    items.next();
    EXPECT_EQ(items.str("sscd"), "");
    // An empty due date is stored as null, and the second item gets no row in x_qtdqb.
    EXPECT_TRUE(items.isNull("dqrq"));

    Query due = rows("x_qtdqb");
    ASSERT_EQ(due.rowCount(), 1);
    EXPECT_EQ(due.str("djh"), djh);
    EXPECT_EQ(due.str("sfcl"), "否");
    EXPECT_EQ(due.str("sscd"), "一车队");
    EXPECT_EQ(due.str("xmmc"), "二级维护");
    EXPECT_EQ(due.date("dqrq"), QDate(2024, 5, 10));
}

TEST_F(OtherItemsTest, ShownNumberTakenMeanwhileGetsTheNextOne) {
    OtherItem a = item();
    // The copy carries a number that is already taken but no iid, so it counts as new. Saving must
    // give it another number and leave the first item and its due row alone.
    a.djh = SaveOtherItem(item());  // the number shown was saved by another workstation first
    const QString second = SaveOtherItem(a);
    EXPECT_NE(second, a.djh);
    EXPECT_EQ(rows("x_qttxb").rowCount(), 2);
    EXPECT_EQ(rows("x_qtdqb").rowCount(), 2);
}

TEST_F(OtherItemsTest, EditKeepsIdentityAndMakesTheItemUnhandledAgain) {
    const QString djh = SaveOtherItem(item());
    const qint64 iid = rows("x_qttxb").integer("iid");
    const qint64 dueIid = rows("x_qtdqb").integer("iid");
    // Marked as handled by hand, because a fresh row is already 否 and the check after the edit
    // would prove nothing.
    Query().sql("update x_qtdqb set sfcl='是'").exec();

    OtherItem e = item();
    e.iid = iid;
    e.djh = djh;
    e.bzsm = "改过";
    e.xmmc = "一级评定";
    EXPECT_EQ(SaveOtherItem(e), djh);
    Query items = rows("x_qttxb");
    ASSERT_EQ(items.rowCount(), 1);
    EXPECT_EQ(items.integer("iid"), iid);
    EXPECT_EQ(items.str("djh"), djh);
    EXPECT_EQ(items.str("bzsm"), "改过");
    Query due = rows("x_qtdqb");
    ASSERT_EQ(due.rowCount(), 1);
    // The due row is updated in place: it keeps its iid while the name, the date and the handled
    // mark change.
    EXPECT_EQ(due.integer("iid"), dueIid);
    EXPECT_EQ(due.str("xmmc"), "一级评定");
    EXPECT_EQ(due.str("sfcl"), "否");  // handled before the edit: unhandled again

    // The previous save reset the mark, so it is set again to show that a changed due date resets
    // it as well.
    Query().sql("update x_qtdqb set sfcl='是'").exec();
    e.dqrq = "2024-06-01";
    SaveOtherItem(e);
    due = rows("x_qtdqb");
    EXPECT_EQ(due.integer("iid"), dueIid);
    EXPECT_EQ(due.str("sfcl"), "否");
    EXPECT_EQ(due.date("dqrq"), QDate(2024, 6, 1));

    // Clearing the due date removes the due row and sets the item's own date to null; the item
    // itself remains.
    e.dqrq = "";
    SaveOtherItem(e);
    EXPECT_TRUE(rows("x_qtdqb").isEmpty());
    EXPECT_TRUE(rows("x_qttxb").isNull("dqrq"));

    // With a due date again, a due row is created under the old djh. Its iid is not compared with
    // dueIid, since the earlier row was deleted.
    e.dqrq = "2024-07-01";
    SaveOtherItem(e);
    due = rows("x_qtdqb");
    ASSERT_EQ(due.rowCount(), 1);
    EXPECT_EQ(due.str("djh"), djh);
    EXPECT_EQ(due.str("sfcl"), "否");
    EXPECT_EQ(rows("x_qttxb").integer("iid"), iid);
}

TEST_F(OtherItemsTest, UnreadableDateOrVanishedItemChangesNothing) {
    const QString djh = SaveOtherItem(item());
    OtherItem e = item("2024-13-01");
    e.iid = rows("x_qttxb").integer("iid");
    e.djh = djh;
    // A remark that would show up in the table if the save wrote anything before it rejected month
    // 13.
    e.bzsm = "不该保存";
    EXPECT_THROW(SaveOtherItem(e), InputError);
    // Starting again from item() drops the iid, so this case is a new item; the unchanged row
    // counts show that nothing was inserted.
    e = item();
    e.blrq = "昨天";
    EXPECT_THROW(SaveOtherItem(e), InputError);
    EXPECT_EQ(rows("x_qttxb").str("bzsm"), "备注");
    EXPECT_EQ(rows("x_qttxb").rowCount(), 1);
    EXPECT_EQ(rows("x_qtdqb").rowCount(), 1);

    e = item();
    // An edit of an item that no longer exists raises DbError rather than inserting it, and leaves
    // no stray due row behind.
    e.iid = 9999;
    e.djh = "QT00000000000001";
    EXPECT_THROW(SaveOtherItem(e), DbError);
    EXPECT_EQ(rows("x_qttxb").rowCount(), 1);
    EXPECT_EQ(rows("x_qtdqb").rowCount(), 1);
}

TEST_F(OtherItemsTest, DeleteTakesTheDueRowAlong) {
    const QString keep = SaveOtherItem(item());
    // Both items have the same contents and differ only in their keys, so the delete has to go by
    // iid and djh.
    const QString gone = SaveOtherItem(item());
    Query items = rows("x_qttxb");
    // Moves the cursor to the row to be deleted; integer("iid") on the next line reads from the
    // current row.
    items.locate("djh", gone);
    DeleteOtherItem(items.integer("iid"), gone);
    EXPECT_EQ(rows("x_qttxb").rowCount(), 1);
    Query due = rows("x_qtdqb");
    ASSERT_EQ(due.rowCount(), 1);
    EXPECT_EQ(due.str("djh"), keep);
}

TEST_F(OtherItemsTest, ListFilters) {
    auto add = [](const char* plate, const char* name, const char* done) {
        OtherItem i;
        i.cphm = QString::fromUtf8(plate);
        i.xmmc = QString::fromUtf8(name);
        i.blrq = QString::fromUtf8(done);
        SaveOtherItem(i);
    };
    add("甘A001", "二级维护", "2024-01-10");
    add("甘A002", "罐体检测", "2024-02-10");
    add("京B001", "二级维护", "2024-03-10");
    struct Case {
        // The values are given in the order plate, from, to, name. An empty text sets no limit,
        // and 所有 stands for every item name. Both date limits are inclusive: the item done on
        // 2024-02-10 is found with that day as start and also as end.
        OtherItemFilter f;
        QStringList plates;
    };
    const Case cases[] = {
        {{"", "", "", "所有"}, {"甘A001", "甘A002", "京B001"}},
        {{"甘A", "", "", "所有"}, {"甘A001", "甘A002"}},
        {{"", "2024-02-10", "", "所有"}, {"甘A002", "京B001"}},
        {{"", "", "2024-02-10", "所有"}, {"甘A001", "甘A002"}},
        {{"", "", "", "二级维护"}, {"甘A001", "京B001"}},
        {{"甘", "2024-01-01", "2024-12-31", "罐体检测"}, {"甘A002"}},
    };
    for (const Case& c : cases) {
        Query q;
        OpenOtherItems(q, c.f);
        QStringList got;
        for (q.first(); !q.eof(); q.next()) got << q.str("cphm");
        EXPECT_EQ(got, c.plates) << c.f.plate.toStdString() << c.f.from.toStdString() << c.f.name.toStdString();
    }
    Query q;
    // An incomplete date is reported as an input error; it is not treated as an empty limit.
    EXPECT_THROW(OpenOtherItems(q, {"", "2024-1", "", "所有"}), InputError);
}

}  // namespace

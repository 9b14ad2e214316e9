/*
 * Tries the rules that turn typed texts into table rows and search boxes into SQL, using a scratch
 * table. The fixture creates the table, then fills one RecordSpec and one SearchSpec; the tests
 * hand these to InsertRecord, UpdateRecord and BuildSearch and read the result back through plain
 * queries. A refusal comes back as a value with a message and a column, and an empty result means
 * the row was written. The test framework builds a new fixture object per test, so a test may
 * change the specs without touching the next one.
 */
#include "core/db/dialect.h"
#include "core/ui/guard.h"
#include "core/query.h"
#include "masterdata/lookuprules.h"
#include "masterdata/masterrules.h"
#include "masterdata/mastertables.h"
#include "support/drive.h"
#include "support/testenv.h"

using namespace Master;

namespace {

// A small table described the way a master window describes its own.
class ToyRules : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        const DbKind kind = Database::kind(kMainDb);
        // The column type IDENTITY is not plain SQL, so the text goes through Dialect::ddl
        // together with the kind of the main database.
        Query().sql(Dialect::ddl(QStringLiteral("create table t_toy (iid IDENTITY, pyzjh text(20), mc text(20), "
                                                "tell text(20), je float, rq datetime)"),
                                 kind))
            .exec();
        // With this index the database itself refuses a second equal mc, even when the spec's own
        // duplicate check is off. One test drops it by this name.
        Query().sql(QStringLiteral("create unique index t_toy_mc on t_toy (mc)")).exec();
        desc.table = QStringLiteral("t_toy");
        desc.columns = {{QStringLiteral("pyzjh")}, {QStringLiteral("mc"), Kind::Text, QStringLiteral("名称")}, {QStringLiteral("tell")},
                        {QStringLiteral("je"), Kind::Number}, {QStringLiteral("rq"), Kind::DateTime}};
        // The list order decides which message wins when several checks fail. The last flag says
        // whether the refusal names the column: an empty mc returns column "mc", an empty tell
        // returns an empty one.
        desc.checks = {{Check::Required, QStringLiteral("mc"), QStringLiteral("名称不能为空！"), true},
                       {Check::Required, QStringLiteral("tell"), QStringLiteral("电话不能为空！"), false},
                       {Check::DateTime, QStringLiteral("rq"), QStringLiteral("日期格式不对！"), false}};
        desc.duplicateColumns = {QStringLiteral("mc")};
        desc.duplicateMessage = QStringLiteral("存在相同名称！");
        // The condition that is true for every row lets each piece start with "and", whichever
        // boxes are filled.
        search.head = QStringLiteral("select * from t_toy where 1<>0 ");
        // The leading number is the position of the box. Box 0 feeds both t0 and t1, so one typed
        // text is tried against pyzjh and mc; box 1 feeds t2 alone.
        search.pieces = {{0, QStringLiteral(" and (pyzjh like :t0 or mc like :t1)"),
                          {QStringLiteral("t0"), QStringLiteral("t1")}, Match::Prefix, false},
                         {1, QStringLiteral(" and tell like :t2"), {QStringLiteral("t2")}, Match::Contains, false}};
        search.tail = QStringLiteral(" order by iid ");
    }

    // Returns the iid of the new row. A refusal marks the test as failed but does not stop it.
    qint64 add(const QString& py, const QString& mc, const QString& tell) {
        qint64 id = 0;
        EXPECT_FALSE(InsertRecord(desc, {{"pyzjh", py}, {"mc", mc}, {"tell", tell}}, &id));
        return id;
    }

    // Leaves the query at its end. The tests compare the result as an ordered list, which works
    // because the search tail sorts by iid, the order of insertion.
    QStringList names(Query& q) {
        QStringList out;
        for (q.first(); !q.eof(); q.next()) out << q.str(QStringLiteral("mc"));
        return out;
    }

    RecordSpec desc;
    SearchSpec search;
};

TEST_F(ToyRules, SearchAddsOnlyTheFilledBoxesWithTheirPatterns) {
    add(QStringLiteral("zs"), QStringLiteral("张三"), QStringLiteral("13800"));
    add(QStringLiteral("ls"), QStringLiteral("李四"), QStringLiteral("0571-13800"));
    add(QStringLiteral("zsf"), QStringLiteral("张三丰"), QStringLiteral("021"));
    struct Case {
        QStringList boxes;
        QStringList expected;
    } cases[] = {
        {{"", ""}, {"张三", "李四", "张三丰"}},
        {{"zs", ""}, {"张三", "张三丰"}},
        {{"张", ""}, {"张三", "张三丰"}},
        {{"三", ""}, {}},                      // prefix: not in the middle
        {{"", "138"}, {"张三", "李四"}},         // contains
        {{"zs", "138"}, {"张三"}},              // both boxes: both conditions
    };
    for (const Case& c : cases) {
        Query q;
        BuildSearch(q, search, c.boxes);
        q.open();
        EXPECT_EQ(names(q), c.expected) << c.boxes.join(u'|').toStdString();
    }
    // An empty box must add neither text nor binding. With "zs" in box 0 only, the two bindings
    // are t0 and t1, both holding "zs%".
    Query q;
    BuildSearch(q, search, {QStringLiteral("zs"), QString()});
    ASSERT_EQ(q.bindings().size(), 2);
    EXPECT_EQ(q.bindings().at(0).second.toString(), QStringLiteral("zs%"));
    EXPECT_FALSE(q.text().contains(QStringLiteral("tell like")));
}

TEST_F(ToyRules, TypedWildcardsMatchThemselves) {
    // The names come in pairs, one with a special LIKE character and a twin that would also match
    // if that character kept its meaning. Unescaped, "5%" would find 5折 as well, and "a_" would
    // find axb.
    for (const char* mc : {"5%折", "5折", "a_b", "axb", "c\\d", "cd"}) add(QString(), QString::fromUtf8(mc), QStringLiteral("1"));
    add(QString(), QStringLiteral("乙"), QStringLiteral("10%"));
    add(QString(), QStringLiteral("丙"), QStringLiteral("100"));
    struct Case {
        QStringList boxes;
        QStringList expected;
    } cases[] = {
        {{"5%", ""}, {"5%折"}},
        {{"a_", ""}, {"a_b"}},
        {{"c\\", ""}, {"c\\d"}},
        {{"", "0%"}, {"乙"}},   // contains
        {{"", "%"}, {"乙"}},
    };
    for (const Case& c : cases) {
        Query q;
        BuildSearch(q, search, c.boxes);
        q.open();
        EXPECT_EQ(names(q), c.expected) << c.boxes.join(u'|').toStdString();
    }
}

TEST_F(ToyRules, LongTextsAreRefusedAndKeysTrimmed) {
    // The limit counts characters, not bytes: these twenty would take 60 bytes in UTF-8 and still
    // have to fit.
    const QString twenty = QString(20, QChar(0x7532));   // 20 x 甲: the column takes them
    const qint64 id = add(QString(), twenty, QStringLiteral("1"));
    ASSERT_GT(id, 0);
    const QString tooLong = QStringLiteral("乙") + twenty;
    // Both calls run while the list is being built, before the loop body starts. The name has 21
    // characters, one more than text(20) allows.
    for (const auto& r : {InsertRecord(desc, {{"mc", tooLong}, {"tell", "1"}}),
                          UpdateRecord(desc, {{"mc", tooLong}, {"tell", "1"}}, id)}) {
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->message, QStringLiteral("名称不能超过20个字！"));
        EXPECT_EQ(r->column, QStringLiteral("mc"));
    }
    // The spec gives tell no caption, so the message falls back on the column name.
    auto r = InsertRecord(desc, {{"mc", "1"}, {"tell", QString(21, u'9')}});
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->message, QStringLiteral("tell不能超过20个字！"));
    // Blanks around a name neither pass the duplicate check nor reach the table.
    r = InsertRecord(desc, {{"mc", twenty + QStringLiteral(" ")}, {"tell", "1"}});
    ASSERT_TRUE(r.has_value());
    // With its blank the text has 21 characters, yet the duplicate is reported and not the length,
    // so trimming has to come before both checks.
    EXPECT_EQ(r->message, QStringLiteral("存在相同名称！"));
    add(QString(), QStringLiteral(" 乙 "), QStringLiteral(" 2 "));
    Query q;
    q.sql(QStringLiteral("select * from t_toy order by iid")).open();
    EXPECT_EQ(drive::column(q, "mc"), (QStringList{twenty, QStringLiteral("乙")}));
    q.setRow(1);
    EXPECT_EQ(q.str("tell"), QStringLiteral("2"));   // a required field is a key too
}

TEST_F(ToyRules, ChecksRefuseInOrderAndWriteNothing) {
    struct Case {
        Texts texts;
        QString message;
        QString focus;
    } cases[] = {
        {{{"mc", ""}, {"tell", ""}, {"rq", "x"}}, "名称不能为空！", "mc"},
        {{{"mc", "甲"}, {"tell", ""}, {"rq", "x"}}, "电话不能为空！", ""},
        {{{"mc", "甲"}, {"tell", "1"}, {"rq", "2023-02-29"}}, "日期格式不对！", ""},
        {{{"mc", "甲"}, {"tell", "1"}, {"rq", "2024/01/02"}}, "日期格式不对！", ""},
    };
    // The first case breaks all three checks and must report only the first. 2023-02-29 has the
    // right form but is no real day, and 2024/01/02 uses the wrong separator.
    for (const Case& c : cases) {
        const auto r = InsertRecord(desc, c.texts);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->message, c.message);
        EXPECT_EQ(r->column, c.focus);
    }
    // A number that does not read stops before anything is written.
    EXPECT_THROW(InsertRecord(desc, {{"mc", "甲"}, {"tell", "1"}, {"je", "1.2.3"}}), InputError);
    // Covers the refused cases as well as the thrown one: none of them may leave a row.
    EXPECT_EQ(Query().sql(QStringLiteral("select count(*) as expr1001 from t_toy")).open().integer("expr1001"), 0);
}

TEST_F(ToyRules, ValuesAreBoundByKind) {
    const qint64 id = add(QString(), QStringLiteral("甲"), QStringLiteral("1"));
    // A month and day without leading zeros are accepted.
    ASSERT_FALSE(UpdateRecord(desc, {{"mc", "甲"}, {"tell", "1"}, {"je", "12.5"}, {"rq", "2024-3-7"}}, id));
    Query q;
    q.sql(QStringLiteral("select * from t_toy")).open();
    EXPECT_DOUBLE_EQ(q.num("je"), 12.5);
    EXPECT_EQ(q.date("rq"), QDate(2024, 3, 7));
    // Empty texts pass the date check, as rq is not required. The date is then stored as null, and
    // the number reads back as 0.
    ASSERT_FALSE(UpdateRecord(desc, {{"mc", "甲"}, {"tell", "1"}, {"je", ""}, {"rq", ""}}, id));
    q.reopen();
    EXPECT_EQ(q.num("je"), 0);
    EXPECT_TRUE(q.isNull("rq"));
}

TEST_F(ToyRules, DuplicateIsRefusedByTheCountAndByTheUniqueIndex) {
    add(QString(), QStringLiteral("甲"), QStringLiteral("1"));
    auto r = InsertRecord(desc, {{"mc", "甲"}, {"tell", "2"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->message, QStringLiteral("存在相同名称！"));
    // Another workstation inserted between the count and the insert: the index refuses it
    // with the same message.
    RecordSpec raced = desc;
    // Without duplicate columns the count is skipped, so the insert reaches the index. The copy
    // still carries duplicateMessage, which the refusal needs.
    raced.duplicateColumns.clear();
    r = InsertRecord(raced, {{"mc", "甲"}, {"tell", "2"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->message, QStringLiteral("存在相同名称！"));
    // An update onto another row's name is refused the same way.
    const qint64 other = add(QString(), QStringLiteral("乙"), QStringLiteral("1"));
    r = UpdateRecord(desc, {{"mc", "甲"}, {"tell", "1"}}, other);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->message, QStringLiteral("存在相同名称！"));
    // Keeping one's own name is no duplicate.
    EXPECT_FALSE(UpdateRecord(desc, {{"mc", "乙"}, {"tell", "9"}}, other));
}

TEST_F(ToyRules, DeleteTakesOnlyTheChosenRow) {
    // Both guards have to go, the index and the column list, so that two rows can share a name and
    // only the id tells them apart.
    Query().sql(QStringLiteral("drop index t_toy_mc")).exec();
    desc.duplicateColumns.clear();
    const qint64 a = add(QString(), QStringLiteral("甲"), QStringLiteral("1"));
    add(QString(), QStringLiteral("甲"), QStringLiteral("2"));
    // The result is the number of rows deleted.
    EXPECT_EQ(DeleteRow(QStringLiteral("t_toy"), a), 1);
    Query q;
    q.sql(QStringLiteral("select * from t_toy")).open();
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.str("tell"), QStringLiteral("2"));
}

}  // namespace

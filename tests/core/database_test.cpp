#include "core/appconnections.h"
#include "core/db/dialect.h"
#include "core/money.h"
#include "core/query.h"
#include "core/schema.h"
#include "core/settings.h"
#include "core/tablewrite.h"
#include "core/textlimits.h"
#include "core/inputerror.h"
#include "support/testdb.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class DatabaseTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        Query q;
        q.sql(Dialect::ddl("create table t_demo (iid IDENTITY, mc text(60), je float, rq datetime, "
                           "bz memo, flag bit, sfcl text(2) default '否')",
                           Database::kind(kMainDb)))
            .exec();
        q.sql("create unique index ux_t_demo_mc on t_demo (mc)").exec();
    }
    qint64 insert(const QString& mc, double je, const QVariant& rq) {
        Query q;
        q.sql("insert into t_demo (mc, je, rq) values (:mc, :je, :rq)").bind("mc", mc).bind("je", je).bind("rq", rq);
        return q.insertReturningId();
    }
};

TEST_F(DatabaseTest, QueryBindsReadsByNameAndKeepsItsRowOnReopen) {
    const qint64 a = insert("甲", 12.5, QDate(2024, 3, 5));
    const qint64 b = insert("乙", 7.25, QDate(2024, 3, 6));
    EXPECT_GT(b, a);

    Query q;
    q.sql("select iid, mc, je, rq, sfcl from t_demo where je > :je order by iid").bind(":je", 1).open();
    ASSERT_EQ(q.rowCount(), 2);
    EXPECT_EQ(q.str("MC"), "甲");  // names compare without case
    EXPECT_EQ(q.str("sfcl"), "否");  // column default
    EXPECT_TRUE(q.locateId(b));
    EXPECT_DOUBLE_EQ(q.num("je"), 7.25);
    insert("丙", 1.5, QVariant());
    q.bind("je", 0).reopen();
    EXPECT_EQ(q.rowCount(), 3);
    EXPECT_EQ(q.integer("iid"), b);  // still on the same row

    q.sql("select count(*) as expr1000, sum(je) as expr1001 from t_demo").open();
    EXPECT_EQ(q.integer("expr1000"), 3);
    EXPECT_DOUBLE_EQ(q.num("expr1001"), 21.25);
    EXPECT_THROW(q.value("nosuchfield"), DbError);

    // Typed text never changes the statement.
    const QString hostile = "x'); delete from t_demo; --";
    insert(hostile, 0, QVariant());
    q.sql("select mc from t_demo where mc = :mc").bind("mc", hostile).open();
    EXPECT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.str("mc"), hostile);
}

TEST_F(DatabaseTest, RowsKeepTheirKindsAndOutliveTheQuery) {
    insert("", 2, QDate(2024, 3, 5));      // empty text, not null
    insert("YS240305", 3, QVariant());   // plain ASCII text
    const QString mixed = QStringLiteral("京A·12345 ") + QString(5000, QChar(0x8F66));
    const qint64 last = insert("京A·12345", 4.25, QVariant());
    Query().sql("update t_demo set bz = :bz where iid = :iid").bind("bz", mixed).bind("iid", last).exec();

    Query q;
    q.sql("select mc, je, rq, bz from t_demo order by iid").open();
    ASSERT_EQ(q.rowCount(), 3);
    EXPECT_FALSE(q.isNull("mc"));
    EXPECT_EQ(q.str("mc"), "");
    EXPECT_TRUE(q.isNull("bz"));
    EXPECT_EQ(q.value("je").typeId(), QMetaType::Double);
    EXPECT_EQ(q.value("rq"), QVariant(QDateTime(QDate(2024, 3, 5), QTime(0, 0))));
    q.next();
    EXPECT_EQ(q.str("mc"), "YS240305");
    EXPECT_TRUE(q.isNull("rq"));
    EXPECT_EQ(q.dateTime("rq"), QDateTime());
    q.next();
    EXPECT_EQ(q.str("bz"), mixed);
    EXPECT_TRUE(q.locate("mc", "YS240305"));
    EXPECT_EQ(q.row(), 1);

    // Rows handed on (a report's data) stay as they were read.
    const RowStore kept = q.rows();
    q.sql("select mc from t_demo where 1 = 0").open();
    EXPECT_TRUE(q.isEmpty());
    EXPECT_EQ(kept.value(2, 3).toString(), mixed);
    EXPECT_EQ(kept.value(0, 1).toDouble(), 2);

    // A parameter binds only where its own name stands, not inside a longer one.
    q.sql("select mc from t_demo where je > :je2 order by je").bind("je", 100).bind("je2", 2.5).open();
    ASSERT_EQ(q.rowCount(), 2);
    EXPECT_EQ(q.str("mc"), "YS240305");
}

// A long result handed over in parts: every row once, in order, with its values as a whole
// read gives them (dates among them); an empty result is one empty part.
TEST_F(DatabaseTest, ALongResultComesInPartsAsAWholeReadGivesIt) {
    for (int i = 0; i < 5; ++i) insert(QStringLiteral("单%1").arg(i), 1.25 * i, QDate(2024, 3, 1 + i));
    Query whole;
    whole.sql("select iid, mc, je, rq from t_demo where je >= :je order by iid").bind("je", 0).open();
    ASSERT_EQ(whole.rowCount(), 5);
    const struct {
        int size;
        QList<int> parts;
    } cases[] = {{2, {2, 2, 1}}, {5, {5, 0}}, {9, {5}}};
    for (const auto& [size, parts] : cases) {
        Query q;
        q.sql(whole.text()).bind("je", 0);
        QList<int> sizes;
        QVariantList values;
        q.openInParts(size, [&](const RowStore& part) {
            sizes << part.rowCount();
            for (int r = 0; r < part.rowCount(); ++r)
                for (int c = 0; c < part.columnCount(); ++c) values << part.value(r, c);
        });
        EXPECT_EQ(sizes, parts) << size;
        QVariantList expected;
        for (int r = 0; r < whole.rowCount(); ++r)
            for (int c = 0; c < 4; ++c) expected << whole.valueAt(r, c);
        EXPECT_EQ(values, expected) << size;
        EXPECT_EQ(values.value(3), QVariant(QDateTime(QDate(2024, 3, 1), QTime(0, 0))));
        EXPECT_EQ(q.rowCount(), 0);
    }
    QList<int> empty;
    Query none;
    none.sql("select mc from t_demo where je < :je").bind("je", 0).openInParts(2, [&](const RowStore& part) {
        empty << part.rowCount();
    });
    EXPECT_EQ(empty, QList<int>{0});
    Query bad;
    EXPECT_THROW(bad.sql("select nosuchcolumn from t_demo where je < :je").bind("je", 0).openInParts(2, [](const RowStore&) {}),
                 DbError);
}

// The server's rows are read from the client library itself for the common types: every
// value comes out as the driver gives it (numbers at the scale of money, dates by their wall
// clock, nulls with their type), also where the text is left to the driver.
TEST_F(DatabaseTest, ServerRowsReadAsTheDriverGivesThem) {
    if (!TestOnPostgres()) GTEST_SKIP() << "PostgreSQL only";
    const char* columns[] = {
        "cast(12.3456 as numeric(18,4))", "cast(-0.0001 as numeric(18,4))", "cast(0 as numeric(18,4))",
        "cast(25526011.27 as numeric(18,4))", "cast(1 as numeric) / 3", "cast(98765432109876.5432 as numeric(18,4))",
        "cast(null as numeric(18,4))", "cast(5 as integer)", "cast(-7 as smallint)", "cast(5000000000 as bigint)",
        "cast(null as integer)", "timestamp '2024-03-05 12:34:56'", "timestamp '2024-03-05 12:34:56.789'",
        "timestamp '1999-12-31 00:00:00'", "cast(null as timestamp)", "date '2024-02-29'", "cast(null as date)",
        "cast('YS240305' as varchar(16))", "cast('京A·12345 钢材' as text)", "cast('' as text)",
        "cast('ab' as char(4))", "cast(null as text)", "true", "cast(3.5 as double precision)"};
    QStringList parts;
    for (int i = 0; i < int(std::size(columns)); ++i) parts << QStringLiteral("%1 as c%2").arg(QString::fromUtf8(columns[i])).arg(i);
    const QString sql = QStringLiteral("select ") + parts.join(QStringLiteral(", ")) +
                        QStringLiteral(" from (select 1 as x union all select 2) r");
    Query q;
    q.sql(sql).open();
    ASSERT_EQ(q.rowCount(), 2);
    QSqlQuery driver(Database::handle(kMainDb));
    ASSERT_TRUE(driver.exec(sql));
    for (int r = 0; driver.next(); ++r) {
        for (int i = 0; i < int(std::size(columns)); ++i) {
            QVariant expected = driver.value(i);
            if (expected.typeId() == QMetaType::QDateTime && !expected.isNull()) {
                const QDateTime dt = expected.toDateTime();
                expected = QDateTime(dt.date(), dt.time());
            }
            if (expected.typeId() == QMetaType::Double && !expected.isNull()) expected = Money::exact(expected.toDouble());
            const QVariant got = q.valueAt(r, i);
            EXPECT_EQ(got.typeId(), expected.typeId()) << columns[i];
            EXPECT_EQ(got.isNull(), expected.isNull()) << columns[i];
            EXPECT_EQ(got, expected) << columns[i];
        }
    }
    EXPECT_EQ(q.num("c0"), 12.3456);
    EXPECT_EQ(q.str("c18"), QStringLiteral("京A·12345 钢材"));
    EXPECT_EQ(q.dateTime("c11"), QDateTime(QDate(2024, 3, 5), QTime(12, 34, 56)));
}

TEST_F(DatabaseTest, LikeIgnoresLetterCaseOnBothDatabases) {
    insert("zs", 0, QVariant());
    insert("Like 'x' lsf", 0, QVariant());
    Query q;
    q.sql("select mc from t_demo where mc like :mc order by mc").bind("mc", "Z%").open();
    EXPECT_EQ(q.rowCount(), 1);
    q.sql("select mc from t_demo where mc LIKE :mc").bind("mc", "%LSF").open();
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.str("mc"), "Like 'x' lsf");
    // Quoted text is left as written.
    q.sql("select count(*) as expr1000 from t_demo where mc = 'Like ''x'' lsf'").open();
    EXPECT_EQ(q.integer("expr1000"), 1);
}

// A NUL and a surrogate half without its pair never reach either database: every road of a
// text (a bound query, a row write, the prepared many-row writes, a search) drops them, and
// the characters around them stay.
TEST(StorableText, DropsNulAndLoneSurrogateHalvesOnly) {
    const QChar hi(char16_t(0xD83D)), lo(char16_t(0xDE00));
    const struct {
        QString given, stored;
    } cases[] = {
        {QStringLiteral("甲乙"), QStringLiteral("甲乙")},
        {QString("a") + QChar(0) + "b", "ab"},
        {QString(hi) + QStringLiteral("孤"), QStringLiteral("孤")},
        {QStringLiteral("孤") + lo, QStringLiteral("孤")},
        {QStringLiteral("孤") + hi, QStringLiteral("孤")},
        {QString(lo) + hi + QStringLiteral("x"), QStringLiteral("x")},
        {QString(hi) + lo, QString(hi) + lo},   // a pair stays
        {QString(QChar(0)), ""},
        {"tab\tand\nline", "tab\tand\nline"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsStorableText(c.given), c.given == c.stored) << c.given.toStdString();
        EXPECT_EQ(StorableText(c.given), c.stored) << c.given.toStdString();
    }
    EXPECT_TRUE(StorableText(QString()).isNull());
}

TEST_F(DatabaseTest, NulAndLoneSurrogatesAreDroppedAloneOnEveryRoad) {
    const QString nul = QString("a") + QChar(0) + QStringLiteral("b");
    const QString lone = QString(QChar(char16_t(0xD800))) + QStringLiteral("孤");
    insert(nul, 1, QVariant());
    InsertRow("t_demo", {{"mc", lone}, {"je", 2}});
    {
        RowInserter rows("t_demo", {"mc", "je"});
        rows.insert({QStringLiteral("丙") + QChar(0), 3});
        rows.insert({QStringLiteral("丁") + QChar(char16_t(0xDFFF)) + QStringLiteral("戊"), 4});
    }
    InsertRows("t_demo", {"mc", "je"}, {{QChar(0) + QStringLiteral("己"), 5}});
    Query q;
    q.sql("select mc from t_demo order by je").open();
    QStringList stored;
    for (; !q.eof(); q.next()) stored << q.str("mc");
    EXPECT_EQ(stored, (QStringList{"ab", "孤", "丙", "丁戊", "己"}));
    // A search with a NUL finds what was stored.
    q.sql("select je from t_demo where mc like :mc").bind("mc", nul).open();
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.num("je"), 1);
    UpdateRows("t_demo", {{"bz", QStringLiteral("备") + QChar(0) + QStringLiteral("注")}}, {{"je", 1}});
    EXPECT_EQ(Query().sql("select bz from t_demo where je = 1").open().str("bz"), "备注");
}

// Every row write holds its texts to their columns before anything runs, alike on both
// databases (SQLite would keep a longer text, PostgreSQL refuse it with its own error); the
// message shows the text's beginning. Characters are counted, not bytes or UTF-16 units.
TEST_F(DatabaseTest, RowWritesRefuseATextLongerThanItsColumnOnBothDatabases) {
    const QString fits = QString(59, QChar(u'甲')) + QStringLiteral("😀");   // 60 characters, 61 units
    const QString tooLong = QString(61, QChar(u'乙'));
    const QString message = QStringLiteral("“乙乙乙乙乙乙乙乙乙乙乙乙…”不能超过60个字！");
    InsertRow("t_demo", {{"mc", fits}, {"je", 1}});
    const auto refusal = [](const std::function<void()>& write) {
        try {
            RunInTransaction([&] {
                Query().sql("delete from t_demo").exec();
                write();
            });
        } catch (const InputError& e) {
            return e.message;
        }
        return QString();
    };
    EXPECT_EQ(refusal([&] { InsertRow("t_demo", {{"mc", tooLong}}); }), message);
    EXPECT_EQ(refusal([&] { UpdateRows("t_demo", {{"mc", tooLong}}, {{"je", 1}}); }), message);
    EXPECT_EQ(refusal([&] { RowInserter("t_demo", {"je", "mc"}).insert({2, tooLong}); }), message);
    EXPECT_EQ(refusal([&] { InsertRows("t_demo", {"mc"}, {{QStringLiteral("丙")}, {tooLong}}); }), message);
    // Nothing of a refused write stays.
    Query q;
    q.sql("select mc from t_demo").open();
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.str("mc"), fits);
}

TEST_F(DatabaseTest, DatesRoundTripAndCompareWithBoundDates) {
    const QDateTime noon(QDate(2024, 2, 29), QTime(12, 30, 5));
    insert("a", 0, noon);
    insert("b", 0, QDate(2024, 3, 1));
    insert("c", 0, QDate(2024, 3, 2));
    Query q;
    q.sql("select mc, rq from t_demo where rq <= :d order by rq").bind("d", QDate(2024, 3, 1)).open();
    ASSERT_EQ(q.rowCount(), 2);  // the row of that very day counts, the next day's does not
    EXPECT_EQ(q.dateTime("rq"), noon);
    EXPECT_EQ(q.value("rq").typeId(), QMetaType::QDateTime);
    q.next();
    EXPECT_EQ(q.date("rq"), QDate(2024, 3, 1));
    EXPECT_EQ(q.str("rq"), "2024-03-01");
    q.sql("select count(*) as expr1000 from t_demo where rq >= :a and rq < :b")
        .bind("a", QDateTime(QDate(2024, 2, 29), QTime(12, 0)))
        .bind("b", QDate(2024, 3, 2))
        .open();
    EXPECT_EQ(q.integer("expr1000"), 2);
}

// A long work table goes in several rows a statement: every row arrives once, in order,
// with its nulls and dates, whatever the batch boundaries; a failing row leaves nothing.
TEST_F(DatabaseTest, ManyRowInsertsKeepEveryRowAcrossStatements) {
    const QStringList columns = {"mc", "je", "rq"};
    for (const int n : {1, 332, 333, 334, 1000}) {   // 333 rows of three columns fill one statement
        QList<QVariantList> rows;
        for (int i = 0; i < n; ++i)
            rows.append({QStringLiteral("行%1").arg(i), i % 7 == 0 ? QVariant() : QVariant(i + 0.25),
                         QDateTime(QDate(2024, 1, 1).addDays(i % 400), QTime(i % 24, 5, 9))});
        RunInTransaction([&] {
            Query().sql("delete from t_demo").exec();
            InsertRows("t_demo", columns, rows);
        });
        Query q;
        q.sql("select mc, je, rq from t_demo order by iid").open();
        ASSERT_EQ(q.rowCount(), n);
        for (int i = 0; !q.eof(); q.next(), ++i) {
            ASSERT_EQ(q.str("mc"), rows[i][0].toString()) << n;
            ASSERT_EQ(q.isNull("je"), i % 7 == 0) << n << ' ' << i;
            ASSERT_EQ(q.dateTime("rq"), rows[i][2].toDateTime()) << n << ' ' << i;
        }
    }
    QList<QVariantList> clash;
    for (int i = 0; i < 700; ++i) clash.append({i == 650 ? QStringLiteral("x0") : QStringLiteral("x%1").arg(i), 1, {}});
    EXPECT_THROW(RunInTransaction([&] {
                     Query().sql("delete from t_demo").exec();
                     InsertRows("t_demo", columns, clash);
                 }),
                 DbError);
    EXPECT_EQ(Query().sql("select count(*) as n from t_demo").open().integer("n"), 1000);
}

// A work table refilled from the main tables holds the same values, null for null and text
// for text, whether the rows pass inside SQLite or through the program (inside a running
// transaction, and always from a server); a refill that fails leaves the earlier rows.
TEST_F(DatabaseTest, ARefilledWorkTableHoldsTheSameValuesByEitherRoad) {
    Query(kLocalDb)
        .sql("create table t_work (iid integer primary key autoincrement, mc varchar(60), je double, rq datetime, "
             "bz text, flag integer)")
        .exec();
    insert("甲", 12.5, QDateTime(QDate(2024, 3, 5), QTime(8, 30)));
    insert("", 0, QVariant());
    Query().sql("insert into t_demo (mc, je, rq, bz, flag) values (null, null, null, :bz, :flag)")
        .bind("bz", "备注")
        .bind("flag", true)
        .exec();
    // A text longer than the writer's buffers, and one with a lone surrogate.
    const QString longText = QString(70000, QChar(0x957F)) + QStringLiteral("尾");
    for (const QString& text : {longText, QString(QChar(0xD800)) + QStringLiteral("x")})
        Query().sql("insert into t_demo (mc, bz) values (:mc, :bz)").bind("mc", text.right(1)).bind("bz", text).exec();
    const QStringList columns = {"mc", "je", "rq", "bz", "flag"};
    Query select;
    select.sql("select mc, je, rq, bz, flag from t_demo where iid > :iid order by iid").bind("iid", 0);
    const auto stored = [] {
        Query q(kLocalDb);
        q.sql("select typeof(mc) || ':' || coalesce(mc, '') || '|' || typeof(je) || ':' || coalesce(je, '') || '|' || "
              "typeof(rq) || ':' || coalesce(rq, '') || '|' || typeof(bz) || ':' || coalesce(bz, '') || '|' || "
              "typeof(flag) || ':' || coalesce(flag, '') as v from t_work order by iid")
            .open();
        QStringList out;
        for (q.first(); !q.eof(); q.next()) out << q.str("v");
        // The bytes too: a text that is not proper UTF-16 reads back alike either way.
        q.sql("select hex(mc) || hex(bz) as v from t_work order by iid").open();
        for (q.first(); !q.eof(); q.next()) out << q.str("v");
        return out;
    };
    const QStringList expected = {"text:甲|real:12.5|text:2024-03-05 08:30:00|null:|null:",
                                  "text:|real:0.0|null:|null:|null:", "null:|null:|null:|text:备注|integer:1"};
    EXPECT_EQ(RefillLocalTable("t_work", columns, select), 5);
    const QStringList first = stored();
    EXPECT_EQ(first.mid(0, 3), expected);
    EXPECT_EQ(first.size(), 10);
    EXPECT_EQ(first.at(3), QStringLiteral("text:尾|null:|null:|text:%1|null:").arg(longText));
    RunInTransaction([&] { EXPECT_EQ(RefillLocalTable("t_work", columns, select), 5); });
    EXPECT_EQ(stored(), first);

    Query broken;
    broken.sql("select mc, je, rq, bz, nosuchcolumn from t_demo");
    EXPECT_THROW(RefillLocalTable("t_work", columns, broken), DbError);
    EXPECT_EQ(stored(), first);

    // A text that is no proper UTF-16 is stored as Qt's own driver stores it.
    const QString lone = QString(QChar(0xD800)) + QStringLiteral("x");
    Query(kLocalDb).sql("delete from t_work").exec();
    Query(kLocalDb).sql("insert into t_work (mc) values (:mc)").bind("mc", lone).exec();
    InsertRows("t_work", {"mc"}, {{lone}}, kLocalDb);
    Query bytes(kLocalDb);
    bytes.sql("select hex(mc) as v from t_work order by iid").open();
    const QString byDriver = bytes.str("v");
    bytes.next();
    EXPECT_EQ(bytes.str("v"), byDriver);
}

// A refill in steps whose rows are written while the next step is read keeps the table's
// earlier rows when a later step's rows cannot be written, and a refill inside a
// transaction of the work database stays that transaction's: rolled back with it.
TEST_F(DatabaseTest, ARefillInStepsKeepsTheEarlierRowsWhenALaterStepFails) {
    Query(kLocalDb).sql("create table t_work (iid integer primary key autoincrement, mc varchar(60) unique, je double)").exec();
    for (int i = 0; i < 1500; ++i) insert(QStringLiteral("行%1").arg(i), i, QVariant());
    const auto part = [](int from, int to) {
        Query q;
        q.sql("select mc, je from t_demo where je >= :a and je < :b order by iid").bind("a", from).bind("b", to);
        return q;
    };
    const QStringList columns = {"mc", "je"};
    const auto held = [] {
        return Query(kLocalDb).sql("select count(*) as n, sum(je) as s from t_work").open().num("s");
    };
    // Through the program on either database (a main transaction keeps SQLite's own road shut).
    const auto refill = [&](const QList<Query>& parts) {
        int n = 0;
        RunInTransaction([&] { n = RefillLocalTable("t_work", columns, parts); });
        return n;
    };
    EXPECT_EQ(refill({part(0, 700), part(700, 1500)}), 1500);
    const double whole = held();
    EXPECT_EQ(whole, 1499.0 * 1500 / 2);
    // The second step repeats a name of the first: the unique key refuses it.
    EXPECT_THROW(refill({part(0, 1000), part(999, 1200)}), DbError);
    EXPECT_EQ(held(), whole);
    std::vector<int> steps;
    EXPECT_EQ(RefillLocalTable("t_work", columns, {part(0, 10), part(10, 20)}, [&](int n) { steps.push_back(n); }), 20);
    EXPECT_EQ(steps, (std::vector<int>{10, 20}));

    int inside = -1;
    EXPECT_THROW(RunInTransaction(
                     [&] {
                         inside = RefillLocalTable("t_work", columns, {part(0, 1500)});
                         throw DbError(QStringLiteral("后面的一步失败了。"));
                     },
                     kLocalDb),
                 DbError);
    EXPECT_EQ(inside, 1500);
    EXPECT_EQ(held(), 190.0);
}

// Rows made value by value for a work table hold what Qt's driver stores for the same values
// (nulls, dates, a text that is no proper text), whatever texts come and go while they are
// made; a row short of a value is refused and the table keeps its rows.
TEST_F(DatabaseTest, RowsMadeValueByValueHoldWhatTheDriverStores) {
    Query(kLocalDb).sql("create table t_work (iid integer primary key autoincrement, mc varchar(60), je double, rq datetime)").exec();
    const QDateTime day(QDate(2024, 3, 5), QTime(8, 30));
    const int n = 300;   // several statements and a rest
    // Each name a text of its own, of one length: made, written and let go row after row.
    const auto name = [](int i) {
        if (i % 5 == 0) return QString();
        return QStringLiteral("名%1").arg(i % 100, 2, 10, QChar(u'0')) + (i == 7 ? QString(QChar(0)) : QStringLiteral("x"));
    };
    const auto amount = [](int i) { return i % 3 ? std::optional<double>(i + 0.125) : std::nullopt; };
    const auto when = [&](int i) { return i % 4 ? day.addDays(i) : QDateTime(); };
    const auto stored = [] {
        Query q(kLocalDb);
        q.sql("select typeof(mc) || ':' || hex(coalesce(mc, '')) || '|' || typeof(je) || ':' || coalesce(je, '') || '|' || "
              "typeof(rq) || ':' || coalesce(rq, '') as v from t_work order by iid")
            .open();
        std::vector<std::string> out;
        for (q.first(); !q.eof(); q.next()) out.push_back(q.str("v").toStdString());
        return out;
    };
    const auto make = [&](int rows, const std::function<void(const WorkTablesWriter::RowSink&, int)>& each) {
        WorkTablesWriter out;
        out.clear("t_work");
        const int t = out.table("t_work", {"mc", "je", "rq"});
        out.addMade([&, t](const WorkTablesWriter::RowSink& row) {
            for (int i = 0; i < rows; ++i) each([&](int) { return row(t); }, i);
        }, rows);
        out.commit();
    };
    make(n, [&](const WorkTablesWriter::RowSink& row, int i) { row(0).text(name(i)).number(amount(i)).dateTime(when(i)); });
    const std::vector<std::string> made = stored();
    ASSERT_EQ(made.size(), n);

    Query(kLocalDb).sql("delete from t_work").exec();
    for (int i = 0; i < n; ++i) {
        const std::optional<double> je = amount(i);
        Query(kLocalDb)
            .sql("insert into t_work (mc, je, rq) values (:mc, :je, :rq)")
            .bind("mc", name(i))
            .bind("je", je ? QVariant(*je) : QVariant())
            .bind("rq", when(i).isValid() ? QVariant(when(i)) : QVariant())
            .exec();
    }
    EXPECT_EQ(stored(), made);

    EXPECT_THROW(make(3, [&](const WorkTablesWriter::RowSink& row, int i) {
                     if (i == 1) {
                         row(0).text(name(i));
                         return;
                     }
                     row(0).text(name(i)).number(amount(i)).dateTime(when(i));
                 }),
                 DbError);
    EXPECT_EQ(stored(), made);
}

// A work database of an older version, with small pages, is rewritten with large pages
// when it is opened, and keeps what it held.
TEST_F(DatabaseTest, AnOlderWorkDatabaseGetsLargePagesAndKeepsItsRows) {
    Query(kLocalDb).sql("create table t_old (iid integer primary key, mc varchar(20))").exec();
    Query(kLocalDb).sql("insert into t_old (mc) values ('旧行')").exec();
    const ConnParams local = Database::params(kLocalDb);
    Database::close(kLocalDb);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "smallpages");
        db.setDatabaseName(local.sqliteFile);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const char* sql : {"pragma journal_mode = delete", "pragma page_size = 4096", "vacuum"}) q.exec(sql);
        ASSERT_TRUE(q.exec("pragma page_size") && q.next());
        EXPECT_EQ(q.value(0).toInt(), 4096);
    }
    QSqlDatabase::removeDatabase("smallpages");
    QString error;
    ASSERT_TRUE(Schema::openMigrated(kLocalDb, local, &error)) << error.toStdString();
    Query q(kLocalDb);
    EXPECT_EQ(q.sql("pragma page_size").open().integer("page_size"), 16384);
    EXPECT_EQ(q.sql("pragma journal_mode").open().str("journal_mode"), "wal");
    EXPECT_EQ(q.sql("select mc from t_old").open().str("mc"), "旧行");
}

// A work table past the size at which its log is copied into the file: the copy runs beside
// the program, the rows are there at once, and closing waits for the copy, so that the work
// database is closed whole (no log left) and reopens with every row.
TEST_F(DatabaseTest, ALongWorkTableIsCheckpointedBesideAndClosesWhole) {
    Query(kLocalDb).sql("create table t_long (iid integer primary key, mc text)").exec();
    const auto fill = [] {
        RunInTransaction(
            [] {
                Query(kLocalDb).sql("delete from t_long").exec();
                Query(kLocalDb)
                    .sql("with recursive n(i) as (select 1 union all select i + 1 from n where i < 2500) "
                         "insert into t_long (mc) select hex(zeroblob(4000)) || i from n")
                    .exec();
            },
            kLocalDb);
    };
    const ConnParams local = Database::params(kLocalDb);
    for (int round = 0; round < 3; ++round) {   // each past the due size, the next while a copy may run
        fill();
        EXPECT_EQ(Query(kLocalDb).sql("select count(*) as n from t_long").open().integer("n"), 2500);
    }
    Database::close(kLocalDb);
    EXPECT_FALSE(QFile::exists(local.sqliteFile + "-wal"));
    QString error;
    ASSERT_TRUE(Schema::openMigrated(kLocalDb, local, &error)) << error.toStdString();
    Query q(kLocalDb);
    EXPECT_EQ(q.sql("select count(*) as n, max(mc) as mc from t_long").open().integer("n"), 2500);
    EXPECT_EQ(q.str("mc"), QString(8000, u'0') + "999");
    EXPECT_EQ(q.sql("pragma integrity_check").open().valueAt(0, 0).toString(), "ok");
}

TEST_F(DatabaseTest, TypedDateTextStaysTextWhileDateColumnsReadAsDates) {
    Schema::addModule({"test.dates", DbTarget::Main, [] {
                           return std::vector<Migration>{
                               {"test.0001.dates", {"create table t_dates (iid IDENTITY, cfsj text(30), rq datetime)"}, {}}};
                       }});
    QString error;
    ASSERT_TRUE(Schema::openMigrated(kMainDb, mainParams(), &error)) << error.toStdString();
    Query q;
    q.sql("insert into t_dates (cfsj, rq) values (:cfsj, :rq)")
        .bind("cfsj", "2024-03-05 08:30:00")
        .bind("rq", QDateTime(QDate(2024, 3, 5), QTime(8, 30)))
        .exec();
    q.sql("select cfsj, rq, max(rq) as expr1000 from t_dates group by cfsj, rq").open();
    EXPECT_EQ(q.value("cfsj").typeId(), QMetaType::QString);
    EXPECT_EQ(q.str("cfsj"), "2024-03-05 08:30:00");   // shown as it was typed
    EXPECT_EQ(q.dateTime("rq"), QDateTime(QDate(2024, 3, 5), QTime(8, 30)));
    EXPECT_EQ(q.dateTime("expr1000"), QDateTime(QDate(2024, 3, 5), QTime(8, 30)));
    EXPECT_EQ(q.value("expr1000").typeId(), QMetaType::QDateTime);
    Schema::addModule({"test.dates", DbTarget::Main, [] { return std::vector<Migration>{}; }});
}

TEST_F(DatabaseTest, SaveWithInjectedFailureLeavesNoRow) {
    try {
        Transaction tx;
        insert("one", 1, QVariant());
        insert("two", 2, QVariant());
        insert("one", 3, QVariant());  // the unique key refuses the third row
        tx.commit();
        FAIL() << "the duplicate was accepted";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isUniqueViolation());
        EXPECT_FALSE(e.message().isEmpty());
    }
    Query q;
    q.sql("select count(*) as expr1000 from t_demo").open();
    EXPECT_EQ(q.integer("expr1000"), 0);

    {  // nested guards join the outer one
        Transaction outer;
        insert("x", 1, QVariant());
        {
            Transaction inner;
            insert("y", 1, QVariant());
            inner.commit();
        }
        // outer leaves scope without commit
    }
    q.reopen();
    EXPECT_EQ(q.integer("expr1000"), 0);

    Transaction ok;
    insert("z", 1, QVariant());
    ok.commit();
    q.reopen();
    EXPECT_EQ(q.integer("expr1000"), 1);
}

TEST_F(DatabaseTest, MigrationsApplyOnceAndReopenIsHarmless) {
    Schema::addModule({"test.extra", DbTarget::Main, [] {
                           return std::vector<Migration>{
                               {"test.0001.extra", {"create table t_extra (iid IDENTITY, mc text(10))"}, {}},
                               {"test.0002.extra_seed", {}, [](const QString& c) {
                                    Query(c).sql("insert into t_extra (mc) values (:mc)").bind("mc", "首行").exec();
                                }}};
                       }});
    QString error;
    ASSERT_TRUE(Schema::openMigrated(kMainDb, mainParams(), &error)) << error.toStdString();
    ASSERT_TRUE(Schema::openMigrated(kMainDb, mainParams(), &error)) << error.toStdString();
    Query q;
    q.sql("select mc from t_extra").open();
    EXPECT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.str("mc"), "首行");
    Schema::addModule({"test.extra", DbTarget::Main, [] { return std::vector<Migration>{}; }});
}

TEST_F(DatabaseTest, ClosedConnectionGivesAClearError) {
    Database::close(kMainDb);
    Query q;
    try {
        q.sql("select 1 as expr1000").open();
        FAIL();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("数据库"));
    }
}

// Every failure to open says why, in words a clerk or an IT person can act on.
TEST(DatabaseOpen, FailuresSayWhy) {
    QTemporaryDir dir;
    const QString folderAsFile = dir.filePath("adir.db");
    QDir().mkpath(folderAsFile);
    const QString textFile = dir.filePath("notes.db");
    {
        QFile f(textFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("这不是数据库，只是一段文字。").repeated(40));
    }
    struct Case {
        const char* what;
        ConnParams params;
        QString reason;   // how the first line begins
    };
    auto sqlite = [](const QString& file) {
        ConnParams p;
        p.sqliteFile = file;
        return p;
    };
    std::vector<Case> cases = {
        {"a folder where the file should be", sqlite(folderAsFile), "数据库文件" + QDir::toNativeSeparators(folderAsFile) + "无法读写"},
        {"a file that is no database", sqlite(textFile), "文件" + QDir::toNativeSeparators(textFile) + "不是本程序的数据库"},
    };
    if (TestOnPostgres()) {
        const ConnParams pg = TestPgParams();
        ConnParams unknownHost = pg, wrongPort = pg, wrongUser = pg, noDatabase = pg;
        unknownHost.host = "no-such-server.invalid";
        wrongPort.port = 1;   // nothing listens there
        wrongUser.user = "nobody_at_all";
        noDatabase.database = "no_such_catalogue";
        cases.push_back({"an unknown server", unknownHost, "找不到服务器“no-such-server.invalid”"});
        cases.push_back({"a wrong port", wrongPort, QString("服务器%1的端口%2上没有数据库服务").arg(pg.host).arg(wrongPort.port)});
        cases.push_back({"a refused login", wrongUser, "服务器拒绝了登录"});
        cases.push_back({"a missing database", noDatabase, "服务器上没有数据库“no_such_catalogue”"});
    }
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(Schema::openMigrated("probe", c.params, &error)) << c.what;
        const QStringList lines = error.split('\n');
        EXPECT_TRUE(lines.first().startsWith(c.reason)) << c.what << ": " << error.toStdString();
        EXPECT_GE(lines.size(), 2) << c.what << ": the driver's text follows as the detail";
        EXPECT_FALSE(Database::isOpen("probe"));
        Database::close("probe");
    }
}

namespace {

// A server that answers every login with one error, as PostgreSQL does while it starts,
// recovers, stops or is full: it declines SSL and GSS encryption, reads the startup packet
// and sends an ErrorResponse (severity FATAL, the SQLSTATE and the message), then hangs up.
class RefusingServer {
public:
    RefusingServer(const char* code, const char* message) {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        EXPECT_EQ(::bind(m_listen, reinterpret_cast<sockaddr*>(&a), size), 0);
        EXPECT_EQ(::listen(m_listen, 8), 0);
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &size);
        m_port = ntohs(a.sin_port);
        QByteArray body;
        for (const auto& [field, value] : {std::pair<char, QByteArray>{'S', "FATAL"}, {'V', "FATAL"}, {'C', code}, {'M', message}})
            body += field + value + '\0';
        body += '\0';
        m_error = QByteArray(1, 'E') + be32(int(body.size()) + 4) + body;
        m_thread = std::thread([this] { serve(); });
    }
    ~RefusingServer() {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    int port() const { return m_port; }

private:
    static QByteArray be32(int v) {
        const quint32 n = htonl(quint32(v));
        return QByteArray(reinterpret_cast<const char*>(&n), 4);
    }
    static bool readFully(int fd, char* into, int size) {
        for (int got = 0; got < size;) {
            const ssize_t n = ::recv(fd, into + got, size_t(size - got), 0);
            if (n <= 0) return false;
            got += int(n);
        }
        return true;
    }
    void serve() {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0) continue;
            for (;;) {   // a probe hangs up at once; libpq asks for encryption first
                char head[8];
                if (!readFully(fd, head, 8)) break;
                quint32 length = 0, request = 0;
                std::memcpy(&length, head, 4);
                std::memcpy(&request, head + 4, 4);
                length = ntohl(length);
                request = ntohl(request);
                if (request == 80877103 || request == 80877104) {   // SSLRequest, GSSENCRequest
                    ::send(fd, "N", 1, MSG_NOSIGNAL);
                    continue;
                }
                QByteArray rest(int(length) - 8, '\0');
                if (length > 8 && !readFully(fd, rest.data(), int(rest.size()))) break;
                ::send(fd, m_error.constData(), size_t(m_error.size()), MSG_NOSIGNAL);
                break;
            }
            ::close(fd);
        }
    }

    int m_listen = -1;
    int m_port = 0;
    QByteArray m_error;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace

// A server that is starting, recovering (a backend was killed), stopping or full says so and
// sends the clerk to try again in a moment, not to change a login that is right.
TEST(DatabaseOpen, AServerNotTakingLoginsSaysToTryAgainInAMoment) {
    const QString starting = QStringLiteral("数据库服务器正在启动或恢复，暂时不接受登录，请稍等片刻再试。");
    const QString stopping = QStringLiteral("数据库服务器正在停止或重新启动，暂时不接受登录，请稍等片刻再试。");
    const QString full = QStringLiteral("数据库服务器的连接已满（同时登录的工作站太多），请稍等片刻再试。");
    const QString refused = QStringLiteral("服务器拒绝了登录（登录名 strdblogin 或密码不对，或服务器不允许本机连接）。");
    const struct {
        const char* code;
        const char* message;
        const QString& reason;
    } cases[] = {
        {"57P03", "the database system is starting up", starting},
        {"57P03", "the database system is in recovery mode", starting},
        {"57P03", "the database system is not yet accepting connections", starting},
        {"57P03", "数据库系统在恢复模式中", starting},   // a server that speaks Chinese
        {"57P02", "terminating connection because of crash of another server process", starting},
        {"57P03", "the database system is shutting down", stopping},
        {"57P01", "terminating connection due to administrator command", stopping},
        {"53300", "sorry, too many clients already", full},
        {"53300", "remaining connection slots are reserved for non-replication superuser connections", full},
        {"53300", "对不起, 已经有太多的客户", full},
        {"28P01", "password authentication failed for user \"jy\"", refused},
        {"28000", "no pg_hba.conf entry for host \"127.0.0.1\", user \"jy\", database \"jyclgl\"", refused},
    };
    for (const auto& c : cases) {
        RefusingServer server(c.code, c.message);
        ConnParams p;
        p.kind = DbKind::Postgres;
        p.host = QStringLiteral("127.0.0.1");
        p.port = server.port();
        p.user = QStringLiteral("jy");
        p.password = QStringLiteral("secret");
        QString error;
        EXPECT_FALSE(Schema::openMigrated("probe", p, &error)) << c.message;
        EXPECT_EQ(error.split('\n').first(), c.reason) << c.message << ": " << error.toStdString();
        Database::close("probe");
    }
    if (!TestOnPostgres()) return;
    // The real server, full for one login: a role that may hold no connection (53300).
    ConnParams p = TestPgParams();
    TestPgAdminExec("drop role if exists jy_full_login");
    const QString made = TestPgAdminExec("create role jy_full_login login password 'x' connection limit 0");
    ASSERT_TRUE(made.isEmpty()) << made.toStdString();
    p.user = QStringLiteral("jy_full_login");
    p.password = QStringLiteral("x");
    QString error;
    EXPECT_FALSE(Schema::openMigrated("probe", p, &error));
    Database::close("probe");
    TestPgAdminExec("drop role jy_full_login");
    EXPECT_EQ(error.split('\n').first(), full) << error.toStdString();
}

TEST(DatabaseOpen, SettingsThatNameNoDatabaseAreRefused) {
    QTemporaryDir dir;
    TGlobal s(dir.filePath("jyclgl.ini"));
    for (const char* kind : {"", "sqlite", "SQLite "}) {
        s.str_dbkind = kind;
        const ConnParams p = Database::mainParamsFromSettings("srv");
        EXPECT_EQ(p.kind, DbKind::Sqlite) << kind;
        EXPECT_TRUE(p.problem.isEmpty()) << kind;
    }
    s.str_dbkind = "sqlserver";
    QString error;
    EXPECT_FALSE(Schema::openMigrated("probe", Database::mainParamsFromSettings("srv"), &error));
    EXPECT_EQ(error, "设置文件中的数据库类型 str_dbkind=“sqlserver” 不对，只能是 sqlite 或 postgres。");
    s.str_dbkind = "postgres";
    s.strdbport = "88x9";
    EXPECT_FALSE(Schema::openMigrated("probe", Database::mainParamsFromSettings("srv"), &error));
    EXPECT_TRUE(error.contains("strdbport=“88x9”")) << error.toStdString();
    s.strdbport = "8829";
    const ConnParams p = Database::mainParamsFromSettings(" srv01 ");
    EXPECT_TRUE(p.problem.isEmpty());
    EXPECT_EQ(p.host, "srv01");
    EXPECT_EQ(p.port, 8829);
}

// Another workstation holds the write lock of the embedded database: a save waits for it,
// and one that waited in vain says why instead of an empty message.
TEST_F(DatabaseTest, SqliteWritersQueueAndABusyDatabaseIsNamed) {
    if (TestOnPostgres()) GTEST_SKIP() << "the server queues writers itself";
    Query q;
    q.sql("pragma journal_mode").open();
    EXPECT_EQ(q.str("journal_mode"), "wal");   // readers never wait for a writer

    ConnParams params = mainParams();
    params.busyWaitMs = 300;
    ASSERT_TRUE(Schema::openMigrated(kMainDb, params));
    std::atomic<int> stage{0};
    std::atomic<int> holdMs{5000};
    QThread* holder = QThread::create([&] {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "holder");
            db.setDatabaseName(params.sqliteFile);
            db.open();
            QSqlQuery h(db);
            h.exec("begin immediate");
            h.exec("insert into t_demo (mc) values ('held')");
            stage = 1;
            while (stage == 1) QThread::msleep(5);
            QThread::msleep(holdMs);
            h.exec("commit");
            stage = 3;
            while (stage == 3) QThread::msleep(5);
            h.exec("begin immediate");
            stage = 5;
            QThread::msleep(holdMs);
            h.exec("commit");
            h.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase("holder");
    });
    holder->start();
    while (stage != 1) QThread::msleep(5);

    // Held past every wait: a clear message with the database's own words as the detail.
    try {
        q.sql("select count(*) as expr1000 from t_demo").open();   // reading is not blocked
        EXPECT_EQ(q.integer("expr1000"), 0);
        Transaction tx;
        FAIL() << "the transaction started while another writer held the lock";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isBusy());
        const QStringList lines = e.message().split('\n');
        EXPECT_EQ(lines.first(), "无法开始数据库事务：数据库正被其他工作站占用，请稍后再试。");
        ASSERT_EQ(lines.size(), 2);
        // The database's own words go to the error log that the second line names.
        const QString prefix = QStringLiteral("技术细节已记入日志文件 ");
        ASSERT_TRUE(lines[1].startsWith(prefix)) << lines[1].toStdString();
        QFile log(lines[1].mid(prefix.size()).trimmed());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
        EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains("locked"));
    }
    holdMs = 200;
    stage = 2;
    while (stage != 3) QThread::msleep(5);
    // Held for less than the waits add up to: the save goes through.
    stage = 4;
    while (stage != 5) QThread::msleep(5);
    RunInTransaction([&] { insert("mine", 1, QVariant()); });
    holder->wait();
    delete holder;
    q.sql("select count(*) as expr1000 from t_demo").open();
    EXPECT_EQ(q.integer("expr1000"), 2);
}

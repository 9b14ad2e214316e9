#include "core/formats.h"
#include "core/money.h"
#include "core/query.h"
#include "core/schema.h"
#include "support/drive.h"
#include "support/testenv.h"

#include <QSqlQuery>

namespace {

using drive::exec;

TEST(Money, ValuesComeToTheScaleAndShowTheirExactDecimal) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1000 - 940.98, "59.02"},                 // 59.019999999999982
        {(0.1 + 0.2) - 0.1 - 0.2, "0"},           // 2.7755575615628914e-17
        {59.02 - 59.02 + (1000 - 940.98) - 59.02, "0"},
        {100 - 3 * 33.33, "0.01"},                // 0.010000000000005116
        {25526011.27000338, "25526011.27"},
        {-0.5, "-0.5"},
        {-2.1316282072803e-14, "0"},
        {43.3329, "43.3329"},
        {1.25 * 0.5, "0.625"},
        {90128, "90128"},
        {0.0001, "0.0001"},
        {-1234567.891, "-1234567.891"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Money::text(c.value), QString::fromLatin1(c.text)) << c.value;
        EXPECT_EQ(Fmt::number(c.value), QString::fromLatin1(c.text)) << c.value;
        EXPECT_EQ(Money::exact(c.value), QString::fromLatin1(c.text).toDouble()) << c.value;
    }
    // Numbers that are no money keep their 15 digits; very large ones their own form.
    EXPECT_EQ(Fmt::number(1.0 / 3), "0.333333333333333");
    EXPECT_EQ(Fmt::number(2e15), "2e+15");
    EXPECT_EQ(Money::text(2e15), "2e+15");

    // An amount equal to the balance compares equal; one unit of the scale more does not.
    EXPECT_EQ(Money::compare(59.02, 1000 - 940.98), 0);
    EXPECT_GT(Money::compare(59.0201, 1000 - 940.98), 0);
    EXPECT_LT(Money::compare(59.0199, 1000 - 940.98), 0);
    EXPECT_TRUE(Money::isZero(1000 - 940.98 - 59.02));
    EXPECT_FALSE(Money::isZero(0.0001));
}

class MoneyMigration : public DbTest {};

// A database of the previous version: PostgreSQL's numbers were double precision, and both
// databases kept the binary noise of the statements that computed them.
TEST_F(MoneyMigration, BringsTheNumbersOfAnEarlierDatabaseToTheScaleInOneGo) {
    const auto count = [](const char* sql) { return Query().sql(QString::fromUtf8(sql)).open().integer("expr1000"); };
    if (TestOnPostgres()) {
        Query q;
        q.sql("select table_name, column_name from information_schema.columns "
              "where table_schema = current_schema() and data_type = 'numeric'")
            .open();
        ASSERT_GT(q.rowCount(), 50);
        for (q.first(); !q.eof(); q.next())
            Query()
                .sql(QStringLiteral("alter table %1 alter column %2 type double precision")
                         .arg(q.str("table_name"), q.str("column_name")))
                .exec();
    }
    exec("insert into cl_ykxxb(ykbh,Ykdw,Dqye) "
         "values('F1','中石化', cast(1000 as double precision) - cast(940.98 as double precision))");
    exec("insert into x_khqkmxb(zddh,khmc,qkje,yhkje,whkje) values('QK1','张三',100, 99.99, "
         "cast(100 as double precision) - 3 * cast(33.33 as double precision))");
    exec("insert into x_etcb(etcbh,ye,djh) values('E1', cast(0.3 as double precision) - cast(0.1 as double precision) "
         "- cast(0.2 as double precision), 'ET1')");
    ASSERT_EQ(count("select count(*) as expr1000 from cl_ykxxb where dqye = 59.02"), 0);   // the noise is stored
    ASSERT_EQ(count("select count(*) as expr1000 from x_etcb where ye = 0"), 0);

    exec("delete from schema_migrations where id = 'money.0001.fixed_scale'");
    Schema::migrate(kMainDb, DbTarget::Main);

    EXPECT_EQ(count("select count(*) as expr1000 from cl_ykxxb where dqye = 59.02"), 1);
    EXPECT_EQ(count("select count(*) as expr1000 from x_khqkmxb where whkje = 0.01 and yhkje = 99.99 and qkje = 100"), 1);
    EXPECT_EQ(count("select count(*) as expr1000 from x_etcb where ye = 0"), 1);
    EXPECT_EQ(Query().sql("select dqye from cl_ykxxb").open().str("dqye"), "59.02");
    if (TestOnPostgres()) {
        EXPECT_EQ(count("select count(*) as expr1000 from information_schema.columns "
                        "where table_schema = current_schema() and data_type = 'double precision'"),
                  0);
        EXPECT_EQ(count("select numeric_scale as expr1000 from information_schema.columns "
                        "where table_schema = current_schema() and table_name = 'cl_ykxxb' and column_name = 'dqye'"),
                  4);
    }
    // Opening it again finds nothing left to do.
    Schema::migrate(kMainDb, DbTarget::Main);
    EXPECT_EQ(count("select count(*) as expr1000 from schema_migrations where id = 'money.0001.fixed_scale'"), 1);
}

class MoneyRound : public DbTest {};

// round(x, 4) in a statement, as the sums of the trips and the balance updates use it: half
// away from zero at the scale, the result the nearest double to its decimal, alike on both
// databases (SQLite runs our own, PostgreSQL rounds its numeric).
TEST_F(MoneyRound, RoundsHalfAwayFromZeroToTheExactDecimal) {
    const struct {
        const char* expr;
        const char* rounded;
    } cases[] = {
        {"0.00005", "0.0001"},          {"-0.00005", "-0.0001"},
        {"0.00004", "0"},               {"1.00015", "1.0002"},
        {"-1.00015", "-1.0002"},        {"0.00015", "0.0002"},
        {"2.00005", "2.0001"},          {"99999.99995", "100000"},
        {"0.1 + 0.2", "0.3"},           {"1000 - 940.98", "59.02"},
        {"78326.3 + 0.05", "78326.35"}, {"25526011.27 + 0.0000001", "25526011.27"},
        {"123456789.12345", "123456789.1235"},
        {"-987654321.98765", "-987654321.9877"},
        {"10000000000000", "10000000000000"},
        {"-9999999999999.5", "-9999999999999.5"},
        {"1234567890123.4568", "1234567890123.4568"},   // beyond the scale's reach: kept
        {"43.3329", "43.3329"},         {"0.625", "0.625"},
    };
    QSqlQuery q(Database::handle(kMainDb));
    for (const auto& c : cases) {
        ASSERT_TRUE(q.exec(QStringLiteral("select round(%1, 4)").arg(QString::fromLatin1(c.expr)))) << c.expr;
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toDouble(), QString::fromLatin1(c.rounded).toDouble()) << c.expr;
    }
    ASSERT_TRUE(q.exec(QStringLiteral("select round(null, 4)")));
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.value(0).isNull());
}

}  // namespace

// The server restarts or goes away under a running program (PostgreSQL only). The test
// stops and starts the suite's throwaway cluster through JYCLGL_TEST_PG_CTL (a script taking
// stop / start / restart, set by scripts/test.sh); these cases run while no other test runs.
#include "core/query.h"
#include "support/testenv.h"

#include <QProcess>

namespace {

const QString kLostFirstLine = QStringLiteral("与数据库服务器的连接断开了，重新连接也没有成功，请检查网络或服务器后再试。");

class ReconnectTest : public DbTest {
protected:
    void SetUp() override {
        if (!TestOnPostgres()) GTEST_SKIP() << "the embedded database has no server";
        if (qEnvironmentVariableIsEmpty("JYCLGL_TEST_PG_CTL")) GTEST_SKIP() << "JYCLGL_TEST_PG_CTL is not set";
        DbTest::SetUp();
        Query q;
        q.sql(Dialect::ddl("create table t_r (iid IDENTITY, mc text(20))", Database::kind(kMainDb))).exec();
        put("a");
    }
    void TearDown() override {
        if (m_down) server("start");
        DbTest::TearDown();
    }
    void server(const char* what) {
        const int rc = QProcess::execute(qEnvironmentVariable("JYCLGL_TEST_PG_CTL"), {QString::fromLatin1(what)});
        ASSERT_EQ(rc, 0) << what;
        m_down = QByteArray(what) == "stop";
    }
    static void put(const QString& mc) { Query().sql("insert into t_r (mc) values (:mc)").bind("mc", mc).exec(); }
    static qint64 rows() {
        Query q;
        q.sql("select count(*) as expr1000 from t_r").open();
        return q.integer("expr1000");
    }

private:
    bool m_down = false;
};

TEST_F(ReconnectTest, TheNextStatementAfterARestartReconnectsAndRuns) {
    server("restart");
    EXPECT_EQ(rows(), 1);   // a read, in the test's own schema again
    server("restart");
    put("b");               // and a write
    EXPECT_EQ(rows(), 2);
    RunInTransaction([] { put("c"); });   // a transaction starting on a dropped connection
    EXPECT_EQ(rows(), 3);
}

TEST_F(ReconnectTest, ASaveCutByARestartFailsInWordsAndLeavesNothing) {
    try {
        Transaction tx;
        put("b");
        server("restart");
        put("c");
        tx.commit();
        FAIL() << "a save cut in half was reported as saved";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isConnectionLost());
        const QStringList lines = e.message().split('\n');
        EXPECT_EQ(lines.first(), "与数据库服务器的连接在保存过程中断开了，这次保存没有完成，请再保存一次。");
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines[1].startsWith("详细信息：")) << lines[1].toStdString();
    }
    EXPECT_EQ(rows(), 1);
}

TEST_F(ReconnectTest, WhileTheServerIsDownStatementsSaySoAndWorkAgainWhenItIsBack) {
    server("stop");
    for (int i = 0; i < 2; ++i) {   // the first finds the connection dropped, the second finds it closed
        try {
            rows();
            FAIL() << "a statement ran without a server";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.isConnectionLost());
            const QStringList lines = e.message().split('\n');
            EXPECT_EQ(lines.first(), kLostFirstLine) << i;
            EXPECT_TRUE(e.message().contains("详细信息：")) << e.message().toStdString();
        }
    }
    server("start");
    EXPECT_EQ(rows(), 1);
}

}  // namespace

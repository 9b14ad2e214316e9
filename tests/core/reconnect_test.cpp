// The server restarts or goes away under a running program (PostgreSQL only). The test
// stops and starts the suite's throwaway cluster through JYCLGL_TEST_PG_CTL (a script taking
// stop / start / restart, set by scripts/test.sh); these cases run while no other test runs.
#include "core/query.h"
#include "support/testenv.h"
#include "support/testserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <sys/types.h>

namespace {

const QString kLostFirstLine = QStringLiteral("与数据库服务器的连接断开了，重新连接也没有成功，请检查网络或服务器后再试。");

class ReconnectTest : public DbTest {
protected:
    void SetUp() override {
        if (!TestOnPostgres()) GTEST_SKIP() << "the embedded database has no server";
        if (!TestServer::configured()) GTEST_SKIP() << "JYCLGL_TEST_PG_CTL is not set";
        DbTest::SetUp();
        Query q;
        q.sql(Dialect::ddl("create table t_r (iid IDENTITY, mc text(20))", Database::kind(kMainDb))).exec();
        put("a");
    }
    void TearDown() override {
        thaw();
        m_server.startIfDown();
        DbTest::TearDown();
    }
    void server(const char* what) { m_server.control(what); }
    static void put(const QString& mc) { Query().sql("insert into t_r (mc) values (:mc)").bind("mc", mc).exec(); }
    static qint64 rows() {
        Query q;
        q.sql("select count(*) as expr1000 from t_r").open();
        return q.integer("expr1000");
    }

    // Opens the main connection again with shorter waits, as the cases below need them.
    static void reopenWith(int deadLinkMs, int lockWaitMs) {
        ConnParams p = Database::params(kMainDb);
        p.deadLinkMs = deadLinkMs;
        p.lockWaitMs = lockWaitMs;
        QString error;
        ASSERT_TRUE(Database::open(kMainDb, p, &error)) << error.toStdString();
    }
    // Stops every process of the test cluster (its postmaster and all it started), as a
    // pulled cable or a hung server looks to the program; thaw() lets them go on.
    void freeze() {
        Query q;
        q.sql("select pg_backend_pid() as expr1000").open();
        const qint64 postmaster = parentOf(q.integer("expr1000"));
        ASSERT_GT(postmaster, 1);
        m_frozen = {postmaster};
        for (const QString& entry : QDir("/proc").entryList(QDir::Dirs))
            if (const qint64 pid = entry.toLongLong(); pid > 0 && parentOf(pid) == postmaster) m_frozen << pid;
        // Should this process die meanwhile, the cluster goes on by itself a little later.
        QStringList pids;
        for (const qint64 pid : m_frozen) pids << QString::number(pid);
        QProcess::startDetached("sh", {"-c", "exec >/dev/null 2>&1 </dev/null; sleep 40; kill -CONT " + pids.join(' ') + " 2>/dev/null"});
        for (const qint64 pid : m_frozen) ::kill(pid_t(pid), SIGSTOP);
    }
    void thaw() {
        for (const qint64 pid : m_frozen) ::kill(pid_t(pid), SIGCONT);
        m_frozen.clear();
    }
    static qint64 parentOf(qint64 pid) {
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly)) return 0;
        const QByteArray stat = f.readAll();   // "pid (name) state ppid ..."
        const QList<QByteArray> rest = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        return rest.size() > 1 ? rest.at(1).toLongLong() : 0;
    }

private:
    TestServer m_server;
    QList<qint64> m_frozen;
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

namespace {

TEST_F(ReconnectTest, AServerThatStopsAnsweringFailsTheWaitingStatementInWordsAndKeepsNothing) {
    constexpr int kDeadLinkMs = 2000;
    constexpr int kConnectWaitMs = 5000;   // opening again waits this long for a silent server
    reopenWith(kDeadLinkMs, 5000);
    QElapsedTimer clock;
    try {
        Transaction tx;
        put("b");
        freeze();
        clock.start();
        put("c");
        tx.commit();
        FAIL() << "a save reported saved while the server was stopped";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isConnectionLost());
        EXPECT_EQ(e.message().section('\n', 0, 0), "与数据库服务器的连接在保存过程中断开了，这次保存没有完成，请再保存一次。");
    }
    EXPECT_LT(clock.elapsed(), kDeadLinkMs + 1500);
    clock.restart();
    try {
        rows();   // finds the connection cut, tries to open it again, and says it could not
        FAIL() << "a statement ran without a server";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isConnectionLost());
        EXPECT_EQ(e.message().section('\n', 0, 0), kLostFirstLine);
        EXPECT_TRUE(e.message().contains("没有应答")) << e.message().toStdString();
    }
    EXPECT_LT(clock.elapsed(), kConnectWaitMs + kDeadLinkMs + 1500);
    thaw();
    EXPECT_EQ(rows(), 1);   // neither row of the save that was cut off
}

TEST_F(ReconnectTest, ARowAnotherWorkstationHoldsFailsAfterTheLockWaitSayingSo) {
    reopenWith(8000, 1000);
    const QString other = QStringLiteral("other");
    QString error;
    ASSERT_TRUE(Database::open(other, Database::params(kMainDb), &error)) << error.toStdString();
    {
        Transaction held(other);
        Query(other).sql("update t_r set mc = 'x'").exec();
        QElapsedTimer clock;
        clock.start();
        for (const bool inSave : {false, true}) {
            try {
                const auto change = [] { Query().sql("update t_r set mc = 'y'").exec(); };
                if (inSave) RunInTransaction(change);
                else change();
                FAIL() << "a row another workstation holds was changed";
            } catch (const DbError& e) {
                EXPECT_FALSE(e.isConnectionLost());
                EXPECT_EQ(e.message().section('\n', 0, 0), "这条记录正被其他工作站使用，请稍后再试。") << inSave;
            }
        }
        EXPECT_LT(clock.elapsed(), 4000);   // one wait each, not tried again
    }
    Database::close(other);
    Query q;
    q.sql("select mc from t_r").open();
    EXPECT_EQ(q.str("mc"), "a");
}

}  // namespace

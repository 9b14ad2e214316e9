// The server restarts or goes away under a running program (PostgreSQL only). The test
// stops and starts the suite's throwaway cluster through JYCLGL_TEST_PG_CTL (a script taking
// stop / start / restart, set by scripts/test.sh); these cases run while no other test runs.
#include "core/db/dialect.h"
#include "core/errorlog.h"
#include "core/numbering.h"
#include "core/query.h"
#include "core/savemarks.h"
#include "core/schema.h"
#include "support/testenv.h"
#include "support/testserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>

#include <csignal>
#include <functional>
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
        if (m_commitsHang) hangCommits(false);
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
    static void reopenWith(int deadLinkMs, int lockWaitMs, int answerLimitMs = 13000) {
        ConnParams p = Database::params(kMainDb);
        p.deadLinkMs = deadLinkMs;
        p.lockWaitMs = lockWaitMs;
        p.answerLimitMs = answerLimitMs;
        QString error;
        ASSERT_TRUE(Schema::openMigrated(kMainDb, p, &error)) << error.toStdString();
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
    // Every commit of the cluster is taken and never answered (TestServer::hangCommits).
    void hangCommits(bool on) {
        TestServer::hangCommits(on);
        m_commitsHang = on;
    }
    // Stops the server process of the program's own connection only: the server takes new
    // connections and answers for them, but never answers this one.
    void freezeOwnConnection() {
        Query q;
        q.sql("select pg_backend_pid() as expr1000").open();
        m_frozen = {q.integer("expr1000")};
        QProcess::startDetached("sh", {"-c", QStringLiteral("exec >/dev/null 2>&1 </dev/null; sleep 40; kill -CONT %1 2>/dev/null").arg(m_frozen.first())});
        ::kill(pid_t(m_frozen.first()), SIGSTOP);
    }
    // The technical log of the program folder.
    static QString technicalLog() {
        QFile f(ErrorLog::file());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // A message as the clerk reads it: the reason, then the line naming the technical log;
    // no driver text.
    static void expectChineseOnly(const QString& message) {
        const QStringList lines = message.split('\n');
        ASSERT_EQ(lines.size(), 2) << message.toStdString();
        EXPECT_EQ(lines[1], "技术细节已记入日志文件 " + ErrorLog::file());
        EXPECT_FALSE(hasDriverWords(lines[0])) << message.toStdString();
    }
    // Latin words other than the names of settings the message points to.
    static bool hasDriverWords(QString text) {
        static const QRegularExpression settingNames("strdbport|strdblogin|localhost");
        static const QRegularExpression latin("[A-Za-z]");
        return text.remove(settingNames).contains(latin);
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
    bool m_commitsHang = false;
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
        EXPECT_EQ(e.message().section('\n', 0, 0), "与数据库服务器的连接在保存过程中断开了，这次保存没有完成，请再保存一次。");
        expectChineseOnly(e.message());
        // The driver's own words are kept for the administrator.
        static const QRegularExpression latin("[A-Za-z]{4}");
        EXPECT_TRUE(technicalLog().contains("与数据库服务器的连接在保存过程中断开了")) << technicalLog().toStdString();
        EXPECT_TRUE(technicalLog().contains(latin)) << technicalLog().toStdString();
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
            EXPECT_FALSE(hasDriverWords(lines.mid(0, lines.size() - 1).join('\n'))) << e.message().toStdString();
            EXPECT_EQ(lines.last(), "技术细节已记入日志文件 " + ErrorLog::file());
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
    ASSERT_TRUE(Schema::openMigrated(other, Database::params(kMainDb), &error)) << error.toStdString();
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
                expectChineseOnly(e.message());
                EXPECT_TRUE(technicalLog().contains("lock timeout")) << technicalLog().toStdString();
            }
        }
        EXPECT_LT(clock.elapsed(), 4000);   // one wait each, not tried again
    }
    Database::close(other);
    Query q;
    q.sql("select mc from t_r").open();
    EXPECT_EQ(q.str("mc"), "a");
}

TEST_F(ReconnectTest, ACommitTheServerTakesButNeverAnswersIsCutOffAndMayHaveCompleted) {
    reopenWith(8000, 5000, 1000);
    hangCommits(true);
    EXPECT_EQ(rows(), 1);   // reading needs no commit: it is answered
    try {
        RunInTransaction([] { put("b"); });
        FAIL() << "a commit the server never answered was reported as saved";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isConnectionLost());
        EXPECT_EQ(e.message().section('\n', 0, 0),
                  "数据库服务器在保存的最后一步没有应答，连接已断开；这次保存可能已经完成，请查看数据后再决定是否再保存一次。");
        expectChineseOnly(e.message());
    }
    hangCommits(false);
    put("c");   // on a new connection, once the server answers commits again
    Query q;
    q.sql("select mc from t_r where mc = 'c'").open();
    EXPECT_EQ(q.rowCount(), 1);
}

// A numbered save whose commit went unanswered names its entry by the number the form showed:
// saved again, the number it took is looked for first and nothing is written twice, also when
// it took another number than shown and when the save was part of a larger transaction.
TEST_F(ReconnectTest, ANumberedSaveWhoseCommitWentUnansweredIsFoundWhenSavedAgain) {
    reopenWith(8000, 5000, 1000);
    const auto put = [](const QString& no) { Query().sql("insert into cl_ysb (djh) values (:djh)").bind("djh", no).exec(); };
    const auto rowsOf = [](const QString& no) {
        return Query().sql("select count(*) as expr1000 from cl_ysb where djh = :djh").bind("djh", no).open().integer("expr1000");
    };
    for (const bool shownTaken : {false, true}) {
        for (const bool nested : {false, true}) {
            SCOPED_TRACE(std::to_string(shownTaken) + std::to_string(nested));
            const QString shown = NewTransportNo();
            if (shownTaken) put(shown);   // another workstation saved the number shown
            const QString taken = shownTaken ? NextDocumentNo(DocKind::Transport) : shown;
            const auto save = [&] {
                if (!nested) return SaveWithDocumentNo(DocKind::Transport, put, shown);
                Transaction tx;
                const QString saved = SaveWithDocumentNo(DocKind::Transport, put, shown);
                tx.commit();
                return saved;
            };
            hangCommits(true);
            EXPECT_THROW(save(), DbError);
            hangCommits(false);
            try {
                save();
                FAIL() << "saved twice";
            } catch (const AlreadySaved& done) {
                EXPECT_EQ(done.message, SaveMarks::doneMessage(taken));
            }
            EXPECT_EQ(rowsOf(shown), 1);
            EXPECT_EQ(rowsOf(taken), 1);
            // Saved once more, it is an entry of its own.
            EXPECT_NE(save(), shown);
        }
    }
}

TEST_F(ReconnectTest, AStatementTheServerTakesButNeverAnswersIsCutOffAtTheLimitAndNotRunAgain) {
    reopenWith(8000, 5000, 1000);
    const auto expectCut = [](const std::function<void()>& statement, const QString& firstLine) {
        try {
            statement();
            FAIL() << "a statement the server never answered ran";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.isConnectionLost());
            EXPECT_EQ(e.message().section('\n', 0, 0), firstLine);
            expectChineseOnly(e.message());
        }
    };
    freezeOwnConnection();
    // A read is not sent again: the server would keep it waiting as long.
    expectCut([] { rows(); },
              "数据库服务器在1秒内没有应答，连接已断开，请稍后再试；如果一直这样，请让管理员检查数据库服务器。");
    thaw();
    freezeOwnConnection();
    expectCut([] { put("b"); },
              "数据库服务器没有应答，连接已断开；这次操作可能在服务器恢复后完成，请查看数据后再决定是否再做一次。");
    thaw();
    EXPECT_EQ(rows(), 1);   // a new connection; the write was never answered
}

// While the program's thread waits a second for the server, the wait notice says so, and the
// statement's rows still arrive.
TEST_F(ReconnectTest, AWaitOfMoreThanASecondIsToldOnTheProgramsThreadAndEnds) {
    QList<bool> told;
    const auto thread = QThread::currentThread();
    Database::setWaitNotice([&](bool waiting) {
        EXPECT_EQ(QThread::currentThread(), thread);
        told << waiting;
    });
    Query q;
    q.sql("select 7 as expr1000 from pg_sleep(1.5)").open();
    EXPECT_EQ(q.integer("expr1000"), 7);
    EXPECT_EQ(told, QList<bool>({true, false}));
    told.clear();
    try {   // a failure comes back on the program's thread, the notice ended
        Query().sql("select 1 / (extract(epoch from clock_timestamp())::int * 0) as expr1000 from pg_sleep(1.5)").open();
        FAIL() << "a division by zero ran";
    } catch (const DbError& e) {
        EXPECT_FALSE(e.isConnectionLost());
    }
    EXPECT_EQ(told, QList<bool>({true, false}));
    Database::setWaitNotice({});
}

}  // namespace

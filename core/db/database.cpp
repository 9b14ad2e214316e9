// The connections and transactions of the data layer: opening a connection with the reason
// when it fails, reopening a lost one, the errors of a statement, locks, what the program
// knows of a connection's columns, the scoped transaction. The rest of the data layer is
// beside it in core/db/ (see database.h).
#include "core/db/database.h"

#include "core/db/database_p.h"
#include "core/db/dialect.h"
#include "core/db/transactionend.h"
#include "core/db/writekept.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>
#include <libpq-fe.h>
#include <sqlite3.h>

using namespace DataLayer;

namespace DataLayer {

QMutex g_mutex;
QHash<QString, ConnParams> g_params;
QHash<QString, Link> g_links;

}  // namespace DataLayer

namespace {

// SQLite keeps no tally of the memory it takes (set before its first use, at the start of
// the program): the tally is one lock shared by every allocation of every connection, which
// the writer of the work tables and the program reading the main database would otherwise
// wait on in turn. Nothing here asks SQLite for that tally.
const bool g_sqliteUntallied = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;

constexpr int kLocalPageSize = 16384;
QHash<QString, ConnParams> g_lastParams;   // what each connection was last opened with
QHash<QString, Database::Setup> g_lastSetup;   // and the setup it was opened with
QHash<QString, int> g_txDepth;
// What runs when the outermost transaction of a connection ends (whenTransactionEnds).
QHash<QString, QList<std::function<void(Database::TransactionEnd)>>> g_txEndWork;

// SQLite keeps dates as text: the columns declared datetime, and every column name the
// database declares, so that a text column never turns into a date when read.
struct SqliteColumns {
    QSet<QString> dates;
    QSet<QString> known;
};
QHash<QString, SqliteColumns> g_sqliteColumns;
// Declared text lengths by connection, then "table.column" (lower case); a table once read
// holds an entry "table." so that it is read only once.
QHash<QString, QHash<QString, int>> g_textLengths;

SqliteColumns scanSqliteColumns(const QSqlDatabase& db) {
    SqliteColumns out;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select sql from sqlite_master where type = 'table' and sql is not null"))) return out;
    while (q.next()) {
        const QString sql = q.value(0).toString();
        const qsizetype open = sql.indexOf(u'(');
        const qsizetype close = sql.lastIndexOf(u')');
        if (open < 0 || close <= open) continue;
        const QString body = sql.mid(open + 1, close - open - 1);
        QStringList defs;
        int depth = 0;
        QString cur;
        for (QChar c : body) {
            if (c == u'(') ++depth;
            if (c == u')') --depth;
            if (c == u',' && depth == 0) {
                defs << cur;
                cur.clear();
            } else {
                cur += c;
            }
        }
        defs << cur;
        static const QStringList kConstraints = {QStringLiteral("primary"), QStringLiteral("unique"),
                                                 QStringLiteral("constraint"), QStringLiteral("check"),
                                                 QStringLiteral("foreign")};
        for (const QString& d : defs) {
            const QStringList words = d.simplified().split(u' ', Qt::SkipEmptyParts);
            if (words.isEmpty()) continue;
            QString name = words.first().toLower();
            if (kConstraints.contains(name)) continue;
            name.remove(u'"').remove(u'[').remove(u']').remove(u'`');
            out.known.insert(name);
            if (words.size() > 1 && words.at(1).toLower().startsWith(QStringLiteral("datetime"))) out.dates.insert(name);
        }
    }
    return out;
}

void closeHandle(const QString& name) {
    if (name == kLocalDb) settleCheckpoints();
    {
        QMutexLocker lock(&g_mutex);
        g_links.remove(name);
        g_params.remove(name);
        g_txDepth.remove(name);
        g_sqliteColumns.remove(name);
        g_textLengths.remove(name);
    }
    if (QSqlDatabase::contains(name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

// A transaction that finds SQLite busy past its wait is tried again a few times.
constexpr int kBeginAttempts = 4;
// How long opening a server connection waits for the server (seconds).
constexpr int kConnectWaitS = 5;
// How much longer than the limit of a statement the program waits for the server to
// stop it before it cuts the connection off.
constexpr int kCutAfterLimitMs = 2000;
int answerLimit(const ConnParams& p) { return std::max(p.answerLimitMs, 100); }

// A server that is there and answers but takes no login for now: starting up or recovering
// after a backend ended (SQLSTATE 57P03, 57P02), shutting down (57P03, 57P01), or full
// (53300). At login libpq keeps the code to itself and hands only the message, in English
// or in the server's Chinese translation; any other refusal is a refused login.
QString notTakingLogins(const QString& detail) {
    const auto says = [&detail](std::initializer_list<const char*> texts) {
        for (const char* t : texts)
            if (detail.contains(QString::fromUtf8(t), Qt::CaseInsensitive)) return true;
        return false;
    };
    if (says({"the database system is shutting down", "数据库系统停止中", "terminating connection due to administrator command",
              "由于管理员命令中断联接"}))
        return QStringLiteral("数据库服务器正在停止或重新启动，暂时不接受登录，请稍等片刻再试。");
    if (says({"the database system is starting up", "the database system is in recovery mode",
              "the database system is not yet accepting connections", "the database system is not accepting connections",
              "terminating connection because of crash of another server process", "数据库系统启动中",
              "数据库系统在恢复模式中", "中断联接, 因为其它服务器进程崩溃"}))
        return QStringLiteral("数据库服务器正在启动或恢复，暂时不接受登录，请稍等片刻再试。");
    if (says({"too many clients already", "too many connections for", "remaining connection slots are reserved",
              "已经有太多的客户", "发起的连接太多了", "的连接太多了", "已保留的连接位置"}))
        return QStringLiteral("数据库服务器的连接已满（同时登录的工作站太多），请稍等片刻再试。");
    return {};
}

// Why opening failed, as the user reads it: the reason, then the driver's text.
QString openFailure(const ConnParams& p, const QSqlError& e, bool timedOut = false) {
    const QString detail = Dialect::describe(e);
    if (p.kind == DbKind::Sqlite) {
        const QString file = QDir::toNativeSeparators(p.sqliteFile);
        switch (e.nativeErrorCode().toInt() & 0xff) {
        case 11:   // SQLITE_CORRUPT
        case 26:   // SQLITE_NOTADB
            return withDetail(QStringLiteral("文件%1不是本程序的数据库，或已损坏。").arg(file), detail);
        case 5:    // SQLITE_BUSY
        case 6:    // SQLITE_LOCKED
            return withDetail(QStringLiteral("数据库文件%1正被其他程序占用，请稍后再试。").arg(file), detail);
        default:
            return withDetail(QStringLiteral("数据库文件%1无法读写（请检查文件和它所在文件夹的权限）。").arg(file), detail);
        }
    }
    switch (probe(p.host, p.port)) {
    case Reach::NoHost:
        return withDetail(QStringLiteral("找不到服务器“%1”（名称或地址不对，或网络不通）。").arg(p.host), detail);
    case Reach::Unreachable:
        return withDetail(QStringLiteral("连不上服务器%1（网络不通、服务器没有开机，或防火墙挡住了端口%2）。")
                              .arg(p.host)
                              .arg(p.port),
                          detail);
    case Reach::Refused:
        return withDetail(QStringLiteral("服务器%1的端口%2上没有数据库服务（端口 strdbport 不对，或数据库服务没有启动）。")
                              .arg(p.host)
                              .arg(p.port),
                          detail);
    case Reach::Open:
    case Reach::Unknown:
        break;
    }
    // The port takes the connection but the server says nothing: it is stopped or hung.
    if (timedOut)
        return withDetail(QStringLiteral("服务器%1在%2秒内没有应答（数据库服务停住了，或网络断了）。")
                              .arg(p.host.isEmpty() ? QStringLiteral("localhost") : p.host)
                              .arg(kConnectWaitS),
                          detail);
    if (const QString notNow = notTakingLogins(detail); !notNow.isEmpty()) return withDetail(notNow, detail);
    if (detail.contains(QStringLiteral("database \"%1\" does not exist").arg(p.database)))
        return withDetail(QStringLiteral("服务器上没有数据库“%1”。").arg(p.database), detail);
    return withDetail(QStringLiteral("服务器拒绝了登录（登录名 strdblogin 或密码不对，或服务器不允许本机连接）。"), detail);
}

}  // namespace

namespace Database {

bool open(const QString& name, const ConnParams& p, QString* error, const Setup& setup) {
    closeHandle(name);
    {
        QMutexLocker lock(&g_mutex);
        g_lastParams.insert(name, p);
        g_lastSetup.insert(name, setup);
    }
    if (!p.problem.isEmpty()) {
        if (error) *error = p.problem;
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(
        p.kind == DbKind::Postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), name);
    if (p.kind == DbKind::Postgres) {
        db.setHostName(p.host);
        db.setPort(p.port);
        db.setDatabaseName(p.database);
        db.setUserName(p.user);
        db.setPassword(p.password);
        // A link that dies while idle or while a statement is sent is noticed by the
        // operating system within seconds, not after many minutes.
        db.setConnectOptions(QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=5;keepalives_interval=2;"
                                            "keepalives_count=3;tcp_user_timeout=%2")
                                 .arg(kConnectWaitS)
                                 .arg(std::max(p.deadLinkMs, 1000)));
    } else {
        QDir().mkpath(QFileInfo(p.sqliteFile).absolutePath());
        db.setDatabaseName(p.sqliteFile);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(p.busyWaitMs));
    }
    auto fail = [&](const QString& msg) {
        if (error) *error = msg;
        QSqlDatabase::database(name, false).close();
        {
            QMutexLocker lock(&g_mutex);
            g_links.remove(name);
            g_params.remove(name);
            g_txDepth.remove(name);
        }
        return false;
    };
    QElapsedTimer opening;
    opening.start();
    bool opened = false;
    // The server may keep the clerk waiting up to the connect limit: shown as a statement's wait.
    if (p.kind == DbKind::Postgres) DataLayer::awaitOpening([&] { opened = db.open(); });
    else opened = db.open();
    if (!opened) return fail(openFailure(p, db.lastError(), opening.elapsed() >= kConnectWaitS * 1000 - 500));
    {
        QMutexLocker lock(&g_mutex);
        g_params.insert(name, p);
        g_txDepth.insert(name, 0);
        if (p.kind == DbKind::Postgres) {
            if (PGconn* conn = pgConnection(db.driver()->handle())) {
                Link link;
                link.fd = PQsocket(conn);
                const char* addr = PQhostaddr(conn);
                link.host = addr && *addr ? QByteArray(addr) : QByteArray(PQhost(conn));
                link.port = PQport(conn);
                link.deadLinkMs = std::max(p.deadLinkMs, 200);
                if (link.fd >= 0) g_links.insert(name, link);
            }
        }
    }
    QSqlQuery q(db);
    if (p.kind == DbKind::Postgres) {
        if (!p.schema.isEmpty() && !q.exec(QStringLiteral("set search_path to \"%1\"").arg(p.schema)))
            return fail(openFailure(p, q.lastError()));
        q.exec(QStringLiteral("set client_min_messages to warning"));
    } else {
        addSqliteFunctions(sqliteHandle(db));
        // The first read of the file tells whether it is a database at all.
        if (!q.exec(QStringLiteral("select count(*) from sqlite_master"))) return fail(openFailure(p, q.lastError()));
        q.finish();
        q.exec(QStringLiteral("pragma foreign_keys = off"));
        // The work tables are filled and emptied whole, thousands of rows at a time: large
        // pages make both cheaper. An older work database is rewritten with them once (not
        // while another program holds it: it then keeps its pages).
        if (name == kLocalDb && q.exec(QStringLiteral("pragma page_size")) && q.next() &&
            q.value(0).toInt() != kLocalPageSize) {
            q.finish();
            q.exec(QStringLiteral("pragma journal_mode = delete"));
            q.exec(QStringLiteral("pragma page_size = %1").arg(kLocalPageSize));
            q.exec(QStringLiteral("vacuum"));
        }
        q.finish();
        // Readers and writers of several processes do not block each other.
        q.exec(QStringLiteral("pragma journal_mode = wal"));
        // Sorts and groupings of long lists stay in memory rather than in temporary files.
        q.exec(QStringLiteral("pragma temp_store = memory"));
        // The local work tables are rebuilt from the main database whenever they are
        // used: a commit there need not wait for the disk (the file stays consistent).
        if (name == kLocalDb) q.exec(QStringLiteral("pragma synchronous = normal"));
        q.finish();
        if (name == kLocalDb) checkpointBeside(sqliteHandle(db));
    }
    try {
        if (setup) setup(name);
    } catch (const DbError& e) {
        return fail(e.message());
    }
    if (p.kind == DbKind::Postgres) {
        // Bounds on one statement and on a wait for another workstation's lock, set after the
        // migrations (a workstation waits for another's first opening of a new database).
        AnswerWatch watch(name);
        if (!q.exec(QStringLiteral("set statement_timeout = %1").arg(answerLimit(p))) ||
            !q.exec(QStringLiteral("set lock_timeout = %1").arg(std::max(p.lockWaitMs, 1))))
            return fail(openFailure(p, q.lastError()));
        // The server stops a statement at the limit; the program cuts off, a little later,
        // a wait the server does not end (a commit is not bound by the server's limit).
        QMutexLocker lock(&g_mutex);
        if (const auto it = g_links.find(name); it != g_links.end())
            it->answerCutMs = answerLimit(p) + std::min(kCutAfterLimitMs, answerLimit(p));
    }
    if (p.kind == DbKind::Sqlite) {
        const SqliteColumns cols = scanSqliteColumns(db);
        QMutexLocker lock(&g_mutex);
        g_sqliteColumns.insert(name, cols);
    }
    return true;
}

bool reopen(const QString& name, QString* error) {
    ConnParams p;
    Setup setup;
    {
        QMutexLocker lock(&g_mutex);
        const auto it = g_lastParams.constFind(name);
        if (it == g_lastParams.constEnd()) return false;
        p = *it;
        setup = g_lastSetup.value(name);
        // Tried in vain already during this user action: no second wait for the server.
        if (!g_actions.isEmpty() && g_actions.constLast().contains(name)) {
            if (error) *error = g_actions.constLast().value(name);
            return false;
        }
    }
    QString why;
    const bool opened = open(name, p, &why, setup);
    if (error) *error = why;
    QMutexLocker lock(&g_mutex);
    if (!opened && !g_actions.isEmpty()) g_actions.last().insert(name, why);
    return opened;
}

DbError statementError(const QString& name, const QSqlError& e) {
    const DbKind k = kind(name);
    if (k == DbKind::Postgres) {
        const QString code = e.nativeErrorCode();
        if (code == QStringLiteral("55P03"))   // lock_timeout: another session holds the row
            return DbError(withDetail(QStringLiteral("这条记录正被其他工作站使用，请稍后再试。"), Dialect::describe(e)));
        if (code == QStringLiteral("57014"))   // statement_timeout
            return DbError(withDetail(QStringLiteral("数据库服务器在%1秒内没有做完这次操作，请缩小范围后再试。")
                                          .arg(qMax(1, (answerLimit(params(name)) + 500) / 1000)),
                                      Dialect::describe(e)));
    }
    return DbError(withDetail(Dialect::isUniqueViolation(e, k) ? QStringLiteral("数据库错误：已有相同的记录。")
                              : Dialect::isBusy(e, k) ? QStringLiteral("数据库错误：数据库正被其他工作站占用，请稍后再试。")
                                                      : QStringLiteral("数据库错误：数据库没有执行这次操作。"),
                              Dialect::describe(e)),
                   Dialect::isUniqueViolation(e, k) ? DbError::Kind::UniqueViolation
                   : Dialect::isBusy(e, k)          ? DbError::Kind::Busy
                                                    : DbError::Kind::Other);
}

namespace {
std::function<void()> g_writeKept;
}

void setWriteKeptHook(std::function<void()> hook) { g_writeKept = std::move(hook); }

void noteWriteKept(const QString& connection) {
    if (connection != kMainDb || !g_writeKept || inTransaction(connection)) return;
    if (QCoreApplication* app = QCoreApplication::instance(); !app || app->thread() != QThread::currentThread()) return;
    g_writeKept();
}

bool inTransaction(const QString& name) {
    QMutexLocker lock(&g_mutex);
    return g_txDepth.value(name, 0) > 0;
}

void whenTransactionEnds(const QString& name, std::function<void(TransactionEnd)> work) {
    QMutexLocker lock(&g_mutex);
    if (g_txDepth.value(name, 0) > 0) g_txEndWork[name].append(std::move(work));
}

bool connectionLost(const QString& name, const QSqlError& e) {
    if (kind(name) != DbKind::Postgres) return false;
    const QString code = e.nativeErrorCode();
    // Connection exceptions, and the server shutting down or restarting.
    if (code.startsWith(QStringLiteral("08")) || code == QStringLiteral("57P01") || code == QStringLiteral("57P02") ||
        code == QStringLiteral("57P03"))
        return true;
    if (!code.isEmpty()) return false;   // the server answered: the statement itself was refused
    QSqlDatabase db = handle(name);
    if (!db.isOpen()) return true;
    QSqlQuery q(db);
    AnswerWatch watch(name);
    bool answered = false;
    awaitAnswer(name, [&] { answered = q.exec(QStringLiteral("select 1")); });
    if (answered) return false;
    const QString again = q.lastError().nativeErrorCode();
    return again.isEmpty() || again.startsWith(QStringLiteral("08")) || again.startsWith(QStringLiteral("57P0"));
}

void holdLock(const QString& name, const QString& key) {
    if (!inTransaction(name)) throw DbError(QStringLiteral("数据库错误：锁只能在事务中使用。"));
    if (kind(name) != DbKind::Postgres) return;   // BEGIN IMMEDIATE holds the write lock already
    QSqlQuery q(handle(name));
    q.prepare(QStringLiteral("select pg_advisory_xact_lock(hashtextextended(current_schema() || ':' || ?, 0))"));
    q.addBindValue(key);
    AnswerWatch watch(name);
    bool held = false;
    awaitAnswer(name, [&] { held = q.exec(); });
    if (!held) {
        const QSqlError e = q.lastError();
        if (connectionLost(name, e))
            throw DbError(withDetail(QStringLiteral("与数据库服务器的连接在保存过程中断开了，这次保存没有完成，请再保存一次。"),
                                     Dialect::describe(e)),
                          DbError::Kind::ConnectionLost);
        throw statementError(name, e);
    }
}

bool readsTextAsDate(const QString& name, const QString& column) {
    QMutexLocker lock(&g_mutex);
    const auto it = g_sqliteColumns.constFind(name);
    if (it == g_sqliteColumns.constEnd()) return true;
    const QString c = column.toLower();
    // Declared datetime, or not a declared column at all (an alias such as max(rq)).
    return it->dates.contains(c) || !it->known.contains(c);
}

void close(const QString& name) {
    closeHandle(name);
    QMutexLocker lock(&g_mutex);
    g_lastParams.remove(name);
    g_lastSetup.remove(name);
}

bool isOpen(const QString& name) {
    {
        QMutexLocker lock(&g_mutex);
        if (!g_params.contains(name)) return false;
    }
    return QSqlDatabase::database(name, false).isOpen();
}

DbKind kind(const QString& name) {
    QMutexLocker lock(&g_mutex);
    return g_params.value(name).kind;
}

ConnParams params(const QString& name) {
    QMutexLocker lock(&g_mutex);
    return g_params.value(name);
}

QSqlDatabase handle(const QString& name) { return QSqlDatabase::database(name, false); }

int textLength(const QString& name, const QString& table, const QString& column) {
    const QString t = table.toLower();
    const QString key = t + u'.' + column.toLower();
    {
        QMutexLocker lock(&g_mutex);
        const auto& known = g_textLengths[name];
        if (known.contains(t + u'.')) return known.value(key, 0);
    }
    QHash<QString, int> read;
    read.insert(t + u'.', 0);
    QSqlQuery q(handle(name));
    static const QRegularExpression varchar(QStringLiteral("char[a-z ]*\\((\\d+)\\)"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (kind(name) == DbKind::Postgres) {
        q.prepare(QStringLiteral("select column_name, character_maximum_length from information_schema.columns "
                                 "where table_schema = current_schema() and table_name = :t"));
        q.bindValue(QStringLiteral(":t"), t);
        if (q.exec())
            while (q.next()) read.insert(t + u'.' + q.value(0).toString().toLower(), q.value(1).toInt());
    } else if (q.exec(QStringLiteral("pragma table_info(\"%1\")").arg(QString(t).remove(u'"')))) {
        while (q.next()) {
            const auto m = varchar.match(q.value(2).toString());
            if (m.hasMatch()) read.insert(t + u'.' + q.value(1).toString().toLower(), m.captured(1).toInt());
        }
    }
    QMutexLocker lock(&g_mutex);
    g_textLengths[name].insert(read);
    return read.value(key, 0);
}

QString embeddedFile(const QString& name) {
    QMutexLocker lock(&g_mutex);
    const ConnParams p = g_params.contains(name) ? g_params.value(name) : g_lastParams.value(name);
    return p.kind == DbKind::Sqlite ? p.sqliteFile : QString();
}

}  // namespace Database

namespace {

// Starts a transaction on the connection; a lost server connection is reopened once first,
// and a busy SQLite database is waited for again. Throws DbError.
void begin(const QString& name) {
    for (int attempt = 1;; ++attempt) {
        QSqlDatabase db = Database::handle(name);
        QSqlError e;
        bool started = false;
        if (!Database::isOpen(name)) {
            e = QSqlError(QStringLiteral("数据库没有连接"), {}, QSqlError::ConnectionError);
        } else if (Database::kind(name) == DbKind::Sqlite) {
            // SQLite takes the write lock at once, so two writers queue instead of failing
            // when the first one's read turns into a write.
            QSqlQuery q(db);
            started = q.exec(QStringLiteral("begin immediate"));
            e = q.lastError();
        } else {
            Database::AnswerWatch watch(name);
            Database::awaitAnswer(name, [&] {
                started = db.transaction();
                e = db.lastError();
            });
        }
        if (started) return;
        const DbKind kind = Database::kind(name);
        const bool lost = !Database::isOpen(name) || Database::connectionLost(name, e);
        if (lost && attempt == 1 && Database::reopen(name)) continue;
        if (!lost && Dialect::isBusy(e, kind) && attempt < kBeginAttempts) continue;
        if (lost)
            throw DbError(withDetail(QStringLiteral("与数据库服务器的连接断开了，请检查网络或服务器后再试。"),
                                     Dialect::describe(e)),
                          DbError::Kind::ConnectionLost);
        throw DbError(withDetail(Dialect::isBusy(e, kind)
                                     ? QStringLiteral("无法开始数据库事务：数据库正被其他工作站占用，请稍后再试。")
                                     : QStringLiteral("无法开始数据库事务。"),
                                 Dialect::describe(e)),
                      Dialect::isBusy(e, kind) ? DbError::Kind::Busy : DbError::Kind::Other);
    }
}

// Runs what waited for the end of the outermost transaction of `name`.
void transactionEnded(const QString& name, Database::TransactionEnd how) {
    QList<std::function<void(Database::TransactionEnd)>> work;
    {
        QMutexLocker lock(&g_mutex);
        work = g_txEndWork.take(name);
    }
    for (const auto& w : work) w(how);
}

}  // namespace

Transaction::Transaction(const QString& connection) : m_conn(connection) {
    m_outer = !Database::inTransaction(m_conn);
    if (m_outer) begin(m_conn);   // may reopen the connection, which resets its depth
    QMutexLocker lock(&g_mutex);
    if (m_outer) g_txEndWork.remove(m_conn);
    g_txDepth[m_conn] = g_txDepth.value(m_conn, 0) + 1;
}

Transaction::~Transaction() {
    if (m_done) return;
    {
        QMutexLocker lock(&g_mutex);
        if (g_txDepth.contains(m_conn)) g_txDepth[m_conn] -= 1;
    }
    if (m_outer) {
        Database::AnswerWatch watch(m_conn);
        QSqlDatabase db = Database::handle(m_conn);
        Database::awaitAnswer(m_conn, [&] { db.rollback(); });
        transactionEnded(m_conn, Database::TransactionEnd::RolledBack);
    }
}

void Transaction::commit() {
    if (m_done) return;
    m_done = true;
    {
        QMutexLocker lock(&g_mutex);
        if (g_txDepth.contains(m_conn)) g_txDepth[m_conn] -= 1;
    }
    if (!m_outer) return;
    QSqlDatabase db = Database::handle(m_conn);
    Database::AnswerWatch watch(m_conn);
    bool committed = false;
    QSqlError e;
    Database::awaitAnswer(m_conn, [&] {
        committed = db.commit();
        if (!committed) e = db.lastError();
    });
    if (!committed) {
        const bool cut = watch.end();
        db.rollback();
        transactionEnded(m_conn, cut ? Database::TransactionEnd::Unanswered : Database::TransactionEnd::RolledBack);
        // Cut off while the server held the commit: a server that comes back commits it.
        if (cut)
            throw DbError(withDetail(QStringLiteral("数据库服务器在保存的最后一步没有应答，连接已断开；这次保存可能已经完成，"
                                                    "请查看数据后再决定是否再保存一次。"),
                                     Dialect::describe(e)),
                          DbError::Kind::ConnectionLost);
        if (Database::connectionLost(m_conn, e))
            throw DbError(withDetail(QStringLiteral("与数据库服务器的连接在保存过程中断开了，这次保存没有完成，请再保存一次。"),
                                     Dialect::describe(e)),
                          DbError::Kind::ConnectionLost);
        throw DbError(withDetail(QStringLiteral("保存失败，数据未写入。"), Dialect::describe(e)),
                      Dialect::isBusy(e, Database::kind(m_conn)) ? DbError::Kind::Busy : DbError::Kind::Other);
    }
    transactionEnded(m_conn, Database::TransactionEnd::Committed);
    Database::noteWriteKept(m_conn);
}

void RunInTransaction(const std::function<void()>& body, const QString& connection) {
    if (Database::inTransaction(connection)) {   // part of a larger save: that one decides
        body();
        return;
    }
    for (int attempt = 1;; ++attempt) {
        try {
            Transaction tx(connection);
            body();
            tx.commit();
            return;
        } catch (const DbError& e) {
            if (!e.isBusy() || attempt >= kBeginAttempts) throw;
        }
    }
}

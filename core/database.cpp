// The data layer, and everything in it that differs between SQLite and PostgreSQL. In order:
// connections and transactions (opening a connection with the reason when it fails, reopening
// a lost one, the errors of a statement, locks, what the program knows of a connection's
// columns, the scoped transaction); the dialect; the direct writer of SQLite; the rows of a
// PostgreSQL query; the watch over a server connection; the embedded SQLite files.
#include "core/database.h"

#include "core/database_p.h"
#include "core/dialect.h"
#include "core/schema.h"
#include "core/transactionend.h"
#include "core/writekept.h"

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

bool open(const QString& name, const ConnParams& p, QString* error) {
    closeHandle(name);
    {
        QMutexLocker lock(&g_mutex);
        g_lastParams.insert(name, p);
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
        Schema::migrate(name, name == kLocalDb ? DbTarget::Local : DbTarget::Main);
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
    {
        QMutexLocker lock(&g_mutex);
        const auto it = g_lastParams.constFind(name);
        if (it == g_lastParams.constEnd()) return false;
        p = *it;
        // Tried in vain already during this user action: no second wait for the server.
        if (!g_actions.isEmpty() && g_actions.constLast().contains(name)) {
            if (error) *error = g_actions.constLast().value(name);
            return false;
        }
    }
    QString why;
    const bool opened = open(name, p, &why);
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

// ================================================================================================
// What differs between SQLite and PostgreSQL in the text of a statement and in its values:
// DDL types, `like`, dates, the errors each reports, sums of detail rows, and the step that
// brings an earlier database's numbers to the scale of money.
#include "core/dialect.h"

#include "core/database_p.h"
#include "core/formats.h"
#include "core/money.h"
#include "core/money_schema.h"
#include "core/textlimits.h"

#include <QMap>
#include <QRegularExpression>
#include <QSqlQuery>

using namespace DataLayer;

namespace Dialect {

QString ddl(const QString& statement, DbKind kind) {
    QString s = statement;
    const bool pg = kind == DbKind::Postgres;
    s.replace(QRegularExpression(QStringLiteral("\\bIDENTITY\\b")),
              pg ? QStringLiteral("serial primary key") : QStringLiteral("integer primary key autoincrement"));
    s.replace(QRegularExpression(QStringLiteral("\\btext\\((\\d+)\\)"), QRegularExpression::CaseInsensitiveOption),
              QStringLiteral("varchar(\\1)"));
    s.replace(QRegularExpression(QStringLiteral("\\bdatetime\\b"), QRegularExpression::CaseInsensitiveOption),
              pg ? QStringLiteral("timestamp") : QStringLiteral("datetime"));
    s.replace(QRegularExpression(QStringLiteral("\\bfloat\\b"), QRegularExpression::CaseInsensitiveOption),
              pg ? QStringLiteral("numeric(18,4)") : QStringLiteral("double"));
    s.replace(QRegularExpression(QStringLiteral("\\bblob\\b"), QRegularExpression::CaseInsensitiveOption),
              pg ? QStringLiteral("bytea") : QStringLiteral("blob"));
    s.replace(QRegularExpression(QStringLiteral("\\bbit\\b"), QRegularExpression::CaseInsensitiveOption),
              QStringLiteral("smallint"));
    s.replace(QRegularExpression(QStringLiteral("\\bmemo\\b"), QRegularExpression::CaseInsensitiveOption),
              QStringLiteral("text"));
    return s;
}

QString likeLiteral(const QString& text) {
    QString out;
    out.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_') out += u'\\';
        out += c;
    }
    return out;
}

namespace {

// `like :param` gets the escape character written out: PostgreSQL takes the backslash
// without it, SQLite has none unless told.
QString withLikeEscape(const QString& sql) {
    if (!sql.contains(QStringLiteral("like"), Qt::CaseInsensitive)) return sql;
    static const QRegularExpression re(QStringLiteral("\\b(i?like\\s+:\\w+)\\b(?!\\s+escape\\b)"),
                                       QRegularExpression::CaseInsensitiveOption);
    QString out = sql;
    out.replace(re, QStringLiteral("\\1 escape '\\'"));
    return out;
}

}  // namespace

QString statement(const QString& text, DbKind kind) {
    const QString sql = withLikeEscape(text);
    if (kind != DbKind::Postgres) return sql;
    QString out;
    out.reserve(sql.size() + 8);
    bool quoted = false;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == u'\'') quoted = !quoted;
        if (!quoted && (c == u'l' || c == u'L') && sql.mid(i, 4).compare(QStringLiteral("like"), Qt::CaseInsensitive) == 0) {
            const bool startsWord = i == 0 || !(sql[i - 1].isLetterOrNumber() || sql[i - 1] == u'_');
            const bool endsWord = i + 4 >= sql.size() || !(sql[i + 4].isLetterOrNumber() || sql[i + 4] == u'_');
            if (startsWord && endsWord) {
                out += QStringLiteral("ilike");
                i += 3;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString canonicalDateTime(const QDateTime& dt) {
    const QTime t = dt.time();
    char16_t out[19];
    // Digits written directly: QDateTime::toString goes through the locale, which long
    // writes of work tables feel.
    if (!t.isValid() || !Fmt::writeDate(dt.date(), out)) return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    out[10] = u' ';
    const int hms[] = {t.hour(), t.minute(), t.second()};
    for (int k = 0; k < 3; ++k) {
        out[11 + 3 * k] = char16_t(u'0' + hms[k] / 10);
        out[12 + 3 * k] = char16_t(u'0' + hms[k] % 10);
        if (k < 2) out[13 + 3 * k] = u':';
    }
    return QString(reinterpret_cast<const QChar*>(out), 19);
}

QVariant toDb(const QVariant& v, DbKind) {
    switch (v.typeId()) {
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        return d.isValid() ? QVariant(d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"))
                           : QVariant(QMetaType::fromType<QString>());
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.isValid() ? QVariant(canonicalDateTime(dt)) : QVariant(QMetaType::fromType<QString>());
    }
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::QString: {
        const QString& text = *static_cast<const QString*>(v.constData());
        return IsStorableText(text) ? v : QVariant(StorableText(text));
    }
    case QMetaType::Double:
        // Every number is written at the scale of money (see core/money.h).
        return v.isNull() ? v : QVariant(Money::exact(*static_cast<const double*>(v.constData())));
    default:
        return v;
    }
}

bool dateFromText(const QString& s, DbKind kind, QDate* date, QTime* time) {
    // SQLite keeps dates as the canonical text the program writes; anything else stays text.
    if (kind != DbKind::Sqlite || s.size() != 19 || s[4] != u'-' || s[7] != u'-' || s[10] != u' ' ||
        s[13] != u':' || s[16] != u':')
        return false;
    // Read the digits directly: QDateTime::fromString is far too slow for long lists.
    auto num = [&s](int at, int len) {
        int n = 0;
        for (int i = at; i < at + len; ++i) {
            const char16_t c = s[i].unicode();
            if (c < u'0' || c > u'9') return -1;
            n = n * 10 + (c - u'0');
        }
        return n;
    };
    const QDate d(num(0, 4), num(5, 2), num(8, 2));
    const QTime t(num(11, 2), num(14, 2), num(17, 2));
    if (!d.isValid() || !t.isValid()) return false;
    *date = d;
    *time = t;
    return true;
}

QVariant fromDb(const QVariant& v, DbKind kind, bool textMayBeDate) {
    if (textMayBeDate && v.typeId() == QMetaType::QString) {
        QDate d;
        QTime t;
        if (dateFromText(v.toString(), kind, &d, &t)) return QDateTime(d, t);
    }
    if (v.typeId() == QMetaType::QDateTime && !v.isNull()) {
        // Both backends hand back wall-clock time without a zone.
        QDateTime dt = v.toDateTime();
        return QDateTime(dt.date(), dt.time());
    }
    return v;
}

QString describe(const QSqlError& e) {
    QString t = e.driverText();
    if (!e.databaseText().isEmpty()) t += (t.isEmpty() ? QString() : QStringLiteral("：")) + e.databaseText();
    return t.simplified();   // one line, however the driver wrapped it
}

bool isBusy(const QSqlError& e, DbKind kind) {
    const QString code = e.nativeErrorCode();
    if (kind == DbKind::Postgres)
        return code == QStringLiteral("40001") || code == QStringLiteral("40P01");
    const int primary = code.toInt() & 0xff;
    return primary == 5 || primary == 6 || e.databaseText().contains(QStringLiteral("database is locked"));
}

DetailSumSql detailSums(const QList<DetailSum>& sums, const QString& outerKey, DbKind kind) {
    QStringList columns;
    QString joins;
    for (qsizetype i = 0; i < sums.size(); ++i) {
        const DetailSum& d = sums.at(i);
        if (kind == DbKind::Postgres) {
            const QString alias = QStringLiteral("ds%1").arg(i);
            columns << QStringLiteral("coalesce(%1.s, 0) as %2").arg(alias, d.name);
            joins += QStringLiteral(" left join (select %1, sum(%2) as s from %3 group by %1) %4 on %4.%1 = %5")
                         .arg(d.key, d.amount, d.table, alias, outerKey);
        } else {
            // SQLite adds doubles: the sum comes back to the scale of money.
            columns << QStringLiteral("coalesce((select round(sum(d.%1), 4) from %2 d where d.%3 = %4), 0) as %5")
                           .arg(d.amount, d.table, d.key, outerKey, d.name);
        }
    }
    return {columns.join(QStringLiteral(", ")), joins};
}

void bringNumbersToScale(const QString& connection) {
    // Names come from the database's own catalogue; each is quoted as an identifier.
    const auto quoted = [](const QString& name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; };
    // Runs one statement of the step, inside the migration's transaction; a refused statement
    // throws as every statement of the data module does.
    QSqlQuery q(Database::handle(connection));
    q.setForwardOnly(true);
    const auto run = [&](const QString& sql, const QString& table = {}) {
        Database::AnswerWatch watch(connection);
        bool ran = false;
        Database::awaitAnswer(connection, [&] {
            // Without a parameter the statement runs directly: PostgreSQL cannot prepare DDL.
            if (table.isNull()) {
                ran = q.exec(sql);
            } else {
                ran = q.prepare(sql);
                q.addBindValue(table);
                ran = ran && q.exec();
            }
        });
        if (ran) return;
        const QSqlError e = q.lastError();
        if (watch.end() || Database::connectionLost(connection, e))
            throw DbError(withDetail(QStringLiteral("与数据库服务器的连接在保存过程中断开了，这次保存没有完成，请再保存一次。"),
                                     Dialect::describe(e)),
                          DbError::Kind::ConnectionLost);
        throw Database::statementError(connection, e);
    };
    QMap<QString, QStringList> columns;   // table -> its double columns
    const bool pg = Database::kind(connection) == DbKind::Postgres;
    if (pg) {
        run(QStringLiteral("select table_name, column_name from information_schema.columns "
                           "where table_schema = current_schema() and data_type = 'double precision' "
                           "order by table_name, ordinal_position"));
        while (q.next()) columns[q.value(0).toString()] << q.value(1).toString();
    } else {
        run(QStringLiteral("select name from sqlite_master where type = 'table' and name not like 'sqlite%' order by name"));
        QStringList tables;
        while (q.next()) tables << q.value(0).toString();
        for (const QString& t : tables) {
            run(QStringLiteral("select name, type from pragma_table_info(?)"), t);
            while (q.next())
                if (q.value(1).toString().compare(QStringLiteral("double"), Qt::CaseInsensitive) == 0)
                    columns[t] << q.value(0).toString();
        }
    }
    q.finish();
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        QStringList parts;
        for (const QString& c : it.value())
            parts << (pg ? QStringLiteral("alter column %1 type numeric(18,4) using round(%1::numeric, 4)").arg(quoted(c))
                         : QStringLiteral("%1= round(%1, 4)").arg(quoted(c)));
        run(pg ? QStringLiteral("alter table %1 ").arg(quoted(it.key())) + parts.join(QStringLiteral(", "))
               : QStringLiteral("update %1 set ").arg(quoted(it.key())) + parts.join(QStringLiteral(", ")));
    }
}

bool isUniqueViolation(const QSqlError& e, DbKind kind) {
    if (kind == DbKind::Postgres) return e.nativeErrorCode() == QStringLiteral("23505");
    const QString code = e.nativeErrorCode();
    return code == QStringLiteral("2067") || code == QStringLiteral("1555") ||
           e.databaseText().contains(QStringLiteral("UNIQUE constraint failed"), Qt::CaseInsensitive);
}

}  // namespace Dialect

// ================================================================================================
// The direct writer of SQLite: values made ready as Qt's driver binds them, statements
// prepared and run through the SQLite library itself, and a connection of its own beside
// the program's for a thread that writes a work table.
#include "core/directsql.h"

#include "core/database_p.h"
#include "core/dialect.h"
#include "core/money.h"
#include "core/textlimits.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <sqlite3.h>

using namespace DataLayer;

namespace {

// An error of the SQLite library, as the program reports it.
DbError sqliteError(const QString& why, int code) {
    const int primary = code & 0xff;
    const DbError::Kind kind = code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY
                                   ? DbError::Kind::UniqueViolation
                               : primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? DbError::Kind::Busy
                                                                                     : DbError::Kind::Other;
    const QString reason = kind == DbError::Kind::UniqueViolation ? QStringLiteral("数据库错误：已有相同的记录。")
                           : kind == DbError::Kind::Busy ? QStringLiteral("数据库错误：数据库正被其他程序占用，请稍后再试。")
                                                         : QStringLiteral("数据库错误：数据库没有执行这次操作。");
    return DbError(ErrorLog::withDetail(reason, why), kind);
}

}  // namespace

namespace Database {

std::unique_ptr<DirectStatement> DirectStatement::prepare(const QString& connection, const QString& sql) {
    if (kind(connection) != DbKind::Sqlite) return nullptr;
    sqlite3* db = sqliteHandle(handle(connection));
    if (!db) return nullptr;
    return prepareOn(db, sql);
}

std::unique_ptr<DirectStatement> DirectStatement::prepareOn(sqlite3* db, const QString& sql) {
    sqlite3_stmt* stmt = nullptr;
    const QString text = Dialect::statement(sql, DbKind::Sqlite);
    if (sqlite3_prepare16_v2(db, text.utf16(), int(text.size() * sizeof(char16_t)), &stmt, nullptr) != SQLITE_OK) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
        throw DbError(withDetail(QStringLiteral("数据库错误：数据库没有执行这次操作。"), why));
    }
    return std::unique_ptr<DirectStatement>(new DirectStatement(db, stmt));
}

DirectStatement::~DirectStatement() { sqlite3_finalize(m_stmt); }

char* DirectValues::room(qsizetype bytes) {
    constexpr qsizetype kBlock = 64 * 1024;
    for (; m_block < m_blocks.size(); ++m_block, m_used = 0)
        if (m_used + bytes <= m_blocks[m_block].size) return m_blocks[m_block].bytes.get() + m_used;
    const qsizetype size = std::max(kBlock, bytes);
    m_blocks.push_back({std::make_unique<char[]>(size_t(size)), size});
    m_block = m_blocks.size() - 1;
    m_used = 0;
    return m_blocks.back().bytes.get();
}

const char* DirectValues::utf8(const QString& text, int* bytes) {
    if (text.isEmpty()) {
        *bytes = 0;
        return "";
    }
    if (size_t(text.size()) == m_lastText.size() &&
        std::memcmp(text.utf16(), m_lastText.data(), m_lastText.size() * sizeof(char16_t)) == 0) {
        *bytes = m_lastLength;
        return m_lastBytes;
    }
    char* out = room(m_encoder.requiredSpace(text.size()));
    char* end = m_encoder.appendToBuffer(out, text);
    m_used += end - out;
    m_lastText.assign(text.utf16(), text.utf16() + text.size());
    m_lastBytes = out;
    m_lastLength = *bytes = int(end - out);
    return out;
}

void DirectValues::addBytes(Cell::Kind kind, const char* data, qsizetype bytes) {
    Cell c(kind);
    c.bytes = int(bytes);
    c.data = data;
    m_cells.push_back(c);
}

void DirectValues::addCopy(Cell::Kind kind, const char* data, qsizetype bytes) {
    char* copy = room(bytes);
    std::memcpy(copy, data, size_t(bytes));
    m_used += bytes;
    addBytes(kind, copy, bytes);
}

void DirectValues::addNull() { m_cells.emplace_back(Cell::Kind::Null); }

void DirectValues::addNumber(double value) {
    Cell c(Cell::Kind::Real);
    c.real = Money::exact(value);
    m_cells.push_back(c);
}

void DirectValues::addText(const QString& text) {
    if (text.isNull()) return addNull();
    int bytes = 0;
    const char* u8 = IsStorableText(text) ? utf8(text, &bytes) : utf8(StorableText(text), &bytes);
    addBytes(Cell::Kind::Text, u8, bytes);
}

void DirectValues::addDateTime(const QDateTime& value) {
    if (!value.isValid()) return addNull();
    // A work table repeats a few dates (its period, the day of a line) row after row, so the
    // last texts made are kept.
    DateText* hit = nullptr;
    const QDate day = value.date();
    const QTime time = value.time();
    for (DateText& c : m_dates)
        if (c.day == day && c.time == time) hit = &c;   // the wall clock the text shows
    if (!hit) {
        // The date used least recently gives way: a line's own day changes row after row,
        // its period does not.
        hit = std::min_element(std::begin(m_dates), std::end(m_dates),
                               [](const DateText& a, const DateText& b) { return a.used < b.used; });
        *hit = {day, time, Dialect::canonicalDateTime(value).toUtf8()};
    }
    hit->used = ++m_dateClock;
    addCopy(Cell::Kind::Text, hit->text.constData(), hit->text.size());
}

void DirectValues::add(const QVariant& given) {
    // Texts, numbers and dates, the bulk of a work table, straight from the value.
    if (!given.isNull()) {
        switch (given.typeId()) {
        case QMetaType::QString:
            return addText(*static_cast<const QString*>(given.constData()));
        case QMetaType::Double:
            return addNumber(*static_cast<const double*>(given.constData()));
        case QMetaType::QDateTime:
            return addDateTime(*static_cast<const QDateTime*>(given.constData()));
        default:
            break;
        }
    }
    const QVariant v = Dialect::toDb(given, DbKind::Sqlite);
    // Null as Qt's driver takes it: an empty variant, or a null text, blob or date.
    bool null = v.isNull();
    if (!null && v.typeId() == QMetaType::QString) null = static_cast<const QString*>(v.constData())->isNull();
    if (!null && v.typeId() == QMetaType::QByteArray) null = static_cast<const QByteArray*>(v.constData())->isNull();
    if (null) return addNull();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::Bool:
    case QMetaType::UInt:
    case QMetaType::LongLong: {
        Cell c(Cell::Kind::Integer);
        c.integer = v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::UInt ? v.toLongLong() : v.toInt();
        m_cells.push_back(c);
        return;
    }
    case QMetaType::Double:
        return addNumber(v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return addCopy(Cell::Kind::Blob, b.constData(), b.size());
    }
    default:
        return addText(v.typeId() == QMetaType::QString ? *static_cast<const QString*>(v.constData()) : v.toString());
    }
}

void DirectValues::clear() {
    m_cells.clear();
    m_block = 0;
    m_used = 0;
    m_lastText.clear();
    m_lastBytes = nullptr;
}

void DirectStatement::bind(int first, const QVariantList& values) {
    const qsizetype from = m_values.size();
    for (const QVariant& v : values) m_values.add(v);
    bind(first, m_values, from, values.size());
}

void DirectStatement::bind(int first, const DirectValues& values, qsizetype from, qsizetype count) {
    using Kind = DirectValues::Cell::Kind;
    for (qsizetype i = 0; i < count; ++i) {
        const DirectValues::Cell& c = values.m_cells[size_t(from + i)];
        const int at = first + int(i) + 1;
        int rc = SQLITE_OK;
        switch (c.kind) {
        case Kind::Null:
            rc = sqlite3_bind_null(m_stmt, at);
            break;
        case Kind::Integer:
            rc = sqlite3_bind_int64(m_stmt, at, c.integer);
            break;
        case Kind::Real:
            rc = sqlite3_bind_double(m_stmt, at, c.real);
            break;
        case Kind::Text:
            rc = sqlite3_bind_text(m_stmt, at, static_cast<const char*>(c.data), c.bytes, SQLITE_STATIC);
            break;
        case Kind::Blob:
            rc = sqlite3_bind_blob(m_stmt, at, c.data, c.bytes, SQLITE_STATIC);
            break;
        }
        if (rc != SQLITE_OK)
            throw DbError(withDetail(QStringLiteral("数据库错误：数据库没有执行这次操作。"),
                                     QString::fromUtf8(sqlite3_errmsg(m_db))));
    }
}

void DirectStatement::exec() {
    const int rc = sqlite3_step(m_stmt);
    QString why;
    int code = SQLITE_OK;
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        why = QString::fromUtf8(sqlite3_errmsg(m_db));
        code = sqlite3_extended_errcode(m_db);
    }
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    m_values.clear();
    if (why.isEmpty()) return;
    throw sqliteError(why, code);
}

std::unique_ptr<SideConnection> SideConnection::open(const QString& connection) {
    if (!sqlite3_threadsafe() || kind(connection) != DbKind::Sqlite || inTransaction(connection)) return nullptr;
    ConnParams p;
    {
        QMutexLocker lock(&g_mutex);
        p = g_params.value(connection);
    }
    if (p.sqliteFile.isEmpty() || !QFileInfo(p.sqliteFile).isFile()) return nullptr;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(p.sqliteFile).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    std::unique_ptr<SideConnection> side(new SideConnection(db));
    sqlite3_busy_timeout(db, p.busyWaitMs);
    addSqliteFunctions(db);
    if (sqlite3_exec(db, "pragma synchronous = normal; pragma cache_size = -65536", nullptr, nullptr, nullptr) != SQLITE_OK)
        return nullptr;
    if (connection == kLocalDb) checkpointBeside(db);
    return side;
}

SideConnection::~SideConnection() {
    // An open transaction (the work stopped half-way) ends with the connection, unkept.
    sqlite3_close_v2(m_db);
}

void SideConnection::exec(const QString& sql) {
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK) return;
    const QString why = QString::fromUtf8(message ? message : sqlite3_errmsg(m_db));
    sqlite3_free(message);
    throw sqliteError(why, sqlite3_extended_errcode(m_db));
}

std::unique_ptr<DirectStatement> SideConnection::prepare(const QString& sql) {
    return DirectStatement::prepareOn(m_db, sql);
}

}  // namespace Database

// ================================================================================================
// The rows of a PostgreSQL query read from the client library's own result, and the
// reading of PostgreSQL's text of a value.
#include "core/serverrows.h"

#include "core/database_p.h"
#include "core/money.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <charconv>
#include <libpq-fe.h>
#include <vector>

using namespace DataLayer;

// PostgreSQL's text of a value, read without Qt's driver (see Database::readServerRows).
namespace pgtext {

constexpr Oid kName = 19, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kBpchar = 1042, kVarchar = 1043,
              kDate = 1082, kTimestamp = 1114, kNumeric = 1700;

// `n` digits at s; false at anything else.
bool digits(const char* s, int n, int* out) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    *out = v;
    return true;
}

// "2024-03-05" as DateStyle ISO writes it (no era, four-digit year).
bool date(const char* s, int len, QDate* d) {
    int y, m, day;
    if (len < 10 || s[4] != '-' || s[7] != '-' || !digits(s, 4, &y) || !digits(s + 5, 2, &m) ||
        !digits(s + 8, 2, &day))
        return false;
    *d = QDate(y, m, day);
    return d->isValid();
}

// "2024-03-05 12:34:56", whole seconds; anything else (fractions, eras) is left to the driver.
bool timestamp(const char* s, int len, QDate* d, QTime* t) {
    int h, mi, sec;
    if (len != 19 || s[10] != ' ' || s[13] != ':' || s[16] != ':' || !date(s, 10, d) || !digits(s + 11, 2, &h) ||
        !digits(s + 14, 2, &mi) || !digits(s + 17, 2, &sec))
        return false;
    *t = QTime(h, mi, sec);
    return t->isValid();
}

// A numeric with no more decimals than the scale of money, as units of the scale; false for
// anything else and for amounts beyond 2^33 yuan (there the driver's double is brought to
// the scale as every other double).
bool moneyUnits(const char* s, int len, qint64* units) {
    const char* p = s;
    const char* end = s + len;
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    qint64 v = 0;
    int whole = 0, places = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p, ++whole) v = v * 10 + (*p - '0');
    if (whole == 0 || whole > 10) return false;
    if (p < end) {
        if (*p != '.') return false;
        for (++p; p < end && *p >= '0' && *p <= '9'; ++p, ++places) {
            if (places == Money::kScale) return false;
            v = v * 10 + (*p - '0');
        }
        if (p != end) return false;
    }
    for (; places < Money::kScale; ++places) v *= 10;
    if (v >= (qint64(1) << 33) * Money::kUnit) return false;
    *units = negative ? -v : v;
    return true;
}

}  // namespace pgtext

namespace Database {

bool readServerRows(QSqlQuery& q, RowStore::Builder& rows, int limit) {
    const QSqlResult* result = q.result();
    if (!result || !q.isActive() || !q.driver()) return false;
    const auto currentResult = [result] { return pgResult(result->handle()); };
    PGconn* conn = pgConnection(q.driver()->handle());
    if (!currentResult() || !conn) return false;
    // Texts come as UTF-8, as the driver asks the server for them; else the driver reads them.
    const bool utf8 = qstrcmp(pg_encoding_to_char(PQclientEncoding(conn)), "UTF8") == 0;
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    std::vector<int> nullType(std::size_t(n), 0);   // the type a null of the column has
    for (int i = 0; i < n; ++i) nullType[std::size_t(i)] = rec.field(i).metaType().id();
    QVarLengthArray<QChar, 512> wide;
    QStringDecoder fromUtf8(QStringDecoder::Utf8);
    QDate d;
    QTime t;
    for (int read = 0; (limit <= 0 || read < limit) && q.next(); ++read) {
        PGresult* res = currentResult();
        const int row = q.isForwardOnly() ? 0 : q.at();
        const bool direct = res && PQnfields(res) == n && row >= 0 && row < PQntuples(res);
        for (int i = 0; i < n; ++i) {
            if (direct) {
                if (PQgetisnull(res, row, i)) {
                    rows.addNull(nullType[std::size_t(i)]);
                    continue;
                }
                const char* s = PQgetvalue(res, row, i);
                const int len = PQgetlength(res, row, i);
                bool done = true;
                switch (PQftype(res, i)) {
                case pgtext::kNumeric: {
                    qint64 units;
                    if ((done = pgtext::moneyUnits(s, len, &units))) rows.addDouble(Money::fromUnits(units));
                    break;
                }
                case pgtext::kInt2:
                case pgtext::kInt4: {
                    int v = 0;
                    if ((done = std::from_chars(s, s + len, v).ptr == s + len)) rows.addInt(v);
                    break;
                }
                case pgtext::kInt8: {
                    qint64 v = 0;
                    // As the driver gives them: a negative one as a signed, any other as an
                    // unsigned integer.
                    if ((done = std::from_chars(s, s + len, v).ptr == s + len)) {
                        if (v < 0)
                            rows.addLongLong(v);
                        else
                            rows.add(QVariant(qulonglong(v)));
                    }
                    break;
                }
                case pgtext::kTimestamp:
                    if ((done = pgtext::timestamp(s, len, &d, &t))) rows.addDateTime(d, t);
                    break;
                case pgtext::kDate:
                    if ((done = len == 10 && pgtext::date(s, len, &d))) rows.add(QVariant(d));
                    break;
                case pgtext::kText:
                case pgtext::kVarchar:
                case pgtext::kBpchar:
                case pgtext::kName:
                    if ((done = utf8)) {
                        // Into a buffer of the row's reading, not a new text per value.
                        if (wide.size() < len) wide.resize(len);
                        fromUtf8.resetState();
                        QChar* out = wide.data();
                        int k = 0;
                        while (k < len && static_cast<unsigned char>(s[k]) < 0x80) {
                            out[k] = QLatin1Char(s[k]);
                            ++k;
                        }
                        QChar* end = k == len ? out + len : fromUtf8.appendToBuffer(out + k, QByteArrayView(s + k, len - k));
                        rows.addText(QStringView(out, end - out));
                    }
                    break;
                default:
                    done = false;
                }
                if (done) continue;
            }
            // Every other value as the driver gives it; a double at the scale of money.
            const QVariant v = q.value(i);
            if (v.typeId() == QMetaType::Double && !v.isNull())
                rows.addDouble(Money::exact(*static_cast<const double*>(v.constData())));
            else
                rows.add(v);
        }
        rows.endRow();
    }
    return true;
}

}  // namespace Database

// ================================================================================================
// The watch over a server connection while the program waits for an answer: whether the
// server can be reached at all, its signs of life, the cut of a dead link, the thread that
// runs a statement while the wait notice shows, and the user action that gives up on a
// connection that could not be reopened.
#include "core/database_p.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace DataLayer;

namespace {

constexpr int kProbeMs = 3000;

// ---------------------------------------------------------------- the server's signs of life


// Whether the server behind `link` answers a new connection within `waitMs`: it is asked
// whether it speaks SSL, the first step of every login, which a server that runs answers
// with one byte at once and a stopped or unreachable one never.
bool serverAnswers(const Link& link, int waitMs) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds(waitMs);
    const auto left = [&] {
        return int(std::max<qint64>(0, std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count()));
    };
    int fd = -1;
    if (link.host.startsWith('/')) {
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray path = link.host + "/.s.PGSQL." + link.port;
        if (size_t(path.size()) >= sizeof a.sun_path) return true;   // cannot tell: count it alive
        std::memcpy(a.sun_path, path.constData(), size_t(path.size()));
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) return true;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS && errno != EAGAIN) {
            ::close(fd);
            return false;
        }
    } else {
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICHOST;
        addrinfo* found = nullptr;
        if (getaddrinfo(link.host.constData(), link.port.constData(), &hints, &found) != 0 || !found) return true;
        fd = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const bool started = fd >= 0 && (::connect(fd, found->ai_addr, found->ai_addrlen) == 0 || errno == EINPROGRESS);
        freeaddrinfo(found);
        if (fd < 0) return true;
        if (!started) {
            ::close(fd);
            return false;
        }
    }
    bool answered = false;
    pollfd pfd{fd, POLLOUT, 0};
    if (poll(&pfd, 1, left()) == 1 && !(pfd.revents & (POLLERR | POLLHUP))) {
        // The SSL request: length 8, code 1234 5679.
        static const unsigned char request[8] = {0, 0, 0, 8, 0x04, 0xd2, 0x16, 0x2f};
        if (::send(fd, request, sizeof request, MSG_NOSIGNAL) == sizeof request) {
            pfd = {fd, POLLIN, 0};
            char byte = 0;
            answered = poll(&pfd, 1, left()) == 1 && ::recv(fd, &byte, 1, 0) == 1;
        }
    }
    ::close(fd);
    return answered;
}

// Watches the connections that wait for a statement's answer, on a thread of its own. A
// server that stays quiet for half the dead-link time is asked for a sign of life; one that
// does not give it within the other half is taken for gone and the connection's socket is
// shut down, which ends the wait in the program at once. A long statement on a server that
// answers is left alone.
class LinkWatch {
public:
    static LinkWatch& instance() {
        static LinkWatch watch;
        return watch;
    }
    quint64 arm(const Link& link) {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
        const quint64 id = ++m_next;
        const Clock::time_point now = Clock::now();
        m_armed.emplace(id, Armed{link, now,
                                  link.answerCutMs > 0 ? now + std::chrono::milliseconds(link.answerCutMs)
                                                       : Clock::time_point::max()});
        m_wake.notify_one();
        return id;
    }
    enum class Cut { No, DeadLink, Overdue };
    // Ends a watch; whether and why it cut its connection off.
    Cut disarm(quint64 id) {
        std::lock_guard lock(m_mutex);
        m_armed.erase(id);
        const auto it = m_cut.find(id);
        if (it == m_cut.end()) return Cut::No;
        const Cut why = it->second;
        m_cut.erase(it);
        return why;
    }
    ~LinkWatch() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
            m_wake.notify_one();
        }
        if (m_thread.joinable()) m_thread.join();
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Armed {
        Link link;
        Clock::time_point quietSince;
        Clock::time_point cutAt;   // the answer is overdue
    };
    static Clock::time_point dueAt(const Armed& a) { return std::min(a.quietSince + quiet(a), a.cutAt); }
    void cut(std::map<quint64, Armed>::iterator it, Cut why) {
        ::shutdown(it->second.link.fd, SHUT_RDWR);
        m_cut.emplace(it->first, why);
        m_armed.erase(it);
    }
    void run() {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            if (m_armed.empty()) {
                m_wake.wait(lock);
                continue;
            }
            // The watch that falls due first.
            auto due = m_armed.begin();
            for (auto it = m_armed.begin(); it != m_armed.end(); ++it)
                if (dueAt(it->second) < dueAt(due->second)) due = it;
            const Clock::time_point at = dueAt(due->second);
            if (Clock::now() < at) {
                m_wake.wait_until(lock, at);
                continue;
            }
            // Still waiting past its limit (the program cannot close the socket while this
            // holds the lock): the server is there but does not answer.
            if (at == due->second.cutAt) {
                cut(due, Cut::Overdue);
                continue;
            }
            const quint64 id = due->first;
            const Link link = due->second.link;
            lock.unlock();
            const bool alive = serverAnswers(link, link.deadLinkMs - link.deadLinkMs / 2);
            lock.lock();
            const auto still = m_armed.find(id);
            if (still == m_armed.end()) continue;   // the answer came meanwhile
            if (alive) {
                still->second.quietSince = Clock::now();
                continue;
            }
            cut(still, Cut::DeadLink);
        }
    }
    static Clock::duration quiet(const Armed& a) { return std::chrono::milliseconds(a.link.deadLinkMs / 2); }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<quint64, Armed> m_armed;
    std::map<quint64, Cut> m_cut;
    quint64 m_next = 0;
    bool m_stop = false;
    std::thread m_thread;
};

// Runs the statements of the program's thread on a thread of its own while the program's
// thread waits for them, so that a wait of more than a second can be shown (see
// Database::awaitAnswer). One statement at a time: the program's thread does nothing else
// meanwhile, so the connection is never used by two threads at once.
class AnswerRunner {
public:
    static AnswerRunner& instance() {
        static AnswerRunner runner;
        return runner;
    }
    void run(const std::function<void()>& work, const std::function<void(bool)>& notice) {
        std::unique_lock lock(m_mutex);
        if (!m_thread.joinable()) m_thread = std::thread([this] { loop(); });
        m_work = &work;
        m_done = false;
        m_wake.notify_all();
        const bool quick = m_finished.wait_for(lock, std::chrono::seconds(1), [this] { return m_done; });
        if (!quick) {
            lock.unlock();
            notice(true);
            lock.lock();
            m_finished.wait(lock, [this] { return m_done; });
        }
        const std::exception_ptr error = std::exchange(m_error, nullptr);
        lock.unlock();
        if (!quick) notice(false);
        if (error) std::rethrow_exception(error);
    }
    ~AnswerRunner() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
            m_wake.notify_all();
        }
        if (m_thread.joinable()) m_thread.join();
    }

private:
    void loop() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || m_work; });
            if (!m_work) return;
            const std::function<void()>* work = std::exchange(m_work, nullptr);
            lock.unlock();
            std::exception_ptr error;
            try {
                (*work)();
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            m_error = error;
            m_done = true;
            m_finished.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_finished;
    const std::function<void()>* m_work = nullptr;
    std::exception_ptr m_error;
    bool m_done = false;
    bool m_stop = false;
    std::thread m_thread;
};

// The wait notice and the thread it belongs to.
std::function<void(bool)> g_waitNotice;
std::thread::id g_noticeThread;

}  // namespace

namespace DataLayer {

// For each user action running on this thread (the last one innermost: a modal dialog's handlers run
// inside the action that opened it), the connections whose reopening failed during it, with
// the reason.
thread_local QList<QHash<QString, QString>> g_actions;

}  // namespace DataLayer

Reach DataLayer::probe(const QString& host, int port) {
    if (host.isEmpty()) return Reach::Unknown;   // the local socket
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found) != 0 || !found)
        return Reach::NoHost;
    Reach best = Reach::Unreachable;
    for (addrinfo* a = found; a && best != Reach::Open; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        int err = 0;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            err = errno;
            if (err == EINPROGRESS) {
                pollfd pfd{fd, POLLOUT, 0};
                if (poll(&pfd, 1, kProbeMs) == 1) {
                    socklen_t len = sizeof err;
                    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
                } else {
                    err = ETIMEDOUT;
                }
            }
        }
        ::close(fd);
        if (err == 0) best = Reach::Open;
        else if (err == ECONNREFUSED) best = Reach::Refused;
    }
    freeaddrinfo(found);
    return best;
}

namespace Database {

AnswerWatch::AnswerWatch(const QString& name) {
    Link link;
    {
        QMutexLocker lock(&g_mutex);
        const auto it = g_links.constFind(name);
        if (it == g_links.constEnd()) return;
        link = *it;
    }
    m_id = LinkWatch::instance().arm(link);
}

AnswerWatch::~AnswerWatch() { end(); }

bool AnswerWatch::end() {
    if (m_id) {
        const LinkWatch::Cut why = LinkWatch::instance().disarm(m_id);
        m_cut = why != LinkWatch::Cut::No;
        m_overdue = why == LinkWatch::Cut::Overdue;
    }
    m_id = 0;
    return m_cut;
}

void setWaitNotice(std::function<void(bool waiting)> notice) {
    g_waitNotice = std::move(notice);
    g_noticeThread = std::this_thread::get_id();
}

void awaitAnswer(const QString& name, const std::function<void()>& work) {
    if (kind(name) != DbKind::Postgres) return work();
    DataLayer::awaitOpening(work);
}

UserAction::UserAction() {
    QMutexLocker lock(&g_mutex);
    g_actions.append(QHash<QString, QString>());
}

UserAction::~UserAction() {
    QMutexLocker lock(&g_mutex);
    g_actions.removeLast();
}

}  // namespace Database

void DataLayer::awaitOpening(const std::function<void()>& work) {
    if (!g_waitNotice || std::this_thread::get_id() != g_noticeThread) return work();
    AnswerRunner::instance().run(work, g_waitNotice);
}

// ================================================================================================
// The embedded SQLite files: our own functions on every connection, the checkpoints of the
// local work database beside the program, the copy of a database file, and the local work
// database attached to the main connection.
#include "core/database_p.h"
#include "core/dialect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <mutex>
#include <set>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <unistd.h>

using namespace DataLayer;

namespace {

// round(x, places) of SQL on SQLite, registered on every connection in place of SQLite's own,
// which writes the number out as text and reads it back (the sums of every trip and every
// profit go through it). Rounds as SQLite does: half away from zero, a value less than
// 3e-16 of itself below the half counting as the half (a sum of doubles meant as
// 78326.35 may come out a hair below it). The result is the double nearest to the rounded
// decimal, as Money::exact gives it; values with no fraction to round stay as they are.
double roundDecimal(double x, int places) {
    static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double a = std::fabs(x);
    if (!(a < 0x1p53) || places >= int(std::size(kPow10))) return x;
    if (places == 0) {   // to a whole number SQLite adds the half and cuts
        const double r = double(qint64(a + 0.5));
        return r == 0 ? 0.0 : x < 0 ? -r : r;
    }
    const double p = kPow10[places];
    const bool nudged = places + std::ilogb(a) / 3 < 15;   // SQLite's own condition
    const double y = a * p;
    const double whole = std::floor(y);
    const double half = nudged ? 0.5 - y * 3e-16 : 0.5;
    double units;
    if (y < 0x1p52 && std::fabs((y - whole) - half) > y * 0x1p-50 + 0x1p-60) {
        units = (y - whole) > half ? whole + 1 : whole;
    } else {
        // Within the error of the product from the half, or too large for it: decided in
        // the wider type SQLite itself decides in.
        const long double yl = static_cast<long double>(a) * p;
        const long double wl = floorl(yl);
        const long double hl = nudged ? 0.5L - yl * 3e-16L : 0.5L;
        const long double ul = yl - wl >= hl ? wl + 1 : wl;
        if (!(ul < 0x1p53L)) {
            const double r = static_cast<double>(ul / p);
            return x < 0 ? -r : r;
        }
        units = static_cast<double>(ul);
    }
    if (units == 0) return 0.0;
    const double r = units / p;   // exact integer over an exact power: the nearest double
    return x < 0 ? -r : r;
}

void sqliteRound(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const int places = std::clamp(sqlite3_value_int(argv[1]), 0, 30);
    sqlite3_result_double(ctx, roundDecimal(sqlite3_value_double(argv[0]), places));
}

// The checkpoints of the local work database (its log's pages copied into the file, both
// flushed) run beside the program on a connection of their own, instead of inside the
// commit that filled a work table: a hundred thousand rows of a summary are shown without
// waiting for them to be written a second time. A commit is kept exactly as before (in the
// log, which a later opening replays), and a checkpoint flushes the log and the file as
// SQLite's own does; it falls due at the same size of the log.
class LocalCheckpoints {
public:
    static constexpr int kDueFrames = 1000;   // SQLite's own wal_autocheckpoint

    static LocalCheckpoints& instance() {
        static LocalCheckpoints checkpoints;
        return checkpoints;
    }
    // The hook of a local connection: after each commit, the pages in its log.
    static int committed(void*, sqlite3* db, const char* schema, int frames) {
        if (frames >= kDueFrames)
            if (const char* file = sqlite3_db_filename(db, schema); file && *file) instance().request(file);
        return SQLITE_OK;
    }
    void request(const std::string& file) {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
        m_due.insert(file);
        m_wake.notify_all();
    }
    // Returns when no checkpoint is due or running (before the database is closed).
    void settle() {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_due.empty() && !m_running; });
    }
    ~LocalCheckpoints() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
            m_wake.notify_all();
        }
        if (m_thread.joinable()) m_thread.join();
    }

private:
    void run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_due.empty(); });
            if (m_due.empty()) return;
            const std::string file = *m_due.begin();
            m_due.erase(m_due.begin());
            m_running = true;
            lock.unlock();
            checkpoint(file);
            lock.lock();
            m_running = false;
            m_wake.notify_all();
        }
    }
    // As many pages as no reader holds back; what is left goes with the next one.
    static void checkpoint(const std::string& file) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, "pragma synchronous = normal; select count(*) from sqlite_master", nullptr, nullptr,
                         nullptr) == SQLITE_OK)
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        sqlite3_close(db);
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    std::set<std::string> m_due;
    bool m_running = false;
    bool m_stop = false;
};

}  // namespace

// A connection to the local database hands its checkpoints to LocalCheckpoints (a SQLite built for one
// thread keeps its own).
void DataLayer::checkpointBeside(sqlite3* handle) {
    if (handle && sqlite3_threadsafe()) sqlite3_wal_hook(handle, &LocalCheckpoints::committed, nullptr);
}

// The functions of our own on a SQLite connection; without them SQLite's own serve.
void DataLayer::addSqliteFunctions(sqlite3* handle) {
    if (!handle) return;
    // Deterministic: the generated profit column of the work table uses it.
    sqlite3_create_function_v2(handle, "round", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               &sqliteRound, nullptr, nullptr, nullptr);
}

void DataLayer::settleCheckpoints() { LocalCheckpoints::instance().settle(); }

namespace Database {

namespace {

// Runs `work` on a connection of its own to the SQLite file, closed again afterwards.
// False with *why when the file cannot be opened.
bool withFileConnection(const QString& file, const std::function<void(QSqlDatabase&)>& work, QString* why) {
    static int serial = 0;
    const QString conn = QStringLiteral("filecopy%1").arg(++serial);
    bool opened = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
        opened = db.open();
        if (opened)
            work(db);
        else
            *why = Dialect::describe(db.lastError());
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
    return opened;
}

// Writes the file's data to the disk before it takes the place of another.
void syncToDisk(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

FileCopy copyDatabaseFile(const QString& source, const QString& target, const QString& requiredTable,
                          QString* detail) {
    auto ended = [&](FileCopy result, const QString& why) {
        if (detail) *detail = why;
        return result;
    };
    if (!QFileInfo(source).isFile())
        return ended(FileCopy::Failed, QStringLiteral("找不到文件%1。").arg(QDir::toNativeSeparators(source)));
    const QFileInfo to(target);
    QTemporaryFile part(to.absoluteDir().filePath(to.fileName() + QStringLiteral(".XXXXXX.part")));
    if (!part.open())
        return ended(FileCopy::Failed, QStringLiteral("不能在文件夹%1中写入文件：%2")
                                           .arg(QDir::toNativeSeparators(to.absolutePath()), part.errorString()));
    part.close();
    const QString partFile = part.fileName();

    // A snapshot of the source as one transaction sees it, whoever writes meanwhile.
    FileCopy result = FileCopy::Done;
    QString why;
    bool opened = withFileConnection(source, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        // SQLite's primary result code 11: the file's pages are damaged.
        const auto damaged = [](const QSqlError& e) { return (e.nativeErrorCode().toInt() & 0xff) == 11; };
        if (!q.exec(QStringLiteral("select count(*) from sqlite_master"))) {
            result = damaged(q.lastError()) ? FileCopy::Damaged : FileCopy::NotOurs;
            why = Dialect::describe(q.lastError());
            return;
        }
        q.finish();
        q.prepare(QStringLiteral("vacuum into ?"));
        q.addBindValue(partFile);
        if (!q.exec()) {
            result = damaged(q.lastError()) ? FileCopy::Damaged : FileCopy::Failed;
            why = Dialect::describe(q.lastError());
        }
    }, &why);
    if (!opened) result = FileCopy::Failed;
    if (result != FileCopy::Done) return ended(result, why);

    // The copy stands alone (no write-ahead log beside it) and must hold what it should.
    opened = withFileConnection(partFile, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("pragma journal_mode = delete"))) {
            result = FileCopy::Failed;
            why = Dialect::describe(q.lastError());
            return;
        }
        q.finish();
        if (requiredTable.isEmpty()) return;
        q.prepare(QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = ?"));
        q.addBindValue(requiredTable);
        if (!q.exec() || !q.next() || q.value(0).toInt() == 0) {
            result = FileCopy::NotOurs;
            why = QStringLiteral("文件中没有数据表%1。").arg(requiredTable);
        }
    }, &why);
    if (!opened) result = FileCopy::Failed;
    if (result != FileCopy::Done) return ended(result, why);

    // While another program has the target open, its write-ahead log lies beside it.
    if (QFileInfo::exists(target + QStringLiteral("-wal")))
        return ended(FileCopy::InUse,
                     QStringLiteral("文件%1正被其他程序使用。").arg(QDir::toNativeSeparators(target)));
    syncToDisk(partFile);
    if (std::rename(QFile::encodeName(partFile).constData(), QFile::encodeName(target).constData()) != 0)
        return ended(FileCopy::Failed, QStringLiteral("不能写入文件%1：%2")
                                           .arg(QDir::toNativeSeparators(target), QString::fromLocal8Bit(strerror(errno))));
    part.setAutoRemove(false);
    syncToDisk(to.absolutePath());
    // Companion files of the file replaced belong to it, not to the copy.
    QFile::remove(target + QStringLiteral("-shm"));
    QFile::remove(target + QStringLiteral("-journal"));
    return ended(FileCopy::Done, {});
}

bool withLocalAttached(const QString& mainConnection, const QString& localConnection,
                       const std::function<void(const QString& schema)>& work) {
    if (kind(mainConnection) != DbKind::Sqlite || kind(localConnection) != DbKind::Sqlite) return false;
    if (inTransaction(mainConnection) || inTransaction(localConnection)) return false;
    const QString file = embeddedFile(localConnection);
    if (file.isEmpty() || !QFileInfo(file).isFile() || !isOpen(mainConnection)) return false;
    static const QString schema = QStringLiteral("jywork");
    QSqlDatabase db = handle(mainConnection);
    const auto run = [&db](const QString& sql, const QVariant& value = {}) {
        QSqlQuery q(db);
        if (!q.prepare(sql)) return q.lastError();
        if (value.isValid()) q.addBindValue(value);
        q.exec();
        return q.lastError();
    };
    const auto fail = [](const QSqlError& e) {
        throw DbError(withDetail(QStringLiteral("数据库错误：数据库没有执行这次操作。"), Dialect::describe(e)),
                      Dialect::isBusy(e, DbKind::Sqlite) ? DbError::Kind::Busy : DbError::Kind::Other);
    };
    // Left attached by a detach that failed before (a statement still reading it): the
    // rows would go to whatever file that was.
    run(QStringLiteral("detach database ") + schema);
    if (const QSqlError e = run(QStringLiteral("attach database ? as ") + schema, file); e.isValid()) fail(e);
    // The work database is written as its own connection writes it: no wait for the disk.
    run(QStringLiteral("pragma %1.synchronous = normal").arg(schema));
    const auto detach = [&] { run(QStringLiteral("detach database ") + schema); };
    // A deferred transaction: the main database is only read, so other workstations' writers
    // are not held up.
    if (const QSqlError e = run(QStringLiteral("begin")); e.isValid()) {
        detach();
        fail(e);
    }
    try {
        work(schema);
        if (const QSqlError e = run(QStringLiteral("commit")); e.isValid()) fail(e);
    } catch (...) {
        run(QStringLiteral("rollback"));
        detach();
        throw;
    }
    detach();
    return true;
}

}  // namespace Database

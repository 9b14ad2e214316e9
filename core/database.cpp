#include "core/database.h"

#include "core/apppaths.h"
#include "core/schema.h"
#include "core/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

namespace {

QMutex g_mutex;
QHash<QString, ConnParams> g_params;
QHash<QString, int> g_txDepth;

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

QString describe(const QSqlError& e) {
    QString t = e.driverText();
    if (!e.databaseText().isEmpty()) t += QStringLiteral("：") + e.databaseText();
    return t.trimmed();
}

}  // namespace

namespace Database {

bool open(const QString& name, const ConnParams& p, QString* error) {
    close(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(
        p.kind == DbKind::Postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), name);
    if (p.kind == DbKind::Postgres) {
        db.setHostName(p.host);
        db.setPort(p.port);
        db.setDatabaseName(p.database);
        db.setUserName(p.user);
        db.setPassword(p.password);
        db.setConnectOptions(QStringLiteral("connect_timeout=5"));
    } else {
        QDir().mkpath(QFileInfo(p.sqliteFile).absolutePath());
        db.setDatabaseName(p.sqliteFile);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    }
    auto fail = [&](const QString& msg) {
        if (error) *error = msg;
        QSqlDatabase::database(name, false).close();
        {
            QMutexLocker lock(&g_mutex);
            g_params.remove(name);
        }
        return false;
    };
    if (!db.open()) return fail(describe(db.lastError()));
    {
        QMutexLocker lock(&g_mutex);
        g_params.insert(name, p);
        g_txDepth.insert(name, 0);
    }
    QSqlQuery q(db);
    if (p.kind == DbKind::Postgres) {
        if (!p.schema.isEmpty() && !q.exec(QStringLiteral("set search_path to \"%1\"").arg(p.schema)))
            return fail(describe(q.lastError()));
        q.exec(QStringLiteral("set client_min_messages to warning"));
    } else {
        q.exec(QStringLiteral("pragma foreign_keys = off"));
    }
    try {
        Schema::migrate(name, name == kLocalDb ? DbTarget::Local : DbTarget::Main);
    } catch (const DbError& e) {
        return fail(e.message());
    }
    if (p.kind == DbKind::Sqlite) {
        const SqliteColumns cols = scanSqliteColumns(db);
        QMutexLocker lock(&g_mutex);
        g_sqliteColumns.insert(name, cols);
    }
    return true;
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
    {
        QMutexLocker lock(&g_mutex);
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

ConnParams mainParamsFromSettings(const QString& server) {
    ConnParams p;
    const TGlobal* s = TGlobal::instance();
    if (s && s->usesPostgres()) {
        p.kind = DbKind::Postgres;
        p.host = server.trimmed();
        p.port = s->strdbport.toInt();
        p.user = s->strdblogin;
        p.password = s->str_pass;
        p.database = QStringLiteral("jyclgl");
    } else {
        p.kind = DbKind::Sqlite;
        p.sqliteFile = AppPaths::filePath(QStringLiteral("dat/jyclgl.db"));
    }
    return p;
}

ConnParams localParams() {
    ConnParams p;
    p.kind = DbKind::Sqlite;
    p.sqliteFile = AppPaths::filePath(QStringLiteral("kvtDemo.db"));
    return p;
}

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

void serialiseWriters(const QString& name, const QString& key) {
    if (kind(name) != DbKind::Postgres) return;
    // A stable 64-bit key of the text (FNV-1a).
    quint64 h = 14695981039346656037ULL;
    for (const char c : key.toUtf8()) {
        h ^= quint8(c);
        h *= 1099511628211ULL;
    }
    QSqlQuery q(handle(name));
    q.prepare(QStringLiteral("select pg_advisory_xact_lock(:k)"));
    q.bindValue(QStringLiteral(":k"), qint64(h));
    if (!q.exec()) throw DbError(QStringLiteral("数据库错误：") + describe(q.lastError()));
}

bool openMain(const QString& server, QString* error) {
    return open(kMainDb, mainParamsFromSettings(server), error);
}

bool openLocal(QString* error) { return open(kLocalDb, localParams(), error); }

}  // namespace Database

void EnsureServerConnection() {
    const TGlobal* s = TGlobal::instance();
    Database::openMain(s ? s->str_server : QStringLiteral("0"));
}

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
              pg ? QStringLiteral("double precision") : QStringLiteral("double"));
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
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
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
    default:
        return v;
    }
}

QVariant fromDb(const QVariant& v, DbKind kind, bool textMayBeDate) {
    if (kind == DbKind::Sqlite && textMayBeDate && v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        // The canonical date text the program writes; anything else stays text.
        if (s.size() == 19 && s[4] == u'-' && s[7] == u'-' && s[10] == u' ' && s[13] == u':' && s[16] == u':') {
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
            if (d.isValid() && t.isValid()) return QDateTime(d, t);
        }
    }
    if (v.typeId() == QMetaType::QDateTime && !v.isNull()) {
        // Both backends hand back wall-clock time without a zone.
        QDateTime dt = v.toDateTime();
        return QDateTime(dt.date(), dt.time());
    }
    return v;
}

bool isUniqueViolation(const QSqlError& e, DbKind kind) {
    if (kind == DbKind::Postgres) return e.nativeErrorCode() == QStringLiteral("23505");
    const QString code = e.nativeErrorCode();
    return code == QStringLiteral("2067") || code == QStringLiteral("1555") ||
           e.databaseText().contains(QStringLiteral("UNIQUE constraint failed"), Qt::CaseInsensitive);
}

}  // namespace Dialect

Transaction::Transaction(const QString& connection) : m_conn(connection) {
    int depth;
    {
        QMutexLocker lock(&g_mutex);
        depth = g_txDepth.value(m_conn, 0);
        g_txDepth[m_conn] = depth + 1;
    }
    m_outer = depth == 0;
    if (m_outer) {
        QSqlDatabase db = Database::handle(m_conn);
        // SQLite takes the write lock at once, so two writers queue instead of failing
        // when the first one's read turns into a write.
        bool started;
        if (Database::kind(m_conn) == DbKind::Sqlite) {
            QSqlQuery q(db);
            started = q.exec(QStringLiteral("begin immediate"));
        } else {
            started = db.transaction();
        }
        if (!started) {
            QMutexLocker lock(&g_mutex);
            g_txDepth[m_conn] = depth;
            m_done = true;
            throw DbError(QStringLiteral("无法开始数据库事务：") + describe(db.lastError()));
        }
    }
}

Transaction::~Transaction() {
    if (m_done) return;
    {
        QMutexLocker lock(&g_mutex);
        if (g_txDepth.contains(m_conn)) g_txDepth[m_conn] -= 1;
    }
    if (m_outer) Database::handle(m_conn).rollback();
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
    if (!db.commit()) {
        const QString msg = describe(db.lastError());
        db.rollback();
        throw DbError(QStringLiteral("保存失败，数据未写入：") + msg);
    }
}

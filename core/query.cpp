#include "core/query.h"

#include "core/db/dialect.h"
#include "core/errorlog.h"
#include "core/formats.h"
#include "core/inputerror.h"
#include "core/money.h"
#include "core/db/serverrows.h"
#include "core/textlimits.h"
#include "core/db/writekept.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QScopeGuard>

#include <algorithm>

Query::Query(const QString& connection) : m_conn(connection) {}

Query& Query::sql(const QString& text) {
    close();
    m_text = text;
    m_binds.clear();
    return *this;
}

Query& Query::add(const QString& line) {
    if (!m_text.isEmpty() && !m_text.endsWith(u'\n')) m_text += u'\n';
    m_text += line;
    return *this;
}

Query& Query::bind(const QString& name, const QVariant& value) {
    const QString key = name.startsWith(u':') ? name : QStringLiteral(":") + name;
    for (auto& b : m_binds)
        if (b.first == key) { b.second = value; return *this; }
    m_binds.append({key, value});
    return *this;
}

namespace {

constexpr int kBusyAttempts = 3;

const QString kNotConnected = QStringLiteral("数据库没有连接，请重新登录。");
const QString kLost = QStringLiteral("与数据库服务器的连接断开了，重新连接也没有成功，请检查网络或服务器后再试。");
const QString kLostInTransaction =
    QStringLiteral("与数据库服务器的连接在保存过程中断开了，这次保存没有完成，请再保存一次。");
const QString kOverdue =
    QStringLiteral("数据库服务器在%1秒内没有应答，连接已断开，请稍后再试；如果一直这样，请让管理员检查数据库服务器。");
const QString kLostReading =
    QStringLiteral("与数据库服务器的连接在读取数据时断开了，这次操作没有完成，请稍后再试一次。");
const QString kLostUnsure =
    QStringLiteral("数据库服务器没有应答，连接已断开；这次操作可能在服务器恢复后完成，请查看数据后再决定是否再做一次。");

// Whether the statement names the parameter `key` (":name"), and not only a longer name
// that starts with it.
bool usesParameter(const QString& text, const QString& key) {
    for (qsizetype at = text.indexOf(key); at >= 0; at = text.indexOf(key, at + key.size())) {
        const qsizetype end = at + key.size();
        if (end == text.size()) return true;
        const char16_t c = text[end].unicode();
        const bool nameGoesOn = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
        if (!nameGoesOn) return true;
    }
    return false;
}

// The clerk reads the reason; the driver's text goes to the technical log, which the message names.
QString withDetail(const QString& sentence, const QSqlError& e) {
    return ErrorLog::withDetail(sentence, Dialect::describe(e));
}

}  // namespace

// Prepares, binds and runs the statement on a fresh query of the connection.
bool Query::execute(QSqlQuery& q) const {
    const DbKind kind = Database::kind(m_conn);
    q.setForwardOnly(true);
    // Statements without parameters (DDL among them) run directly: PostgreSQL cannot
    // prepare DDL.
    if (m_binds.isEmpty()) return q.exec(Dialect::statement(m_text, kind));
    if (!q.prepare(Dialect::statement(m_text, kind))) return false;
    for (const auto& b : m_binds)
        if (usesParameter(m_text, b.first)) q.bindValue(b.first, Dialect::toDb(b.second, kind));
    return q.exec();
}

void Query::run(bool select, std::optional<QSqlQuery>* stream, int partRows) {
    // A connection lost earlier (a failed reconnect closes it) is opened again, once per
    // statement, unless a transaction was running on it: that one is gone.
    if (!Database::isOpen(m_conn)) {
        if (Database::inTransaction(m_conn)) throw DbError(kLostInTransaction, DbError::Kind::ConnectionLost);
        QString why;
        if (!Database::reopen(m_conn, &why))   // never opened: nothing to reopen, no reason
            throw DbError(why.isEmpty() ? kNotConnected : kLost + u'\n' + why, DbError::Kind::ConnectionLost);
    }
    bool reopened = false;
    int busy = 0;
    for (;;) {
        QSqlError e;
        bool cut = false;
        bool overdue = false;
        {
            std::optional<QSqlQuery> own;
            QSqlQuery& q = (stream ? *stream : own).emplace(Database::handle(m_conn));
            Database::AnswerWatch watch(m_conn);
            bool ran = false;
            Database::awaitAnswer(m_conn, [&] {
                ran = execute(q);
                if (ran) read(q, select, partRows);
            });
            cut = watch.end();
            overdue = watch.overdue();
            if (ran) {
                if (!cut && !q.lastError().isValid()) return;
                close();   // the rows broke off half-way
            }
            e = q.lastError();
        }
        const DbKind kind = Database::kind(m_conn);
        const bool inTx = Database::inTransaction(m_conn);
        if (cut || Database::connectionLost(m_conn, e)) {
            if (inTx) throw DbError(withDetail(kLostInTransaction, e), DbError::Kind::ConnectionLost);
            // A write the server did not answer may still run when it comes back: it is not
            // sent again.
            if (cut && !m_text.trimmed().startsWith(QStringLiteral("select"), Qt::CaseInsensitive))
                throw DbError(withDetail(kLostUnsure, e), DbError::Kind::ConnectionLost);
            // The server is there but did not answer in time: run again, it would wait as long.
            if (overdue)
                throw DbError(withDetail(kOverdue.arg(qMax(1, (Database::params(m_conn).answerLimitMs + 500) / 1000)), e),
                              DbError::Kind::ConnectionLost);
            // Nothing of a statement outside a transaction stays when the connection
            // broke: open it again and run the statement once more.
            QString why;
            if (!reopened && Database::reopen(m_conn, &why)) {
                reopened = true;
                continue;
            }
            throw DbError(why.isEmpty() ? withDetail(kLost, e) : kLost + u'\n' + why, DbError::Kind::ConnectionLost);
        }
        // A single statement that found the database busy did nothing: wait again.
        if (Dialect::isBusy(e, kind) && !inTx && ++busy < kBusyAttempts) continue;
        throw Database::statementError(m_conn, e);
    }
}

void Query::read(QSqlQuery& q, bool select, int limit) {
    m_rows = RowStore();
    m_fields.clear();
    m_index.clear();
    m_more = false;
    m_affected = q.numRowsAffected();
    if (select || q.isSelect()) {
        const QSqlRecord rec = q.record();
        const int n = rec.count();
        m_maybeDate.assign(std::size_t(n), 0);
        for (int i = 0; i < n; ++i) {
            m_fields << rec.fieldName(i);
            m_index.insert(rec.fieldName(i).toLower(), i);
            m_maybeDate[std::size_t(i)] = Database::readsTextAsDate(m_conn, rec.fieldName(i));
        }
        readRows(q, limit);
        m_open = true;
        first();
    }
}

// The next rows of the result, the fields known.
void Query::readRows(QSqlQuery& q, int limit) {
    const DbKind kind = Database::kind(m_conn);
    const int n = int(m_fields.size());
    // Values go straight into the row store; only date text is looked at more closely.
    RowStore::Builder rows(n);
    // A server's result is read from the client library's own rows (false for any other).
    if (Database::readServerRows(q, rows, limit)) {
        m_rows = rows.finish();
        m_more = limit > 0 && m_rows.rowCount() == limit;
        return;
    }
    QDate d;
    QTime t;
    int read = 0;
    for (; (limit <= 0 || read < limit) && q.next(); ++read) {
        for (int i = 0; i < n; ++i) {
            const QVariant v = q.value(i);
            if (m_maybeDate[std::size_t(i)] && v.typeId() == QMetaType::QString &&
                Dialect::dateFromText(*static_cast<const QString*>(v.constData()), kind, &d, &t))
                rows.addDateTime(d, t);
            else if (v.typeId() == QMetaType::Double && !v.isNull())
                // A sum or difference SQLite made of doubles comes back to the scale.
                rows.addDouble(Money::exact(*static_cast<const double*>(v.constData())));
            else
                rows.add(v);
        }
        rows.endRow();
    }
    m_rows = rows.finish();
    m_more = limit > 0 && read == limit;
}

Query& Query::open() {
    run(true);
    return *this;
}

void Query::openInParts(int rows, const std::function<void(const RowStore&)>& part) {
    std::optional<QSqlQuery> q;
    const auto done = qScopeGuard([this] {
        close();
        m_more = false;
    });
    run(true, &q, std::max(rows, 1));
    for (;;) {
        part(m_rows);
        if (!m_more) return;
        m_rows = RowStore();
        Database::AnswerWatch watch(m_conn);
        Database::awaitAnswer(m_conn, [&] { readRows(*q, std::max(rows, 1)); });
        const bool cut = watch.end();
        const QSqlError e = q->lastError();
        if (!cut && !e.isValid()) continue;
        // Rows were handed over already: the statement is not run again.
        if (cut || Database::connectionLost(m_conn, e))
            throw DbError(withDetail(Database::inTransaction(m_conn) ? kLostInTransaction : kLostReading, e),
                          DbError::Kind::ConnectionLost);
        throw Database::statementError(m_conn, e);
    }
}

Query& Query::reopen() {
    QVariant keep;
    if (m_open && !eof() && fieldIndex(QStringLiteral("iid")) >= 0) keep = value(QStringLiteral("iid"));
    run(true);
    if (keep.isValid() && !locate(QStringLiteral("iid"), keep)) first();
    return *this;
}

// The range check every write makes before it runs: a number neither database would keep
// alike is refused with its value, alike on both. The work tables of the local database
// hold what the main tables gave them and are not checked. A caller that knows the field's
// caption checks first with it (RequireInRange).
void Query::requireNumbersInRange() const {
    if (m_conn == kLocalDb) return;
    for (const auto& b : m_binds) {
        if (b.second.typeId() != QMetaType::Double || b.second.isNull()) continue;
        const double v = *static_cast<const double*>(b.second.constData());
        // A parameter named as its column names the field of a form's save in hand.
        if (!Money::inRange(v) && usesParameter(m_text, b.first)) RequireValueInRange(v, b.first);
    }
}

int Query::exec() {
    requireNumbersInRange();
    run(false);
    Database::noteWriteKept(m_conn);
    return m_affected;
}

qint64 Query::insertReturningId(const QString& idColumn) {
    requireNumbersInRange();
    const QString saved = m_text;
    m_text = saved + QStringLiteral(" returning ") + idColumn;
    try {
        run(true);
    } catch (...) {
        m_text = saved;
        throw;
    }
    m_text = saved;
    Database::noteWriteKept(m_conn);
    const qint64 id = m_rows.isEmpty() ? 0 : m_rows.value(0, 0).toLongLong();
    close();
    return id;
}

void Query::close() {
    m_open = false;
    m_rows = RowStore();
    m_row = -1;
}

int Query::fieldIndex(const QString& name) const {
    // Names are mostly written as the index keeps them: look up without lowering first.
    const auto it = m_index.constFind(name);
    if (it != m_index.constEnd()) return it.value();
    return m_index.value(name.toLower(), -1);
}

bool Query::locate(const QString& field, const QVariant& value) {
    const int c = fieldIndex(field);
    if (c < 0) return false;
    for (int r = 0; r < m_rows.rowCount(); ++r) {
        const QVariant v = m_rows.value(r, c);
        if (v == value || (!v.isNull() && v.toString() == value.toString())) {
            m_row = r;
            return true;
        }
    }
    return false;
}

QVariant Query::value(const QString& field) const {
    const int c = fieldIndex(field);
    if (c < 0) throw DbError(QStringLiteral("数据库错误：找不到字段 ") + field);
    if (eof()) return {};
    return m_rows.value(m_row, c);
}

QString Query::str(const QString& field) const {
    const QVariant v = value(field);
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::Double) return Fmt::number(*static_cast<const double*>(v.constData()));
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd H:mm:ss"));
    }
    return v.toString();
}

double Query::num(const QString& field) const {
    const QVariant v = value(field);
    return v.isNull() ? 0.0 : v.toDouble();
}

qint64 Query::integer(const QString& field) const {
    const QVariant v = value(field);
    return v.isNull() ? 0 : v.toLongLong();
}

QDateTime Query::dateTime(const QString& field) const {
    const QVariant v = value(field);
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    QDateTime dt = QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid()) dt = QDateTime(QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    return dt;
}

QDate Query::date(const QString& field) const { return dateTime(field).date(); }

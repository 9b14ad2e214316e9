#include "core/tablewrite.h"

#include "core/inputerror.h"
#include "core/query.h"
#include "core/textlimits.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// " where k1= :k0 and k2= :k1" with the keys bound.
void addKeys(Query& q, const ColumnValues& keys) {
    if (keys.isEmpty()) throw DbError(QStringLiteral("内部错误：没有给出行的条件。"));
    QStringList conds;
    for (int i = 0; i < keys.size(); ++i) conds << QStringLiteral("%1= :k%2").arg(keys.at(i).first).arg(i);
    q.add(QStringLiteral(" where ") + conds.join(QStringLiteral(" and ")));
    for (int i = 0; i < keys.size(); ++i) q.bind(QStringLiteral("k%1").arg(i), keys.at(i).second);
}

// The shared length check of every write: a text longer than its column is refused before
// the statement runs, alike on both databases (SQLite would keep it, PostgreSQL refuse it
// with its own error). The work tables of the local database hold what the main tables gave
// them and are not checked. A caller that knows the field's caption checks first with it
// (RequireTextsFit); this names the text itself.
int columnLimit(const QString& table, const QString& column, const QString& connection) {
    return connection == kLocalDb ? 0 : Database::textLength(connection, table, column);
}

void requireFits(const QVariant& v, int limit) {
    if (limit <= 0 || v.typeId() != QMetaType::QString) return;
    const QString& text = *static_cast<const QString*>(v.constData());
    if (text.size() <= limit || TextLength(text) <= limit) return;   // UTF-16 units never undercount
    throw InputError{TooLongTextMessage(text, limit)};
}

void requireFits(const QString& table, const ColumnValues& values, const QString& connection) {
    for (const auto& [column, value] : values)
        if (value.typeId() == QMetaType::QString) requireFits(value, columnLimit(table, column, connection));
}

// Bound values a statement may carry on both databases.
constexpr qsizetype kParametersPerStatement = 999;

// "insert into table(columns) values(?,...),(?,...)" for a fixed number of rows, prepared
// on its first run and run again for every batch; on SQLite straight through the library.
class Inserter {
public:
    Inserter(const QString& table, const QStringList& columns, const QString& connection, int rows)
        : m_q(Database::handle(connection)), m_conn(connection), m_kind(Database::kind(connection)),
          m_columns(int(columns.size())) {
        for (const QString& c : columns) m_limits << columnLimit(table, c, connection);
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
        const QString tuple = u'(' + marks.join(u',') + u')';
        QStringList tuples;
        for (int r = 0; r < rows; ++r) tuples << tuple;
        const QString sql =
            QStringLiteral("insert into %1(%2) values%3").arg(table, columns.join(u','), tuples.join(u','));
        m_direct = Database::DirectStatement::prepare(connection, sql);
        if (!m_direct) m_sql = Dialect::statement(sql, m_kind);
    }
    // The values of the statement's row `row`, in the order of the columns.
    void bind(int row, const QVariantList& values) {
        for (qsizetype i = 0; i < values.size() && i < m_limits.size(); ++i) requireFits(values.at(i), m_limits.at(i));
        if (m_direct) return m_direct->bind(row * m_columns, values);
        if (!m_prepared) {
            if (!m_q.prepare(m_sql)) throw DbError(QStringLiteral("数据库错误：") + m_q.lastError().text());
            m_prepared = true;
        }
        const int base = row * m_columns;
        for (int i = 0; i < values.size(); ++i) m_q.bindValue(base + i, Dialect::toDb(values.at(i), m_kind));
    }
    void exec() {
        if (m_direct) return m_direct->exec();
        Database::AnswerWatch watch(m_conn);
        if (m_q.exec()) return;
        const QSqlError e = m_q.lastError();
        if (watch.end() || Database::connectionLost(m_conn, e))
            throw DbError(QStringLiteral("与数据库服务器的连接断开了，这次保存没有完成。\n详细信息：") + Dialect::describe(e),
                          DbError::Kind::ConnectionLost);
        const DbError refused = Database::statementError(m_conn, e);
        // Part of a larger write: a busy database fails it as a whole.
        throw refused.isBusy() ? DbError(refused.message()) : refused;
    }

private:
    QSqlQuery m_q;
    QString m_conn;
    DbKind m_kind;
    int m_columns;
    QList<int> m_limits;   // by column, 0 for none
    QString m_sql;
    bool m_prepared = false;
    // SQLite: the statement run through the library itself (see Database::DirectStatement).
    std::unique_ptr<Database::DirectStatement> m_direct;
};

}  // namespace

qint64 InsertRow(const QString& table, const ColumnValues& values, const QString& connection) {
    requireFits(table, values, connection);
    QStringList names, params;
    for (int i = 0; i < values.size(); ++i) {
        names << values.at(i).first;
        params << QStringLiteral(":v%1").arg(i);
    }
    Query q(connection);
    q.sql(QStringLiteral("insert into %1(%2) values(%3)").arg(table, names.join(u','), params.join(u',')));
    for (int i = 0; i < values.size(); ++i) q.bind(QStringLiteral("v%1").arg(i), values.at(i).second);
    return q.insertReturningId();
}

void InsertRows(const QString& table, const QStringList& columns, const QList<QVariantList>& rows,
                const QString& connection) {
    if (rows.isEmpty() || columns.isEmpty()) return;
    // Many rows a statement: a long work table costs a fraction of the statement runs.
    const qsizetype perStatement = std::max<qsizetype>(1, kParametersPerStatement / columns.size());
    const qsizetype whole = rows.size() / perStatement * perStatement;
    if (whole > 0) {
        Inserter many(table, columns, connection, int(perStatement));
        for (qsizetype at = 0; at < whole; at += perStatement) {
            for (qsizetype r = 0; r < perStatement; ++r) many.bind(int(r), rows.at(at + r));
            many.exec();
        }
    }
    if (whole < rows.size()) {
        Inserter one(table, columns, connection, 1);
        for (qsizetype r = whole; r < rows.size(); ++r) {
            one.bind(0, rows.at(r));
            one.exec();
        }
    }
}

// The rows of the statement being filled are lists made once and filled again for the next
// statement: no list per row, no copy of a whole result.
struct RowsWriter::Batch {
    QString table;
    QStringList columns;
    QString connection;
    int perStatement;
    std::unique_ptr<Inserter> many;   // prepared with the first full statement
    QList<QVariantList> rows;         // the rows of the statement being filled, `held` of them so far
    int held = 0;

    void added() {
        if (++held < perStatement) return;
        if (!many) many = std::make_unique<Inserter>(table, columns, connection, perStatement);
        for (int r = 0; r < perStatement; ++r) many->bind(r, rows.at(r));
        many->exec();
        held = 0;
    }
};

RowsWriter::RowsWriter(const QString& table, const QStringList& columns, const QString& connection) {
    const int perStatement =
        int(std::max<qsizetype>(1, kParametersPerStatement / std::max<qsizetype>(1, columns.size())));
    m_p = new Batch{table, columns, connection, perStatement, nullptr,
                    QList<QVariantList>(perStatement, QVariantList(columns.size()))};
}

RowsWriter::~RowsWriter() { delete m_p; }

void RowsWriter::add(const QVariantList& values) {
    m_p->rows[m_p->held] = values;
    m_p->added();
}

void RowsWriter::add(const RowStore& store, int row) {
    QVariantList& values = m_p->rows[m_p->held];
    for (int c = 0; c < values.size(); ++c) values[c] = store.value(row, c);
    m_p->added();
}

void RowsWriter::finish() {
    Batch& b = *m_p;
    if (b.held == 0) return;
    InsertRows(b.table, b.columns, b.rows.mid(0, b.held), b.connection);
    b.held = 0;
}

int RefillLocalTable(const QString& table, const QStringList& columns, const Query& select) {
    return RefillLocalTable(table, columns, QList<Query>{select});
}

int RefillLocalTable(const QString& table, const QStringList& columns, const QList<Query>& selects,
                     const std::function<void(int)>& step) {
    int written = 0;
    const QString conn = selects.isEmpty() ? QString(kMainDb) : selects.first().connection();
    const bool inSqlite = Database::withLocalAttached(conn, kLocalDb, [&](const QString& schema) {
        written = 0;
        const QString target = schema + u'.' + table;
        Query(conn).sql(QStringLiteral("delete from ") + target).exec();
        const QString insert = QStringLiteral("insert into %1(%2) ").arg(target, columns.join(u','));
        for (const Query& select : selects) {
            Query fill(conn);
            fill.sql(insert + select.text());
            for (const auto& [name, value] : select.bindings()) fill.bind(name, value);
            written += fill.exec();
            if (step) step(written);
        }
    });
    if (inSqlite) return written;
    RunInTransaction(
        [&] {
            written = 0;
            Query(kLocalDb).sql(QStringLiteral("delete from ") + table).exec();
            RowsWriter out(table, columns, kLocalDb);
            for (const Query& select : selects) {
                Query read = select;
                read.open();
                const RowStore& store = read.rows();
                const int rows = read.rowCount();
                for (int r = 0; r < rows; ++r) out.add(store, r);
                written += rows;
                if (step) step(written);
            }
            out.finish();
        },
        kLocalDb);
    return written;
}

int UpdateRows(const QString& table, const ColumnValues& values, const ColumnValues& keys, const QString& connection) {
    requireFits(table, values, connection);
    QStringList sets;
    for (int i = 0; i < values.size(); ++i) sets << QStringLiteral("%1= :v%2").arg(values.at(i).first).arg(i);
    Query q(connection);
    q.sql(QStringLiteral("update %1 set %2").arg(table, sets.join(u',')));
    for (int i = 0; i < values.size(); ++i) q.bind(QStringLiteral("v%1").arg(i), values.at(i).second);
    addKeys(q, keys);
    return q.exec();
}

int DeleteRows(const QString& table, const ColumnValues& keys, const QString& connection) {
    Query q(connection);
    q.sql(QStringLiteral("delete from %1").arg(table));
    addKeys(q, keys);
    return q.exec();
}

struct RowInserter::Prepared : Inserter {
    using Inserter::Inserter;
};

RowInserter::RowInserter(const QString& table, const QStringList& columns, const QString& connection)
    : m_p(new Prepared(table, columns, connection, 1)) {}

RowInserter::~RowInserter() { delete m_p; }

void RowInserter::insert(const QVariantList& values) {
    m_p->bind(0, values);
    m_p->exec();
}

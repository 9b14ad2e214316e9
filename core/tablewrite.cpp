#include "core/tablewrite.h"

#include "core/db/dialect.h"
#include "core/errorlog.h"
#include "core/inputerror.h"
#include "core/money.h"
#include "core/query.h"
#include "core/rowstore.h"
#include "core/textlimits.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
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

// The range check of core/query.cpp for the rows written many a statement.
void requireInRange(const QVariant& v) {
    if (v.typeId() != QMetaType::Double || v.isNull()) return;
    const double d = *static_cast<const double*>(v.constData());
    if (!Money::inRange(d)) throw InputError{NumberOutOfRangeMessage(d)};
}

// A row written by column: a form's save in hand names the field by its caption.
void requireFits(const QString& table, const ColumnValues& values, const QString& connection) {
    for (const auto& [column, value] : values) {
        if (value.typeId() == QMetaType::QString)
            RequireTextFits(*static_cast<const QString*>(value.constData()), columnLimit(table, column, connection), column);
        else if (value.typeId() == QMetaType::Double && connection != kLocalDb)
            RequireValueInRange(*static_cast<const double*>(value.constData()), column);
    }
}

// Bound values a statement may carry on both databases.
constexpr qsizetype kParametersPerStatement = 999;

// "insert into table(columns) values(?,...),(?,...)" for a fixed number of rows, prepared
// on its first run and run again for every batch; on SQLite straight through the library.
class Inserter {
public:
    Inserter(const QString& table, const QStringList& columns, const QString& connection, int rows)
        : m_q(std::in_place, Database::handle(connection)), m_conn(connection), m_kind(Database::kind(connection)),
          m_columns(int(columns.size())) {
        for (const QString& c : columns) m_limits << columnLimit(table, c, connection);
        m_checkRange = connection != kLocalDb;
        const QString sql = statement(table, columns, rows);
        m_direct = Database::DirectStatement::prepare(connection, sql);
        if (!m_direct) m_sql = Dialect::statement(sql, m_kind);
    }
    // On a work table of the local database, through a connection beside the program's.
    Inserter(const QString& table, const QStringList& columns, Database::SideConnection& side, int rows)
        : m_kind(DbKind::Sqlite), m_columns(int(columns.size())),
          m_direct(side.prepare(statement(table, columns, rows))) {}
    // SQLite through the library: the rows are bound from DirectValues.
    bool direct() const { return bool(m_direct); }
    // The longest text column `column` takes, 0 for any.
    int limit(int column) const { return column < m_limits.size() ? m_limits.at(column) : 0; }
    bool checksRange() const { return m_checkRange; }
    // The values of the statement's row `row`, in the order of the columns.
    void bind(int row, const Database::DirectValues& values, qsizetype from) {
        m_direct->bind(row * m_columns, values, from, m_columns);
    }
    void bind(int row, const QVariantList& values) {
        for (qsizetype i = 0; i < values.size() && i < m_limits.size(); ++i) requireFits(values.at(i), m_limits.at(i));
        if (m_checkRange)
            for (const QVariant& v : values) requireInRange(v);
        if (m_direct) return m_direct->bind(row * m_columns, values);
        if (!m_prepared) {
            if (!m_q->prepare(m_sql)) throw Database::statementError(m_conn, m_q->lastError());
            m_prepared = true;
        }
        const int base = row * m_columns;
        for (int i = 0; i < values.size(); ++i) m_q->bindValue(base + i, Dialect::toDb(values.at(i), m_kind));
    }
    void exec() {
        if (m_direct) return m_direct->exec();
        Database::AnswerWatch watch(m_conn);
        if (m_q->exec()) return;
        const QSqlError e = m_q->lastError();
        if (watch.end() || Database::connectionLost(m_conn, e))
            throw DbError(ErrorLog::withDetail(QStringLiteral("与数据库服务器的连接断开了，这次保存没有完成。"),
                                              Dialect::describe(e)),
                          DbError::Kind::ConnectionLost);
        const DbError refused = Database::statementError(m_conn, e);
        // Part of a larger write: a busy database fails it as a whole.
        throw refused.isBusy() ? DbError(refused.message()) : refused;
    }

private:
    static QString statement(const QString& table, const QStringList& columns, int rows) {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
        const QString tuple = u'(' + marks.join(u',') + u')';
        QStringList tuples;
        for (int r = 0; r < rows; ++r) tuples << tuple;
        return QStringLiteral("insert into %1(%2) values%3").arg(table, columns.join(u','), tuples.join(u','));
    }

    std::optional<QSqlQuery> m_q;   // not beside: the driver's own statement
    QString m_conn;
    DbKind m_kind;
    int m_columns;
    QList<int> m_limits;   // by column, 0 for none
    bool m_checkRange = false;   // numbers held to Money::inRange (not in the work database)
    QString m_sql;
    bool m_prepared = false;
    // SQLite: the statement run through the library itself (see Database::DirectStatement).
    std::unique_ptr<Database::DirectStatement> m_direct;
};

}  // namespace

// Rows written as they come, many a statement, given whole or value by value. On SQLite the
// values are made ready for it as they are given (see Database::DirectValues); otherwise the
// rows of the statement being filled are lists made once and filled again for the next
// statement: no list per row, no copy of a whole result.
class RowBatches {
public:
    RowBatches(const QString& table, const QStringList& columns, const QString& connection,
               Database::SideConnection* side = nullptr)
        : m_table(table), m_columns(columns), m_connection(connection), m_side(side),
          m_perStatement(int(std::max<qsizetype>(1, kParametersPerStatement / std::max<qsizetype>(1, columns.size())))),
          m_many(inserter(m_perStatement)) {
        if (!m_many->direct()) m_rows.fill(QVariantList(columns.size()), m_perStatement);
    }

    void add(const QVariantList& values) {
        if (m_many->direct()) {
            for (qsizetype c = 0; c < m_columns.size(); ++c) put(c < values.size() ? values.at(c) : QVariant());
            return;
        }
        m_rows[m_held] = values;
        added();
    }
    void add(const RowStore& store, int row) {
        for (int c = 0; c < m_columns.size(); ++c) put(store.value(row, c));
    }
    // The next value of the row being given, in the order of the columns.
    void put(const QVariant& v) {
        if (!m_many->direct()) {
            m_rows[m_held][m_column] = v;
            return given();
        }
        requireFits(v, m_many->limit(m_column));
        if (m_many->checksRange()) requireInRange(v);
        m_values.add(v);
        given();
    }
    void putText(const QString& text) {
        if (!m_many->direct() || m_many->limit(m_column) > 0) return put(QVariant(text));
        m_values.addText(text);
        given();
    }
    void putNumber(double v) {
        if (!m_many->direct() || m_many->checksRange()) return put(QVariant(v));
        m_values.addNumber(v);
        given();
    }
    void putDateTime(const QDateTime& v) {
        if (!m_many->direct()) return put(v.isValid() ? QVariant(v) : QVariant(QMetaType(QMetaType::QDateTime)));
        m_values.addDateTime(v);
        given();
    }
    void putNull() {
        if (!m_many->direct()) return put(QVariant());
        m_values.addNull();
        given();
    }
    // A row is begun: the one before must have had all its values.
    void beginRow() const {
        if (m_column != 0) throw DbError(QStringLiteral("内部错误：一行的值不全。"));
    }
    // The rows still held, one a statement.
    void finish() {
        beginRow();
        if (m_held == 0) return;
        const std::unique_ptr<Inserter> one = inserter(1);
        for (int r = 0; r < m_held; ++r) {
            if (m_many->direct())
                one->bind(0, m_values, qsizetype(r) * m_columns.size());
            else
                one->bind(0, m_rows.at(r));
            one->exec();
        }
        m_values.clear();
        m_held = 0;
    }

private:
    std::unique_ptr<Inserter> inserter(int rows) const {
        return m_side ? std::make_unique<Inserter>(m_table, m_columns, *m_side, rows)
                      : std::make_unique<Inserter>(m_table, m_columns, m_connection, rows);
    }
    void given() {
        if (++m_column < m_columns.size()) return;
        m_column = 0;
        added();
    }
    void added() {
        if (++m_held < m_perStatement) return;
        if (m_many->direct()) {
            for (int r = 0; r < m_perStatement; ++r) m_many->bind(r, m_values, qsizetype(r) * m_columns.size());
        } else {
            for (int r = 0; r < m_perStatement; ++r) m_many->bind(r, m_rows.at(r));
        }
        m_many->exec();
        m_values.clear();
        m_held = 0;
    }

    QString m_table;
    QStringList m_columns;
    QString m_connection;
    Database::SideConnection* m_side;
    int m_perStatement;
    std::unique_ptr<Inserter> m_many;   // prepared at once (on SQLite; else with its first run)
    Database::DirectValues m_values;     // SQLite: the values of the rows held
    QList<QVariantList> m_rows;          // otherwise: the rows of the statement being filled
    int m_held = 0;                      // rows held
    int m_column = 0;                    // values given of the next row
};

WorkRow& WorkRow::text(const QString& value) {
    m_to->putText(value);
    return *this;
}

WorkRow& WorkRow::number(double value) {
    m_to->putNumber(value);
    return *this;
}

WorkRow& WorkRow::number(const std::optional<double>& value) {
    if (value) return number(*value);
    m_to->putNull();
    return *this;
}

WorkRow& WorkRow::dateTime(const QDateTime& value) {
    m_to->putDateTime(value);
    return *this;
}

WorkRow& WorkRow::value(const QVariant& value) {
    m_to->put(value);
    return *this;
}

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
    RowBatches out(table, columns, connection);
    for (const QVariantList& row : rows) out.add(row);
    out.finish();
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
    WorkTablesWriter out;
    out.clear(table);
    const int into = out.table(table, columns);
    for (const Query& select : selects) {
        Query read = select;
        read.open();
        out.add(into, read.rows());
        written += read.rowCount();
        if (step) step(written);
    }
    out.commit();
    return written;
}

// The writes, in the order they were asked for.
struct WorkTablesWriter::Job {
    enum class Kind { Define, Clear, Store, Made };
    explicit Job(Kind k = Kind::Clear, int t = 0) : kind(k), table(t) {}
    Kind kind;
    int table;
    QString name;                // Define, Clear: the table
    QStringList columns;         // Define
    RowStore store;              // Store: all its rows
    std::function<void(const RowSink&)> make;   // Made: the rows' maker
    qsizetype rowCount = 0;      // the rows the job holds
};

struct WorkTablesWriter::Tables {
    struct Table {
        QString name;
        QStringList columns;
        std::unique_ptr<RowBatches> out;
    };
    std::vector<Table> tables;
    void finishAll() {
        for (Table& t : tables)
            if (t.out) t.out->finish();
    }
};

// Beside the program: its own connection and thread, and what is handed over between them.
struct WorkTablesWriter::Beside {
    std::unique_ptr<Database::SideConnection> side;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> queue;
    qsizetype queuedRows = 0;
    bool closing = false, stop = false, ended = false;
    std::optional<DbError> failed;
    std::thread thread;
};

namespace {
// Rows handed over and not yet written, past which the program waits for the writer: the
// work stays ahead of the disk without holding a whole work table twice.
constexpr qsizetype kQueuedRows = 20000;
}  // namespace

WorkTablesWriter::WorkTablesWriter() : m_tables(new Tables) {
    std::unique_ptr<Database::SideConnection> side = Database::SideConnection::open(kLocalDb);
    if (!side) {
        m_tx = std::make_unique<Transaction>(kLocalDb);
        return;
    }
    m_beside = std::make_unique<Beside>();
    m_beside->side = std::move(side);
    m_beside->thread = std::thread([this] { runBeside(); });
}

WorkTablesWriter::~WorkTablesWriter() {
    if (m_beside) {
        {
            std::lock_guard lock(m_beside->mutex);
            m_beside->stop = true;
            m_beside->wake.notify_all();
        }
        m_beside->thread.join();
        m_tables.reset();   // the statements first: the connection then closes with its transaction unkept
    }
}

void WorkTablesWriter::clear(const QString& table) {
    Job job(Job::Kind::Clear);
    job.name = table;
    run(std::move(job));
}

int WorkTablesWriter::table(const QString& table, const QStringList& columns) {
    // The tables live where the rows are written: defined in turn with the other writes.
    Job job(Job::Kind::Define, m_tableCount);
    job.name = table;
    job.columns = columns;
    run(std::move(job));
    return m_tableCount++;
}

void WorkTablesWriter::add(int table, const RowStore& rows) {
    Job job(Job::Kind::Store, table);
    job.store = rows;
    job.rowCount = rows.rowCount();
    run(std::move(job));
}

void WorkTablesWriter::addMade(std::function<void(const RowSink&)> make, qsizetype rows) {
    Job job(Job::Kind::Made);
    job.make = std::move(make);
    job.rowCount = rows;
    run(std::move(job));
}

void WorkTablesWriter::commit() {
    if (!m_beside) {
        m_tables->finishAll();
        m_tx->commit();
        return;
    }
    std::unique_lock lock(m_beside->mutex);
    m_beside->closing = true;
    m_beside->wake.notify_all();
    m_beside->wake.wait(lock, [this] { return m_beside->ended; });
    if (m_beside->failed) throw *m_beside->failed;
}

void WorkTablesWriter::run(Job job) {
    if (!m_beside) return write(job, nullptr);
    const qsizetype rows = job.rowCount;
    std::unique_lock lock(m_beside->mutex);
    m_beside->wake.wait(lock, [&] { return m_beside->ended || m_beside->queuedRows < kQueuedRows; });
    if (m_beside->failed) throw *m_beside->failed;
    m_beside->queuedRows += rows;
    m_beside->queue.push_back(std::move(job));
    m_beside->wake.notify_all();
}

void WorkTablesWriter::write(const Job& job, Database::SideConnection* side) {
    if (job.kind == Job::Kind::Define) {
        m_tables->tables.push_back({job.name, job.columns, nullptr});
        return;
    }
    if (job.kind == Job::Kind::Clear) {
        m_tables->finishAll();
        const QString sql = QStringLiteral("delete from ") + job.name;
        if (side)
            side->exec(sql);
        else
            Query(kLocalDb).sql(sql).exec();
        return;
    }
    const auto into = [&](int table) -> RowBatches& {
        Tables::Table& t = m_tables->tables.at(std::size_t(table));
        if (!t.out) t.out = std::make_unique<RowBatches>(t.name, t.columns, QString(kLocalDb), side);
        return *t.out;
    };
    if (job.kind == Job::Kind::Made) {
        job.make([&](int table) {
            RowBatches& out = into(table);
            out.beginRow();
            return WorkRow(out);
        });
        return;
    }
    RowBatches& out = into(job.table);
    for (int r = 0, n = job.store.rowCount(); r < n; ++r) out.add(job.store, r);
}

void WorkTablesWriter::runBeside() {
    Beside& b = *m_beside;
    const auto end = [&b](std::optional<DbError> failure) {
        std::lock_guard lock(b.mutex);
        b.failed = std::move(failure);
        b.queue.clear();
        b.queuedRows = 0;
        b.ended = true;
        b.wake.notify_all();
    };
    try {
        b.side->exec(QStringLiteral("begin immediate"));
        for (;;) {
            Job job;
            {
                std::unique_lock lock(b.mutex);
                b.wake.wait(lock, [&b] { return b.stop || b.closing || !b.queue.empty(); });
                if (b.stop) break;
                if (b.queue.empty()) {
                    lock.unlock();
                    m_tables->finishAll();
                    b.side->exec(QStringLiteral("commit"));
                    break;
                }
                job = std::move(b.queue.front());
                b.queue.pop_front();
            }
            write(job, b.side.get());
            std::lock_guard lock(b.mutex);
            b.queuedRows -= job.rowCount;
            b.wake.notify_all();
        }
    } catch (const DbError& e) {
        return end(e);
    } catch (const InputError& e) {
        return end(DbError(e.message));
    } catch (const std::exception& e) {
        return end(DbError(ErrorLog::withDetail(QStringLiteral("数据库错误：数据库没有执行这次操作。"),
                                                QString::fromLocal8Bit(e.what()))));
    }
    end({});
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

void RequireBalanceInRange(const BalanceOf& balance, double change, const QString& label, const QString& connection) {
    if (change == 0) return;
    Query q(connection);
    q.sql(QStringLiteral("select %1 as expr1000 from %2 where %3= :k").arg(balance.column, balance.table, balance.keyColumn))
        .bind(QStringLiteral("k"), balance.key)
        .open();
    for (q.first(); !q.eof(); q.next()) {
        const double now = q.num(QStringLiteral("expr1000"));
        if (!Money::inRange(now) && (now > 0) == (change > 0)) throw InputError{OutOfRangeMessage(label)};
    }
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

#pragma once
#include "core/db/database.h"
#include "core/rowstore.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSqlQuery;

// One statement of the data module: statement text with named parameters (":name"),
// values always bound, then open (a select, whose rows are read into memory) or exec.
// Fields are read by name (aggregates by their alias, e.g. expr1000) on the current row.
// Every failure throws DbError.
class Query {
public:
    explicit Query(const QString& connection = kMainDb);

    // Replaces the statement (the component's "close, clear, add").
    Query& sql(const QString& text);
    // Adds one more line to the statement.
    Query& add(const QString& line);
    // Binds a named parameter, given with or without its colon.
    Query& bind(const QString& name, const QVariant& value);

    // Runs a select and reads its rows; the first row is current.
    Query& open();
    // Runs a select and hands its rows to `part` as they come, about `rows` rows at a time (an
    // empty result as one empty part), on the calling thread between the reads: a long result
    // is worked on while the rest is still being read. Nothing else may run on the connection
    // until it returns; the query holds no rows afterwards. A failure half-way throws DbError,
    // the parts handed over staying handed over.
    void openInParts(int rows, const std::function<void(const RowStore& part)>& part);
    // Runs the statement again with the same text and parameters, keeping the current
    // row on the same iid where that row still exists.
    Query& reopen();
    // Runs an insert, update or delete; returns the number of rows affected. A bound number
    // outside Money::inRange is refused (InputError) before the statement runs.
    int exec();
    // Runs an insert and returns the id of the new row (column `idColumn`).
    qint64 insertReturningId(const QString& idColumn = QStringLiteral("iid"));
    void close();

    bool isOpen() const { return m_open; }
    bool isEmpty() const { return m_rows.isEmpty(); }
    int rowCount() const { return m_rows.rowCount(); }
    QStringList fieldNames() const { return m_fields; }
    int fieldIndex(const QString& name) const;  // -1 when absent (names compare without case)

    // Current row.
    int row() const { return m_row; }
    bool eof() const { return m_row < 0 || m_row >= rowCount(); }
    void first() { m_row = m_rows.isEmpty() ? -1 : 0; }
    void next() { if (m_row < rowCount()) ++m_row; }
    void setRow(int r) { m_row = (r >= 0 && r < rowCount()) ? r : -1; }
    bool locate(const QString& field, const QVariant& value);
    bool locateId(qint64 iid) { return locate(QStringLiteral("iid"), iid); }

    // Field of the current row; unknown fields throw.
    QVariant value(const QString& field) const;
    QVariant valueAt(int row, int column) const { return m_rows.value(row, column); }
    // All rows as read (shared, not copied; they stay valid after the query changes).
    const RowStore& rows() const { return m_rows; }
    QString str(const QString& field) const;       // null gives ""
    double num(const QString& field) const;        // null gives 0
    qint64 integer(const QString& field) const;    // null gives 0
    QDateTime dateTime(const QString& field) const;
    QDate date(const QString& field) const;
    bool isNull(const QString& field) const { return value(field).isNull(); }

    // Expires when this query is destroyed (a grid showing it may outlive it). A copy of a
    // query has its own.
    std::weak_ptr<const char> lifetime() const { return m_alive.token; }

    QString text() const { return m_text; }
    QString connection() const { return m_conn; }
    const QList<QPair<QString, QVariant>>& bindings() const { return m_binds; }

private:
    // `stream` (with `partRows`): the statement is kept there with only its first rows read.
    void run(bool select, std::optional<QSqlQuery>* stream = nullptr, int partRows = 0);
    void requireNumbersInRange() const;
    bool execute(QSqlQuery& q) const;
    // Reads the result (at most `limit` rows when limit > 0; m_more tells whether more may follow).
    void read(QSqlQuery& q, bool select, int limit = 0);
    void readRows(QSqlQuery& q, int limit);
    QString m_conn;
    QString m_text;
    QList<QPair<QString, QVariant>> m_binds;
    QStringList m_fields;
    QHash<QString, int> m_index;
    RowStore m_rows;
    int m_row = -1;
    int m_affected = 0;
    bool m_more = false;
    std::vector<char> m_maybeDate;   // by column: text read there may be a date
    bool m_open = false;
    struct Alive {
        std::shared_ptr<const char> token = std::make_shared<const char>(0);
        Alive() = default;
        Alive(const Alive&) : Alive() {}
        Alive& operator=(const Alive&) { return *this; }
    } m_alive;
};

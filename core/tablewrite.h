#pragma once
#include "core/db/database.h"
#include "core/db/directsql.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class Query;
class RowBatches;
class RowStore;

// Writes of whole rows described as column lists: the shared ledger and due-row writers
// and the record kits build their statements here. Column and table names come from the
// program's own declarations; every value is bound as a parameter. Run inside the
// caller's Transaction where a save writes more than one row. Texts longer than their column refuse (InputError).

// Columns with their values, in statement order.
using ColumnValues = QList<QPair<QString, QVariant>>;

// "insert into table(c1,c2,...) values(:v0,:v1,...)"; returns the new row's iid.
qint64 InsertRow(const QString& table, const ColumnValues& values, const QString& connection = kMainDb);

// Many rows of the same columns (a work table filled from a query's result), each value
// bound; run inside the caller's Transaction.
void InsertRows(const QString& table, const QStringList& columns, const QList<QVariantList>& rows,
                const QString& connection = kMainDb);

// A row handed to a WorkTablesWriter value by value, in the order of its table's columns,
// each value as InsertRows binds it.
class WorkRow {
public:
    WorkRow& text(const QString& value);                  // a null text is null
    WorkRow& number(double value);
    WorkRow& number(const std::optional<double>& value);  // none is null
    WorkRow& dateTime(const QDateTime& value);            // an invalid one is null
    WorkRow& value(const QVariant& value);                // any other

private:
    friend class WorkTablesWriter;
    explicit WorkRow(RowBatches& to) : m_to(&to) {}
    RowBatches* m_to;
};

// Writes work tables of the local database in one transaction: tables emptied, then filled
// with rows read from the main database or made by the caller. The writing runs on a
// thread of its own through a connection of its own, so that the program goes on meanwhile
// (reads the next rows from the server, makes the next statement); the rows are written
// in the order they were handed over, and the program waits only when it is far ahead.
// When the work database is inside a transaction of the program's own connection, the
// rows belong to that one and are written there as they come.
// An error is thrown (DbError) by the call that hands over the next rows, or by commit();
// a writer destroyed without commit() keeps nothing of its rows.
class WorkTablesWriter {
public:
    WorkTablesWriter();   // throws DbError
    ~WorkTablesWriter();
    WorkTablesWriter(const WorkTablesWriter&) = delete;
    WorkTablesWriter& operator=(const WorkTablesWriter&) = delete;

    void clear(const QString& table);
    // A table to be written with these columns: the number the rows name it by.
    int table(const QString& table, const QStringList& columns);
    // Every row of a query's result (not changed once it is made), its first columns.
    void add(int table, const RowStore& rows);
    // About `rows` rows made where they are written: `make` is called once, perhaps on the
    // writer's thread, and gives each row's values to the row that `row` begins in `table`.
    // It must own what it reads.
    using RowSink = std::function<WorkRow(int table)>;
    void addMade(std::function<void(const RowSink& row)> make, qsizetype rows);
    // Waits until everything handed over is written, and commits.
    void commit();

private:
    struct Job;
    struct Tables;
    struct Beside;
    void run(Job job);
    void write(const Job& job, Database::SideConnection* side);
    void runBeside();

    std::unique_ptr<Tables> m_tables;       // used where the rows are written
    int m_tableCount = 0;
    std::unique_ptr<Beside> m_beside;       // the writer beside the program
    std::unique_ptr<Transaction> m_tx;      // or the program's own connection
};

// Replaces every row of the local work table `table` by the rows of `select`, a statement
// on the main database (not run yet) whose result columns are `columns` in order, in one
// transaction: on an error the table keeps its rows. With SQLite files the rows go from one
// database to the other inside SQLite; otherwise they are read and written here. Returns
// the number of rows written.
int RefillLocalTable(const QString& table, const QStringList& columns, const Query& select);
// The same with the rows of several statements, one after the other, in the one
// transaction: a long build in steps. `step` (when given) is told the number of rows
// written so far after each statement.
int RefillLocalTable(const QString& table, const QStringList& columns, const QList<Query>& selects,
                     const std::function<void(int written)>& step = {});

// "update table set c1= :v0,... where k1= :k0 and ..."; returns the number of rows changed.
// `keys` must not be empty (a rewrite never touches a whole table).
int UpdateRows(const QString& table, const ColumnValues& values, const ColumnValues& keys,
               const QString& connection = kMainDb);

// A balance kept by relative updates (a card's, a debt's): the row `keyColumn` = `key` of
// `table`, its column `column`.
struct BalanceOf {
    QString table, column, keyColumn;
    QVariant key;
};
// After a relative update by `change` inside the caller's transaction: when the balance now
// lies outside Money::inRange and the change took it further out, throws InputError
// "<label>必须在…之间！" (the transaction then keeps nothing of the save).
void RequireBalanceInRange(const BalanceOf& balance, double change, const QString& label,
                           const QString& connection = kMainDb);

// "delete from table where k1= :k0 and ..."; returns the number of rows deleted.
int DeleteRows(const QString& table, const ColumnValues& keys, const QString& connection = kMainDb);

// Many rows of the same columns into one table, the statement prepared once: for the work
// tables that a build refills with thousands of rows. Run inside the caller's Transaction.
class RowInserter {
public:
    RowInserter(const QString& table, const QStringList& columns, const QString& connection = kMainDb);
    ~RowInserter();
    RowInserter(const RowInserter&) = delete;
    RowInserter& operator=(const RowInserter&) = delete;
    // One row: the values in the order of the columns. Throws DbError.
    void insert(const QVariantList& values);

private:
    struct Prepared;
    Prepared* m_p;
};


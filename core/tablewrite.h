#pragma once
#include "core/database.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <functional>

class Query;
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

// InsertRows for rows made one after another: each row is bound as it is added (its values
// need not outlive the call) and written with the rows before it, many rows a statement, the
// statement prepared once; finish() writes what is still held. Run inside the caller's
// Transaction. Throws DbError and InputError as InsertRows.
class RowsWriter {
public:
    RowsWriter(const QString& table, const QStringList& columns, const QString& connection = kMainDb);
    ~RowsWriter();
    RowsWriter(const RowsWriter&) = delete;
    RowsWriter& operator=(const RowsWriter&) = delete;
    void add(const QVariantList& values);
    // The row `row` of a query's result, its first columns.size() values.
    void add(const RowStore& store, int row);
    void finish();

private:
    struct Batch;
    Batch* m_p;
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


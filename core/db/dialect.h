#pragma once
#include "core/db/database.h"

#include <QDate>
#include <QList>
#include <QSqlError>
#include <QString>
#include <QTime>
#include <QVariant>

// What differs between the backends in the text of a statement and in its values.
namespace Dialect {

// Translates portable DDL: text(n), float, datetime, blob, bit, memo and IDENTITY
// (the row id column) into the backend's types.
QString ddl(const QString& statement, DbKind kind);
// A statement as the backend runs it: `like` ignores letter case on both (SQLite's does
// already; PostgreSQL gets `ilike`), so a quick code typed in capitals still matches, and
// `like :param` takes the backslash as its escape on both (see likeLiteral).
QString statement(const QString& sql, DbKind kind);
// Typed text inside a `like` pattern: its `%`, `_` and `\` match themselves.
QString likeLiteral(const QString& text);
// The value as it is bound: dates and times become canonical text "yyyy-MM-dd HH:mm:ss",
// booleans integers.
QVariant toDb(const QVariant& v, DbKind kind);
// The value as read: SQLite's canonical date text becomes a QDateTime in the columns where
// it may (Database::readsTextAsDate).
QVariant fromDb(const QVariant& v, DbKind kind, bool textMayBeDate = true);
// The date and time of a text as read from a column where text may be a date: SQLite's
// canonical "yyyy-MM-dd HH:mm:ss"; false for any other text and on PostgreSQL, whose
// dates come typed.
bool dateFromText(const QString& s, DbKind kind, QDate* date, QTime* time);
// Sums of detail rows for each row of an outer table, the way the backend computes them
// fastest: for each detail, the sum of `amount` over its rows whose `key` equals the outer
// row's `outerKey` (0 when there are none), as the column `name`. SQLite reads each sum
// from the detail's (key, amount) index row by row; PostgreSQL sums each detail once and
// joins the sums by key. `columns` belong in the select list, `joins` right after the outer
// table in the from clause.
// `expr` (SQL) rounded to the scale of money by arithmetic alone, for SQLite statements that
// fill a work table: a function call (round, like) in an insert that runs inside a
// transaction makes SQLite journal every page the insert rewrites, in case the call fails
// halfway. The same value as round(expr, 4) for any amount at the scale of money.
QString moneyRounded(const QString& expr);
struct DetailSum {
    QString table, amount, key, name;
};
struct DetailSumSql {
    QString columns, joins;
};
DetailSumSql detailSums(const QList<DetailSum>& sums, const QString& outerKey, DbKind kind);
// Whether detailSums reads the details of each outer row by its key (SQLite): a statement
// over some of the outer rows then reads only their details without being told which.
bool detailSumsByKey(DbKind kind);
bool isUniqueViolation(const QSqlError& e, DbKind kind);
// The database was busy past the wait (SQLite), or a deadlock or serialisation failure
// (PostgreSQL): the whole transaction may be run again.
bool isBusy(const QSqlError& e, DbKind kind);
// The driver's text of an error: driver part and database part.
QString describe(const QSqlError& e);
QString canonicalDateTime(const QDateTime& dt);

// The body of the migration that brings the numbers of an earlier database to the scale of
// money (core/money_schema.h), database by database.
void bringNumbersToScale(const QString& connection);

}  // namespace Dialect

#pragma once
#include "core/rowstore.h"

class QSqlQuery;

namespace Database {

// The rows of a PostgreSQL query just run, read from the client library's own result into
// `rows`: the values Qt's driver would give (numbers at the scale of money, dates as their
// wall clock), without a QVariant and a text conversion per value for the common types.
// False, with nothing read, when the query is no PostgreSQL result.
// With `limit` > 0, at most that many rows (the rest is read by the next call).
bool readServerRows(QSqlQuery& q, RowStore::Builder& rows, int limit = 0);

}  // namespace Database

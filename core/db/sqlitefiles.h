#pragma once
// The embedded SQLite files: the copy of a database file, and the local work database
// attached to the main connection.
#include <QString>

#include <functional>

namespace Database {

// Main and local databases both SQLite files: runs `work` on the main connection with the
// local work database attached under the schema name `work` is given, in one transaction
// that writes only the local database. A work table is then filled from the main tables by
// one statement, without its rows passing through the program. False, with nothing run,
// for a server database, for a database without a file, or while either connection is in
// a transaction. What `work` throws is thrown again after the rollback.
bool withLocalAttached(const QString& mainConnection, const QString& localConnection,
                       const std::function<void(const QString& schema)>& work);

// How copying a database file ended.
enum class FileCopy {
    Done,
    NotOurs,   // the source is no database, or lacks the table it must hold
    InUse,     // another program has the target open
    Failed,    // reading the source or writing the target failed
    Damaged,   // the source is a database whose pages are damaged
};
// Writes a consistent copy of the database file `source` to `target` (a snapshot, also
// while other connections write): first into a new file beside the target, then renamed
// over it, so an interrupted or failed copy leaves the earlier target whole. When
// `requiredTable` is given, the copy must hold that table. The copy is a single file that
// needs no companion files. *detail says what failed.
FileCopy copyDatabaseFile(const QString& source, const QString& target, const QString& requiredTable,
                          QString* detail = nullptr);

}  // namespace Database

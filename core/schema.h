#pragma once
#include "core/db/database.h"

#include <QString>
#include <QStringList>

#include <concepts>
#include <functional>
#include <vector>

// Versioned schema: each subsystem owns the DDL of its tables as a list of migrations.
// A migration is applied once per database, in list order, recorded by its id in the
// table schema_migrations; the program opens its connections with openMigrated, which
// applies what is missing.
// DDL is written in the portable form of Dialect::ddl (text(n), float, datetime, blob,
// bit, memo, IDENTITY).

enum class DbTarget { Main, Local };

// What the seed rows of a new database take from the program that opens it.
struct SeedValues {
    QString adminPassword;   // the administrator's initial password (str_adminpass)
};

// Code a migration runs after its statements: on the connection being migrated, and, where
// it asks for them, with the values handed in by the program that opens the database.
class Seed {
public:
    Seed() = default;
    template <typename F>
        requires std::invocable<F, const QString&, const SeedValues&>
    Seed(F f) : m_run(std::move(f)) {}
    template <typename F>
        requires(std::invocable<F, const QString&> && !std::invocable<F, const QString&, const SeedValues&>)
    Seed(F f) : m_run([f = std::move(f)](const QString& connection, const SeedValues&) { f(connection); }) {}
    explicit operator bool() const { return bool(m_run); }
    void operator()(const QString& connection, const SeedValues& values) const { m_run(connection, values); }

private:
    std::function<void(const QString& connection, const SeedValues& values)> m_run;
};

struct Migration {
    QString id;               // unique over the whole program, e.g. "core.0001.userk"
    QStringList statements;   // DDL and seed statements
    // Optional code run after the statements, inside the same transaction, on the
    // connection being migrated (seed rows that need bound values).
    Seed seed;
};

struct SchemaModule {
    QString name;
    DbTarget target;
    std::function<std::vector<Migration>()> migrations;
};

namespace Schema {

// A module with a place is applied after those of lower places (equal places in the order
// added); one without is applied after every module with a place. A module added again
// under its name replaces the one before, in its place.
void addModule(const SchemaModule& module);
void addModule(const SchemaModule& module, int place);
void clearModules();
// Applies the missing migrations of every module of that target, all in one transaction
// under a lock, so that connections opening the same database at once apply each
// migration once. Throws DbError.
void migrate(const QString& connection, DbTarget target, const SeedValues& values = {});
// Opens the connection (Database::open) and applies the missing migrations of its target
// (the local work database's for kLocalDb, the main database's for any other) before it is
// used; a lost connection reopened applies them again. False with *error as Database::open.
bool openMigrated(const QString& name, const ConnParams& params, QString* error = nullptr,
                  const SeedValues& values = {});

// The ids of the migrations of every module of that target.
QStringList migrationIds(DbTarget target);
// The statements of the migrations `applied` that make the shape of a database of that
// target (its tables, columns and indexes; no rows), in order, written for `kind`: run on an
// empty database they make what those migrations make.
QStringList shapeStatements(DbTarget target, const QStringList& applied, DbKind kind);
// The tables (lower case) a database of that target holds once the migrations `applied`
// ran: those their statements create, less those they drop.
QStringList tablesAfter(DbTarget target, const QStringList& applied);

}  // namespace Schema

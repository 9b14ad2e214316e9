#pragma once
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/db/answerwatch.h"
#include "core/db/sqlitefiles.h"

// The connections of the data module to the embedded SQLite database or the PostgreSQL
// server of the network edition, their errors and their transactions. Everything that differs
// between the two lives in core/db/: the text and values of a statement in dialect.h, the
// direct writer of SQLite in directsql.h, the rows of a server query in serverrows.h, the
// watch over a server connection in answerwatch.h, the SQLite files in sqlitefiles.h.

enum class DbKind { Sqlite, Postgres };

// Connection names (the data module's component names).
inline const QString kMainDb = QStringLiteral("adoacccon");   // main database
inline const QString kLocalDb = QStringLiteral("democnn");    // local work database

struct ConnParams {
    DbKind kind = DbKind::Sqlite;
    QString sqliteFile;       // SQLite: the database file
    int busyWaitMs = 15000;   // SQLite: how long a statement waits for another writer
    QString host;             // PostgreSQL
    int port = 5432;
    QString database = QStringLiteral("jyclgl");
    QString user;
    QString password;
    QString schema;           // PostgreSQL: search_path after connecting (tests use a fresh one)
    // PostgreSQL: how long a statement may wait for a server that shows no sign of life (it
    // answers neither the statement nor a new connection) before the connection counts as
    // cut off: a pulled cable or a hung server fails in words instead of freezing the program.
    int deadLinkMs = 8000;
    // PostgreSQL: how long a statement waits for a row or lock another workstation holds.
    int lockWaitMs = 5000;
    // PostgreSQL: the longest a statement, its commit included, may take to be answered,
    // however alive the server is. The server stops a statement that runs longer; one it does
    // not stop (a commit that waits for a standby or for a stalled disk) is cut off by the
    // program a little later, and fails as a lost connection.
    int answerLimitMs = 13000;
    // Why these parameters cannot be opened at all (a setting with a value the program does
    // not know); open() refuses them with this text.
    QString problem;
};

// A statement that failed. The message is ready to show to the user: a Chinese sentence
// first, the driver's own text (where there is one) after it as the detail.
class DbError : public std::runtime_error {
public:
    enum class Kind {
        Other,
        UniqueViolation,   // a unique key refused the row
        Busy,              // another writer held the database too long, or a deadlock: try the whole transaction again
        ConnectionLost,    // the server connection is gone
    };
    DbError(const QString& message, bool uniqueViolation = false)
        : DbError(message, uniqueViolation ? Kind::UniqueViolation : Kind::Other) {}
    DbError(const QString& message, Kind kind)
        : std::runtime_error(message.toStdString()), m_message(message), m_kind(kind) {}
    QString message() const { return m_message; }
    Kind kind() const { return m_kind; }
    bool isUniqueViolation() const { return m_kind == Kind::UniqueViolation; }
    bool isBusy() const { return m_kind == Kind::Busy; }
    bool isConnectionLost() const { return m_kind == Kind::ConnectionLost; }

private:
    QString m_message;
    Kind m_kind;
};

namespace Database {

// What the caller runs on a connection once it is open and before it is put to use: the
// schema migrations (Schema::openMigrated, core/schema.h). It runs before the bounds on a
// server's answer are set, so a workstation may wait for another's first opening of a new
// database; a DbError it throws fails the opening with its message.
using Setup = std::function<void(const QString& name)>;

// Opens (or reopens) a named connection and runs `setup` on it. Returns false with *error
// filled on failure: one Chinese sentence saying why (file unreadable or no database, server
// not found or unreachable, no database service at the port, login refused), then a line
// with the driver's text.
bool open(const QString& name, const ConnParams& params, QString* error = nullptr, const Setup& setup = {});
// Opens the connection again with the parameters and setup it was last opened with (also
// after that open failed or the server dropped it). False when it fails again (*error says
// why) or when it was never opened (*error stays empty).
bool reopen(const QString& name, QString* error = nullptr);
void close(const QString& name);
bool isOpen(const QString& name);
// Whether a Transaction is running on the connection.
bool inTransaction(const QString& name);

// The error of a statement the database refused (not a lost connection): a unique key, a
// busy database or a deadlock (Busy), a lock another workstation held too long, a statement
// that ran past the server's limit, anything else.
DbError statementError(const QString& name, const QSqlError& e);
// Whether a statement that failed with `e` found the server connection gone (for
// PostgreSQL a quick probe tells a dropped connection from a refused statement).
bool connectionLost(const QString& name, const QSqlError& e);
// Inside a transaction: holds `key` until the transaction ends, so that another transaction
// that asks for the same key waits until this one has committed or rolled back.
// PostgreSQL: a transaction-level advisory lock; SQLite: the write lock that every
// transaction takes at its start already serialises all writers.
void holdLock(const QString& name, const QString& key);
DbKind kind(const QString& name);
ConnParams params(const QString& name);
QSqlDatabase handle(const QString& name);

// SQLite: whether canonical date text read from `column` is a date (the column is declared
// datetime, or the name is no declared column, e.g. an alias). True for other backends.
bool readsTextAsDate(const QString& name, const QString& column);

// The declared length of a text column (varchar(n)), 0 when it has none or is unknown.
// Read from the database once per table and connection.
int textLength(const QString& name, const QString& table, const QString& column);

// Embedded database files (SQLite; the server database of the network edition has none).
// The file the main or local connection uses, empty for a server database.
QString embeddedFile(const QString& name);

}  // namespace Database

// Scoped transaction: commits on commit(), rolls back when it leaves scope unfinished.
// Nested guards on the same connection join the outermost one.
class Transaction {
public:
    // Starts the transaction (SQLite: BEGIN IMMEDIATE, the write lock at once, waiting for
    // another writer; a lost server connection is reopened first). Throws DbError.
    explicit Transaction(const QString& connection = kMainDb);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    QString m_conn;
    bool m_outer = false;
    bool m_done = false;
};

// Runs `body` in one transaction and commits it. When the database stays busy or the
// server reports a deadlock, everything is rolled back and `body` runs again from the
// start (a few times). Throws the last DbError.
void RunInTransaction(const std::function<void()>& body, const QString& connection = kMainDb);

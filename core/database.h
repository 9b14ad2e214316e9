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

// The connections of the data module to the embedded SQLite database or the PostgreSQL
// server of the network edition, their errors and their transactions. What differs between
// the two in a statement's text and values is in core/dialect.h; the direct writer of
// SQLite in core/directsql.h.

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

// Opens (or reopens) a named connection; on success the schema migrations of that
// connection's target are applied. Returns false with *error filled on failure: one Chinese
// sentence saying why (file unreadable or no database, server not found or unreachable,
// no database service at the port, login refused), then a line with the driver's text.
bool open(const QString& name, const ConnParams& params, QString* error = nullptr);
// Opens the connection again with the parameters it was last opened with (also after that
// open failed or the server dropped it). False when it fails again (*error says why) or
// when it was never opened (*error stays empty).
bool reopen(const QString& name, QString* error = nullptr);
void close(const QString& name);
bool isOpen(const QString& name);
// Whether a Transaction is running on the connection.
bool inTransaction(const QString& name);

// Watches the server while the program waits for the answer to a statement on connection
// `name` (for as long as the object lives; nothing for SQLite): when the server shows no
// sign of life for ConnParams::deadLinkMs, the connection is cut, so that the statement
// fails as on a lost connection.
class AnswerWatch {
public:
    explicit AnswerWatch(const QString& name);
    ~AnswerWatch();
    AnswerWatch(const AnswerWatch&) = delete;
    AnswerWatch& operator=(const AnswerWatch&) = delete;
    // Ends the watch; true when it cut the connection off. What the server had been sent
    // may still run when it comes back.
    bool end();
    // After end(): the connection was cut because the answer took longer than
    // ConnParams::answerLimitMs while the server was still there (a statement run again would
    // wait as long).
    bool overdue() const { return m_overdue; }

private:
    quint64 m_id = 0;
    bool m_cut = false;
    bool m_overdue = false;
};

// What the program shows while the program's thread waits for the server's answer (on
// PostgreSQL): `waiting(true)` once the wait has lasted a second, `waiting(false)` when it
// ended. Both are called on the program's thread, which does nothing else meanwhile (no event
// is handled). Without a notice (tests of the rules, tools, benchmarks) statements run
// directly on the caller's thread.
void setWaitNotice(std::function<void(bool waiting)> notice);
// Runs `work` (statements on the connection `name` and the reading of their answer) so that
// the wait notice shows while it waits: on another thread while the program's thread waits
// for it, when a notice is set and this is the program's thread of a server connection;
// else directly. What `work` throws is thrown here.
void awaitAnswer(const QString& name, const std::function<void()>& work);

// One user action (an event handler and everything it calls, but not the handlers of a
// modal dialog it shows, which start actions of their own): once a lost connection could
// not be reopened during it, its later statements on that connection fail at once with the
// same reason instead of waiting for the server again.
class UserAction {
public:
    UserAction();
    ~UserAction();
    UserAction(const UserAction&) = delete;
    UserAction& operator=(const UserAction&) = delete;
};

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

// Main and local databases both SQLite files: runs `work` on the main connection with the
// local work database attached under the schema name `work` is given, in one transaction
// that writes only the local database. A work table is then filled from the main tables by
// one statement, without its rows passing through the program. False, with nothing run,
// for a server database, for a database without a file, or while either connection is in
// a transaction. What `work` throws is thrown again after the rollback.
bool withLocalAttached(const QString& mainConnection, const QString& localConnection,
                       const std::function<void(const QString& schema)>& work);

// SQLite: whether canonical date text read from `column` is a date (the column is declared
// datetime, or the name is no declared column, e.g. an alias). True for other backends.
bool readsTextAsDate(const QString& name, const QString& column);

// The declared length of a text column (varchar(n)), 0 when it has none or is unknown.
// Read from the database once per table and connection.
int textLength(const QString& name, const QString& table, const QString& column);

// Embedded database files (SQLite; the server database of the network edition has none).
// The file the main or local connection uses, empty for a server database.
QString embeddedFile(const QString& name);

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

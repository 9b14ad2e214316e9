#pragma once
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>

#include <stdexcept>

// The two connections of the data module and everything that differs between the
// embedded SQLite database and the PostgreSQL server of the network edition.

enum class DbKind { Sqlite, Postgres };

// Connection names (the data module's component names).
inline const QString kMainDb = QStringLiteral("adoacccon");   // main database
inline const QString kLocalDb = QStringLiteral("democnn");    // local work database

struct ConnParams {
    DbKind kind = DbKind::Sqlite;
    QString sqliteFile;       // SQLite: the database file
    QString host;             // PostgreSQL
    int port = 5432;
    QString database = QStringLiteral("jyclgl");
    QString user;
    QString password;
    QString schema;           // PostgreSQL: search_path after connecting (tests use a fresh one)
};

// A statement that failed. The message is ready to show to the user.
class DbError : public std::runtime_error {
public:
    DbError(const QString& message, bool uniqueViolation = false)
        : std::runtime_error(message.toStdString()), m_message(message), m_unique(uniqueViolation) {}
    QString message() const { return m_message; }
    bool isUniqueViolation() const { return m_unique; }

private:
    QString m_message;
    bool m_unique;
};

namespace Database {

// Opens (or reopens) a named connection; on success the schema migrations of that
// connection's target are applied. Returns false with *error filled on failure.
bool open(const QString& name, const ConnParams& params, QString* error = nullptr);
void close(const QString& name);
bool isOpen(const QString& name);
DbKind kind(const QString& name);
ConnParams params(const QString& name);
QSqlDatabase handle(const QString& name);

// Parameters of the main connection built from the settings: the embedded file
// dat/jyclgl.db in the program folder, or the PostgreSQL server `server` at port strdbport.
ConnParams mainParamsFromSettings(const QString& server);
// The local work database kvtDemo.db in the program folder.
ConnParams localParams();

// SQLite: whether canonical date text read from `column` is a date (the column is declared
// datetime, or the name is no declared column, e.g. an alias). True for other backends.
bool readsTextAsDate(const QString& name, const QString& column);

// The declared length of a text column (varchar(n)), 0 when it has none or is unknown.
// Read from the database once per table and connection.
int textLength(const QString& name, const QString& table, const QString& column);

// Inside a transaction: makes other writers that take the same key wait until this
// transaction ends (PostgreSQL: a transaction-level advisory lock; SQLite: the write
// lock that every transaction takes at its start already does it).
void serialiseWriters(const QString& name, const QString& key);

bool openMain(const QString& server, QString* error = nullptr);
bool openLocal(QString* error = nullptr);

}  // namespace Database

// Rebuilds and opens the main connection with the server of the settings; failures are
// silent (the next statement reports them).
void EnsureServerConnection();

// What differs between the backends lives here and nowhere else.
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
bool isUniqueViolation(const QSqlError& e, DbKind kind);
QString canonicalDateTime(const QDateTime& dt);

}  // namespace Dialect

// Scoped transaction: commits on commit(), rolls back when it leaves scope unfinished.
// Nested guards on the same connection join the outermost one.
class Transaction {
public:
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

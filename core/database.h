#pragma once
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringEncoder>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The two connections of the data module and everything that differs between the
// embedded SQLite database and the PostgreSQL server of the network edition.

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

// Values for a DirectStatement, made ready for SQLite as they are given, as Qt's driver binds
// them (after Dialect::toDb): texts as UTF-8 (the database's own encoding), dates as their
// canonical text, numbers at the scale of money. What was given need not stay alive: the
// values are kept here until clear(), and a statement they are bound to must run before.
class DirectValues {
public:
    DirectValues() = default;
    DirectValues(const DirectValues&) = delete;
    DirectValues& operator=(const DirectValues&) = delete;
    void add(const QVariant& value);
    void addText(const QString& text);            // a null text is null
    void addNumber(double value);
    void addDateTime(const QDateTime& value);     // an invalid one is null
    void addNull();
    qsizetype size() const { return qsizetype(m_cells.size()); }
    // Forgets every value; the room they took is used again.
    void clear();

private:
    friend class DirectStatement;
    struct Cell {
        enum class Kind : quint8 { Null, Integer, Real, Text, Blob };
        explicit Cell(Kind k) : kind(k), integer(0) {}
        Kind kind;
        int bytes = 0;   // Text, Blob
        union {
            qint64 integer;
            double real;
            const void* data;
        };
    };
    // UTF-8 bytes of a storable text (see IsStorableText), kept here.
    const char* utf8(const QString& text, int* bytes);
    // Room for `bytes` more bytes.
    char* room(qsizetype bytes);
    void addBytes(Cell::Kind kind, const char* data, qsizetype bytes);
    // A copy of `data` kept here.
    void addCopy(Cell::Kind kind, const char* data, qsizetype bytes);

    std::vector<Cell> m_cells;
    // The bytes of the values, in blocks that are used again after clear().
    struct Block {
        std::unique_ptr<char[]> bytes;
        qsizetype size = 0;
    };
    std::vector<Block> m_blocks;
    size_t m_block = 0;
    qsizetype m_used = 0;
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    // The text converted last (a work table repeats the customer's name), as it was.
    std::vector<char16_t> m_lastText;
    const char* m_lastBytes = nullptr;
    int m_lastLength = 0;
    // The canonical texts of the dates given last, as UTF-8.
    struct DateText {
        QDate day;
        QTime time;
        QByteArray text;
        quint64 used = 0;
    };
    DateText m_dates[8];
    quint64 m_dateClock = 0;
};

// One statement that writes rows, prepared once and run through the SQLite library itself:
// on a long work table Qt's handling of each bound value costs more than SQLite's write.
// Values are bound as Qt's driver binds them (see DirectValues), so the stored rows are the
// same. Only for SQLite connections; the local work database always is one.
class DirectStatement {
public:
    // Null when the connection is not SQLite. Throws DbError when the statement is refused.
    static std::unique_ptr<DirectStatement> prepare(const QString& connection, const QString& sql);
    ~DirectStatement();
    DirectStatement(const DirectStatement&) = delete;
    DirectStatement& operator=(const DirectStatement&) = delete;
    // Binds `values` to the parameters from position `first` (0-based) on; they are kept
    // until exec().
    void bind(int first, const QVariantList& values);
    // Binds `count` values of `values` from the value `from` on to the parameters from
    // position `first` on. `values` must keep them until exec().
    void bind(int first, const DirectValues& values, qsizetype from, qsizetype count);
    // Runs the statement with the values bound and makes it ready for the next ones.
    // Throws DbError (a unique key, a busy database, anything else).
    void exec();

private:
    friend class SideConnection;
    static std::unique_ptr<DirectStatement> prepareOn(sqlite3* db, const QString& sql);
    DirectStatement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
    sqlite3* m_db;
    sqlite3_stmt* m_stmt;
    DirectValues m_values;   // those given as a list, until the statement has run
};

// A connection of its own to the file of the local work database `connection`, set up as
// the program's own (our functions, synchronous = normal, the same wait for another writer,
// checkpoints beside), for one thread beside the program: it writes a work table while the
// program reads the rows for it from the server. Opened on the program's thread and then
// used by one thread at a time.
class SideConnection {
public:
    // Null when the database is no SQLite file, the program's connection to it is inside a
    // transaction (the rows belong to that one), or SQLite is built for one thread.
    static std::unique_ptr<SideConnection> open(const QString& connection);
    ~SideConnection();
    SideConnection(const SideConnection&) = delete;
    SideConnection& operator=(const SideConnection&) = delete;
    // Throws DbError (a busy database as Kind::Busy).
    void exec(const QString& sql);
    std::unique_ptr<DirectStatement> prepare(const QString& sql);

private:
    explicit SideConnection(sqlite3* db) : m_db(db) {}
    sqlite3* m_db;
};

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
struct DetailSum {
    QString table, amount, key, name;
};
struct DetailSumSql {
    QString columns, joins;
};
DetailSumSql detailSums(const QList<DetailSum>& sums, const QString& outerKey, DbKind kind);
bool isUniqueViolation(const QSqlError& e, DbKind kind);
// The database was busy past the wait (SQLite), or a deadlock or serialisation failure
// (PostgreSQL): the whole transaction may be run again.
bool isBusy(const QSqlError& e, DbKind kind);
// The driver's text of an error: driver part and database part.
QString describe(const QSqlError& e);
QString canonicalDateTime(const QDateTime& dt);

}  // namespace Dialect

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

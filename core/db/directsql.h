#pragma once
#include "core/db/database.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringEncoder>
#include <QTime>
#include <QVariant>

#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The direct writer of SQLite, beside Qt's driver, for the long work tables.

namespace Database {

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

}  // namespace Database

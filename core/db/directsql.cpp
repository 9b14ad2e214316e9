// The direct writer of SQLite: values made ready as Qt's driver binds them, statements
// prepared and run through the SQLite library itself, and a connection of its own beside
// the program's for a thread that writes a work table.
#include "core/db/directsql.h"

#include "core/db/database_p.h"
#include "core/db/dialect.h"
#include "core/money.h"
#include "core/textlimits.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <sqlite3.h>

using namespace DataLayer;

namespace {

// An error of the SQLite library, as the program reports it.
DbError sqliteError(const QString& why, int code) {
    // SQLite keeps the primary result in the low byte of an extended code: 517
    // (SQLITE_BUSY_SNAPSHOT) & 0xff is 5, SQLITE_BUSY, so each variant of busy counts as Busy. The
    // unique codes are compared whole, because a NOT NULL failure (1299) has the same low byte as
    // they do, 19, and must stay Other.
    const int primary = code & 0xff;
    const DbError::Kind kind = code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY
                                   ? DbError::Kind::UniqueViolation
                               : primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? DbError::Kind::Busy
                                                                                     : DbError::Kind::Other;
    const QString reason = kind == DbError::Kind::UniqueViolation ? QStringLiteral("数据库错误：已有相同的记录。")
                           : kind == DbError::Kind::Busy ? QStringLiteral("数据库错误：数据库正被其他程序占用，请稍后再试。")
                                                         : QStringLiteral("数据库错误：数据库没有执行这次操作。");
    return DbError(ErrorLog::withDetail(reason, why), kind);
}

}  // namespace

namespace Database {

std::unique_ptr<DirectStatement> DirectStatement::prepare(const QString& connection, const QString& sql) {
    if (kind(connection) != DbKind::Sqlite) return nullptr;
    sqlite3* db = sqliteHandle(handle(connection));
    if (!db) return nullptr;
    return prepareOn(db, sql);
}

std::unique_ptr<DirectStatement> DirectStatement::prepareOn(sqlite3* db, const QString& sql) {
    sqlite3_stmt* stmt = nullptr;
    // The same translation as for statements run through Qt, so `like` keeps its meaning here. The
    // length passed on is in bytes, not UTF-16 units.
    const QString text = Dialect::statement(sql, DbKind::Sqlite);
    if (sqlite3_prepare16_v2(db, text.utf16(), int(text.size() * sizeof(char16_t)), &stmt, nullptr) != SQLITE_OK) {
        // The message is read before the finalize, since later calls on the connection may replace
        // it.
        const QString why = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
        throw DbError(withDetail(QStringLiteral("数据库错误：数据库没有执行这次操作。"), why));
    }
    return std::unique_ptr<DirectStatement>(new DirectStatement(db, stmt));
}

DirectStatement::~DirectStatement() { sqlite3_finalize(m_stmt); }

// Finds space but does not claim it: the caller writes and then adds what it really used to
// m_used. A value never spans two blocks: with 65000 of 65536 bytes used, a request for 600 moves
// on to the next block and leaves the tail idle until clear(). Blocks are not resized or moved, so
// pointers handed out earlier stay good while m_blocks grows.
char* DirectValues::room(qsizetype bytes) {
    constexpr qsizetype kBlock = 64 * 1024;
    for (; m_block < m_blocks.size(); ++m_block, m_used = 0)
        if (m_used + bytes <= m_blocks[m_block].size) return m_blocks[m_block].bytes.get() + m_used;
    // A value above 64 KiB gets a block of exactly its own size.
    const qsizetype size = std::max(kBlock, bytes);
    m_blocks.push_back({std::make_unique<char[]>(size_t(size)), size});
    m_block = m_blocks.size() - 1;
    m_used = 0;
    return m_blocks.back().bytes.get();
}

const char* DirectValues::utf8(const QString& text, int* bytes) {
    if (text.isEmpty()) {
        *bytes = 0;
        // Not a null pointer: SQLite would bind that as NULL, and an empty text must stay an empty
        // text.
        return "";
    }
    // A repeat of the last text gets the same bytes again, so several cells may point to one copy.
    // An empty m_lastText, as after clear(), cannot match here because empty texts have already
    // returned.
    if (size_t(text.size()) == m_lastText.size() &&
        std::memcmp(text.utf16(), m_lastText.data(), m_lastText.size() * sizeof(char16_t)) == 0) {
        *bytes = m_lastLength;
        return m_lastBytes;
    }
    // requiredSpace is the worst case for the encoding; only the bytes really written are then
    // added to m_used.
    char* out = room(m_encoder.requiredSpace(text.size()));
    char* end = m_encoder.appendToBuffer(out, text);
    m_used += end - out;
    m_lastText.assign(text.utf16(), text.utf16() + text.size());
    m_lastBytes = out;
    m_lastLength = *bytes = int(end - out);
    return out;
}

// Keeps the pointer only: `data` must lie in the blocks or be static, and stay unchanged until
// clear().
void DirectValues::addBytes(Cell::Kind kind, const char* data, qsizetype bytes) {
    Cell c(kind);
    c.bytes = int(bytes);
    c.data = data;
    m_cells.push_back(c);
}

// Even for no bytes room() gives a real pointer, so an empty blob is bound as an empty blob and
// not as NULL.
void DirectValues::addCopy(Cell::Kind kind, const char* data, qsizetype bytes) {
    char* copy = room(bytes);
    std::memcpy(copy, data, size_t(bytes));
    m_used += bytes;
    addBytes(kind, copy, bytes);
}

void DirectValues::addNull() { m_cells.emplace_back(Cell::Kind::Null); }

void DirectValues::addNumber(double value) {
    Cell c(Cell::Kind::Real);
    c.real = Money::exact(value);
    m_cells.push_back(c);
}

void DirectValues::addText(const QString& text) {
    if (text.isNull()) return addNull();
    int bytes = 0;
    // StorableText may give a temporary; it can go at once because utf8() has its bytes in the
    // blocks by then.
    const char* u8 = IsStorableText(text) ? utf8(text, &bytes) : utf8(StorableText(text), &bytes);
    addBytes(Cell::Kind::Text, u8, bytes);
}

void DirectValues::addDateTime(const QDateTime& value) {
    if (!value.isValid()) return addNull();
    // A work table repeats a few dates (its period, the day of a line) row after row, so the
    // last texts made are kept.
    DateText* hit = nullptr;
    const QDate day = value.date();
    const QTime time = value.time();
    for (DateText& c : m_dates)
        if (c.day == day && c.time == time) hit = &c;   // the wall clock the text shows
    if (!hit) {
        // The date used least recently gives way: a line's own day changes row after row,
        // its period does not.
        hit = std::min_element(std::begin(m_dates), std::end(m_dates),
                               [](const DateText& a, const DateText& b) { return a.used < b.used; });
        *hit = {day, time, Dialect::canonicalDateTime(value).toUtf8()};
    }
    // Slots not yet filled have `used` 0 and so are taken before any filled one.
    hit->used = ++m_dateClock;
    // The cell gets its own copy, because the slot may be overwritten by another date before the
    // statement runs.
    addCopy(Cell::Kind::Text, hit->text.constData(), hit->text.size());
}

void DirectValues::add(const QVariant& given) {
    // Texts, numbers and dates, the bulk of a work table, straight from the value.
    if (!given.isNull()) {
        // In Qt 6 a variant holding a null QString or an invalid QDateTime is not itself null, so
        // addText and addDateTime test for that themselves.
        switch (given.typeId()) {
        case QMetaType::QString:
            return addText(*static_cast<const QString*>(given.constData()));
        case QMetaType::Double:
            return addNumber(*static_cast<const double*>(given.constData()));
        case QMetaType::QDateTime:
            return addDateTime(*static_cast<const QDateTime*>(given.constData()));
        default:
            break;
        }
    }
    const QVariant v = Dialect::toDb(given, DbKind::Sqlite);
    // Null as Qt's driver takes it: an empty variant, or a null text, blob or date.
    bool null = v.isNull();
    if (!null && v.typeId() == QMetaType::QString) null = static_cast<const QString*>(v.constData())->isNull();
    if (!null && v.typeId() == QMetaType::QByteArray) null = static_cast<const QByteArray*>(v.constData())->isNull();
    if (null) return addNull();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::Bool:
    case QMetaType::UInt:
    case QMetaType::LongLong: {
        Cell c(Cell::Kind::Integer);
        // An unsigned value such as 3000000000 does not fit an int, so it is read as 64 bits.
        c.integer = v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::UInt ? v.toLongLong() : v.toInt();
        m_cells.push_back(c);
        return;
    }
    case QMetaType::Double:
        return addNumber(v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return addCopy(Cell::Kind::Blob, b.constData(), b.size());
    }
    default:
        return addText(v.typeId() == QMetaType::QString ? *static_cast<const QString*>(v.constData()) : v.toString());
    }
}

// The blocks stay allocated and are filled again from the first. The last text must be forgotten
// with them, as its bytes are about to be overwritten; the date texts own their bytes and stay
// useful for the next rows.
void DirectValues::clear() {
    m_cells.clear();
    m_block = 0;
    m_used = 0;
    m_lastText.clear();
    m_lastBytes = nullptr;
}

void DirectStatement::bind(int first, const QVariantList& values) {
    // Several lists may be bound before one exec(): each is added behind the earlier ones, whose
    // bytes do not move.
    const qsizetype from = m_values.size();
    for (const QVariant& v : values) m_values.add(v);
    bind(first, m_values, from, values.size());
}

void DirectStatement::bind(int first, const DirectValues& values, qsizetype from, qsizetype count) {
    using Kind = DirectValues::Cell::Kind;
    for (qsizetype i = 0; i < count; ++i) {
        const DirectValues::Cell& c = values.m_cells[size_t(from + i)];
        // SQLite counts parameters from 1: with `first` 2, the first value goes to parameter 3.
        const int at = first + int(i) + 1;
        int rc = SQLITE_OK;
        switch (c.kind) {
        case Kind::Null:
            rc = sqlite3_bind_null(m_stmt, at);
            break;
        case Kind::Integer:
            rc = sqlite3_bind_int64(m_stmt, at, c.integer);
            break;
        case Kind::Real:
            rc = sqlite3_bind_double(m_stmt, at, c.real);
            break;
        case Kind::Text:
            // SQLITE_STATIC makes SQLite keep the pointer without copying, which is why the values
            // must not be cleared before the statement has run.
            rc = sqlite3_bind_text(m_stmt, at, static_cast<const char*>(c.data), c.bytes, SQLITE_STATIC);
            break;
        case Kind::Blob:
            rc = sqlite3_bind_blob(m_stmt, at, c.data, c.bytes, SQLITE_STATIC);
            break;
        }
        if (rc != SQLITE_OK)
            throw DbError(withDetail(QStringLiteral("数据库错误：数据库没有执行这次操作。"),
                                     QString::fromUtf8(sqlite3_errmsg(m_db))));
    }
}

void DirectStatement::exec() {
    const int rc = sqlite3_step(m_stmt);
    QString why;
    int code = SQLITE_OK;
    // One step is enough for a statement that writes; a row it returns counts as success and is
    // dropped.
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        why = QString::fromUtf8(sqlite3_errmsg(m_db));
        code = sqlite3_extended_errcode(m_db);
    }
    // Done on failure too, so the statement can be used again after the throw. The bindings go
    // before the bytes they point to. Values bound from a caller's own DirectValues are left for
    // the caller to clear.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    m_values.clear();
    if (why.isEmpty()) return;
    throw sqliteError(why, code);
}

std::unique_ptr<SideConnection> SideConnection::open(const QString& connection) {
    if (!sqlite3_threadsafe() || kind(connection) != DbKind::Sqlite || inTransaction(connection)) return nullptr;
    ConnParams p;
    {
        // The parameters are copied under the lock, so the opening below does not hold it.
        QMutexLocker lock(&g_mutex);
        p = g_params.value(connection);
    }
    if (p.sqliteFile.isEmpty() || !QFileInfo(p.sqliteFile).isFile()) return nullptr;
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error, not a new empty database. NOMUTEX
    // leaves out SQLite's own locking of the connection, hence one thread at a time.
    if (sqlite3_open_v2(QFile::encodeName(p.sqliteFile).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // A failed open usually still leaves a handle that has to be closed.
        sqlite3_close(db);
        return nullptr;
    }
    // Owned from here on, so the early return below closes the connection.
    std::unique_ptr<SideConnection> side(new SideConnection(db));
    sqlite3_busy_timeout(db, p.busyWaitMs);
    addSqliteFunctions(db);
    if (sqlite3_exec(db, "pragma synchronous = normal; pragma cache_size = -65536", nullptr, nullptr, nullptr) != SQLITE_OK)
        return nullptr;
    if (connection == kLocalDb) checkpointBeside(db);
    return side;
}

// With a statement from prepare() still alive, sqlite3_close would refuse; sqlite3_close_v2 puts
// off the close, and with it the rollback, until the last one is finalized.
SideConnection::~SideConnection() {
    // An open transaction (the work stopped half-way) ends with the connection, unkept.
    sqlite3_close_v2(m_db);
}

// Runs the text as it stands, without Dialect::statement, and may hold several statements
// separated by semicolons; rows are dropped.
void SideConnection::exec(const QString& sql) {
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK) return;
    const QString why = QString::fromUtf8(message ? message : sqlite3_errmsg(m_db));
    // The message was allocated by SQLite, so SQLite frees it, after `why` has taken its copy.
    sqlite3_free(message);
    throw sqliteError(why, sqlite3_extended_errcode(m_db));
}

// Unlike exec(), this goes through Dialect::statement.
std::unique_ptr<DirectStatement> SideConnection::prepare(const QString& sql) {
    return DirectStatement::prepareOn(m_db, sql);
}

}  // namespace Database

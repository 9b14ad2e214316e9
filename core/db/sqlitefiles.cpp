// The embedded SQLite files: our own functions on every connection, the checkpoints of the
// local work database beside the program, the copy of a database file, and the local work
// database attached to the main connection.
#include "core/db/sqlitefiles.h"

#include "core/db/database_p.h"
#include "core/db/dialect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <mutex>
#include <set>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <unistd.h>

using namespace DataLayer;

namespace {

// round(x, places) of SQL on SQLite, registered on every connection in place of SQLite's own,
// which writes the number out as text and reads it back (the sums of every trip and every
// profit go through it). Rounds as SQLite does: half away from zero, a value less than
// 3e-16 of itself below the half counting as the half (a sum of doubles meant as
// 78326.35 may come out a hair below it). The result is the double nearest to the rounded
// decimal, as Money::exact gives it; values with no fraction to round stay as they are.
double roundDecimal(double x, int places) {
    static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double a = std::fabs(x);
    if (!(a < 0x1p53) || places >= int(std::size(kPow10))) return x;
    if (places == 0) {   // to a whole number SQLite adds the half and cuts
        const double r = double(qint64(a + 0.5));
        return r == 0 ? 0.0 : x < 0 ? -r : r;
    }
    const double p = kPow10[places];
    const bool nudged = places + std::ilogb(a) / 3 < 15;   // SQLite's own condition
    const double y = a * p;
    const double whole = std::floor(y);
    const double half = nudged ? 0.5 - y * 3e-16 : 0.5;
    double units;
    if (y < 0x1p52 && std::fabs((y - whole) - half) > y * 0x1p-50 + 0x1p-60) {
        units = (y - whole) > half ? whole + 1 : whole;
    } else {
        // Within the error of the product from the half, or too large for it: decided in
        // the wider type SQLite itself decides in.
        const long double yl = static_cast<long double>(a) * p;
        const long double wl = floorl(yl);
        const long double hl = nudged ? 0.5L - yl * 3e-16L : 0.5L;
        const long double ul = yl - wl >= hl ? wl + 1 : wl;
        if (!(ul < 0x1p53L)) {
            const double r = static_cast<double>(ul / p);
            return x < 0 ? -r : r;
        }
        units = static_cast<double>(ul);
    }
    if (units == 0) return 0.0;
    const double r = units / p;   // exact integer over an exact power: the nearest double
    return x < 0 ? -r : r;
}

void sqliteRound(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const int places = std::clamp(sqlite3_value_int(argv[1]), 0, 30);
    sqlite3_result_double(ctx, roundDecimal(sqlite3_value_double(argv[0]), places));
}

// The checkpoints of the local work database (its log's pages copied into the file, both
// flushed) run beside the program on a connection of their own, instead of inside the
// commit that filled a work table: a hundred thousand rows of a summary are shown without
// waiting for them to be written a second time. A commit is kept exactly as before (in the
// log, which a later opening replays), and a checkpoint flushes the log and the file as
// SQLite's own does; it falls due at the same size of the log.
class LocalCheckpoints {
public:
    static constexpr int kDueFrames = 1000;   // SQLite's own wal_autocheckpoint

    static LocalCheckpoints& instance() {
        static LocalCheckpoints checkpoints;
        return checkpoints;
    }
    // The hook of a local connection: after each commit, the pages in its log.
    static int committed(void*, sqlite3* db, const char* schema, int frames) {
        if (frames >= kDueFrames)
            if (const char* file = sqlite3_db_filename(db, schema); file && *file) instance().request(file);
        return SQLITE_OK;
    }
    void request(const std::string& file) {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
        m_due.insert(file);
        m_wake.notify_all();
    }
    // Returns when no checkpoint is due or running (before the database is closed).
    void settle() {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_due.empty() && !m_running; });
    }
    ~LocalCheckpoints() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
            m_wake.notify_all();
        }
        if (m_thread.joinable()) m_thread.join();
    }

private:
    void run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_due.empty(); });
            if (m_due.empty()) return;
            const std::string file = *m_due.begin();
            m_due.erase(m_due.begin());
            m_running = true;
            lock.unlock();
            checkpoint(file);
            lock.lock();
            m_running = false;
            m_wake.notify_all();
        }
    }
    // As many pages as no reader holds back; what is left goes with the next one.
    static void checkpoint(const std::string& file) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, "pragma synchronous = normal; select count(*) from sqlite_master", nullptr, nullptr,
                         nullptr) == SQLITE_OK)
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        sqlite3_close(db);
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    std::set<std::string> m_due;
    bool m_running = false;
    bool m_stop = false;
};

}  // namespace

// A connection to the local database hands its checkpoints to LocalCheckpoints (a SQLite built for one
// thread keeps its own).
void DataLayer::checkpointBeside(sqlite3* handle) {
    if (handle && sqlite3_threadsafe()) sqlite3_wal_hook(handle, &LocalCheckpoints::committed, nullptr);
}

// The functions of our own on a SQLite connection; without them SQLite's own serve.
void DataLayer::addSqliteFunctions(sqlite3* handle) {
    if (!handle) return;
    // Deterministic: the generated profit column of the work table uses it.
    sqlite3_create_function_v2(handle, "round", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               &sqliteRound, nullptr, nullptr, nullptr);
}

void DataLayer::settleCheckpoints() { LocalCheckpoints::instance().settle(); }

namespace Database {

namespace {

// Runs `work` on a connection of its own to the SQLite file, closed again afterwards.
// False with *why when the file cannot be opened.
bool withFileConnection(const QString& file, const std::function<void(QSqlDatabase&)>& work, QString* why) {
    static int serial = 0;
    const QString conn = QStringLiteral("filecopy%1").arg(++serial);
    bool opened = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
        opened = db.open();
        if (opened)
            work(db);
        else
            *why = Dialect::describe(db.lastError());
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
    return opened;
}

// Writes the file's data to the disk before it takes the place of another.
void syncToDisk(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

FileCopy copyDatabaseFile(const QString& source, const QString& target, const QString& requiredTable,
                          QString* detail) {
    auto ended = [&](FileCopy result, const QString& why) {
        if (detail) *detail = why;
        return result;
    };
    if (!QFileInfo(source).isFile())
        return ended(FileCopy::Failed, QStringLiteral("找不到文件%1。").arg(QDir::toNativeSeparators(source)));
    const QFileInfo to(target);
    QTemporaryFile part(to.absoluteDir().filePath(to.fileName() + QStringLiteral(".XXXXXX.part")));
    if (!part.open())
        return ended(FileCopy::Failed, QStringLiteral("不能在文件夹%1中写入文件：%2")
                                           .arg(QDir::toNativeSeparators(to.absolutePath()), part.errorString()));
    part.close();
    const QString partFile = part.fileName();

    // A snapshot of the source as one transaction sees it, whoever writes meanwhile.
    FileCopy result = FileCopy::Done;
    QString why;
    bool opened = withFileConnection(source, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        // SQLite's primary result code 11: the file's pages are damaged.
        const auto damaged = [](const QSqlError& e) { return (e.nativeErrorCode().toInt() & 0xff) == 11; };
        if (!q.exec(QStringLiteral("select count(*) from sqlite_master"))) {
            result = damaged(q.lastError()) ? FileCopy::Damaged : FileCopy::NotOurs;
            why = Dialect::describe(q.lastError());
            return;
        }
        q.finish();
        q.prepare(QStringLiteral("vacuum into ?"));
        q.addBindValue(partFile);
        if (!q.exec()) {
            result = damaged(q.lastError()) ? FileCopy::Damaged : FileCopy::Failed;
            why = Dialect::describe(q.lastError());
        }
    }, &why);
    if (!opened) result = FileCopy::Failed;
    if (result != FileCopy::Done) return ended(result, why);

    // The copy stands alone (no write-ahead log beside it) and must hold what it should.
    opened = withFileConnection(partFile, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("pragma journal_mode = delete"))) {
            result = FileCopy::Failed;
            why = Dialect::describe(q.lastError());
            return;
        }
        q.finish();
        if (requiredTable.isEmpty()) return;
        q.prepare(QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = ?"));
        q.addBindValue(requiredTable);
        if (!q.exec() || !q.next() || q.value(0).toInt() == 0) {
            result = FileCopy::NotOurs;
            why = QStringLiteral("文件中没有数据表%1。").arg(requiredTable);
        }
    }, &why);
    if (!opened) result = FileCopy::Failed;
    if (result != FileCopy::Done) return ended(result, why);

    // While another program has the target open, its write-ahead log lies beside it.
    if (QFileInfo::exists(target + QStringLiteral("-wal")))
        return ended(FileCopy::InUse,
                     QStringLiteral("文件%1正被其他程序使用。").arg(QDir::toNativeSeparators(target)));
    syncToDisk(partFile);
    if (std::rename(QFile::encodeName(partFile).constData(), QFile::encodeName(target).constData()) != 0)
        return ended(FileCopy::Failed, QStringLiteral("不能写入文件%1：%2")
                                           .arg(QDir::toNativeSeparators(target), QString::fromLocal8Bit(strerror(errno))));
    part.setAutoRemove(false);
    syncToDisk(to.absolutePath());
    // Companion files of the file replaced belong to it, not to the copy.
    QFile::remove(target + QStringLiteral("-shm"));
    QFile::remove(target + QStringLiteral("-journal"));
    return ended(FileCopy::Done, {});
}

bool withLocalAttached(const QString& mainConnection, const QString& localConnection,
                       const std::function<void(const QString& schema)>& work) {
    if (kind(mainConnection) != DbKind::Sqlite || kind(localConnection) != DbKind::Sqlite) return false;
    if (inTransaction(mainConnection) || inTransaction(localConnection)) return false;
    const QString file = embeddedFile(localConnection);
    if (file.isEmpty() || !QFileInfo(file).isFile() || !isOpen(mainConnection)) return false;
    static const QString schema = QStringLiteral("jywork");
    QSqlDatabase db = handle(mainConnection);
    const auto run = [&db](const QString& sql, const QVariant& value = {}) {
        QSqlQuery q(db);
        if (!q.prepare(sql)) return q.lastError();
        if (value.isValid()) q.addBindValue(value);
        q.exec();
        return q.lastError();
    };
    const auto fail = [](const QSqlError& e) {
        throw DbError(withDetail(QStringLiteral("数据库错误：数据库没有执行这次操作。"), Dialect::describe(e)),
                      Dialect::isBusy(e, DbKind::Sqlite) ? DbError::Kind::Busy : DbError::Kind::Other);
    };
    // Left attached by a detach that failed before (a statement still reading it): the
    // rows would go to whatever file that was.
    run(QStringLiteral("detach database ") + schema);
    if (const QSqlError e = run(QStringLiteral("attach database ? as ") + schema, file); e.isValid()) fail(e);
    // The work database is written as its own connection writes it: no wait for the disk.
    run(QStringLiteral("pragma %1.synchronous = normal").arg(schema));
    const auto detach = [&] { run(QStringLiteral("detach database ") + schema); };
    // A deferred transaction: the main database is only read, so other workstations' writers
    // are not held up.
    if (const QSqlError e = run(QStringLiteral("begin")); e.isValid()) {
        detach();
        fail(e);
    }
    try {
        work(schema);
        if (const QSqlError e = run(QStringLiteral("commit")); e.isValid()) fail(e);
    } catch (...) {
        run(QStringLiteral("rollback"));
        detach();
        throw;
    }
    detach();
    return true;
}

}  // namespace Database

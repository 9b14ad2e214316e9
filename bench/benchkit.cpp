/*
 * Gives the benchmarks a database of their own, sample tables, timing and memory figures, and a
 * common print format. Env sets up the settings and either an SQLite file or a PostgreSQL schema
 * of its own, and takes the schema down at the end. Figures can be set against a floor, such as
 * the same read done with the bare Qt driver, and are printed with their ratio. Memory figures
 * come from /proc, so they need Linux.
 */
#include "bench/benchkit.h"

#include "core/appconnections.h"
#include "core/apppaths.h"
#include "core/db/dialect.h"
#include "core/query.h"
#include "core/rights.h"
#include "core/schema.h"
#include "core/session.h"
#include "core/ui/prompt.h"
#include "core/settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <malloc.h>
#include <cstdio>
#include <limits>

namespace Bench {

namespace {

// A connection apart from the measured ones. It stays open between calls, so that the schema can
// still be dropped once the main connection is closed.
const QString kAdmin = QStringLiteral("bench_admin");

bool adminExec(const ConnParams& p, const QString& sql) {
    // An existing connection is taken up again, as adding one under the same name would replace
    // it. On an open connection the parameters set below have no effect until it is opened anew.
    QSqlDatabase db = QSqlDatabase::contains(kAdmin) ? QSqlDatabase::database(kAdmin)
                                                     : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), kAdmin);
    db.setHostName(p.host);
    db.setPort(p.port);
    db.setUserName(p.user);
    db.setPassword(p.password);
    db.setDatabaseName(p.database);
    const bool opened = db.isOpen();
    if (!opened && !db.open()) {
        std::fprintf(stderr,
                     "cannot reach the PostgreSQL server: %s\n(server, port, login and database from JYCLGL_TEST_PG_HOST, "
                     "JYCLGL_TEST_PG_PORT, JYCLGL_TEST_PG_USER and JYCLGL_TEST_PG_DB, the password from "
                     "JYCLGL_TEST_PG_PASSWORD)\n",
                     qPrintable(db.lastError().text()));
        return false;
    }
    QSqlQuery q(db);
    // The setting lasts for the session, so it is sent only when this call opened the connection.
    if (!opened) q.exec(QStringLiteral("set client_min_messages to warning"));   // no notice per dropped table
    if (!q.exec(sql)) {
        std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

// Reads one figure of the process status in kB, or 0 when the file or the key is missing. From
// "VmRSS:   1234 kB" the key is cut off, the rest trimmed to "1234 kB", and the first word gives
// 1234.
long statusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLong();
    return 0;
}

void row(const QString& what, const QString& figure, const QString& floor) {
    std::printf("%s %s %s\n", qPrintable(what.leftJustified(40)), qPrintable(figure), qPrintable(floor));
}

}  // namespace

Env::Env(bool local) {
    // The folder and name have to be set before the settings path is asked for, so that the run
    // works on settings of its own folder.
    AppPaths::setProgramFolder(m_home.path());
    AppPaths::setProgramName(QStringLiteral("jyclgl"));
    m_settings = std::make_unique<TGlobal>(AppPaths::settingsFile());
    if (qEnvironmentVariable("JYCLGL_TEST_DB") == QStringLiteral("postgres")) {
        m_params.kind = DbKind::Postgres;
        m_params.host = qEnvironmentVariable("JYCLGL_TEST_PG_HOST", QStringLiteral("127.0.0.1"));
        m_params.port = qEnvironmentVariable("JYCLGL_TEST_PG_PORT", QStringLiteral("5432")).toInt();
        m_params.user = qEnvironmentVariable("JYCLGL_TEST_PG_USER", QStringLiteral("postgres"));
        m_params.database = qEnvironmentVariable("JYCLGL_TEST_PG_DB", QStringLiteral("jyclgl"));
        // The login's password, where the server asks for one (else PostgreSQL's own PGPASSWORD
        // or ~/.pgpass, as for psql).
        m_params.password = qEnvironmentVariable("JYCLGL_TEST_PG_PASSWORD");
        // The process id keeps runs on one machine apart: process 4242 works in bench_4242.
        m_params.schema = QStringLiteral("bench_%1").arg(QCoreApplication::applicationPid());
        if (!adminExec(m_params, QStringLiteral("create schema %1").arg(m_params.schema))) return;
        // The settings name the same kind of database as the connection parameters, for code that
        // goes by the settings.
        m_settings->str_dbkind = QStringLiteral("postgres");
    } else {
        m_params.kind = DbKind::Sqlite;
        m_params.sqliteFile = m_home.filePath(QStringLiteral("bench.db"));
    }
    QString error;
    // The local database is opened only on request, and only after the main one has opened and
    // been migrated.
    if (!Schema::openMigrated(kMainDb, m_params, &error) || (local && !Database::openLocal(&error))) {
        std::fprintf(stderr, "cannot open the database: %s\n", qPrintable(error));
        return;
    }
    // Set after the last step that can fail; the early returns above skip it.
    m_ok = true;
    std::printf("database: %s\n", qPrintable(edition()));
}

Env::~Env() {
    // Closed before the schema is dropped, since locks still held by an open session would make
    // the drop wait.
    Database::close(kMainDb);
    Database::close(kLocalDb);
    if (postgres()) {
        adminExec(m_params, QStringLiteral("drop schema if exists %1 cascade").arg(m_params.schema));
        // The false keeps Qt from opening the connection just to close it. The handle is a
        // temporary that ends with this line, because removeDatabase wants no handle left in use.
        QSqlDatabase::database(kAdmin, false).close();
        QSqlDatabase::removeDatabase(kAdmin);
    }
}

// Refreshes the planner's statistics after the tables have been filled, so that measured queries
// are not planned from figures of empty tables.
void settleTables() {
    if (Database::kind(kMainDb) != DbKind::Postgres) {
        Query(kMainDb).sql(QStringLiteral("analyze")).exec();
        return;
    }
    Query tables(kMainDb);
    // The tables are taken one by one from the current schema, as a vacuum without a name would go
    // through the whole database. It must run outside a transaction, which PostgreSQL refuses for
    // vacuum.
    tables.sql(QStringLiteral("select tablename from pg_tables where schemaname = current_schema()")).open();
    for (tables.first(); !tables.eof(); tables.next())
        Query(kMainDb).sql(QStringLiteral("vacuum analyze \"%1\"").arg(tables.str(QStringLiteral("tablename")))).exec();
}

int repeats() {
    bool ok = false;
    // An unset, unreadable, zero or negative value gives 5 rounds, so the loops below run at least
    // once and their starting maximum is replaced.
    const int n = qEnvironmentVariableIntValue("BENCH_REPEATS", &ok);
    return ok && n > 0 ? n : 5;
}

namespace {

// Wall-clock time of one call in milliseconds: 2,500,000 ns give 2.5.
double once(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

}  // namespace

// Takes the fastest round, since other load on the machine only adds time. The function runs once
// per round, so it must bear repeating on the same data.
double bestMs(const std::function<void()>& f) {
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < repeats(); ++i) best = std::min(best, once(f));
    return best;
}

// Floor and figure take turns within each round, so a slow spell of the machine touches both. Each
// keeps its own minimum, and the two may come from different rounds.
Pair bestPair(const std::function<void()>& floor, const std::function<void()>& figure) {
    Pair p{std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    for (int i = 0; i < repeats(); ++i) {
        p.floorMs = std::min(p.floorMs, once(floor));
        p.figureMs = std::min(p.figureMs, once(figure));
    }
    return p;
}

qint64 readWithDriver(const QString& connection, const QString& sql, const QList<QPair<QString, QVariant>>& binds) {
    const DbKind kind = Database::kind(connection);
    QSqlQuery q(Database::handle(connection));
    // Forward-only reading spares the driver from keeping rows for going back, which would add to
    // the floor.
    q.setForwardOnly(true);
    bool ok;
    // Without binds the statement goes straight to the server or file, with no separate prepare
    // step.
    if (binds.isEmpty()) {
        ok = q.exec(Dialect::statement(sql, kind));
    } else {
        ok = q.prepare(Dialect::statement(sql, kind));
        for (const auto& b : binds) q.bindValue(b.first, Dialect::toDb(b.second, kind));
        // A failed prepare is kept in ok, so the statement is not executed and its error is
        // printed below.
        ok = ok && q.exec();
    }
    if (!ok) {
        std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        return 0;
    }
    const int n = q.record().count();
    qint64 values = 0;
    while (q.next())
        for (int i = 0; i < n; ++i) {
            // Each field is really fetched, so the time includes turning it into a QVariant. The
            // test is whether a value could be read, not whether it is non-null.
            const QVariant v = q.value(i);
            values += v.isValid() ? 1 : 0;
        }
    return values;
}

// Estimates the bare payload of a result: 2 bytes per UTF-16 unit of a string, 8 for any other
// value, nothing for NULL. A row with "加油费", a number and a NULL counts 6 + 8 + 0 = 14.
qint64 valueBytes(const Query& q) {
    qint64 bytes = 0;
    const int columns = int(q.fieldNames().size());
    for (int r = 0; r < q.rowCount(); ++r)
        for (int c = 0; c < columns; ++c) {
            const QVariant v = q.valueAt(r, c);
            if (v.isNull()) continue;
            bytes += v.typeId() == QMetaType::QString ? 2 * v.toString().size() : 8;
        }
    return bytes;
}

// VmRSS is the memory resident now; VmHWM below is the highest it has been since the start or the
// last reset.
long rssKb() { return statusKb("VmRSS:"); }
long peakKb() { return statusKb("VmHWM:"); }

// Writing 5 to clear_refs sets the kernel's peak back to the present resident size. That is why
// the trim comes first: unused heap still held would count in the new peak.
void resetPeak() {
    malloc_trim(0);   // memory freed before is handed back, so that what follows shows
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

const TripCostTable kTripCostTables[6] = {
    {"cl_jyjlb", "je", "djh", 3}, {"x_etcxhb", "xhje", "zddjh", 4}, {"x_btqtfyb", "xhje", "zddjh", 2},
    {"cl_ltb", "je", "djh", 1},   {"x_btclwxb", "je", "zddjh", 1}, {"x_btxcb", "je", "zddjh", 1}};

// Each pair is a kind and its direction, 收入 or 支出; only the first row is income. makeDaysAndKinds
// stores the row index as k.
const char* const kLedgerKinds[12][2] = {
    {"运输收入", "收入"}, {"驾驶员工资", "支出"}, {"开发票税费", "支出"}, {"加油费", "支出"},
    {"过路费ETC", "支出"}, {"过路费现金", "支出"}, {"其它收费", "支出"}, {"轮胎费", "支出"},
    {"洗车收费", "支出"}, {"维修收费", "支出"}, {"公里补贴", "支出"}, {"停车费", "支出"},
};

// Fills two helper tables numbered from 0. With 2024-01-01 and 366 days, k runs from 0 to 365 and
// the last date is 2024-12-31. Call it once per database, as creating a table that exists fails.
void makeDaysAndKinds(const QDate& first, int days) {
    const DbKind kind = Database::kind(kMainDb);
    Query(kMainDb).sql(Dialect::ddl(QStringLiteral("create table bench_days (k integer, drq datetime)"), kind)).exec();
    Query(kMainDb)
        .sql(Dialect::ddl(QStringLiteral("create table bench_kinds (k integer, fylb text(20), srbz text(10))"), kind))
        .exec();
    // All rows go in with one commit; otherwise each insert would be a transaction of its own and
    // much slower.
    Transaction tx(kMainDb);
    Query q(kMainDb);
    for (int k = 0; k < days; ++k)
        q.sql(QStringLiteral("insert into bench_days (k, drq) values (:k, :drq)"))
            .bind(QStringLiteral("k"), k)
            .bind(QStringLiteral("drq"), first.addDays(k).startOfDay())
            .exec();
    for (int k = 0; k < int(std::size(kLedgerKinds)); ++k)
        q.sql(QStringLiteral("insert into bench_kinds (k, fylb, srbz) values (:k, :fylb, :srbz)"))
            .bind(QStringLiteral("k"), k)
            .bind(QStringLiteral("fylb"), QString::fromUtf8(kLedgerKinds[k][0]))
            .bind(QStringLiteral("srbz"), QString::fromUtf8(kLedgerKinds[k][1]))
            .exec();
    tx.commit();
}

// The name goes into the SQL text as it stands, so it has to be a fixed table name from the code.
int count(const char* table) {
    return int(Query().sql(QStringLiteral("select count(*) as expr1000 from %1").arg(QString::fromLatin1(table)))
                   .open()
                   .integer(QStringLiteral("expr1000")));
}

// Sets the session values directly in place of a login, with all fleets in scope and the right to
// modify. Prompts are switched to scripted mode first, as nobody is there to answer them.
void actAsClerk() {
    Prompt::setScripted(true);
    SessionUserCode = QStringLiteral("admin");
    SessionFleet = kAllFleets;
    SessionModifyRight = QStringLiteral("有");
}

void heading(const QString& text) { std::printf("\n== %s\n", qPrintable(text)); }

void time(const QString& what, double ms) { row(what, QStringLiteral("%1 ms").arg(ms, 10, 'f', 1), {}); }

// The ratio is figure over floor: 30 ms against 20 ms prints 1.50. A floor of 0 prints 0 instead
// of dividing by it.
void timeVsFloor(const QString& what, double ms, const QString& floorName, double floorMs) {
    row(what, QStringLiteral("%1 ms").arg(ms, 10, 'f', 1),
        QStringLiteral("  %1 %2 ms  ratio %3").arg(floorName.leftJustified(30)).arg(floorMs, 9, 'f', 1)
            .arg(floorMs > 0 ? ms / floorMs : 0, 5, 'f', 2));
}

// Takes kB, as rssKb and peakKb return them, and prints MB: 2048 becomes 2.0.
void memory(const QString& what, double kb) { row(what, QStringLiteral("%1 MB").arg(kb / 1024, 10, 'f', 1), {}); }

void memoryVsFloor(const QString& what, double kb, const QString& floorName, double floorKb) {
    row(what, QStringLiteral("%1 MB").arg(kb / 1024, 10, 'f', 1),
        QStringLiteral("  %1 %2 MB  ratio %3").arg(floorName.leftJustified(30)).arg(floorKb / 1024, 9, 'f', 1)
            .arg(floorKb > 0 ? kb / floorKb : 0, 5, 'f', 2));
}

void note(const QString& what, const QString& text) { row(what, text, {}); }

}  // namespace Bench

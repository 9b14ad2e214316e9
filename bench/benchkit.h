#pragma once
// What the benchmarks share: the database they run on, timing by the fastest of several
// runs, memory from /proc, and one line per figure beside its floor.
//
// The main database is a new SQLite file, or, with JYCLGL_TEST_DB=postgres, a fresh schema
// on the server named by JYCLGL_TEST_PG_HOST/PORT/USER/DB (as the tests use it), dropped
// at the end. BENCH_REPEATS (default 5) sets how many runs a figure takes its best of.
#include "core/db/database.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class Query;
class TGlobal;

namespace Bench {

class Env {
public:
    // Opens the main database, and with `local` the local work database (SQLite on both
    // editions). Schemas registered before (RegisterSubsystemRules) are applied.
    explicit Env(bool local = false);
    ~Env();
    bool ok() const { return m_ok; }
    bool postgres() const { return m_params.kind == DbKind::Postgres; }
    QString edition() const { return postgres() ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"); }
    QString home() const { return m_home.path(); }

private:
    QTemporaryDir m_home;
    std::unique_ptr<TGlobal> m_settings;
    ConnParams m_params;
    bool m_ok = false;
};

int repeats();

// Brings the tables just loaded to the state of a database in use, where autovacuum keeps
// the planner's statistics and the pages' visibility up to date: without it the planner
// guesses, and on PostgreSQL autovacuum works through the fresh rows while the timings run.
// On PostgreSQL the benchmark's own schema only (a database-wide run warns of every system
// table that a login that is no superuser may not vacuum).
void settleTables();
// The fastest of repeats() runs, in milliseconds.
double bestMs(const std::function<void()>& f);
// A figure and its floor, run in turns so that a noisy machine spreads over both; the
// fastest run of each, in milliseconds.
struct Pair {
    double floorMs = 0, figureMs = 0;
};
Pair bestPair(const std::function<void()>& floor, const std::function<void()>& figure);

// The floor of every list: the driver alone reading every value of `sql`, with the
// parameters bound by name. Returns the number of values read.
qint64 readWithDriver(const QString& connection, const QString& sql,
                      const QList<QPair<QString, QVariant>>& binds = {});
// What the values of an open query take as the program holds them: texts two bytes a
// character, numbers and dates eight bytes, nulls nothing.
qint64 valueBytes(const Query& q);

long rssKb();
long peakKb();      // the highest resident size since the last resetPeak()
void resetPeak();    // also hands freed memory back to the system

// The cost tables of a trip with their amount and number columns and the rows each
// generated trip gets (twelve in all).
struct TripCostTable {
    const char* table;
    const char* amount;
    const char* number;
    int perTrip;
};
extern const TripCostTable kTripCostTables[6];
// The ledger's categories (费用类别) with their direction (收入/支出), twelve of them.
extern const char* const kLedgerKinds[12][2];

// Two small tables that generated rows join to, so that one statement fills a table on both
// editions: bench_days (k, drq), `days` days from `first` numbered from 0, and bench_kinds
// (k, fylb, srbz), the ledger's categories numbered from 0.
void makeDaysAndKinds(const QDate& first, int days);
// The rows of a table of the main database.
int count(const char* table);
// The windows run as the administrator of every fleet, with message boxes answered.
void actAsClerk();

void heading(const QString& text);
void time(const QString& what, double ms);
void timeVsFloor(const QString& what, double ms, const QString& floorName, double floorMs);
void memory(const QString& what, double kb);
void memoryVsFloor(const QString& what, double kb, const QString& floorName, double floorKb);
void note(const QString& what, const QString& text);

}  // namespace Bench

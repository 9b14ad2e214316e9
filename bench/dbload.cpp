// Several workstations on one database at once, as separate processes.
//
//   dbload numbers   [--processes 8] [--saves 200]   every process saves numbered records
//   dbload firstopen [--processes 8]                 every process opens a new, empty database
//
// The database is the suite's: JYCLGL_TEST_DB=postgres uses the server of JYCLGL_TEST_PG_*
// (a fresh schema, dropped afterwards), anything else a fresh SQLite file. Prints what each
// run took and exits non-zero on any failed save or open, a duplicate number or a
// migration applied twice. ctest runs both with a small count.

#include "app/subsystemrules.h"
#include "core/apppaths.h"
#include "core/db/dialect.h"
#include "core/numbering.h"
#include "core/query.h"
#include "core/schema.h"
#include "core/session.h"
#include "tests/support/testdb.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

// The worker processes inherit the environment of the process that starts them, so parent and
// workers choose the same kind of database without an argument for it.
bool onPostgres() { return qEnvironmentVariable("JYCLGL_TEST_DB") == QStringLiteral("postgres"); }

// Where the processes meet: a SQLite file or a PostgreSQL schema.
ConnParams target(const QString& where) {
    if (!onPostgres()) {
        ConnParams p;
        p.sqliteFile = where;
        return p;
    }
    // Server, login and database stay those of the tests; the schema alone keeps this run's tables
    // apart from others.
    ConnParams p = TestPgParams();
    p.schema = where;
    return p;
}

// Gives the argument after the first occurrence of `name`, or `def` when the name is absent or is
// the last argument: with "numbers --saves" the default of 200 holds. The value is taken as it
// stands.
QString argAfter(const QStringList& args, const QString& name, const QString& def = {}) {
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : def;
}

// Takes a moment of the system clock, which means the same in every process on the machine, unlike
// a timer started in one of them. A worker that gets here after the moment goes on at once.
void waitUntil(qint64 startMs) {
    const qint64 wait = startMs - QDateTime::currentMSecsSinceEpoch();
    if (wait > 0) QThread::msleep(wait);
}

// One workstation: opens the database and does its part; prints "failed N" and the
// messages of its failures.
int worker(const QStringList& args) {
    // Drops the seven characters of "worker-": "worker-numbers" becomes "numbers", the mode name
    // the parent was given.
    const QString mode = args.at(1).mid(QStringLiteral("worker-").size());
    const ConnParams params = target(argAfter(args, QStringLiteral("--where")));
    const qint64 start = argAfter(args, QStringLiteral("--start")).toLongLong();
    RegisterSubsystemRules();   // the number series; the schemas only where a new database is opened
    if (mode != QStringLiteral("firstopen")) Schema::clearModules();
    // The wait stands before the open, so that in firstopen mode the processes meet in the
    // migrations themselves and not after them.
    waitUntil(start);
    QString error;
    if (!Schema::openMigrated(kMainDb, params, &error)) {
        // A failed open is reported as one failure, with exit code 0: the parent takes a non-zero
        // code for an abnormal end. The message goes on the lines after the count, where
        // runWorkers looks for it.
        std::printf("failed 1\n%s\n", qPrintable(error));
        return 0;
    }
    int failed = 0;
    if (mode == QStringLiteral("numbers")) {
        SessionUserId = QStringLiteral("001");   // one operator on every workstation: the contended case
        const int saves = argAfter(args, QStringLiteral("--saves")).toInt();
        const QString me = argAfter(args, QStringLiteral("--id"));
        for (int i = 0; i < saves; ++i) {
            try {
                // The callback gets the number to use and writes the record under it, with the
                // worker's id in bz. A DbError that leaves this call counts as one failed save,
                // and the loop goes on with the next.
                SaveWithDocumentNo(DocKind::Transport, [&](const QString& djh) {
                    Query q;
                    q.sql(QStringLiteral("insert into cl_ysb (djh, bz) values (:djh, :bz)"))
                        .bind(QStringLiteral("djh"), djh)
                        .bind(QStringLiteral("bz"), me)
                        .exec();
                });
            } catch (const DbError& e) {
                // Every failure is counted but only the first three are printed. They go to
                // stderr, because the parent parses stdout for the "failed N" line.
                if (++failed <= 3) std::fprintf(stderr, "%s\n", qPrintable(e.message()));
            }
        }
    }
    Database::close(kMainDb);
    std::printf("failed %d\n", failed);
    return 0;
}

// Starts the workers at one moment and adds up their failures.
int runWorkers(const QString& mode, int processes, const QStringList& extra, const QString& where) {
    // The moment is fixed before the first process starts and leaves them 1.5 seconds to load.
    // run() takes the same 1.5 seconds off its measured time, so the two numbers must change
    // together.
    const qint64 start = QDateTime::currentMSecsSinceEpoch() + 1500;
    QList<QProcess*> procs;
    for (int i = 0; i < processes; ++i) {
        auto* p = new QProcess;
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The program starts itself again. The mode must be the first argument, since main() tells
        // a worker by it; the order of the named ones is free, as argAfter searches for them.
        p->start(QCoreApplication::applicationFilePath(),
                 QStringList{QStringLiteral("worker-") + mode, QStringLiteral("--where"), where, QStringLiteral("--start"),
                             QString::number(start), QStringLiteral("--id"), QString::number(i)} +
                     extra);
        procs << p;
    }
    int failed = 0;
    for (QProcess* p : procs) {
        // Waits without a time limit. Waiting for them one after another costs nothing, since the
        // total is complete only when the slowest has ended.
        p->waitForFinished(-1);
        const QString out = QString::fromUtf8(p->readAllStandardOutput());
        const qsizetype at = out.indexOf(QStringLiteral("failed "));
        // A worker without a report line, or with a non-zero exit code, counts as one failure
        // however many saves it had made.
        if (p->exitCode() != 0 || at < 0) {
            std::printf("a worker ended abnormally: %s\n", qPrintable(out));
            ++failed;
        } else {
            // Skips the seven characters of "failed " and reads to the end of the line: "failed 1"
            // followed by a message line adds 1, and the message is printed below.
            failed += out.mid(at + 7).section(u'\n', 0, 0).toInt();
            const QString rest = out.mid(at).section(u'\n', 1).trimmed();
            if (!rest.isEmpty()) std::printf("%s\n", qPrintable(rest));
        }
        delete p;
    }
    return failed;
}

// Reads one whole number from the first row; the statement must name its column expr1000.
int scalar(const QString& sql) {
    Query q;
    q.sql(sql).open();
    return int(q.integer(QStringLiteral("expr1000")));
}

int run(const QStringList& args) {
    const QString mode = args.value(1);
    if (mode != QStringLiteral("numbers") && mode != QStringLiteral("firstopen")) {
        std::fprintf(stderr, "usage: dbload numbers|firstopen [--processes N] [--saves N]\n");
        return 2;
    }
    RegisterSubsystemRules();   // the number series; the schemas only where a new database is opened
    if (mode != QStringLiteral("firstopen")) Schema::clearModules();
    const int processes = argAfter(args, QStringLiteral("--processes"), QStringLiteral("8")).toInt();
    const int saves = argAfter(args, QStringLiteral("--saves"), QStringLiteral("200")).toInt();

    QTemporaryDir dir;
    AppPaths::setProgramFolder(dir.path());
    // The process id in the schema name keeps two runs on the same server apart.
    const QString where = onPostgres()
                              ? QStringLiteral("load_%1").arg(QCoreApplication::applicationPid())
                              : dir.filePath(QStringLiteral("dat/jyclgl.db"));
    if (onPostgres()) {
        const QString e = TestPgAdminExec(QStringLiteral("create schema %1").arg(where));
        if (!e.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(e));
            return 1;
        }
    }
    QStringList extra;
    int expectedRows = 0;
    // The table and its index are made once, before any worker starts. In firstopen mode nothing
    // is opened here, because the workers must find the database still empty.
    if (mode == QStringLiteral("numbers")) {
        QString error;
        if (!Schema::openMigrated(kMainDb, target(where), &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        const DbKind kind = Database::kind(kMainDb);
        Query().sql(Dialect::ddl(QStringLiteral("create table cl_ysb (iid IDENTITY, djh text(16), bz text(20))"), kind)).exec();
        Query().sql(DocumentNoIndexDdl(DocKind::Transport)).exec();
        Database::close(kMainDb);
        extra = QStringList{QStringLiteral("--saves"), QString::number(saves)};
        // The defaults give 8 x 200 = 1600 rows, which the count after the run must match.
        expectedRows = processes * saves;
    }

    QElapsedTimer t;
    t.start();
    const int failed = runWorkers(mode, processes, extra, where);
    const double secs = t.elapsed() / 1000.0 - 1.5;

    QString error;
    // Starts from the workers' own reports; the checks below can turn a success into a failure but
    // not the reverse.
    int status = failed == 0 ? 0 : 1;
    // In firstopen mode this is one more open of a database already migrated, so a migration
    // applied again here would show in the counts below too.
    if (!Schema::openMigrated(kMainDb, target(where), &error)) {
        std::printf("cannot open the database afterwards: %s\n", qPrintable(error));
        status = 1;
    } else if (mode == QStringLiteral("numbers")) {
        const int rows = scalar(QStringLiteral("select count(*) as expr1000 from cl_ysb"));
        const int distinct = scalar(QStringLiteral("select count(distinct djh) as expr1000 from cl_ysb"));
        std::printf("%s: %d processes x %d saves in %.1f s (%.0f saves/s): %d failed, %d rows, %d duplicate numbers\n",
                    onPostgres() ? "PostgreSQL" : "SQLite", processes, saves, secs, expectedRows / std::max(secs, 0.001),
                    failed, rows, rows - distinct);
        // The row count finds saves that were lost without an error, the distinct count finds
        // numbers given twice: 1600 rows with 1598 distinct numbers print 2 duplicates and fail.
        // SQL leaves nulls out of a distinct count, so a row without a number fails as well.
        if (rows != expectedRows || rows != distinct) status = 1;
    } else {
        const int applied = scalar(QStringLiteral("select count(*) as expr1000 from schema_migrations"));
        const int distinct = scalar(QStringLiteral("select count(distinct id) as expr1000 from schema_migrations"));
        std::printf("%s: %d processes opened a new database at once in %.1f s: %d failed, %d migrations recorded, %d twice\n",
                    onPostgres() ? "PostgreSQL" : "SQLite", processes, secs, failed, applied, applied - distinct);
        // Without the test for zero, an empty migrations table would pass, as 0 equals 0.
        if (applied != distinct || applied == 0) status = 1;
    }
    // The connection is closed before its schema is dropped, and on SQLite before the temporary
    // folder goes at the end of this function.
    Database::close(kMainDb);
    if (onPostgres()) TestPgAdminExec(QStringLiteral("drop schema if exists %1 cascade").arg(where));
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1).startsWith(QStringLiteral("worker-"))) return worker(args);
    return run(args);
}

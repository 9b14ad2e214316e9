// The import of a large fuel-card statement: a generated 20,000-line workbook imported
// (read, checked, written in one transaction with the ledger rows and card debits), beside
// the bare inserts of the same fuel and ledger rows through one prepared statement each.
//   build/bench/fuelimport_bench [lines]
#include "app/subsystemrules.h"
#include "bench/benchkit.h"
#include "core/biff2writer.h"
#include "core/formats.h"
#include "core/query.h"
#include "core/rights.h"
#include "core/session.h"
#include "core/tablewrite.h"
#include "core/workbook.h"
#include "running/fuelimport.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace {

void generate(const QString& file, int lines) {
    QStringList titles;
    for (int c = 1; c <= 14; ++c) titles << QStringLiteral("列%1").arg(c);
    QVector<QVector<QVariant>> rows;
    rows.reserve(lines);
    for (int i = 0; i < lines; ++i) {
        QVector<QVariant> r(14);
        r[0] = QStringLiteral("T%1").arg(i, 6, 10, QLatin1Char('0'));
        r[1] = QStringLiteral("K%1").arg(i % 50);
        r[5] = 100.0 + i % 400;
        r[9] = QDate(2024, 1, 1).addDays(i % 300).toString(Qt::ISODate);
        r[10] = QStringLiteral("加油站%1").arg(i % 30);
        r[11] = QStringLiteral("0#");
        r[13] = 10.0 + i % 60;
        rows << r;
    }
    QString error;
    if (!WriteXlsSheet(file, titles, rows, &error)) std::fprintf(stderr, "%s\n", qPrintable(error));
}

// The same rows, every column the import writes, without reading, checking or replacing
// anything.
void bareInserts(int lines) {
    Transaction tx(kMainDb);
    // The deletes are part of every run, so that each one starts from empty tables, whatever the
    // import or an earlier run left in them.
    Query(kMainDb).sql(QStringLiteral("delete from cl_jyjlb")).exec();
    Query(kMainDb).sql(QStringLiteral("delete from cl_xhmxb")).exec();
    // The column lists are the import's own, so the values below must follow their order and
    // number; a column added there needs a value here.
    RowInserter fuel(QStringLiteral("cl_jyjlb"), FuelImport::FillColumns());
    RowInserter ledger(QStringLiteral("cl_xhmxb"), FuelImport::LedgerColumns());
    const QString none = QStringLiteral("");
    for (int i = 0; i < lines; ++i) {
        const QDateTime d = QDate(2024, 1, 1).addDays(i % 300).startOfDay();
        const QString serial = QStringLiteral("T%1").arg(i, 6, 10, QLatin1Char('0'));
        const double je = 100.0 + i % 400, jyl = 10.0 + i % 60;
        fuel.insert({none, QStringLiteral("加油站%1").arg(i % 30), d, QStringLiteral("油卡"), QStringLiteral("K%1").arg(i % 50),
                     QStringLiteral("0#"), je / jyl, je, jyl, 0.0, 0.0, 0.0, 0.0, none, serial, none, 0.0, 0.0, 0.0,
                     serial});
        ledger.insert({qint64(i + 1), none, d, QStringLiteral("加油费"), je, none, QStringLiteral("op1"), none, none,
                       QStringLiteral("支出"), none});
    }
    tx.commit();
}

}  // namespace

int main(int argc, char** argv) {
    UseCachedLocalTimeZone();
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 20000;
    // Must come before Env, which applies the schemas registered by then.
    RegisterSubsystemRules();
    Bench::Env env;
    if (!env.ok()) return 1;
    SessionFleet = kAllFleets;
    SessionUserCode = QStringLiteral("op1");
    // Cards K0 to K49 are those that `i % 50` gives in the workbook. With 20,000 lines each card
    // gets 400 of them, for K49 129,600 in all, so the balance of 1,000,000 covers a whole run.
    for (int k = 0; k < 50; ++k)
        Query(kMainDb)
            .sql(QStringLiteral("insert into cl_ykxxb(ykbh, dqye) values(:k, 1000000)"))
            .bind(QStringLiteral("k"), QStringLiteral("K%1").arg(k))
            .exec();
    const QString file = QDir(env.home()).filePath(QStringLiteral("statement.xls"));
    // Written once, outside the timed parts, so the figures hold no time for making the workbook.
    generate(file, lines);
    std::printf("statement lines: %d (%s)\n", lines, qPrintable(env.edition()));

    Bench::heading(QStringLiteral("fuel statement import"));
    // The floor is the first argument and the import the second; exchanged, they would be printed
    // under each other's names.
    const Bench::Pair p = Bench::bestPair([&] { bareInserts(lines); },
                                          [&] { FuelImport::Run(FuelImport::Kind::Fuel, file); });
    Bench::timeVsFloor(QStringLiteral("导入加油记录 (read, check, replace, ledger, cards)"), p.figureMs,
                       QStringLiteral("bare inserts of the fuel and ledger rows"), p.floorMs);
    // Reads the same file without importing it, to show how much of the figure above is reading.
    Bench::time(QStringLiteral("  of which reading the workbook"), Bench::bestMs([&] { Workbook::read(file); }));
    return 0;
}

/*
 * Brings a statement workbook into the database, either as fuel fills or as card top-ups. Run
 * reads and parses the whole file first and only then opens one transaction, in which importFuel
 * or importTopUps writes the lines, so a failure leaves nothing half imported. Each row keeps its
 * statement serial in drxh; rows already stored under a serial of the statement are removed first,
 * which makes a repeated import replace and not double. Fills also carry money: old amounts return
 * to their cards, new ones are charged, and each fill gets a ledger row tied to its iid.
 */
#include "running/fuelimport.h"

#include "running/fuelstatement.h"

#include "core/db/database.h"
#include "core/helpers.h"
#include "core/inputerror.h"
#include "core/ledger.h"
#include "core/money.h"
#include "core/query.h"
#include "core/search.h"
#include "core/session.h"
#include "core/tablewrite.h"
#include "core/workbook.h"
#include "masterdata/fuelcards.h"
#include "costs/costlines.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace FuelImport {

namespace {

const QString kTopUpPayment = QStringLiteral("充值金额");

// The most characters a column of `table` takes (0: no limit); the smaller of two columns
// that store one text.
int lengthOf(const QString& table, const QString& column, const QString& also = {}) {
    const int a = Database::textLength(kMainDb, table, column);
    const int b = also.isEmpty() ? 0 : Database::textLength(kMainDb, table, also);
    // A length of 0 or less means no limit, so the other one decides: 50 and 0 give 50, 50 and 30
    // give 30, and 0 and 0 stay without limit.
    return a <= 0 ? b : b <= 0 ? a : std::min(a, b);
}

// Where the import stores the texts of a statement's columns.
TextLimits textLimits(Kind kind) {
    if (kind == Kind::Fuel) {
        const QString t = QStringLiteral("cl_jyjlb");
        // The serial is stored both as the remark and in drxh, so it has to fit the shorter of the
        // two.
        return {{Serial, lengthOf(t, QStringLiteral("Bz"), QStringLiteral("drxh"))},
                {Card, lengthOf(t, QStringLiteral("Ykbh"))},
                {Station, lengthOf(t, QStringLiteral("Yqzmc"))},
                {Grade, lengthOf(t, QStringLiteral("Ylbh"))}};
    }
    const QString t = QStringLiteral("cl_ykczb");
    return {{Serial, lengthOf(t, QStringLiteral("Bz"), QStringLiteral("drxh"))}, {Card, lengthOf(t, QStringLiteral("Ykbh"))}};
}

// The rows an earlier import of these lines wrote, by transaction number.
QHash<QString, QList<qint64>> earlierRows(const QString& table, const QStringList& columns,
                                          const std::function<void(const Query&)>& each) {
    // The map holds every row of the table that has a serial, not just those of this statement;
    // the callers pick out theirs. The value is a list because several rows may share one serial.
    QHash<QString, QList<qint64>> rows;
    Query q;
    q.sql(QStringLiteral("select iid, drxh, %1 from %2 where drxh is not null ").arg(columns.join(QLatin1Char(',')), table))
        .open();
    for (q.first(); !q.eof(); q.next()) {
        // Rows entered by hand may hold an empty text instead of Null; they must not count as
        // imported.
        if (q.str(QStringLiteral("drxh")).isEmpty()) continue;
        rows[q.str(QStringLiteral("drxh"))] << q.integer(QStringLiteral("iid"));
        if (each) each(q);
    }
    return rows;
}

// Deletes the rows of `head` ("delete from t where ... and iid in") whose ids are listed, a
// hundred to a statement.
void deleteListed(const QString& head, const QList<qint64>& ids, const QList<QPair<QString, QVariant>>& binds = {}) {
    const int chunk = 100;
    for (int at = 0; at < ids.size(); at += chunk) {
        // 250 ids are deleted in statements of 100, 100 and 50. With an empty list the loop does
        // not run, so no statement with empty brackets is built.
        const int n = int(qMin<qsizetype>(chunk, ids.size() - at));
        QStringList marks;
        for (int i = 0; i < n; ++i) marks << QStringLiteral(":i%1").arg(i);
        Query q;
        q.sql(head + QStringLiteral(" (") + marks.join(QLatin1Char(',')) + QStringLiteral(")"));
        // Each chunk is a new query, so the fixed parameters are bound again every time.
        for (const auto& b : binds) q.bind(b.first, b.second);
        for (int i = 0; i < n; ++i) q.bind(QStringLiteral("i%1").arg(i), ids.at(at + i));
        q.exec();
    }
}

// A text column's value: empty, never Null (a Null plate would fall out of every list).
QString text(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

void importFuel(const QList<Line>& lines, Result& result, const std::function<void(int, int)>& progress) {
    // One import at a time: the new rows are found again by their ids after the last one.
    Database::holdLock(kMainDb, QStringLiteral("fuel import"));
    // Collected first so that each stored row can be tested against the whole statement in one
    // pass.
    QSet<QString> serials;
    for (const Line& l : lines) serials.insert(l.serial);
    // The earlier import of these lines goes, and what it took from each card goes back.
    QHash<QString, double> refunds;
    QList<qint64> replaced;
    // The amounts are added up while the old rows still exist. Two old fills of 300 and 200 on one
    // card become a single refund of 500; rows not paid by card are deleted without a refund.
    earlierRows(QStringLiteral("cl_jyjlb"), {QStringLiteral("ykbh"), QStringLiteral("fkfs"), QStringLiteral("je")},
                [&](const Query& q) {
                    if (!serials.contains(q.str(QStringLiteral("drxh")))) return;
                    replaced << q.integer(QStringLiteral("iid"));
                    if (q.str(QStringLiteral("fkfs")) == Costs::kCard && !q.str(QStringLiteral("ykbh")).isEmpty())
                        refunds[q.str(QStringLiteral("ykbh"))] += q.num(QStringLiteral("je"));
                });
    for (auto i = refunds.constBegin(); i != refunds.constEnd(); ++i) FuelCards::RefundCard(i.key(), i.value());
    // The fee kind is part of the condition because riid alone does not identify a fuel row in the
    // ledger; rows of other kinds with the same number must stay.
    deleteListed(QStringLiteral("delete from cl_xhmxb where fylb= :fylb and riid in"), replaced,
                 {{QStringLiteral("fylb"), Costs::kFuelFee}});
    deleteListed(QStringLiteral("delete from cl_jyjlb where iid in"), replaced);

    Query last;
    last.sql(QStringLiteral("select max(iid) as expr1000 from cl_jyjlb")).open();
    // Must be read before the first insert: rows above this id are taken to be the ones written
    // below.
    const qint64 before = last.integer(QStringLiteral("expr1000"));
    // Each line is counted twice, once for its fill and once for its ledger row, so 50 lines make
    // 100 steps.
    const int total = int(lines.size()) * 2;
    int done = 0;
    // The rows belong to the importing clerk's fleet: his own when he is bound to one, else
    // the current fleet.
    const QString fleet = text(Search::ScopedFleet().value_or(CurrentFleet));
    RowInserter fuel(QStringLiteral("cl_jyjlb"), FillColumns());
    for (const Line& l : lines) {
        // The values follow the order of FillColumns. The plate stays empty and the readings 0,
        // and the unit price is derived: 300 for 40 litres gives 7.5. The day is stored without
        // its time, while the ledger row below keeps the full date.
        fuel.insert({text({}), text(l.station), l.date.date().startOfDay(), Costs::kCard, text(l.card),
                     text(l.grade), RoundTo(2, l.amount / l.litres), l.amount, l.litres, 0.0, 0.0, 0.0, 0.0, text({}),
                     l.serial, fleet, 0.0, 0.0, 0.0, l.serial});
        if (progress) progress(++done, total);
    }
    // The new rows by transaction number, in the order they were written.
    QHash<QString, QList<qint64>> written;
    last.sql(QStringLiteral("select iid, drxh from cl_jyjlb where iid> :iid and drxh is not null order by iid"))
        .bind(QStringLiteral("iid"), before)
        .open();
    for (last.first(); !last.eof(); last.next()) written[last.str(QStringLiteral("drxh"))] << last.integer(QStringLiteral("iid"));
    RowInserter ledger(Ledger::kTable, LedgerColumns());
    QHash<QString, double> charges;
    for (const Line& l : lines) {
        // A reference, so that an id taken below is used up. If two lines share a serial, the
        // first gets the lower id and the second the next one.
        QList<qint64>& ids = written[l.serial];
        // Every line was just written under its serial; anything else is no import to keep.
        if (ids.isEmpty())
            throw InputError{QStringLiteral("第%1行的加油记录写入后找不到，没有导入任何记录。").arg(l.row)};
        const qint64 iid = ids.takeFirst();
        // The values follow the order of LedgerColumns; the first one, riid, ties the row to its
        // fill.
        ledger.insert({iid, text({}), l.date, Costs::kFuelFee, l.amount, text({}), SessionUserCode, fleet,
                       text({}), Ledger::kExpense, text({})});
        // Summed per card so that each card is charged once after all rows are written. A line
        // without a card number charges nothing.
        if (!l.card.isEmpty()) charges[l.card] = Money::exact(charges[l.card] + l.amount);
        ++result.imported;
        if (progress) progress(++done, total);
    }
    for (auto i = charges.constBegin(); i != charges.constEnd(); ++i) FuelCards::ChargeCard(i.key(), i.value());
}

void importTopUps(const QList<Line>& lines, Result& result, const std::function<void(int, int)>& progress) {
    // Read once before the loop, so a row inserted below is not taken for an earlier one when a
    // serial comes up again.
    const auto earlier = earlierRows(QStringLiteral("cl_ykczb"), {QStringLiteral("ykbh")}, {});
    int done = 0;
    // The order of the lines matters: each imported one overwrites the card's balance, so top-ups
    // ending at 500 and then 800 leave 800. As the balance is set and not added to, a repeated
    // import does not raise it twice.
    for (const Line& l : lines) {
        // Deleting comes before the check on imported, so a line that is not to be imported still
        // removes the row stored under its serial.
        for (const qint64 iid : earlier.value(l.serial)) DeleteRows(QStringLiteral("cl_ykczb"), {{QStringLiteral("iid"), iid}});
        // Counted before lines are passed over, so the bar reaches its end even when some are.
        if (progress) progress(++done, int(lines.size()));
        if (!l.imported) continue;
        Query card;
        // A card missing from the card table still gets its top-up row, with an empty unit; the
        // balance update at the end then finds no row to change.
        card.sql(QStringLiteral("select ykdw from cl_ykxxb where ykbh= :ykbh ")).bind(QStringLiteral("ykbh"), l.card).open();
        InsertRow(QStringLiteral("cl_ykczb"), {{QStringLiteral("Ykbh"), l.card},
                                               {QStringLiteral("ykdw"), card.isEmpty() ? QString() : card.str(QStringLiteral("ykdw"))},
                                               {QStringLiteral("Czqje"), 0.0},
                                               {QStringLiteral("czje"), l.amount},
                                               {QStringLiteral("czhje"), l.after},
                                               {QStringLiteral("Bz"), l.serial},
                                               {QStringLiteral("drq"), l.date.date().startOfDay()},
                                               {QStringLiteral("jsr"), SessionUserCode},
                                               {QStringLiteral("fkfs"), kTopUpPayment},
                                               {QStringLiteral("drxh"), l.serial}});
        // The statement's balance after the top-up is the card's balance.
        Query(kMainDb)
            .sql(QStringLiteral("update cl_ykxxb set dqye= :dqye where ykbh= :ykbh "))
            .bind(QStringLiteral("dqye"), l.after)
            .bind(QStringLiteral("ykbh"), l.card)
            .exec();
        ++result.imported;
    }
}

}  // namespace

Result Run(Kind kind, const QString& file, const std::function<void(int done, int total)>& progress) {
    // One bar for the whole import: reading the file takes the first part, writing the rest.
    const int readPart = kProgressSteps * 2 / 5;
    const auto tell = [&](qint64 done, qint64 total, int from, int to) {
        // Maps progress within one phase onto the whole bar: 25 of 50 in a phase from 40 to 100
        // shows 70. A total of 0 reports nothing, which avoids a division by zero, and the clamp
        // keeps a phase inside its part.
        if (progress && total > 0) progress(from + int((to - from) * std::clamp<qint64>(done, 0, total) / total), kProgressSteps);
    };
    WorkbookLimits limits;
    limits.rows = kMaxRows;
    limits.bytes = kMaxBytes;
    limits.progress = [&](qint64 done, qint64 total) { tell(done, total, 0, readPart); };
    tell(0, 1, 0, readPart);
    const Workbook wb = Workbook::read(file, limits);
    // Fills the reading part completely, whatever the reader last reported.
    tell(1, 1, 0, readPart);
    Result result;
    // Parsing happens outside the transaction, so a statement that cannot be read fails before any
    // row is touched.
    const QList<Line> lines = ReadLines(kind, wb, textLimits(kind), &result.skipped);
    const auto written = [&](int done, int total) { tell(done, total, readPart, kProgressSteps); };
    RunInTransaction([&] {
        // The counts are built in a local result and handed over only at the end, so a body that
        // throws leaves no partial count behind.
        Result r;
        r.skipped = result.skipped;
        if (kind == Kind::Fuel)
            importFuel(lines, r, written);
        else
            importTopUps(lines, r, written);
        result = r;
    });
    return result;
}

// importFuel inserts its values by position, so a column added or moved here needs the same change
// in its value list.
const QStringList& FillColumns() {
    static const QStringList columns = {
        QStringLiteral("Cphm"),  QStringLiteral("Yqzmc"), QStringLiteral("Jydrq"),  QStringLiteral("Fkfs"),
        QStringLiteral("Ykbh"),  QStringLiteral("Ylbh"),  QStringLiteral("Dj"),     QStringLiteral("Je"),
        QStringLiteral("Jyl"),   QStringLiteral("Bclc"),  QStringLiteral("Sclc"),   QStringLiteral("scxc"),
        QStringLiteral("Scyh"),  QStringLiteral("jyJsr"), QStringLiteral("Bz"),     QStringLiteral("sscd"),
        QStringLiteral("jyqkye"), QStringLiteral("jyhkye"), QStringLiteral("scbglyh"), QStringLiteral("drxh")};
    return columns;
}

// Bound by position to the ledger insert in importFuel; both lists must change together.
const QStringList& LedgerColumns() {
    static const QStringList columns = {QStringLiteral("riid"),  QStringLiteral("Cphm"), QStringLiteral("Fsrq"),
                                        QStringLiteral("Fylb"),  QStringLiteral("Je"),   QStringLiteral("Jsrxm"),
                                        QStringLiteral("Czy"),   QStringLiteral("sscd"), QStringLiteral("rsqdh"),
                                        QStringLiteral("srbz"),  QStringLiteral("djh")};
    return columns;
}

QString ResultMessage(const Result& r) {
    return QStringLiteral("导入成功\n共导入%1条记录，跳过%2行。").arg(r.imported).arg(r.skipped);
}

}  // namespace FuelImport

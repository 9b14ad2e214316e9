/*
 * Draws document numbers and saves rows under them so that concurrent saves do not end up with the
 * same one. A series must be registered for a kind before a number of that kind is asked for.
 * NextDocumentNo just reads the highest stored number and adds one, so its result is a proposal
 * and reserves nothing. SaveWithDocumentNo locks, checks or redraws the number, and runs the
 * caller's write in one transaction, with a fresh number after a unique violation.
 */
#include "core/numbering.h"

#include "core/query.h"
#include "core/savemarks.h"
#include "core/session.h"

#include <map>

namespace {

std::map<int, DocSeries>& series() {
    static std::map<int, DocSeries> s;
    return s;
}

constexpr int kMaxCounter = 99999;
// The first attempt may use the proposed number, the other two draw a new one.
constexpr int kAttempts = 3;

QString baseOf(const DocSeries& s, const QDate& day) {
    return QString::fromLatin1(s.prefix) + day.toString(QStringLiteral("yyMMdd")) + SessionUserId;
}

// The next number after `after` within the same base.
QString successor(const QString& base, const QString& highest) {
    if (highest.isEmpty()) return base + QStringLiteral("00001");
    bool ok = false;
    // Offset 11 skips prefix, date and operator ID (2 + 6 + 3), so these must keep their lengths.
    // A counter of 00041 is read as 41 and written back as 00042.
    const int counter = highest.mid(11, 5).toInt(&ok);
    if (!ok) throw DbError(QStringLiteral("单据号“%1”格式不对，无法生成新单据号！").arg(highest));
    // A sixth digit would break the order: as text, 100000 ranks below 99999, and max() would stop
    // finding the highest number.
    if (counter >= kMaxCounter)
        throw DbError(QStringLiteral("单据号%1今天已用完（最多99999个），无法生成新单据号！").arg(base));
    return base + QStringLiteral("%1").arg(counter + 1, 5, 10, QLatin1Char('0'));
}

}  // namespace

namespace Numbering {
// Registering a kind again replaces its earlier series.
void addSeries(const DocSeries& s) { series()[int(s.kind)] = s; }
}  // namespace Numbering

const DocSeries& docSeries(DocKind kind) {
    const auto it = series().find(int(kind));
    if (it == series().end())
        throw DbError(QStringLiteral("单据号类别%1没有登记，无法生成单据号！").arg(int(kind)));
    return it->second;
}

QString NextDocumentNo(DocKind kind, const QDate& day, const QString& connection) {
    const DocSeries& s = docSeries(kind);
    const QString base = baseOf(s, day);
    const QString column = QString::fromLatin1(s.column);
    Query qlsh(connection);
    // All three %1 become the column name, the last one as the name of the parameter, so bind()
    // has to use that name too. Zero padding makes the highest text also the highest counter.
    qlsh.sql(QStringLiteral("select max(%1) as expr1000 from %2 where %1 like :%1")
                 .arg(column, QString::fromLatin1(s.table)))
        .bind(column, base + QStringLiteral("%"))
        .open();
    const QString highest = qlsh.str(QStringLiteral("expr1000")).trimmed();
    return successor(base, highest);
}

namespace {

// Numbers of one column and day are taken one save at a time: a second workstation saving
// the same kind waits here until the first one has committed, then sees its number.
void lockNumbers(const DocSeries& s, const QString& yyMMdd, const QString& connection) {
    // The key holds neither prefix nor operator, so kinds that number the same column wait for
    // each other.
    Database::holdLock(connection, QStringLiteral("docno:%1.%2:%3").arg(QString::fromLatin1(s.table),
                                                                      QString::fromLatin1(s.column), yyMMdd));
}

// The answer holds until the write only if the lock for the number's day is already held.
bool taken(const DocSeries& s, const QString& number, const QString& connection) {
    Query q(connection);
    q.sql(QStringLiteral("select count(*) as expr1000 from %1 where %2 = :%2")
              .arg(QString::fromLatin1(s.table), QString::fromLatin1(s.column)))
        .bind(QString::fromLatin1(s.column), number)
        .open();
    return q.integer(QStringLiteral("expr1000")) > 0;
}

}  // namespace

// After a unique violation write is called again with another number, so it should leave no
// effects outside the transaction.
QString SaveWithDocumentNo(DocKind kind, const std::function<void(const QString&)>& write,
                           const QString& proposed, const QString& connection) {
    const DocSeries& s = docSeries(kind);
    // The number the form showed names the entry: saved again after a commit that went
    // unanswered, the number that save took is looked for first (core/savemarks.h).
    const QString key = QStringLiteral("docno:%1:%2").arg(int(kind)).arg(proposed);
    // Without a proposed number the key would be the same for every entry of the kind, so no mark
    // is looked for or written.
    const bool marked = !proposed.isEmpty();
    if (marked) SaveMarks::requireNotDone(key, connection);
    QString saved;
    for (int attempt = 0;; ++attempt) {
        try {
            RunInTransaction(
                [&] {
                    // Read anew in each attempt, so a retry after midnight takes a number of the
                    // new day.
                    const QDate today = QDate::currentDate();
                    QString number = attempt == 0 ? proposed : QString();
                    // The lock is for the day inside the number (characters 3 to 8), which is
                    // yesterday's if the form was opened before midnight. It comes before taken()
                    // so that no other save can slip in between.
                    if (!number.isEmpty()) lockNumbers(s, number.mid(2, 6), connection);
                    if (number.isEmpty() || taken(s, number, connection)) {
                        lockNumbers(s, today.toString(QStringLiteral("yyMMdd")), connection);
                        number = NextDocumentNo(kind, today, connection);
                    }
                    write(number);
                    saved = number;
                    // Noted in the same transaction as the row, so a mark cannot exist without its
                    // number.
                    if (marked)
                        SaveMarks::note(key, QString::fromLatin1(s.table), QString::fromLatin1(s.column), number,
                                        number, connection);
                },
                connection);
            SaveMarks::numberSaved(saved);
            return saved;
        } catch (const DbError& e) {
            // The unique index stays the guard: a number written past the lock (a program
            // without it, a row typed in by hand) costs one more try, never a duplicate.
            if (!e.isUniqueViolation() || attempt + 1 >= kAttempts || Database::inTransaction(connection)) throw;
        }
    }
}

// Kinds that share a table and column yield the same statement, and "if not exists" lets it run
// repeatedly.
QString DocumentNoIndexDdl(DocKind kind) {
    const DocSeries& s = docSeries(kind);
    return QStringLiteral("create unique index if not exists ux_%1_%2 on %1 (%2)")
        .arg(QString::fromLatin1(s.table), QString::fromLatin1(s.column));
}

// These generators draw for today on the main database and take no lock: two calls before a save
// return the same number.
QString NewInvoiceNo() { return NextDocumentNo(DocKind::Invoice); }
QString NewFinanceNo() { return NextDocumentNo(DocKind::Finance); }
QString NewCarWashNo() { return NextDocumentNo(DocKind::CarWash); }
QString NewTripRepairNo() { return NextDocumentNo(DocKind::TripRepair); }
QString NewTripOtherFeeNo() { return NextDocumentNo(DocKind::TripOtherFee); }
QString NewOtherReminderNo() { return NextDocumentNo(DocKind::OtherReminder); }
QString NewTripFuelNo() { return NextDocumentNo(DocKind::TripFuel); }
QString NewEtcUsageNo() { return NextDocumentNo(DocKind::EtcUsage); }
QString NewEtcNo() { return NextDocumentNo(DocKind::Etc); }
QString NewAffiliationNo() { return NextDocumentNo(DocKind::Affiliation); }
QString NewInsuranceNo() { return NextDocumentNo(DocKind::Insurance); }
QString NewInspectionNo() { return NextDocumentNo(DocKind::Inspection); }
QString NewViolationNo() { return NextDocumentNo(DocKind::Violation); }
QString NewFeeNo() { return NextDocumentNo(DocKind::Fee); }
QString NewTyreNo() { return NextDocumentNo(DocKind::Tyre); }
QString NewRepairNo() { return NextDocumentNo(DocKind::Repair); }
QString NewFuelNo() { return NextDocumentNo(DocKind::Fuel); }
QString NewTransportNo() { return NextDocumentNo(DocKind::Transport); }
QString NewSecondMaintenanceNo() { return NextDocumentNo(DocKind::SecondMaintenance); }
QString NewInspectionSerialNo() { return NextDocumentNo(DocKind::InspectionSerial); }
QString NewRepaymentNo() { return NextDocumentNo(DocKind::Repayment); }
QString NewDebtNo() { return NextDocumentNo(DocKind::Debt); }
QString NewDispatchNo() { return NextDocumentNo(DocKind::Dispatch); }

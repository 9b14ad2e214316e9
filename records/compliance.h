#pragma once
#include "core/duerows.h"
#include "core/numbering.h"
#include "masterdata/masterrules.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

// Rules of the compliance records that cost money: statutory fees, violations, annual
// inspections and insurance policies. Each record writes one expense ledger row and,
// where the kind has one, a due row for the reminders; a save or delete writes the three
// rows in one transaction. The dialogs hand their field texts by column name.
namespace Records {

using Master::Refusal;
using Master::Texts;

inline const QString kPeriodic = QStringLiteral("周期付");
inline const QString kOnce = QStringLiteral("一次付");

// The next payment date of a fee paid by period: the payment date plus months × 30 days.
QDate NextFeeDate(const QDate& paid, int months);

// A record as its save writes it: the texts, their converted values, number and fleet.
struct Saved {
    const Texts& texts;
    QHash<QString, QVariant> values;  // by column name as the record declaration names it
    QString djh;
    QString fleet;

    QString text(const QString& column) const { return Master::TextOf(texts, column); }
    QVariant value(const QString& column) const { return values.value(column); }
    QDate date(const QString& column) const { return values.value(column).toDateTime().date(); }
};

// Which saves write the operator code into the record's czy column.
enum class OperatorColumn { None, OnAdd, OnEverySave };

struct Kind {
    Master::RecordSpec record;           // columns bound from the texts; checks of the add dialog
    QList<Master::Check> editChecks;     // checks of the edit dialog
    DocKind doc = DocKind::Fee;
    OperatorColumn czy = OperatorColumn::None;
    // The ledger row: its category (rows are found by number and category) and the
    // columns of the date, amount and handler.
    QString category;
    QString dateColumn;
    QString amountColumn;
    QString handlerColumn;
    // The due row; nullptr for a kind without one. dueRow gives the row of a record, or
    // none (a fee paid once).
    const DueRows::Table* due = nullptr;
    std::function<std::optional<DueRows::Row>(const Saved&)> dueRow;
    // A check after the declaration's checks, before anything is written.
    std::function<std::optional<Refusal>(const Texts&)> extraCheck;
};

const Kind& Fees();
const Kind& Violations();
const Kind& Inspections();
const Kind& Insurances();

// Runs the checks of the add dialog (adding) or the edit dialog, in order; the first
// refusal, or none. The duplicate count is left to the save.
std::optional<Refusal> CheckRecord(const Kind& kind, const Texts& texts, bool adding);

// Saves a new record with its ledger and due rows in one transaction. `shownNo` is the
// number the dialog showed; when another workstation took it meanwhile the record gets
// the next one, which *savedNo receives. CurrentFleet becomes the vehicle's fleet.
// Throws DbError for database errors (nothing is then written).
std::optional<Refusal> AddRecord(const Kind& kind, const Texts& texts, const QString& shownNo,
                                 QString* savedNo = nullptr);

// Saves the edit of the record `iid`: the record, its ledger row and its due row (created
// or removed where the kind's rule says so; unhandled again) in one transaction.
std::optional<Refusal> EditRecord(const Kind& kind, const Texts& texts, qint64 iid);

// Deletes the record `iid` with its ledger and due rows in one transaction.
void DeleteRecord(const Kind& kind, qint64 iid);

}  // namespace Records

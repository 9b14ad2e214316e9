#pragma once
#include "core/db/database.h"

#include <QDate>
#include <QString>

#include <functional>

// Document numbers: prefix (2) + yyMMdd (6) + operator ID (3) + counter (5), the counter
// one more than the highest number of that base in the target column. The kinds are
// listed here; their prefixes, tables and columns come from the subsystems.
enum class DocKind {
    Invoice, Finance, CarWash, TripRepair, TripOtherFee, OtherReminder, TripFuel, EtcUsage, Etc,
    Affiliation, Insurance, Inspection, Violation, Fee, Tyre, Repair, Fuel, Transport,
    SecondMaintenance, InspectionSerial, Repayment, Debt, Dispatch,
};

struct DocSeries {
    DocKind kind;
    const char* generator;   // name of the generator function
    const char* prefix;
    const char* table;
    const char* column;
};

// The series of a kind, as its subsystem registered it. Throws DbError for a kind no
// subsystem registered.
const DocSeries& docSeries(DocKind kind);

namespace Numbering {
// A series of a kind: its prefix and the table and column it numbers. Each subsystem
// registers the series of its tables at start-up (its rules module).
void addSeries(const DocSeries& series);
}

// The next number of a kind for today (or `day`) and SessionUserId. Throws DbError when
// the base already holds 99999 numbers.
QString NextDocumentNo(DocKind kind, const QDate& day = QDate::currentDate(),
                       const QString& connection = kMainDb);

// Runs `write(number)` in one transaction with a number of `kind`: `proposed` (the number
// a form showed) when given and still free, else the next free one. Taking a number is
// serialised per numbered column and day over all workstations (Database::holdLock), so
// two saves never pick the same one; the unique index of the column stays as the guard.
// Returns the number saved.
QString SaveWithDocumentNo(DocKind kind, const std::function<void(const QString& number)>& write,
                           const QString& proposed = {}, const QString& connection = kMainDb);

// The unique index that backs a numbered column; subsystem DDL adds it with its table.
QString DocumentNoIndexDdl(DocKind kind);

// The generators by their own names.
QString NewInvoiceNo();
QString NewFinanceNo();
QString NewCarWashNo();
QString NewTripRepairNo();
QString NewTripOtherFeeNo();
QString NewOtherReminderNo();
QString NewTripFuelNo();
QString NewEtcUsageNo();
QString NewEtcNo();
QString NewAffiliationNo();
QString NewInsuranceNo();
QString NewInspectionNo();
QString NewViolationNo();
QString NewFeeNo();
QString NewTyreNo();
QString NewRepairNo();
QString NewFuelNo();
QString NewTransportNo();
QString NewSecondMaintenanceNo();
QString NewInspectionSerialNo();
QString NewRepaymentNo();
QString NewDebtNo();
QString NewDispatchNo();

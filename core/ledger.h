#pragma once
#include "core/db/database.h"
#include "core/session.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The expense ledger (cl_xhmxb): one row per cost or income of a vehicle, written with its
// source record and read by the expense, income and profit statistics. The writers run
// their statements on the main connection, so a save calls them inside its Transaction:
//
//     Transaction tx;
//     const qint64 iid = InsertRow(recordTable, ...);
//     Ledger::insert(Ledger::Row::expense("规费费用", plate, date, amount, handler, fleet, djh));
//     tx.commit();
//
// Rows are found again by their source: the document number (`djh`), or the source row id
// (`riid`) together with the category (`Fylb`).
namespace Ledger {

inline const QString kIncome = QStringLiteral("收入");   // srbz of an income
inline const QString kExpense = QStringLiteral("支出");  // srbz of a cost

inline const QString kTable = QStringLiteral("cl_xhmxb");

struct Row {
    qint64 riid = 0;           // source row id; 0 where the source has none
    QString cphm;              // vehicle plate
    QDateTime fsrq;            // date of the cost or income
    QString fylb;              // category: a fixed word per writer ("加油费", "规费费用", ...)
    double je = 0;             // amount, positive; the direction is srbz
    QString jsrxm;             // handler (driver field, person on the record)
    QString czy = SessionUserCode;  // operator code
    QString sscd;              // fleet of the vehicle (CurrentFleet of the save)
    std::optional<QString> rsqdh = QStringLiteral("");  // application number; nullopt leaves it Null
    QString srbz = kExpense;   // kIncome or kExpense
    QString djh;               // document number of the source record
    // false: srbz and djh stay Null, so no statistic counts the row (a cost another row of
    // the same record counts already).
    bool counted = true;

    // A cost row ("支出") of a record window's save: riid 0, rsqdh empty, czy the operator.
    static Row expense(const QString& fylb, const QString& cphm, const QDateTime& fsrq, double je,
                       const QString& jsrxm, const QString& sscd, const QString& djh);
    // The same as an income ("收入").
    static Row income(const QString& fylb, const QString& cphm, const QDateTime& fsrq, double je,
                      const QString& jsrxm, const QString& sscd, const QString& djh);
};

// Which rows a rewrite or delete addresses.
struct Match {
    QString djh;                  // by document number (when not empty) ...
    std::optional<qint64> riid;   // ... and/or by source row id
    QString fylb;                 // narrowed to one category when not empty

    static Match documentNo(const QString& djh, const QString& fylb = {}) { return {djh, std::nullopt, fylb}; }
    static Match record(qint64 riid, const QString& fylb) { return {QString(), riid, fylb}; }
};

// Inserts the row; returns its iid.
qint64 insert(const Row& row, const QString& connection = kMainDb);

// The edit of a source record: rewrites Cphm, Fsrq, Je, Jsrxm, Czy and sscd of the matched
// rows from `row`; the category, direction, riid and number stay. Returns the rows changed.
int rewrite(const Match& match, const Row& row);

// Moves the matched rows to another category (a source record whose item was changed).
int setCategory(const Match& match, const QString& fylb);

// Rewrites only the amount of the matched rows (the per-trip cost lines).
int setAmount(const Match& match, double je);

// Deletes the matched rows; returns how many.
int remove(const Match& match);

}  // namespace Ledger

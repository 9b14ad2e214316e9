#pragma once
#include "core/tablewrite.h"

#include <QDate>
#include <QString>

// Due rows: the rows a record leaves for the expiry reminders (the tables ending in dqb).
// A due table is described once (table, key column, due date and its ordering copy, the
// handled flag and what an edit does to it); a writer hands the key, the due date and the
// other columns of its record. The statements run on the main connection, so a save calls
// them inside its Transaction:
//
//     DueRows::insert(DueRows::insurance(), {djh, dueDate, {{"cphm", plate}, {"sscd", fleet}, ...}});
//     DueRows::rewrite(DueRows::insurance(), {djh, dueDate, {...}});   // the record's edit
//     DueRows::remove(DueRows::insurance(), djh);                      // its delete
namespace DueRows {

inline const QString kHandled = QStringLiteral("是");
inline const QString kUnhandled = QStringLiteral("否");

// What a rewrite does to the handled flag.
enum class OnRewrite {
    ResetWhenDueChanges,  // a new due date is a new obligation: unhandled again
    ResetAlways,          // every edit makes the row unhandled
    KeepFlag,             // the flag stays as the reminders left it
};

struct Table {
    QString table;
    QString dueColumn;                  // the due date (stored as a date without time)
    QString copyColumn;                 // its ordering copy; empty where the table has none
    QString keyColumn = QStringLiteral("djh");   // the record's number (licences: Jsybh)
    QString flagColumn = QStringLiteral("Sfcl");
    OnRewrite onRewrite = OnRewrite::ResetWhenDueChanges;
};

struct Row {
    QString key;           // the value of the key column
    QDate due;             // invalid: stored as Null
    ColumnValues columns;  // the other columns (plate, fleet, copies of the record)
};

// Inserts the row with the flag "否"; returns its iid.
qint64 insert(const Table& t, const Row& row);
// Rewrites the rows of the key (columns, due date, copy) and sets the flag by the table's
// OnRewrite; returns the rows changed (0 when the record has no due row).
int rewrite(const Table& t, const Row& row);
// Rewrites the record's due row, or inserts it when there is none (a due date added by
// an edit).
void save(const Table& t, const Row& row);
// Deletes the rows of the key; returns how many.
int remove(const Table& t, const QString& key);

// The due tables of the program.
const Table& insurance();          // cl_bxdqb, Dqrq / Cxdqrq, "否" on every edit
const Table& fee();                // cl_gfdqb, Xcjfrq / cxXcjfrq, "否" on every edit
const Table& inspection();         // cl_njdqb, Xcnjrq / cxXcnjrq, "否" on every edit
const Table& maintenance();        // cl_bydqb, xcbyrq / cxxcbyrq
const Table& affiliation();        // cl_gkdqb, dqrq
const Table& drivingLicence();     // cl_jzdqb, Nsrq / cxNsrq, keyed by the licence number Jsybh
const Table& otherItem();          // x_qtdqb, dqrq, "否" on every edit

}  // namespace DueRows

#pragma once
#include "core/tablewrite.h"

#include <QDate>
#include <QString>

#include <vector>

// Due rows: the rows a record leaves for the expiry reminders (the tables ending in dqb).
// Each subsystem describes its due tables in its rules module (records/records_rules_module.h,
// ...); core names none.
// A due table is described once (table, key column, due date and its ordering copy, the
// handled flag and what an edit does to it); a writer hands the key, the due date and the
// other columns of its record. The statements run on the main connection, so a save calls
// them inside its Transaction:
//
//     DueRows::insert(DueRows::insurance(), {djh, dueDate, {{"cphm", plate}, {"sscd", fleet}, ...}});
//     DueRows::rewrite(DueRows::insurance(), {djh, dueDate, {...}});   // the record's edit
//     DueRows::remove(DueRows::insurance(), djh);                      // its delete

// The kinds of the expiry reminders, in the order of the reminder screen's tabs.
enum class DueKind { Insurance, Maintenance, Fee, Licence, Inspection, SecondMaintenance, Affiliation, Other };

// A column of a reminder tab's list.
struct DueColumn {
    QString field;
    QString title;
    int width = 90;
    bool hidden = false;
};

// What the expiry reminders read of a kind's due rows: its table, due-date and ordering
// columns, its tab on the reminder screen with the columns of its list, its handle question
// and its slide-in. The subsystem that owns the table registers it (DueRows::addReminder).
struct DueKindInfo {
    DueKind kind;
    QString table;
    QString dueColumn;        // the due date (a date-time, time part zero)
    QString orderColumn;      // the column the list is ordered by
    QString tab;              // caption of its tab on the reminder screen
    QString questionPrefix;   // 处理 asks prefix + value + "记录吗？"
    QString questionField;    // the field of the current row the question names
    bool redHandled = true;   // the list draws handled rows in red
    // Slide-in; an empty popupName means the kind has none.
    QString popupName;
    QString popupTitle;
    QString popupTextHead;    // text = head + count + tail + CR LF CR LF
    QString popupTextTail;
    std::vector<DueColumn> columns;
};

namespace DueRows {

inline const QString kAskDate = QStringLiteral("您确定要处理到期日期为：");
inline const QString kAskPlate = QStringLiteral("您确定要处理车牌号为：");

// Registers the reminder row of a kind; DueRows::reminders() lists them by kind.
void addReminder(const DueKindInfo& kind);
const std::vector<DueKindInfo>& reminders();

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

}  // namespace DueRows

#pragma once
#include "core/duerows.h"
#include "masterdata/masterrules.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

// Other reminder items: free dated items per vehicle (x_qttxb), each with a due row in
// x_qtdqb when it has a due date, which the reminder screen lists.

// The names the project-name box offers (the last one empty).
const QStringList& OtherItemNames();
// The default interval of an item name in days, std::nullopt for a name without one.
std::optional<int> OtherItemInterval(const QString& name);

// The due date proposed when the project name or the date done changes: std::nullopt
// leaves the due date as it is; otherwise the new text (empty when the date done is not
// a date).
std::optional<QString> OtherItemDefaultDue(const QString& name, const QString& doneText);

// One item as the dialog holds it (dates as typed).
struct OtherItem {
    qint64 iid = 0;      // the row being edited; 0 for a new item
    QString djh;         // the number shown; a new item may get another one when it is taken
    QString cphm;
    QString xmmc;
    QString blrq;
    QString dqrq;        // empty: no due date, no due row
    QString bzsm;
};

// The first missing required field's or over-long text's message, or an empty text.
QString CheckOtherItem(const OtherItem& item);

// Saves an item in one transaction and returns its number. A new item is inserted with
// its due row; an edit updates the item in place (same iid and number) and its due row
// in place, unhandled ("否") again; the due row is created when a due date is added and
// removed when the due date is cleared. The fleet is that of the vehicle with
// the plate (empty when there is none); the operator is SessionUserName.
// Throws InputError for a date that cannot be read, DbError for database errors.
QString SaveOtherItem(const OtherItem& item);

// Deletes an item and its due row in one transaction.
void DeleteOtherItem(qint64 iid, const QString& djh);

// The list: items whose plate starts with `plate`, done within the dates when given,
// of the project name unless it is "所有", ordered by number.
struct OtherItemFilter {
    QString plate;
    QString from;
    QString to;
    QString name = QStringLiteral("所有");
};
void OpenOtherItems(Query& q, const OtherItemFilter& filter);

// The same as the record kit declares them (the list window and its dialog use these).
Master::RecordSpec OtherItemRecord();   // x_qttxb with its due row in x_qtdqb
Search::Plan OtherItemSearch();         // boxes: plate, from, to, project name ("所有": any)
QList<Master::DeleteStep> OtherItemDeleteOrder();   // the item by iid, its due row by djh

namespace DueRows {
const Table& otherItem();          // x_qtdqb, dqrq, "否" on every edit
}

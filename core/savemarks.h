#pragma once
#include "core/db/database.h"
#include "core/inputerror.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// Saves whose commit the server took but never answered: they may have completed, and a
// clerk who saves the same entry again must not get it twice. A save names the row it wrote
// (its document number, or the id of its row) under the key of its entry (the kind and the
// number the form showed); when its commit goes unanswered, the next save under that key
// first looks for the row. When it is there the earlier save was done: nothing is written
// again and the save ends with AlreadySaved. When it is not, the earlier save was lost and
// the new one runs as any other.

// The save was done by an earlier attempt whose answer the server never gave. The message
// says so (and names the number saved, when there is one).
struct AlreadySaved : InputError {
    QString number;
};

namespace SaveMarks {

// Inside the save's transaction on `connection`: should its commit go unanswered, the save
// of entry `key` is the row of `table` whose `column` holds `value`; `number` is the document
// number that save took (empty: none).
void note(const QString& key, const QString& table, const QString& column, const QVariant& value,
          const QString& number = {}, const QString& connection = kMainDb);
// The same for a save that changed a row: the save is done when `table` holds a row with
// every column of `where` at its value.
void note(const QString& key, const QString& table, const QList<QPair<QString, QVariant>>& where,
          const QString& number = {}, const QString& connection = kMainDb);

// Before a save of entry `key`: throws AlreadySaved when an earlier save of it went
// unanswered and its row is there; otherwise forgets that save (it did not complete).
void requireNotDone(const QString& key, const QString& connection = kMainDb);

// The message of an earlier save found done.
QString doneMessage(const QString& number);

// Called by SaveWithDocumentNo with the number it saved (see TakeLastSavedDocumentNo).
void numberSaved(const QString& number);

}  // namespace SaveMarks

// The number the last SaveWithDocumentNo of this thread saved, forgotten as it is read
// (empty: none since the last read). A form that showed a number tells the clerk from it
// which number the save took.
QString TakeLastSavedDocumentNo();

// What a success message adds when the number saved is not the one the form showed (another
// workstation took that one meanwhile); empty when they are the same or none was shown.
QString NumberChangedNote(const QString& shown, const QString& saved);

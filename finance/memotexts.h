#pragma once
#include "core/query.h"
#include "masterdata/masterrules.h"

#include <QString>

// The remembered memo texts (x_zyb) of the receipt, payment, debt and repayment dialogs:
// each text is stored once and offered again by the memo lookup.
namespace MemoTexts {

// Stores the memo unless it is empty or already stored. Another workstation storing the same
// text at the same moment is no error: the text is then stored. Runs on its own, after the
// record it belongs to was saved.
void store(const QString& memo, const QString& connection = kMainDb);

// Loads qzy with the stored texts that match the field's text (ordered by text): the debt
// and repayment dialogs match its beginning, the receipt and payment dialogs any part.
void find(Query& qzy, const QString& text, Master::Match match);

// Deletes one stored text by its row id.
void remove(qint64 iid);

}  // namespace MemoTexts

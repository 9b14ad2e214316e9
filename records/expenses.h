#pragma once
#include "core/search.h"

#include <QString>

// The expense queries over the ledger's expense rows (cl_xhmxb, srbz "支出"). Their filter
// boxes: 0 plate (contains), 1 fleet box, 2 and 3 the posting dates, 4 the category (contains).
namespace Expenses {

// Per plate and category: cphm, fylb and the sum of je as expr1001, ordered by plate.
Search::Plan SummarySearch();
// Every expense row, ordered by plate and category.
Search::Plan DetailSearch();

// Fills the print buffer with the expense detail of one vehicle: the vehicle (fleet
// `fleet`), one order per day with expense rows between the two dates (texts read as dates;
// InputError when one does not read, before anything is written), one item per row, in date
// order, the amount as text with two decimals.
void FillDetailPrint(const QString& plate, const QString& fleet, const QString& fromText, const QString& toText);

}  // namespace Expenses

#pragma once
#include "core/documents.h"
#include "core/search.h"
#include "masterdata/masterrules.h"

#include <QString>

// Tyre changes (cl_ltb, ledger "轮胎费") and second-level maintenance records (cl_ebb, each
// its own due row) as the running-costs windows keep them. No widgets; refusals are
// InputError with the message the dialog shows.

namespace Tyres {

// The dialog's texts by column: djh, cphm, drq, xbh, ltmc, ltxh, jbh, je, bzsm.
// Checks ("车牌号不能为空！", "日期不能为空！", the date, the amount, the lengths) before anything
// is written; a new change is inserted with its ledger row (when the amount is not 0), an
// edit replaces the rows and ledger rows of its number, all in one transaction. Returns the
// number saved; CurrentFleet becomes the vehicle's fleet.
QString SaveChange(const Master::Texts& texts, bool isEdit);

// The list (boxes: plate anywhere in it, date from, to, fleet box), with the sum of the
// amounts over the same filters as expr1001 of `sums`.
Search::Plan ListSearch();
// Deletes the change's ledger rows, then its rows, by number, in one transaction.
QList<Master::DeleteStep> DeleteOrder();

}  // namespace Tyres

namespace SecondMaintenance {

// The dialog's texts by column: djh, cphm, yyzh, fzrq, the nine dates ywrq1..dprq3, bzsm,
// dqrq. Checks ("车牌号不能为空！", "二保到期日期不能为空！", 到期日期 as a date, the lengths)
// first; then in one transaction an edit deletes the rows of its number, and the record is
// inserted with the vehicle's fleet and the operator, its handled flag left to the column's
// default ("否", so an edited record is due again). The other dates are stored as typed.
// Returns the number saved.
QString Save(const Master::Texts& texts, bool isEdit);

// The list (boxes: plate beginning, 运营证号 exact, 备注 beginning) by plate, within the
// operator's fleet scope.
Search::Plan ListSearch();

}  // namespace SecondMaintenance

#pragma once
#include "finance/financecommon.h"

#include <optional>

// The invoice register (cl_fpb): invoices received and issued with their amounts, tax rate,
// tax and total. An invoice writes no ledger row.
namespace Invoices {

// The tax and total that the dialog shows after a change of the amount, the rate or the
// tax (all as typed texts):
// - amount and rate both filled and neither the text "0": tax := amount × rate rounded to the
//   four decimals an amount is kept with (half to even);
// - then, amount and tax both filled and neither "0": total := amount + tax.
// So the tax and the total shown are those the register keeps.
// A text that is no number stops the computation where it stands; what was not reached
// keeps its text.
struct TaxAndTotal {
    QString tax;
    QString total;
};
TaxAndTotal Recompute(const QString& amount, const QString& rate, const QString& tax, const QString& total);

// A typed number as the register keeps it (four decimals, Money): the text itself when it
// is kept as typed (or is no number), else the kept value ("1234.56789" -> "1234.5679").
QString KeptText(const QString& text);

enum class Saved { Added, Edited };

// The dialog's fields by column: fplb, fplx, dwmc, kprq, fpdm, fphm, bhsje, sl, se, jshj,
// bzsm. Checks the unit, date and amount; empty rate, tax and total count as 0; every value
// is read before anything is written. An edit (`iid`) updates that row; when the row is
// gone (deleted at another workstation) the invoice is added again under its number. An
// addition writes under the number shown, or the next free one when it was taken.
std::optional<Finance::Refusal> Save(const Finance::Texts& fields, const QString& number, std::optional<qint64> iid,
                                     Saved* outcome = nullptr, QString* savedNumber = nullptr);

struct Filter {
    QString unit;            // any part of dwmc
    QString from;            // issue date range, empty: open
    QString to;
    QString type = QStringLiteral("所有");   // fplx, "所有" for any
    QString codeOrNumber;    // beginning of fpdm or fphm
};
// The invoices of the filter ordered by number. Throws InputError for a date that does not read.
void OpenList(Query& q, const Filter& f);

void Delete(qint64 iid);

}  // namespace Invoices

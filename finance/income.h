#pragma once
#include "finance/financecommon.h"

#include <optional>

// Vehicle income records (cl_srgl). Each record has a mirrored income row in the expense
// ledger (riid = the record's iid, Fylb = its income item srxm), which the income and profit
// statistics read. The program lists, edits and deletes the records; it adds none.
namespace Income {

struct Filter {
    QString plate;   // beginning of cphm
    QString from;    // skrq range, empty: open
    QString to;
    QString payer;   // beginning of fkr; empty: no condition
};
// The records of the filter in the operator's fleet scope, ordered by iid. Throws InputError
// for a date that does not read.
void OpenList(Query& q, const Filter& f);
// The sum of skje over the same rows.
double Total(const Filter& f);

enum class Ledger { Rewritten, Missing };

// The edit dialog's fields by column: cphm, srxm, skrq, skje, fkr, jsr, bz. Checks, reads the
// date and amount, takes the fleet of the plate (CurrentFleet), and in one transaction
// updates the record and its ledger row (found by the record's iid and the item it had before
// the edit; it takes the new plate, date, amount, handler, operator, fleet and item). When no
// ledger row is found the record is saved all the same and *ledger says Missing.
std::optional<Finance::Refusal> Update(qint64 iid, const Finance::Texts& fields, Ledger* ledger = nullptr);

// Deletes the record and its ledger row in one transaction.
void Delete(qint64 iid);

}  // namespace Income

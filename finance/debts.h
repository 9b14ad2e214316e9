#pragma once
#include "finance/financecommon.h"

#include <optional>

// Customer debts (x_khqkmxb) and their repayments (x_hkb). Every debt keeps yhkje = the sum
// of its repayments (empty before the first) and whkje = qkje - yhkje; each write that
// changes the repayments of a debt recomputes both from the stored repayments inside its
// transaction, with the debt's row locked, so repayments saved at the same time all count.
namespace Debts {

enum class State { All, Paid, Unpaid };

struct Filter {
    QString name;    // beginning of khmc
    QString from;    // djrq range, empty: open
    QString to;
    State state = State::All;
};

// The debts of the filter ordered by name and date. Throws InputError for a bad date.
void OpenDebts(Query& q, const Filter& f);
// The repayments of one debt ordered by date.
void OpenRepayments(Query& q, const QString& debtNo, const QString& connection = kMainDb);

// Whether the debt has any repayment (a debt with repayments is not edited).
bool HasRepayments(const QString& debtNo);
// The sum of the debt's repayments.
double RepaidSum(const QString& debtNo);

// The registration dialog's fields by column: sddh, khmc, lxdh, sfzh, zy, qkje, yghrq, djrq.
// Checks (name, amount, due date, amount not 0), reads every value, then writes in one
// transaction: a new debt under `number` (the next free number when it was taken) with
// whkje = qkje, or, for `editIid`, that debt's row (refused while it has repayments). The
// memo is stored afterwards.
std::optional<Finance::Refusal> SaveDebt(const Finance::Texts& fields, const QString& number,
                                         std::optional<qint64> editIid = std::nullopt, QString* saved = nullptr);

// Deletes the debt (by row id) with every repayment of its number, in one transaction.
void DeleteDebt(qint64 iid, const QString& number);

// The repayment dialog's fields by column: qkdh (the debt's number), khmc, lxdh, sfzh (copied
// from the debt), sddh, zy, hkje, djrq. Checks, reads amount and date, then in one
// transaction inserts the repayment under `number` (or the next free one) and recomputes the
// debt. The memo is stored afterwards.
std::optional<Finance::Refusal> SaveRepayment(const Finance::Texts& fields, const QString& number,
                                              QString* saved = nullptr, const QString& connection = kMainDb);

// Deletes one repayment (by its number) and recomputes its debt, in one transaction.
void DeleteRepayment(const QString& number);

// Debt balances: per customer name and phone, the debts registered in the range minus that
// name and phone's repayments registered in the same range: khmc, lxdh, yqkje, ordered by
// name and phone. Customers without a debt in the range are not listed.
struct BalanceFilter {
    QString name;    // beginning of khmc
    QString from;
    QString to;
};
void OpenBalances(Query& q, const BalanceFilter& f);

}  // namespace Debts

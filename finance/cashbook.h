#pragma once
#include "core/money.h"
#include "finance/financecommon.h"

#include <QStringList>

#include <optional>

// The cash ledger (dd_hkb): receipts ("应收款") and payments ("应付款"), their settlement
// methods (dd_fzb rows of bz "付款方式") and the totals of the receipts and payments window.
namespace Cashbook {

enum class Kind { Receipt, Payment };

QString KindText(Kind kind);   // "应收款" or "应付款"

inline const QString kMethodList = QStringLiteral("付款方式");
inline const QString kDefaultMethod = QStringLiteral("现金");

// The dialog's fields by column: zy (memo), hkje (amount), skfs (settlement method), djrq
// (date), sgdh (manual number), khmc (name), lxdh (phone).
//
// Checks the memo, date and amount, reads amount and date, and writes the row in one
// transaction under the number the dialog showed (the next free one when another
// workstation took it; *saved receives it). Afterwards a settlement method and a memo not
// yet stored are added to their lists; a failure there is ignored, the row stays saved.
std::optional<Finance::Refusal> Save(Kind kind, const Finance::Texts& fields, const QString& shownNumber,
                                     QString* saved = nullptr);

// The settlement methods, ordered by text.
QStringList Methods();
// Deletes a method from the list (nothing when it is not in it).
void DeleteMethod(const QString& method);

// The filters of one tab: name (any part), the date range (empty: open).
struct Filter {
    QString name;
    QString from;
    QString to;
};

// The rows of one kind, ordered by number. Throws InputError for a date that does not read.
void OpenList(Query& q, Kind kind, const Filter& f);

struct Totals {
    double receipts = 0;
    double payments = 0;
    double balance() const { return Money::exact(receipts - payments); }
};
// Both totals over the filter (of one tab).
Totals TotalsOf(const Filter& f);

// Deletes one row by its row id.
void Delete(qint64 iid);

}  // namespace Cashbook

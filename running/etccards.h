#pragma once
#include "core/search.h"
#include "masterdata/masterrules.h"
#include "costs/costlines.h"

#include <optional>

// ETC cards, their top-ups and the toll payments of the ETC window, without widgets. A card
// is addressed by its own number (x_etcb.djh), which its top-ups and card payments carry.
// Its balance changes only relatively inside the save's transaction, after the card's row
// was locked and read again: ye = ye + top-up, ye = ye - payment, the deletes the reverse.
// The payments themselves are the toll rules of the cost lines (Costs), here
// without a trip.
namespace EtcCards {

using Master::Refusal;

// The card row of the card dialog. A new card takes its opening balance (当前余额, empty:
// 0); an edit rewrites number, plate, date, handler and fleet, the balance only through
// SaveCardEdit.
Master::RecordSpec CardRecord(bool edit);

// The edit of the card `iid` with the texts of the card dialog. When 当前余额 was changed
// in the dialog (a balance typed wrong is corrected; empty: 0), it overwrites the stored
// balance, under the card's row lock, and only while the stored balance is still
// `shownBalance`, the one the dialog was opened with: a top-up or payment saved meanwhile
// refuses the edit with a message, and nothing is written.
std::optional<Refusal> SaveCardEdit(const Master::Texts& texts, qint64 iid, double shownBalance, bool balanceChanged);
// The stored balance of the card `iid` (nullopt: no such card), as the edit shows it.
std::optional<double> StoredBalance(qint64 iid);

// The card's top-up rows and payments keep a card: it is refused while it has any.
// Returns the refusal, or none when the card was deleted (or was gone already).
std::optional<Refusal> DeleteCard(qint64 iid);

struct TopUp {
    QString cardDjh;  // the picked card's own number (hidden field)
    QString etcbh;    // ETC编号
    QString cphm;     // 车牌号码 (filled by the card pick)
    QString czje;     // 本次充值金额
    QString drq;      // 充值日期
    QString jsr;      // 经手人
    QString bzsm;     // 备注
};
// Checks (refusals name the column to focus), then in one transaction: the card locked and
// read again, the top-up row with the balance found before and after, ye = ye + amount.
// The amount must be greater than 0. *balance receives the new balance.
std::optional<Refusal> SaveTopUp(const TopUp& t, double* balance = nullptr, const QString& connection = kMainDb);
// Takes the top-up's amount off its card again and deletes the row, together.
void DeleteTopUp(qint64 iid);

// The toll payments of the ETC window are Costs::SaveEtcToll / SaveCashToll with an
// empty trip, deleted by Costs::DeleteLine(Kind::Toll, iid).

// ---------------------------------------------------------------- the lists

// Cards: box 0 the search text (card number begins with it or plate holds it), box 1 the
// fleet box; by the card's number.
Search::Plan CardSearch();
// Top-ups: box 0 the search text, boxes 1 and 2 the date range, box 3 the fleet box; by the
// card's number, so each card's top-ups stand together.
Search::Plan TopUpSearch();
// Payments: box 0 the search text, boxes 1 and 2 the date range, box 3 付款方式 ("所有":
// both kinds), box 4 the fleet box; by iid. `plateOnly`: the text searches the plate alone.
void OpenPayments(Query& q, const QStringList& boxes, bool plateOnly);

}  // namespace EtcCards

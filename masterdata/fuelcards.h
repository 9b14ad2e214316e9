#pragma once
#include "core/db/database.h"
#include "masterdata/masterrules.h"

// The balances of the fuel cards. A balance is never written from a value shown on
// screen: every change adds to or takes from the stored value inside its save's
// transaction, so two workstations topping up one card at once both count.
namespace FuelCards {

// The opening row ("新卡金额") of a new card: balance 0 before, the opening balance after.
// Runs inside the card's save.
void WriteOpeningRow(const QString& card, const QString& unit, double opening, const QString& remark,
                     const QString& connection = kMainDb);

struct TopUp {
    QString card;     // 油卡编号
    QString unit;     // 油卡单位信息
    QString amount;   // 本次充值金额 as typed
    QString remark;
};

// Checks the top-up (refusals name the field to focus: Edit1 card, Edit4 amount), then in
// one transaction re-reads the card by its exact number, raises its balance by the amount
// and writes the top-up row with the balance before and after. An unknown card is refused.
// *balance receives the new balance.
std::optional<Master::Refusal> SaveTopUp(const TopUp& t, double* balance = nullptr,
                                         const QString& connection = kMainDb);

// Takes `amount` off the card's balance inside the caller's transaction (a fill paid by
// card): the card's row is locked and its balance re-read by the exact number, then
// lowered in the statement itself (dqye = round(dqye - amount, 4)). Refuses an unknown
// card and a balance below the amount (an equal one passes), changing nothing. *before
// receives the balance found.
std::optional<QString> DebitCard(const QString& card, double amount, double* before,
                                 const QString& connection = kMainDb);
// Gives `amount` back to the card (dqye = dqye + amount), inside the caller's transaction.
void RefundCard(const QString& card, double amount, const QString& connection = kMainDb);
// Takes `amount` off the card (dqye = dqye - amount) without a check, inside the caller's
// transaction: a fill the card company already booked (an imported statement line).
void ChargeCard(const QString& card, double amount, const QString& connection = kMainDb);

// Deletes a top-up row by iid and takes its amount off its card's balance, together.
void DeleteTopUp(qint64 iid);

// Deletes the card (by iid) with every top-up row of its number.
void DeleteCard(qint64 iid);

// "充值成功" + line break + "当前余额为：" + the balance.
QString TopUpMessage(double balance);

}  // namespace FuelCards

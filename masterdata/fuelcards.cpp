/*
 * Keeps a fuel card's stored balance in step with its top-up rows. Later changes to the balance go
 * through addToBalance, which adds in SQL and then has the range checked, while insertRow records
 * a top-up with the balance before and after. DebitCard and SaveTopUp first lock the card through
 * lockedBalance, so the balance they judge is the one they change. Both return a refusal, or
 * nothing on success, and a refusal leaves before the commit.
 */
#include "masterdata/fuelcards.h"

#include "core/formats.h"
#include "core/money.h"
#include "core/query.h"
#include "core/savemarks.h"
#include "core/session.h"
#include "core/tablewrite.h"
#include "core/textlimits.h"

namespace FuelCards {

namespace {

const QString kCardBalance = QStringLiteral("油卡余额");

// The balance after is worked out here and not passed in: before 100.5 and amount 200 store 300.5.
// The date is bound as the start of today, without a time of day. SaveTopUp needs the returned id
// for its save mark.
qint64 insertRow(const QString& connection, const QString& card, const QString& unit, double before, double amount,
                 const QString& remark, const QString& kind) {
    return Query(connection)
        .sql(QStringLiteral("insert into cl_ykczb(Ykbh,ykdw,Czqje,czje,czhje,Bz,drq,jsr,fkfs)"
                            " values(:Ykbh,:ykdw,:Czqje,:czje,:czhje,:Bz,:drq,:jsr,:fkfs)"))
        .bind(QStringLiteral("Ykbh"), card)
        .bind(QStringLiteral("ykdw"), unit)
        .bind(QStringLiteral("Czqje"), before)
        .bind(QStringLiteral("czje"), amount)
        .bind(QStringLiteral("czhje"), Money::exact(before + amount))
        .bind(QStringLiteral("Bz"), remark)
        .bind(QStringLiteral("drq"), QDate::currentDate().startOfDay())
        .bind(QStringLiteral("jsr"), SessionUserCode)
        .bind(QStringLiteral("fkfs"), kind)
        .insertReturningId();
}

Master::Refusal refusal(const char* message, const char* field) {
    return {QString::fromUtf8(message), QString::fromLatin1(field)};
}

// Touching the card first locks its row until the commit: a second workstation changing
// the same card waits here and then reads the balance this one leaves. Nothing when no
// card has the number.
std::optional<double> lockedBalance(const QString& card, const QString& connection) {
    Query q(connection);
    // Setting the balance to itself leaves the value alone; the statement is run for the lock and
    // for its row count, which tells whether the card exists. The select must come after it, or
    // the balance could be out of date by the time the lock is held.
    const int found = q.sql(QStringLiteral("update cl_ykxxb set dqye= dqye where ykbh= :ykbh "))
                          .bind(QStringLiteral("ykbh"), card)
                          .exec();
    if (found == 0) return std::nullopt;
    q.sql(QStringLiteral("select dqye from cl_ykxxb where ykbh= :ykbh ")).bind(QStringLiteral("ykbh"), card).open();
    return q.num(QStringLiteral("dqye"));
}

// Inside the caller's transaction: a balance that would leave the range of money (many
// charges or top-ups added up) refuses the whole save.
void addToBalance(const QString& card, double amount, const QString& connection) {
    // A null balance counts as 0, so adding 50 to it gives 50; a negative amount takes money off.
    // The range check follows the update, so undoing a balance out of range depends on the
    // caller's transaction.
    Query(connection)
        .sql(QStringLiteral("update cl_ykxxb set dqye= round(coalesce(dqye,0) + :je, 4) where ykbh= :ykbh "))
        .bind(QStringLiteral("je"), amount)
        .bind(QStringLiteral("ykbh"), card)
        .exec();
    RequireBalanceInRange({QStringLiteral("cl_ykxxb"), QStringLiteral("dqye"), QStringLiteral("ykbh"), card}, amount,
                          kCardBalance, connection);
}

}  // namespace

std::optional<QString> DebitCard(const QString& card, double amount, double* before, const QString& connection) {
    Transaction tx(connection);
    const std::optional<double> found = lockedBalance(card, connection);
    if (!found) return QStringLiteral("没有这张油卡，请重新输入油卡编号！");
    // An amount equal to the balance passes; one step of the scale more does not.
    if (Money::compare(amount, *found) > 0) return QStringLiteral("油卡余额不够本次付款，请先充值");
    addToBalance(card, -amount, connection);
    tx.commit();
    // Written only after the commit; on a refusal the caller's variable keeps its old value.
    if (before) *before = *found;
    return std::nullopt;
}

// Opens no transaction of its own, so the update and its range check stand or fall with the
// caller's save.
void RefundCard(const QString& card, double amount, const QString& connection) {
    addToBalance(card, amount, connection);
}

void ChargeCard(const QString& card, double amount, const QString& connection) {
    addToBalance(card, -amount, connection);
}

// An opening balance of 500 is stored as 0 before, 500 added and 500 after. The card's own balance
// is left alone here, as the card's save writes it; adding it again would count it twice.
void WriteOpeningRow(const QString& card, const QString& unit, double opening, const QString& remark,
                     const QString& connection) {
    insertRow(connection, card, unit, 0, opening, remark, QStringLiteral("新卡金额"));
}

std::optional<Master::Refusal> SaveTopUp(const TopUp& t, double* balance, const QString& connection) {
    const QString card = t.card.trimmed();
    const QString amountText = t.amount.trimmed();
    if (card.isEmpty()) return refusal("油卡编号不能为空！", "Edit1");
    if (amountText.isEmpty()) return refusal("本次充值金额不能为空！", "Edit4");
    // Catches only the text "0", for its own message; "0.0" gets past this line and is refused by
    // the test for a positive amount.
    if (amountText == QLatin1String("0")) return refusal("本次充值金额不能0！", "Edit4");
    bool ok = false;
    const double amount = amountText.toDouble(&ok);
    if (!ok) return refusal("本次充值金额格式不对！", "Edit4");
    if (!(amount > 0)) return refusal("本次充值金额必须大于0！", "Edit4");
    if (!Money::inRange(amount)) return Master::Refusal{OutOfRangeMessage(QStringLiteral("本次充值金额")), QStringLiteral("Edit4")};

    // A top-up of this card whose commit went unanswered is looked for first: a clerk who
    // saves it again must not charge the card twice.
    const QString entry = QStringLiteral("topup:") + card;
    SaveMarks::requireNotDone(entry, connection);
    Transaction tx(connection);
    const std::optional<double> before = lockedBalance(card, connection);
    if (!before) return refusal("没有这张油卡，请重新输入油卡编号！", "Edit1");
    // Tested ahead of addToBalance, whose own check cannot name a field, so that the focus can go
    // to the amount box.
    if (!Money::inRange(*before + amount)) return Master::Refusal{OutOfRangeMessage(kCardBalance), QStringLiteral("Edit4")};
    addToBalance(card, amount, connection);
    const qint64 iid = insertRow(connection, card, t.unit, *before, amount, t.remark, QStringLiteral("充值金额"));
    // Must come before the commit: if the commit's answer is lost, the next try of this card has a
    // mark to look for.
    SaveMarks::note(entry, QStringLiteral("cl_ykczb"), QStringLiteral("iid"), iid, QString(), connection);
    tx.commit();
    if (balance) *balance = Money::exact(*before + amount);
    return std::nullopt;
}

// The card and amount come from the stored row and are read before it is deleted. Deleting a
// top-up of 200 from a card holding 500 leaves 300.
void DeleteTopUp(qint64 iid) {
    Transaction tx;
    Query q;
    q.sql(QStringLiteral("select Ykbh, czje from cl_ykczb where iid= :iid ")).bind(QStringLiteral("iid"), iid).open();
    if (q.isEmpty()) return;   // another workstation deleted it meanwhile
    const QString card = q.str(QStringLiteral("Ykbh"));
    const double amount = q.num(QStringLiteral("czje"));
    addToBalance(card, -amount, kMainDb);
    q.sql(QStringLiteral("delete from cl_ykczb   where iid= :iid ")).bind(QStringLiteral("iid"), iid).exec();
    tx.commit();
}

void DeleteCard(qint64 iid) {
    Transaction tx;
    Query q;
    q.sql(QStringLiteral("select ykbh from cl_ykxxb where iid= :iid ")).bind(QStringLiteral("iid"), iid).open();
    if (q.isEmpty()) return;
    // Top-up rows know their card only by its number, so the number is read while the card row
    // still exists.
    const QString card = q.str(QStringLiteral("ykbh"));
    q.sql(QStringLiteral("delete from cl_ykczb where ykbh= :ykbh ")).bind(QStringLiteral("ykbh"), card).exec();
    q.sql(QStringLiteral("delete from cl_ykxxb where iid= :iid ")).bind(QStringLiteral("iid"), iid).exec();
    tx.commit();
}

QString TopUpMessage(double balance) {
    return QStringLiteral("充值成功\n当前余额为：") + Fmt::number(balance);
}

}  // namespace FuelCards

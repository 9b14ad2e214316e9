/*
 * Keeps the rules for ETC cards (x_etcb) and their top-ups (x_etcczb) and builds the queries
 * behind the lists. Where a balance is involved, the card's row is locked first, then read, then
 * written, all in one transaction, so the balance and the rows that explain it change together. A
 * refusal found inside a transaction is carried out in a variable that the body resets on entry;
 * no refusal means the work was done. StoredBalance supplies the figure that SaveCardEdit later
 * compares with the stored one.
 */
#include "running/etccards.h"

#include "core/formats.h"
#include "core/money.h"
#include "core/query.h"
#include "core/savemarks.h"
#include "core/tablewrite.h"
#include "core/textlimits.h"

namespace EtcCards {

using Master::Check;
using Master::Column;
using Master::Kind;

namespace {

// The message needs fromUtf8 because it is Chinese text; fromLatin1 is enough for the ASCII column
// name.
Check required(const char* column, const char* message) {
    return {Check::Required, QString::fromLatin1(column), QString::fromUtf8(message)};
}

// An empty column is passed when the message concerns the whole card and no single field.
Refusal refusal(const char* message, const char* column) {
    return {QString::fromUtf8(message), QString::fromLatin1(column)};
}


// Serves only to check and convert the texts. SaveTopUp inserts the row itself, because qye, xye,
// djh and sscd come from the card and the vehicle.
Master::RecordSpec topUpRecord() {
    Master::RecordSpec r;
    r.table = QStringLiteral("x_etcczb");
    // The order matters: SaveTopUp takes drq as columns.at(2) and czje as columns.at(4).
    r.columns = {{QStringLiteral("etcbh"), Kind::Text, QStringLiteral("ETC编号")},
                 {QStringLiteral("cphm"), Kind::Text, QStringLiteral("车牌号码")},
                 {QStringLiteral("drq"), Kind::DateTime, QStringLiteral("充值日期")},
                 {QStringLiteral("jsr"), Kind::Text, QStringLiteral("经手人")},
                 {QStringLiteral("czje"), Kind::Number, QStringLiteral("本次充值金额")},
                 {QStringLiteral("bzsm"), Kind::Text, QStringLiteral("备注")}};
    r.checks = {required("cphm", "车牌号码不能为空！"), required("czje", "本次充值金额不能为空！"),
                required("drq", "日期不能为空！"),
                {Check::Number, QStringLiteral("czje"), QStringLiteral("本次充值金额格式不对！")},
                {Check::DateTime, QStringLiteral("drq"), QStringLiteral("充值日期格式不对！")}};
    return r;
}

// The card number begins with the text or the plate holds it (one box, two patterns).
QList<Search::Piece> cardOrPlate(int box) {
    // The two pieces join into one bracket: and (etcbh like :etcbh or cphm like :cphm ). They must
    // stay together and in this order; without the bracket the or would let rows past the fleet
    // and date conditions that follow.
    Search::Piece number;
    number.box = box;
    number.condition = QStringLiteral(" and (etcbh like :etcbh ");
    number.params = {QStringLiteral("etcbh")};
    number.always = true;
    // The copy takes over box and always, so both halves of the bracket are treated alike.
    Search::Piece plate = number;
    plate.condition = QStringLiteral(" or cphm like :cphm ) ");
    plate.params = {QStringLiteral("cphm")};
    plate.match = Search::Match::Contains;
    return {number, plate};
}

}  // namespace

Master::RecordSpec CardRecord(bool edit) {
    Master::RecordSpec r;
    r.table = QStringLiteral("x_etcb");
    r.columns = {{QStringLiteral("etcbh"), Kind::Text, QStringLiteral("ETC编号")},
                 {QStringLiteral("cphm"), Kind::Text, QStringLiteral("车牌号")},
                 {QStringLiteral("drq"), Kind::DateTime, QStringLiteral("登记日期")},
                 {QStringLiteral("jsr"), Kind::Text, QStringLiteral("经手人")}};
    r.checks = {required("cphm", "车牌号不能为空！"), required("drq", "登记日期不能为空！"),
                {Check::DateTime, QStringLiteral("drq"), QStringLiteral("登记日期格式不对！")}};
    // In an edit ye stays out of the record, since writing it here would skip the lock and
    // comparison of SaveCardEdit.
    if (!edit) {
        r.columns << Column{QStringLiteral("ye"), Kind::Number, QStringLiteral("当前余额")};
        r.checks << Check{Check::Number, QStringLiteral("ye"), QStringLiteral("当前余额格式不对！")};
    }
    r.numbered = DocKind::Etc;
    r.plateColumn = QStringLiteral("cphm");
    return r;
}

std::optional<Refusal> SaveCardEdit(const Master::Texts& texts, qint64 iid, double shownBalance, bool balanceChanged) {
    const QString typed = Master::TextOf(texts, QStringLiteral("ye")).trimmed();
    double balance = 0;
    // An empty text leaves balance at 0, and that 0 is then stored. An unchanged balance is
    // neither parsed nor tested for range.
    if (balanceChanged && !typed.isEmpty() && !Master::ParseNumberText(typed, &balance))
        return refusal("当前余额格式不对！", "ye");
    if (balanceChanged && !Money::inRange(balance))
        return Refusal{OutOfRangeMessage(QStringLiteral("当前余额")), QStringLiteral("ye")};
    std::optional<Refusal> refused;
    RunInTransaction([&] {
        refused.reset();
        if (balanceChanged) {
            // Holding the card's row: no top-up or payment slips in between the check and the
            // overwrite.
            Query q;
            // Setting ye to itself changes nothing but locks the row, and a count of 0 shows that
            // the card is gone.
            if (q.sql(QStringLiteral("update x_etcb set ye= ye where iid= :iid ")).bind(QStringLiteral("iid"), iid).exec() == 0) {
                refused = refusal("这张ETC卡已被删除，不能修改！", "");
                return;
            }
            q.sql(QStringLiteral("select ye from x_etcb where iid= :iid ")).bind(QStringLiteral("iid"), iid).open();
            // Example: the dialog opened at 100 and a payment of 30 was saved since. The stored ye
            // is 70, so the edit is refused and the message names 70.
            if (Money::compare(q.num(QStringLiteral("ye")), shownBalance) != 0) {
                refused = Refusal{QStringLiteral("打开此卡以后，它的余额已由充值或消费改为%1元，当前余额没有修改。请返回后重新打开此卡再改。")
                                      .arg(Fmt::number(q.num(QStringLiteral("ye")))),
                                  QStringLiteral("ye")};
                return;
            }
        }
        // A refusal here leaves before the balance is written, so rejected fields do not leave a
        // changed balance behind.
        if (auto r = Master::UpdateRecord(CardRecord(true), texts, iid)) {
            refused = r;
            return;
        }
        if (balanceChanged)
            UpdateRows(QStringLiteral("x_etcb"), {{QStringLiteral("ye"), balance}}, {{QStringLiteral("iid"), iid}});
    });
    return refused;
}

// A missing card gives nullopt and not 0, which is a valid balance.
std::optional<double> StoredBalance(qint64 iid) {
    Query q;
    q.sql(QStringLiteral("select ye from x_etcb where iid= :iid ")).bind(QStringLiteral("iid"), iid).open();
    if (q.isEmpty()) return std::nullopt;
    return q.num(QStringLiteral("ye"));
}

std::optional<Refusal> DeleteCard(qint64 iid) {
    std::optional<Refusal> refused;
    RunInTransaction([&] {
        refused.reset();
        Query q;
        q.sql(QStringLiteral("select djh from x_etcb where iid= :iid ")).bind(QStringLiteral("iid"), iid).open();
        // A card that is already gone counts as deleted: no refusal is returned.
        if (q.isEmpty()) return;
        const QString djh = q.str(QStringLiteral("djh"));
        // Holding the card's row keeps a top-up or payment from slipping in meanwhile.
        Costs::LockEtcCard(djh);
        // Top-ups and payments refer to the card by djh, not iid. Two top-ups and one payment give
        // 3, which keeps the card.
        q.sql(QStringLiteral("select (select count(*) from x_etcczb where djh= :a) + "
                             "(select count(*) from x_etcxhb where djh= :b) as expr1001 "))
            .bind(QStringLiteral("a"), djh)
            .bind(QStringLiteral("b"), djh)
            .open();
        // Without a djh the count says nothing about this card, as rows with an empty djh cannot
        // be tied to it.
        if (!djh.isEmpty() && q.integer(QStringLiteral("expr1001")) > 0) {
            refused = refusal("这张ETC卡已有充值或消费记录，不能删除！", "");
            return;
        }
        DeleteRows(QStringLiteral("x_etcb"), {{QStringLiteral("iid"), iid}});
    });
    return refused;
}

std::optional<Refusal> SaveTopUp(const TopUp& t, double* balance, const QString& connection) {
    const Master::RecordSpec record = topUpRecord();
    const Master::Texts texts{{QStringLiteral("etcbh"), t.etcbh}, {QStringLiteral("cphm"), t.cphm},
                              {QStringLiteral("drq"), t.drq},     {QStringLiteral("jsr"), t.jsr},
                              {QStringLiteral("czje"), t.czje},   {QStringLiteral("bzsm"), t.bzsm}};
    // A number typed without picking a card has no cardDjh and stops here. The message names the
    // plate, which the pick fills too.
    if (t.cardDjh.isEmpty()) return refusal("车牌号码不能为空！", "cphm");
    if (auto r = Master::CheckRecord(record, texts)) return r;
    const double amount = Master::BindValue(record.columns.at(4), t.czje).toDouble();
    // Written as a negation so that a value that is not a number is refused along with 0 and
    // negative amounts.
    if (!(amount > 0)) return refusal("本次充值金额必须大于0！", "czje");
    const QVariant date = Master::BindValue(record.columns.at(2), t.drq.trimmed());

    std::optional<Refusal> refused;
    double after = 0;
    QString fleet;
    // A top-up of this card whose commit went unanswered is looked for first (core/savemarks.h).
    const QString entry = QStringLiteral("etctopup:") + t.cardDjh;
    // The key holds the card's djh, so a pending mark concerns this card alone. The matching note
    // is made inside the transaction, on the same connection as the inserted row.
    SaveMarks::requireNotDone(entry, connection);
    RunInTransaction(
        [&] {
            refused.reset();
            fleet = Master::VehicleFleet(t.cphm.trimmed(), connection);
            double before = 0;
            refused = Costs::LockNamedEtcCard(t.cardDjh, t.etcbh, &before, connection);
            if (refused) return;
            // With 120.5 on the card and a top-up of 200, the row gets qye 120.5, czje 200 and xye
            // 320.5. The lock taken above keeps these figures in step with the relative change
            // made to the card.
            after = Money::exact(before + amount);
            Costs::AddToEtcCard(t.cardDjh, amount, connection);
            const qint64 iid = InsertRow(QStringLiteral("x_etcczb"),
                      {{QStringLiteral("etcbh"), t.etcbh},
                       {QStringLiteral("cphm"), t.cphm.trimmed()},
                       {QStringLiteral("drq"), date},
                       {QStringLiteral("jsr"), t.jsr},
                       {QStringLiteral("qye"), before},
                       {QStringLiteral("czje"), amount},
                       {QStringLiteral("xye"), after},
                       {QStringLiteral("djh"), t.cardDjh},
                       {QStringLiteral("bzsm"), t.bzsm},
                       {QStringLiteral("sscd"), fleet}},
                      connection);
            SaveMarks::note(entry, QStringLiteral("x_etcczb"), QStringLiteral("iid"), iid, QString(), connection);
        },
        connection);
    if (refused) return refused;
    if (balance) *balance = after;
    return std::nullopt;
}

void DeleteTopUp(qint64 iid) {
    RunInTransaction([&] {
        Query q;
        q.sql(QStringLiteral("select djh, czje from x_etcczb where iid= :iid ")).bind(QStringLiteral("iid"), iid).open();
        if (q.isEmpty()) return;   // another workstation deleted it meanwhile
        // The amount comes from the stored row, so it must be read before the delete: a top-up of
        // 200 adds -200. The qye and xye of other top-ups stay as recorded.
        Costs::AddToEtcCard(q.str(QStringLiteral("djh")), -q.num(QStringLiteral("czje")));
        DeleteRows(QStringLiteral("x_etcczb"), {{QStringLiteral("iid"), iid}});
    });
}

Search::Plan CardSearch() {
    Search::Plan s;
    // The condition 1=1 lets each piece begin with and.
    s.head = QStringLiteral("select * from x_etcb where 1=1 ");
    s.pieces = cardOrPlate(0);
    s.pieces << Search::FleetPiece(1);
    s.tail = QStringLiteral(" order by djh ");
    return s;
}

Search::Plan TopUpSearch() {
    Search::Plan s;
    s.head = QStringLiteral("select * from x_etcczb where 1=1 ");
    s.pieces = cardOrPlate(0);
    // The numbers are positions in the window's box list, so both must be changed together.
    s.pieces << Search::DateFrom(1, QStringLiteral("drq")) << Search::DateTo(2, QStringLiteral("drq"))
             << Search::FleetPiece(3);
    s.tail = QStringLiteral(" order by djh ");
    return s;
}

void OpenPayments(Query& q, const QStringList& boxes, bool plateOnly) {
    Costs::TabFilter f;
    // value() gives an empty text for a position the list does not have, so a shorter list is
    // accepted.
    f.plate = boxes.value(0);
    f.from = boxes.value(1);
    f.to = boxes.value(2);
    f.choice = boxes.value(3);
    f.fleet = boxes.value(4);
    f.plateOnly = plateOnly;
    // BuildList prepares a query for the sums as well; only the list query is opened here.
    Query sums;
    Costs::BuildList(Costs::Kind::Toll, f, q, sums);
    q.open();
}

}  // namespace EtcCards

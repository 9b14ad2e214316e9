/*
 * Turns the typed texts of fuel, toll, other-fee, tyre, repair and wash costs into database rows,
 * and later edits, deletes and lists them. A save checks its texts, fills a CostWrite and hands it
 * to writeCost, which in one transaction runs any card payment, inserts the cost row and adds its
 * ledger row. The cost row and the ledger share the document number, and edits and deletions find
 * the ledger row by it. Refusals travel back as values; inside a transaction they are thrown, so
 * that the work already done is undone. Info supplies the table and column names that the shared
 * routines work with.
 */
#include "costs/costlines.h"

#include "core/formats.h"
#include "core/inputerror.h"
#include "core/helpers.h"
#include "core/listconditions.h"
#include "core/ledger.h"
#include "core/money.h"
#include "core/numbering.h"
#include "core/rights.h"
#include "core/session.h"
#include "core/tablewrite.h"
#include "core/textlimits.h"
#include "masterdata/fuelcards.h"

#include <QHash>

namespace Costs {

namespace {

using Search::Match;

// A refusal found inside a save's transaction: it unwinds the transaction, so nothing of
// the save stays.
struct Refused {
    Refusal refusal;
};

// Without a column the refusal names no input field, as for messages about a whole record.
Refusal refusal(const char* message, const QString& column = {}) { return {QString::fromUtf8(message), column}; }

// A number typed into a field: an empty text gives `empty`; a text that does not read is
// refused with "<label>格式不对！".
std::optional<Refusal> readNumber(const QString& text, double empty, const char* label, const QString& column,
                                  double* out) {
    // Blank is tested before parsing, so the caller chooses what a missing number means: SaveFuel
    // passes 1 for the price and the litres and 0 for the amount. Callers that must have a value
    // test for blank themselves before coming here.
    if (text.trimmed().isEmpty()) {
        *out = empty;
        return std::nullopt;
    }
    if (!Master::ParseNumberText(text, out))
        return Refusal{QString::fromUtf8(label) + QStringLiteral("格式不对！"), column};
    // A number can read well and still be too large to store. By now *out already holds it, so
    // callers must return on a refusal and not use the value.
    if (!Money::inRange(*out)) return Refusal{OutOfRangeMessage(QString::fromUtf8(label)), column};
    return std::nullopt;
}

// There is no default for a blank date here, so callers test for blank first and give their own
// message.
std::optional<Refusal> readDate(const QString& text, const char* label, const QString& column, QDateTime* out) {
    if (!Master::ParseDateTimeText(text.trimmed(), out))
        return Refusal{QString::fromUtf8(label) + QStringLiteral("格式不对！"), column};
    return std::nullopt;
}


// The trip columns of a cost row; the freight empty stores 0.
std::optional<Refusal> tripColumns(const Trip& t, ColumnValues* out) {
    // A cost paid outside a trip (the ETC window) leaves the trip columns empty.
    if (t.wydjh.isEmpty() && t.hwmc.isEmpty() && t.ksdm.isEmpty() && t.jsdm.isEmpty() && t.ysje.isEmpty()) {
        // The plate takes no part in the test above: a trip holding nothing but a plate still
        // counts as no trip. With the list empty, the insert doesn't mention the trip columns at
        // all.
        out->clear();
        return std::nullopt;
    }
    // The freight comes from the trip and not from a field of the cost form, so its refusal names
    // no column.
    double ysje = 0;
    if (auto r = readNumber(t.ysje, 0, "运输费", QString(), &ysje)) return r;
    *out = {{QStringLiteral("wydjh"), t.wydjh}, {QStringLiteral("hwmc"), t.hwmc},
            {QStringLiteral("ksdm"), t.ksdm},   {QStringLiteral("jsdm"), t.jsdm},
            {QStringLiteral("ysje"), ysje}};
    return std::nullopt;
}

// Field names of the texts a cost row stores, for the length message.
QString labelOf(const QString& column) {
    // The keys are lower case because the lookup lowers the column name first; SaveFuel writes
    // names such as "Cphm" and "jyJsr". A column missing from the table is shown to the user under
    // its own name.
    static const QHash<QString, QString> labels{
        {QStringLiteral("cphm"), QStringLiteral("车牌号码")},   {QStringLiteral("bzsm"), QStringLiteral("备注")},
        {QStringLiteral("bz"), QStringLiteral("备注")},         {QStringLiteral("jsr"), QStringLiteral("经手人")},
        {QStringLiteral("jyjsr"), QStringLiteral("经手人")},    {QStringLiteral("yqzmc"), QStringLiteral("油卡所在单位")},
        {QStringLiteral("ylbh"), QStringLiteral("油料标号")},   {QStringLiteral("ykbh"), QStringLiteral("油卡编号")},
        {QStringLiteral("etcbh"), QStringLiteral("ETC编号")},   {QStringLiteral("qtfymc"), QStringLiteral("费用项目名称")},
        {QStringLiteral("fylx"), QStringLiteral("费用类型")},   {QStringLiteral("fymc"), QStringLiteral("名称")},
        {QStringLiteral("xbh"), QStringLiteral("新胎编号")},    {QStringLiteral("ltmc"), QStringLiteral("轮胎名称")},
        {QStringLiteral("ltxh"), QStringLiteral("轮胎型号")},   {QStringLiteral("jbh"), QStringLiteral("旧胎编号")},
        {QStringLiteral("lxmc"), QStringLiteral("路线名称")},
    };
    return labels.value(column.toLower(), column);
}

// Tests the values held as strings; numbers and dates pass by. It sees what it is given, so
// columns that writeCost or a `before` step adds later are not measured.
std::optional<Refusal> checkLengths(const QString& table, const ColumnValues& row, const QString& connection) {
    QList<FieldText> texts;
    for (const auto& [column, value] : row)
        if (value.typeId() == QMetaType::QString) texts.append({column, labelOf(column), value.toString()});
    return Master::CheckTextLengths(table, texts, connection);
}

// One cost row with its ledger row, written with its own number in one transaction.
struct CostWrite {
    Kind kind = Kind::Fuel;
    ColumnValues columns;   // the row without its number and fleet
    QString plate;
    QDateTime date;
    double amount = 0;
    QString handler;
    QString category;       // ledger Fylb
    // When false, the cost row is stored with no ledger row; SaveTyre does this for an amount of
    // 0.
    bool ledger = true;
    bool riidIsRow = true;  // riid = the new row's iid (else 0)
    // Runs first inside the transaction (a card payment); may add columns or refuse.
    std::function<std::optional<Refusal>(ColumnValues&)> before;
};

// The switch has no default, which lets a compiler warn about a new Kind that is not handled. The
// return after it serves only a value outside the enumeration.
DocKind docKind(Kind kind) {
    switch (kind) {
    case Kind::Fuel: return DocKind::TripFuel;
    case Kind::Toll: return DocKind::EtcUsage;
    case Kind::OtherFee: return DocKind::TripOtherFee;
    case Kind::Tyre: return DocKind::Tyre;
    case Kind::Repair: return DocKind::TripRepair;
    case Kind::Wash: return DocKind::CarWash;
    }
    return DocKind::TripFuel;
}

// Stores a prepared cost and returns the refusal, if there is one. Lengths are checked before the
// transaction starts; the card payment, the cost row and the ledger row then stand or fall
// together. `proposed` is the number the form shows, while the number really used comes back in
// `saved`.
std::optional<Refusal> writeCost(const CostWrite& w, const QString& proposed, Saved* saved, const QString& connection) {
    const KindInfo& k = Info(w.kind);
    if (auto r = checkLengths(k.table, w.columns, connection)) return r;
    try {
        // Declared outside the body because `saved` needs the fleet after the transaction is over.
        QString fleet;
        const QString number = SaveWithDocumentNo(
            docKind(w.kind),
            [&](const QString& no) {
                fleet = Master::VehicleFleet(w.plate, connection);
                // The body works on a copy, so w.columns never collects the payment, fleet and
                // number columns, and another run of the body would start from the same row.
                ColumnValues row = w.columns;
                // The payment step comes before the insert because the columns it appends, such as
                // the balances before and after, belong to the new row. The body can't return a
                // refusal, so it throws one, and that also undoes whatever the step has written.
                if (w.before)
                    if (auto r = w.before(row)) throw Refused{*r};
                row.append({QStringLiteral("sscd"), fleet});
                row.append({k.numberColumn, no});
                // The new row's id is needed below to link the ledger row, so the cost row has to
                // be inserted first.
                const qint64 iid = InsertRow(k.table, row, connection);
                if (!w.ledger) return;
                Ledger::Row l = Ledger::Row::expense(w.category, w.plate, w.date, w.amount, w.handler, fleet, no);
                l.riid = w.riidIsRow ? iid : 0;
                Ledger::insert(l, connection);
            },
            proposed, connection);
        // Reached only after the transaction has succeeded; on a refusal `saved` keeps what it
        // held.
        if (saved) *saved = {number, fleet};
    } catch (const Refused& r) {
        // Only refusals become a return value here. Database errors and other exceptions go on to
        // the caller.
        return r.refusal;
    }
    return std::nullopt;
}

}  // namespace

// Adds a signed amount to the card's balance: SaveEtcToll passes a negative one to pay, DeleteLine
// a positive one to give it back. A null balance counts as 0. The range is checked after the
// update, on the stored result, so this belongs inside the transaction of the cost it is for.
void AddToEtcCard(const QString& etcDjh, double amount, const QString& connection) {
    Query(connection)
        .sql(QStringLiteral("update x_etcb set ye= round(coalesce(ye,0) + :je, 4) where djh= :djh "))
        .bind(QStringLiteral("je"), amount)
        .bind(QStringLiteral("djh"), etcDjh)
        .exec();
    RequireBalanceInRange({QStringLiteral("x_etcb"), QStringLiteral("ye"), QStringLiteral("djh"), etcDjh}, amount,
                          QStringLiteral("ETC卡余额"), connection);
}

// Setting the balance to itself changes nothing but makes the database hold the row until the
// transaction ends, so no other workstation can alter the balance between this read and the
// payment. Outside a transaction the hold would end at once. No row updated means there is no such
// card.
std::optional<double> LockEtcCard(const QString& etcDjh, const QString& connection) {
    Query q(connection);
    if (q.sql(QStringLiteral("update x_etcb set ye= ye where djh= :djh ")).bind(QStringLiteral("djh"), etcDjh).exec() == 0)
        return std::nullopt;
    q.sql(QStringLiteral("select ye from x_etcb where djh= :djh ")).bind(QStringLiteral("djh"), etcDjh).open();
    return q.num(QStringLiteral("ye"));
}

std::optional<Refusal> LockNamedEtcCard(const QString& etcDjh, const QString& etcbh, double* balance,
                                        const QString& connection) {
    // The card is locked before its number is compared, so the number and the balance belong to
    // the same moment.
    const std::optional<double> before = LockEtcCard(etcDjh, connection);
    if (!before) return refusal("没有这张ETC卡，请重新查找ETC编号！", QStringLiteral("etcbh"));
    Query q(connection);
    q.sql(QStringLiteral("select etcbh from x_etcb where djh= :djh ")).bind(QStringLiteral("djh"), etcDjh).open();
    // The key comes from an earlier lookup while the number is a text in the form. If the number
    // was changed after the lookup the two disagree, and paying would charge a card other than the
    // one shown. *balance is set only once they match.
    if (q.str(QStringLiteral("etcbh")).trimmed() != etcbh.trimmed())
        return Refusal{QStringLiteral("ETC编号“%1”不是查找到的ETC卡（%2），请点“>>>”重新查找ETC卡！")
                           .arg(etcbh.trimmed(), q.str(QStringLiteral("etcbh")).trimmed()),
                       QStringLiteral("etcbh")};
    *balance = *before;
    return std::nullopt;
}

// ---------------------------------------------------------------- the trip and kinds

Trip TripOf(const Query& q) {
    // Takes the trip from the query's current row: its djh becomes the trip's number and its je
    // the freight. The values are positional and must follow the order in which Trip declares its
    // members.
    return {q.str(QStringLiteral("djh")),  q.str(QStringLiteral("hwmc")),
            q.str(QStringLiteral("ksdm")), q.str(QStringLiteral("jsdm")),
            Fmt::number(q.num(QStringLiteral("je"))), q.str(QStringLiteral("cphm"))};
}

const KindInfo& Info(Kind kind) {
    // The entries are picked by the numeric value of Kind, so their order must match the
    // enumeration; a new kind has to be entered at its own position. The table is static, so the
    // returned reference stays valid.
    static const KindInfo kinds[] = {
        {Kind::Fuel, QStringLiteral("cl_jyjlb"), QStringLiteral("djh"), QStringLiteral("je"), QStringLiteral("Jydrq")},
        {Kind::Toll, QStringLiteral("x_etcxhb"), QStringLiteral("zddjh"), QStringLiteral("xhje"), QStringLiteral("drq")},
        {Kind::OtherFee, QStringLiteral("x_btqtfyb"), QStringLiteral("zddjh"), QStringLiteral("xhje"),
         QStringLiteral("drq")},
        {Kind::Tyre, QStringLiteral("cl_ltb"), QStringLiteral("djh"), QStringLiteral("je"), QStringLiteral("drq")},
        {Kind::Repair, QStringLiteral("x_btclwxb"), QStringLiteral("zddjh"), QStringLiteral("je"), QStringLiteral("drq")},
        {Kind::Wash, QStringLiteral("x_btxcb"), QStringLiteral("zddjh"), QStringLiteral("je"), QStringLiteral("drq")},
    };
    return kinds[static_cast<int>(kind)];
}

// ---------------------------------------------------------------- fuel

namespace {

// The price when one is typed; a price that does not read becomes "1".
std::optional<double> typedPrice(FuelAmounts& a) {
    // A blank price gives no value and the text is left alone. This differs from an unreadable
    // one, which is replaced in the form's text as well, so that the user sees the price that was
    // used.
    if (a.dj.trimmed().isEmpty()) return std::nullopt;
    double dj = 0;
    if (!Master::ParseNumberText(a.dj, &dj)) {
        a.dj = QStringLiteral("1");
        dj = 1;
    }
    return dj;
}

void litresFromAmount(FuelAmounts& a, double dj) {
    double je = 0;
    // A price of 0 is skipped because it would divide by zero, and an unreadable amount leaves the
    // litres as they were. For example, 500 at a price of 7.5 gives 66.67.
    if (dj != 0 && Master::ParseNumberText(a.je, &je)) a.jyl = Fmt::number(RoundTo(2, je / dj));
}

}  // namespace

// Fills the litres only when they are blank, so a typed quantity survives. The price is looked at
// first either way, so an unreadable price turns into "1" even when the litres are already there.
void AfterAmount(FuelAmounts& a) {
    if (a.je.trimmed().isEmpty()) return;
    const std::optional<double> dj = typedPrice(a);
    if (dj && a.jyl.trimmed().isEmpty()) litresFromAmount(a, *dj);
}

void ComputeLitres(FuelAmounts& a) {
    if (a.je.trimmed().isEmpty()) return;
    // Unlike AfterAmount this replaces litres already typed. The 0 is set first and remains when
    // the price is blank or 0 or the amount does not read.
    a.jyl = QStringLiteral("0");
    if (const std::optional<double> dj = typedPrice(a)) litresFromAmount(a, *dj);
}

void AfterLitres(FuelAmounts& a) {
    if (a.dj.trimmed().isEmpty()) return;
    bool okPrice = false, okLitres = false;
    const double dj = a.dj.trimmed().toDouble(&okPrice);
    const double jyl = a.jyl.trimmed().toDouble(&okLitres);
    if (!okPrice || !okLitres) return;
    a.je = Fmt::number(RoundTo(0, dj * jyl));
}

FuelFill FuelFillOf(const Master::Texts& t) {
    FuelFill f;
    // The two arrays are matched by position, so a new field must be added to both at the same
    // place. The trip is in neither of them; the caller has to set it.
    QString* fields[] = {&f.djh, &f.cphm, &f.fkfs, &f.ykbh, &f.yqzmc, &f.jydrq, &f.ylbh, &f.dj, &f.je,
                         &f.jyl, &f.jsr, &f.bz, &f.bclc, &f.sclc, &f.scxc, &f.scyh, &f.scbglyh};
    const char* columns[] = {"djh", "cphm", "fkfs", "ykbh", "yqzmc", "jydrq", "ylbh", "dj", "je",
                             "jyl", "jsr", "bz", "bclc", "sclc", "scxc", "scyh", "scbglyh"};
    for (size_t i = 0; i < std::size(columns); ++i) *fields[i] = t.value(QString::fromLatin1(columns[i]));
    return f;
}

std::optional<Refusal> SaveFuel(const FuelFill& f, Saved* saved, const QString& connection) {
    // Missing entries are reported before badly written ones, and nothing is written until every
    // text has been read.
    if (f.cphm.trimmed().isEmpty()) return refusal("车牌号码不能为空！", QStringLiteral("cphm"));
    if (f.jydrq.trimmed().isEmpty()) return refusal("加油日期不能为空！", QStringLiteral("jydrq"));
    if (f.fkfs.isEmpty()) return refusal("付款方式不能为空！", QStringLiteral("fkfs"));
    QDateTime date;
    if (auto r = readDate(f.jydrq, "加油日期", QStringLiteral("jydrq"), &date)) return r;
    if (!kPaymentKinds.contains(f.fkfs)) return refusal("付款方式只能是“现金”或“油卡”！", QStringLiteral("fkfs"));
    const bool byCard = f.fkfs == kCard;
    const QString card = f.ykbh.trimmed();
    // Payment kind and card number must agree, because DeleteLine refunds a card only when the row
    // has both a card number and the card payment kind.
    if (byCard && card.isEmpty()) return refusal("油卡编号不能为空！", QStringLiteral("ykbh"));
    if (!byCard && !card.isEmpty()) return refusal("付款方式为现金时，油卡编号应为空！", QStringLiteral("ykbh"));
    double dj = 0, je = 0, jyl = 0;
    // A blank price or quantity is stored as 1 and a blank amount as 0, so a fill entered with
    // just an amount of 300 is kept as price 1, litres 1, amount 300.
    if (auto r = readNumber(f.dj, 1, "单价", QStringLiteral("dj"), &dj)) return r;
    if (auto r = readNumber(f.je, 0, "金额", QStringLiteral("je"), &je)) return r;
    if (auto r = readNumber(f.jyl, 1, "加油量", QStringLiteral("jyl"), &jyl)) return r;
    double bclc = 0, sclc = 0, scxc = 0, scyh = 0, scbglyh = 0;
    if (auto r = readNumber(f.bclc, 0, "本次里程", QStringLiteral("bclc"), &bclc)) return r;
    if (auto r = readNumber(f.sclc, 0, "上次里程", QStringLiteral("sclc"), &sclc)) return r;
    if (auto r = readNumber(f.scxc, 0, "上次行程", QStringLiteral("scxc"), &scxc)) return r;
    if (auto r = readNumber(f.scyh, 0, "上次油耗", QStringLiteral("scyh"), &scyh)) return r;
    if (auto r = readNumber(f.scbglyh, 0, "上次百公里油耗", QStringLiteral("scbglyh"), &scbglyh)) return r;
    ColumnValues row;
    if (auto r = tripColumns(f.trip, &row)) return r;

    CostWrite w;
    w.kind = Kind::Fuel;
    w.columns = {{QStringLiteral("Cphm"), f.cphm.trimmed()}, {QStringLiteral("Yqzmc"), f.yqzmc},
                 {QStringLiteral("Jydrq"), date},           {QStringLiteral("Fkfs"), f.fkfs},
                 {QStringLiteral("Ykbh"), card},            {QStringLiteral("Ylbh"), f.ylbh},
                 {QStringLiteral("Dj"), dj},                {QStringLiteral("Je"), je},
                 {QStringLiteral("Jyl"), jyl},              {QStringLiteral("Bclc"), bclc},
                 {QStringLiteral("Sclc"), sclc},            {QStringLiteral("scxc"), scxc},
                 {QStringLiteral("Scyh"), scyh},            {QStringLiteral("jyJsr"), f.jsr},
                 {QStringLiteral("Bz"), f.bz},              {QStringLiteral("scbglyh"), scbglyh}};
    // The trip columns go in with the fill's own, so writeCost checks their lengths too.
    w.columns += row;
    w.plate = f.cphm.trimmed();
    w.date = date;
    w.amount = je;
    w.handler = f.jsr;
    w.category = kFuelFee;
    // The step captures this function's variables by reference. That holds because writeCost runs
    // it before SaveFuel returns; a CostWrite carrying it must not outlive the call.
    w.before = [&](ColumnValues& r) -> std::optional<Refusal> {
        // Both stay 0 for a cash fill, which still stores the two balance columns.
        double before = 0, after = 0;
        if (byCard) {
            if (auto refused = FuelCards::DebitCard(card, je, &before, connection))
                return Refusal{*refused, QStringLiteral("ykbh")};
            // With 1000 on the card and a fill of 300, the row records 1000 before and 700 after.
            after = Money::exact(before - je);
        }
        r.append({QStringLiteral("jyqkye"), before});
        r.append({QStringLiteral("jyhkye"), after});
        // A blank reading was read as 0 and must not reset the vehicle. Since this runs inside the
        // save's transaction, a save that fails leaves the odometer as it was.
        if (bclc > 0) SetVehicleOdometer(w.plate, bclc, connection);
        return std::nullopt;
    };
    return writeCost(w, f.djh, saved, connection);
}

// ---------------------------------------------------------------- tolls

namespace {

// The part that card and cash tolls share. It fills *w only after its checks have passed, and
// leaves the ledger category and the card columns to the caller, which must add them before
// writeCost.
std::optional<Refusal> tollWrite(const Toll& t, CostWrite* w) {
    if (t.cphm.trimmed().isEmpty()) return refusal("车牌号码不能为空！", QStringLiteral("cphm"));
    if (t.xhje.trimmed().isEmpty()) return refusal("本次消费金额不能为空！", QStringLiteral("xhje"));
    if (t.drq.trimmed().isEmpty()) return refusal("日期不能为空！", QStringLiteral("drq"));
    QDateTime date;
    if (auto r = readDate(t.drq, "消费日期", QStringLiteral("drq"), &date)) return r;
    double je = 0;
    if (auto r = readNumber(t.xhje, 0, "本次消费金额", QStringLiteral("xhje"), &je)) return r;
    // Written as a negation so that a value that is not a number is refused along with zero and
    // negative amounts.
    if (!(je > 0)) return refusal("本次消费金额必须大于0！", QStringLiteral("xhje"));
    ColumnValues trip;
    if (auto r = tripColumns(t.trip, &trip)) return r;
    w->kind = Kind::Toll;
    w->columns = {{QStringLiteral("cphm"), t.cphm.trimmed()},
                  {QStringLiteral("drq"), date},
                  {QStringLiteral("jsr"), t.jsr},
                  {QStringLiteral("xhje"), je},
                  {QStringLiteral("bzsm"), t.bzsm}};
    w->columns += trip;
    w->plate = t.cphm.trimmed();
    w->date = date;
    w->amount = je;
    w->handler = t.jsr;
    return std::nullopt;
}

}  // namespace

// Reads the balance without holding the card, so it can be out of date a moment later. A payment
// must take its balance from LockNamedEtcCard instead.
std::optional<double> EtcBalance(const QString& etcDjh, const QString& connection) {
    Query q(connection);
    q.sql(QStringLiteral("select ye from x_etcb where djh= :djh ")).bind(QStringLiteral("djh"), etcDjh).open();
    if (q.isEmpty()) return std::nullopt;
    return q.num(QStringLiteral("ye"));
}

std::optional<Refusal> SaveEtcToll(const Toll& t, bool allowNegative, Saved* saved, const QString& connection) {
    CostWrite w;
    if (auto r = tollWrite(t, &w)) return r;
    // Both are required: the number is what the user sees, the key is what the card is found and
    // charged by.
    if (t.etcbh.trimmed().isEmpty() || t.etcDjh.isEmpty()) return refusal("ETC编号不能为空！", QStringLiteral("etcbh"));
    w.category = kEtcToll;
    // In a toll row djh is the card's key, not the toll's own number, which is in zddjh.
    // DeleteLine relies on it to find the card to pay back.
    w.columns += {{QStringLiteral("etcbh"), t.etcbh.trimmed()}, {QStringLiteral("djh"), t.etcDjh},
                  {QStringLiteral("fylb"), kEtcToll}};
    const double je = w.amount;
    w.before = [&](ColumnValues& r) -> std::optional<Refusal> {
        double before = 0;
        if (auto refused = LockNamedEtcCard(t.etcDjh, t.etcbh, &before, connection)) return refused;
        // The balance is compared while the card is held, so it can't drop before the payment. The
        // refusal carries kNegativeBalance in place of a column, which lets the caller tell it
        // from the others, ask the user and call again with allowNegative. A balance of 50 and a
        // toll of 80 is refused at first; when allowed, the card goes to -30 and the row stores 50
        // and -30.
        if (Money::compare(before, je) < 0 && !allowNegative)
            return Refusal{QStringLiteral("ETC卡余额%1元，不够本次消费%2元，付款后余额为负数。确定要付款吗？")
                               .arg(Fmt::number(before), Fmt::number(je)),
                           kNegativeBalance};
        AddToEtcCard(t.etcDjh, -je, connection);
        r.append({QStringLiteral("qye"), before});
        r.append({QStringLiteral("xye"), Money::exact(before - je)});
        return std::nullopt;
    };
    return writeCost(w, t.zddjh, saved, connection);
}

std::optional<Refusal> SaveCashToll(const Toll& t, Saved* saved, const QString& connection) {
    CostWrite w;
    if (auto r = tollWrite(t, &w)) return r;
    w.category = kCashToll;
    // Cash tolls share the table with card tolls. The card columns are written as empty or 0, and
    // fylb is what tells the two apart in lists and in DeleteLine.
    w.columns += {{QStringLiteral("etcbh"), QString()}, {QStringLiteral("djh"), QString()},
                  {QStringLiteral("fylb"), kCashToll},  {QStringLiteral("qye"), 0},
                  {QStringLiteral("xye"), 0}};
    return writeCost(w, t.zddjh, saved, connection);
}

// ---------------------------------------------------------------- other fees

namespace {

// Checks nothing itself; the single and the batch save pass in values they have already read.
// Sharing it keeps the rows of both alike.
CostWrite otherFeeWrite(const ColumnValues& trip, const QString& plate, const QString& name, const QString& type,
                        double amount, const QDateTime& date, const QString& handler, const QString& remark) {
    CostWrite w;
    w.kind = Kind::OtherFee;
    w.columns = {{QStringLiteral("qtfymc"), name},  {QStringLiteral("cphm"), plate},
                 {QStringLiteral("xhje"), amount},  {QStringLiteral("drq"), date},
                 {QStringLiteral("jsr"), handler},  {QStringLiteral("bzsm"), remark},
                 {QStringLiteral("jsy"), QString()}, {QStringLiteral("fylx"), type}};
    w.columns += trip;
    w.plate = plate;
    w.date = date;
    w.amount = amount;
    w.handler = handler;
    w.category = kOtherFee;
    return w;
}

}  // namespace

std::optional<Refusal> SaveOtherFee(const OtherFee& f, Saved* saved, const QString& connection) {
    if (f.cphm.trimmed().isEmpty()) return refusal("车牌号码不能为空！", QStringLiteral("cphm"));
    if (f.xhje.trimmed().isEmpty()) return refusal("本次消费金额不能为空！", QStringLiteral("xhje"));
    if (f.drq.trimmed().isEmpty()) return refusal("日期不能为空！", QStringLiteral("drq"));
    if (f.qtfymc.trimmed().isEmpty()) return refusal("费用项目名称不能为空！", QStringLiteral("qtfymc"));
    QDateTime date;
    if (auto r = readDate(f.drq, "消费日期", QStringLiteral("drq"), &date)) return r;
    double je = 0;
    // Unlike a toll, a fee of 0 is accepted, and it gets a ledger row as well.
    if (auto r = readNumber(f.xhje, 0, "本次消费金额", QStringLiteral("xhje"), &je)) return r;
    ColumnValues trip;
    if (auto r = tripColumns(f.trip, &trip)) return r;
    return writeCost(otherFeeWrite(trip, f.cphm.trimmed(), f.qtfymc.trimmed(), f.fylx, je, date, f.jsr, f.bzsm),
                     f.zddjh, saved, connection);
}

std::optional<Refusal> SaveOtherFeeBatch(const Trip& trip, const QString& category, const QList<FeeEntry>& ticked,
                                         const QString& drq, const QString& jsr, QStringList* numbers) {
    if (trip.cphm.trimmed().isEmpty()) return refusal("车牌号码不能为空！");
    if (drq.trimmed().isEmpty()) return refusal("日期不能为空！", QStringLiteral("drq"));
    if (category.isEmpty()) return refusal("请先选择一个费用类别！");
    if (ticked.isEmpty()) return refusal("请选择要添加的费用！");
    QDateTime date;
    if (auto r = readDate(drq, "日期", QStringLiteral("drq"), &date)) return r;
    ColumnValues tripCols;
    if (auto r = tripColumns(trip, &tripCols)) return r;
    // Every entry is read and prepared before the transaction opens, so one unreadable amount
    // refuses the whole batch with nothing written.
    QList<CostWrite> writes;
    for (const FeeEntry& e : ticked) {
        double je = 0;
        if (!Master::ParseNumberText(e.je, &je))
            return Refusal{QStringLiteral("“%1”的金额格式不对！").arg(e.fymc), QString()};
        CostWrite w = otherFeeWrite(tripCols, trip.cphm.trimmed(), e.fymc, e.fylx, je, date, jsr, QString());
        w.columns.append({QStringLiteral("lxmc"), QString()});
        writes.append(w);
    }
    QStringList saved;
    try {
        // One transaction surrounds all the single saves, so the ticked fees are stored together
        // or not at all.
        RunInTransaction([&] {
            // Cleared at the start of the body, so that a second run would not list numbers from
            // the first.
            saved.clear();
            for (const CostWrite& w : writes) {
                Saved s;
                // writeCost has already turned its own refusal into a value, so it is thrown again
                // here; otherwise the fees stored before it would remain. Each fee gets its own
                // number, with none proposed.
                if (const auto r = writeCost(w, QString(), &s, kMainDb)) throw Refused{*r};
                saved.append(s.number);
            }
        });
    } catch (const Refused& r) {
        return r.refusal;
    }
    // Handed over only when the whole batch is stored, in the order of the ticked entries.
    if (numbers) *numbers = saved;
    return std::nullopt;
}

bool WriteBackCatalogueEntry(qint64 iid, const QString& fymc, const QString& je) {
    double amount = 0;
    if (fymc.trimmed().isEmpty() || !Master::ParseNumberText(je.trimmed(), &amount)) return false;
    // A length refusal counts as true here. Its message is dropped, since the caller learns only
    // whether the entry was changed.
    if (checkLengths(QStringLiteral("x_fymcb2"), {{QStringLiteral("fymc"), fymc.trimmed()}}, kMainDb)) return false;
    return UpdateRows(QStringLiteral("x_fymcb2"), {{QStringLiteral("fymc"), fymc.trimmed()}, {QStringLiteral("je"), amount}},
                      {{QStringLiteral("iid"), iid}}) > 0;
}

FeeEntry CatalogueEntry(const QString& fymc) {
    // The answer for a blank or unknown name: no type and an amount of 0, with the name kept.
    FeeEntry e{QString(), fymc, QStringLiteral("0")};
    if (fymc.isEmpty()) return e;
    Query q;
    q.sql(QStringLiteral("select fylx, je from x_fymcb2 where fymc= :fymc order by iid "))
        .bind(QStringLiteral("fymc"), fymc)
        .open();
    // One name can stand under several types, as SaveFeeName replaces by type and name together.
    // The query is ordered by iid, so the oldest entry supplies the type and the amount.
    if (q.isEmpty()) return e;
    e.fylx = q.str(QStringLiteral("fylx"));
    e.je = Fmt::number(q.num(QStringLiteral("je")));
    return e;
}

// ---------------------------------------------------------------- tyres, repairs, washes

std::optional<Refusal> SaveTyre(const Tyre& t, Saved* saved, const QString& connection) {
    if (t.cphm.trimmed().isEmpty()) return refusal("车牌号不能为空！", QStringLiteral("cphm"));
    if (t.drq.trimmed().isEmpty()) return refusal("日期不能为空！", QStringLiteral("drq"));
    QDateTime date;
    if (auto r = readDate(t.drq, "日期", QStringLiteral("drq"), &date)) return r;
    double je = 0;
    // The amount may be left blank here and then counts as 0, unlike the fee and service saves,
    // which require one.
    if (auto r = readNumber(t.je, 0, "金额", QStringLiteral("je"), &je)) return r;
    ColumnValues trip;
    if (auto r = tripColumns(t.trip, &trip)) return r;
    CostWrite w;
    w.kind = Kind::Tyre;
    w.columns = {{QStringLiteral("cphm"), t.cphm.trimmed()}, {QStringLiteral("drq"), date},
                 {QStringLiteral("xbh"), t.xbh},             {QStringLiteral("ltmc"), t.ltmc},
                 {QStringLiteral("ltxh"), t.ltxh},           {QStringLiteral("jbh"), t.jbh},
                 {QStringLiteral("je"), je},                 {QStringLiteral("bzsm"), t.bzsm},
                 {QStringLiteral("czy"), SessionUserCode}};
    w.columns += trip;
    w.plate = t.cphm.trimmed();
    w.date = date;
    w.amount = je;
    w.category = kTyreFee;
    // A tyre without a cost gets no ledger row. If EditTyre later gives it an amount, the missing
    // row is added then.
    w.ledger = je != 0;
    // The ledger row of a tyre is tied to it by number alone, with riid left at 0.
    w.riidIsRow = false;
    return writeCost(w, t.djh, saved, connection);
}

std::optional<Refusal> SaveService(Kind kind, const Service& s, Saved* saved, const QString& connection) {
    // Any kind other than a repair gets the messages and the ledger category of a wash, while the
    // table still follows `kind`. Callers should pass only these two.
    const bool repair = kind == Kind::Repair;
    if (s.cphm.trimmed().isEmpty()) return refusal("车牌号码不能为空！", QStringLiteral("cphm"));
    if (s.je.trimmed().isEmpty())
        return repair ? refusal("本次维修金额不能为空！", QStringLiteral("je")) : refusal("本次金额不能为空！", QStringLiteral("je"));
    if (s.drq.trimmed().isEmpty()) return refusal("日期不能为空！", QStringLiteral("drq"));
    // Only a repair must have a name; a wash is stored with a blank one.
    if (repair && s.fymc.trimmed().isEmpty()) return refusal("维修名称不能为空！", QStringLiteral("fymc"));
    QDateTime date;
    if (auto r = readDate(s.drq, "日期", QStringLiteral("drq"), &date)) return r;
    double je = 0;
    if (auto r = readNumber(s.je, 0, repair ? "本次维修金额" : "本次金额", QStringLiteral("je"), &je)) return r;
    ColumnValues trip;
    if (auto r = tripColumns(s.trip, &trip)) return r;
    CostWrite w;
    w.kind = kind;
    w.columns = {{QStringLiteral("fymc"), s.fymc.trimmed()}, {QStringLiteral("cphm"), s.cphm.trimmed()},
                 {QStringLiteral("jsy"), QString()},         {QStringLiteral("je"), je},
                 {QStringLiteral("drq"), date},              {QStringLiteral("jsr"), s.jsr},
                 {QStringLiteral("bzsm"), s.bzsm}};
    w.columns += trip;
    w.plate = s.cphm.trimmed();
    w.date = date;
    w.amount = je;
    w.handler = s.jsr;
    w.category = repair ? kRepairFee : kWashFee;
    return writeCost(w, s.zddjh, saved, connection);
}

// ---------------------------------------------------------------- delete and edit a line

void SetVehicleOdometer(const QString& plate, double reading, const QString& connection) {
    // A plate that matches no vehicle changes nothing and is not reported.
    Query(connection)
        .sql(QStringLiteral("update cl_cldab set sclc= :sclc where cphm= :cphm "))
        .bind(QStringLiteral("sclc"), reading)
        .bind(QStringLiteral("cphm"), plate)
        .exec();
}

namespace {

// Whether the fill of `row` is the last of its vehicle (by date, then by entry order).
bool isLatestFill(const Query& row, const QString& connection) {
    // Counts the fills that come after this one; none means it is the latest. Fills of the same
    // date are ordered by iid: of the ids 10 and 11 on one date, 10 finds one later fill and 11
    // finds none.
    Query later(connection);
    later
        .sql(QStringLiteral("select count(*) as expr1000 from cl_jyjlb where cphm= :cphm and iid<> :iid "
                            "and (jydrq> :jydrq or (jydrq= :jydrq2 and iid> :iid2))"))
        .bind(QStringLiteral("cphm"), row.str(QStringLiteral("cphm")))
        .bind(QStringLiteral("iid"), row.integer(QStringLiteral("iid")))
        .bind(QStringLiteral("jydrq"), row.value(QStringLiteral("jydrq")))
        .bind(QStringLiteral("jydrq2"), row.value(QStringLiteral("jydrq")))
        .bind(QStringLiteral("iid2"), row.integer(QStringLiteral("iid")))
        .open();
    return later.integer(QStringLiteral("expr1000")) == 0;
}

}  // namespace

// Undoes a save: it first puts back the odometer and the card balance, then removes the ledger row
// and last the cost row, all in one transaction.
void DeleteLine(Kind kind, qint64 iid, const QString& connection) {
    const KindInfo& k = Info(kind);
    RunInTransaction(
        [&] {
            // The stored row is read first because everything to be put back comes from it:
            // amount, card, previous odometer reading and number.
            Query q(connection);
            q.sql(QStringLiteral("select * from %1 where iid= :iid ").arg(k.table)).bind(QStringLiteral("iid"), iid).open();
            if (q.isEmpty()) return;   // another workstation deleted it meanwhile
            const QString number = q.str(k.numberColumn);
            const double amount = q.num(k.amountColumn);
            // For example, a fill that moved the vehicle from 12000 to 12500 puts it back to
            // 12000. With a later fill present, the vehicle already carries a newer reading that
            // must stay.
            if (kind == Kind::Fuel) {
                // The vehicle's odometer goes back only when this was its latest fill.
                if (q.num(QStringLiteral("sclc")) > 0 && isLatestFill(q, connection))
                    SetVehicleOdometer(q.str(QStringLiteral("cphm")), q.num(QStringLiteral("sclc")), connection);
                // Only a fill paid by card took its amount off the card.
                const QString card = q.str(QStringLiteral("ykbh"));
                if (!card.isEmpty() && q.str(QStringLiteral("fkfs")) == kCard)
                    FuelCards::RefundCard(card, amount, connection);
            }
            // Cash tolls never touched a card, so the type is checked before anything is paid
            // back. Deleting the toll of 80 that left -30 brings the card back to 50.
            if (kind == Kind::Toll && q.str(QStringLiteral("fylb")) == kEtcToll && !q.str(QStringLiteral("djh")).isEmpty())
                AddToEtcCard(q.str(QStringLiteral("djh")), amount, connection);
            // The number is tested because deleting by an empty one would hit the ledger rows of
            // other costs that have none.
            if (!number.isEmpty()) {
                Query(connection)
                    .sql(QStringLiteral("delete from cl_xhmxb where djh= :djh "))
                    .bind(QStringLiteral("djh"), number)
                    .exec();
            } else if (kind == Kind::Fuel) {
                // An imported fill has no number: its ledger row names it by row id.
                Query(connection)
                    .sql(QStringLiteral("delete from cl_xhmxb where riid= :riid and fylb= :fylb "))
                    .bind(QStringLiteral("riid"), iid)
                    .bind(QStringLiteral("fylb"), kFuelFee)
                    .exec();
            }
            // A tyre goes by its number, which removes every row sharing it; the other kinds, and
            // a tyre without a number, go by the row id.
            if (kind == Kind::Tyre && !number.isEmpty())
                DeleteRows(k.table, {{k.numberColumn, number}}, connection);
            else
                DeleteRows(k.table, {{QStringLiteral("iid"), iid}}, connection);
        },
        connection);
}

namespace {

// Rewrites a line by its key and the ledger amount of its number, together; a line that is
// gone is refused.
std::optional<Refusal> rewriteLine(Kind kind, const ColumnValues& values, const ColumnValues& key, double amount,
                                   const std::function<void(const Query& line)>& noLedgerRow = {}) {
    const KindInfo& k = Info(kind);
    if (auto r = checkLengths(k.table, values, kMainDb)) return r;
    std::optional<Refusal> refused;
    RunInTransaction([&] {
        // Reset so that a refusal left from an earlier run of the body can't survive into a later
        // one.
        refused.reset();
        Query line;
        // The row is read before the update, so `line` holds the old values when it reaches
        // noLedgerRow. Only the first pair of `key` is used to find it, so callers pass a single
        // pair that identifies the line.
        line.sql(QStringLiteral("select * from %1 where %2= :k").arg(k.table, key.first().first))
            .bind(QStringLiteral("k"), key.first().second)
            .open();
        // The refusal leaves by a variable and not by a throw: nothing has been written at this
        // point, so there is nothing to undo.
        if (line.isEmpty() || UpdateRows(k.table, values, key) == 0) {
            refused = refusal("该记录已被删除，无法修改！");
            return;
        }
        const QString number = line.str(k.numberColumn);
        // Without a number the ledger row can't be found this way, so only the line itself is
        // changed.
        if (number.isEmpty()) return;
        // No ledger row changed means there was none for this number. The callback, where one is
        // given, then has the chance to create it in the same transaction.
        if (Ledger::setAmount(Ledger::Match::documentNo(number), amount) == 0 && noLedgerRow) noLedgerRow(line);
    });
    return refused;
}

}  // namespace

std::optional<Refusal> EditOtherFee(const QString& zddjh, const QString& fylx, const QString& qtfymc,
                                    const QString& lxmc, const QString& xhje) {
    double je = 0;
    // A blank amount is taken as 0, and the line and its ledger row are both set to it.
    if (auto r = readNumber(xhje, 0, "金额", QStringLiteral("je"), &je)) return r;
    return rewriteLine(Kind::OtherFee,
                       {{QStringLiteral("fylx"), fylx},
                        {QStringLiteral("qtfymc"), qtfymc},
                        {QStringLiteral("lxmc"), lxmc},
                        {QStringLiteral("xhje"), je}},
                       {{QStringLiteral("zddjh"), zddjh}}, je);
}

std::optional<Refusal> EditTyre(qint64 iid, const TyreEdit& e) {
    double je = 0;
    if (auto r = readNumber(e.je, 0, "金额", QStringLiteral("je"), &je)) return r;
    return rewriteLine(Kind::Tyre,
                       {{QStringLiteral("je"), je},
                        {QStringLiteral("bzsm"), e.bzsm},
                        {QStringLiteral("xbh"), e.xbh},
                        {QStringLiteral("ltmc"), e.ltmc},
                        {QStringLiteral("ltxh"), e.ltxh},
                        {QStringLiteral("jbh"), e.jbh}},
                       {{QStringLiteral("iid"), iid}}, je, [je](const Query& line) {
                           // saved with 0, so it had no ledger row: it gets one now
                           if (je == 0) return;
                           // A tyre saved with 0 and now set to 800 arrives here: the ledger finds
                           // no row, so one is added with the plate, date, fleet and number of the
                           // stored line. The amount must come from `je`, as the line still holds
                           // the old 0. The handler is blank, as it is in SaveTyre.
                           Ledger::insert(Ledger::Row::expense(kTyreFee, line.str(QStringLiteral("cphm")),
                                                               line.dateTime(QStringLiteral("drq")), je, QString(),
                                                               line.str(QStringLiteral("sscd")),
                                                               line.str(QStringLiteral("djh"))));
                       });
}

std::optional<Refusal> EditService(Kind kind, qint64 iid, const QString& fymc, const QString& je,
                                   const QString& bzsm) {
    double amount = 0;
    if (auto r = readNumber(je, 0, "金额", QStringLiteral("je"), &amount)) return r;
    // No callback is passed, because SaveService writes a ledger row even for an amount of 0, so
    // there is normally one to update.
    return rewriteLine(kind,
                       {{QStringLiteral("fymc"), fymc}, {QStringLiteral("je"), amount}, {QStringLiteral("bzsm"), bzsm}},
                       {{QStringLiteral("iid"), iid}}, amount);
}

// ---------------------------------------------------------------- the cost lists

void BuildList(Kind kind, const TabFilter& f, Query& list, Query& sums) {
    // Prepares two queries with the same conditions, one for the rows and one for their totals,
    // and opens neither. Whatever narrows the list must go to both, or the totals would not fit
    // the rows shown.
    const KindInfo& k = Info(kind);
    for (const QString* d : {&f.from, &f.to})
        if (!d->trimmed().isEmpty()) Fmt::requireDate(d->trimmed());
    // Fuel returns the litres in expr1001 and the amount in expr1002; for the other kinds expr1001
    // is the amount.
    const QString sumColumns = kind == Kind::Fuel ? QStringLiteral("sum(jyl) as expr1001,sum(je) as expr1002")
                                                  : QStringLiteral("sum(%1) as expr1001").arg(k.amountColumn);
    const bool byCard = kind == Kind::Toll && !f.plateOnly;
    // The brackets matter: the conditions added below start with "and", which binds tighter than
    // "or", so without them a card match would escape the date and fleet filters.
    const QString plateCondition = byCard ? QStringLiteral(" where (etcbh like :etcbh or cphm like :cphm )")
                                          : QStringLiteral(" where cphm like :cphm ");
    list.sql(QStringLiteral("select * from ") + k.table + plateCondition);
    sums.sql(QStringLiteral("select ") + sumColumns + QStringLiteral(" from ") + k.table + plateCondition);
    for (Query* q : {&list, &sums}) {
        // One search text serves both columns: it may stand anywhere in a plate but must begin a
        // card number.
        q->bind(QStringLiteral("cphm"), Search::Pattern(f.plate, Match::Contains));
        if (byCard) q->bind(QStringLiteral("etcbh"), Search::Pattern(f.plate, Match::Prefix));
    }
    Search::Conditions c{&list, &sums};
    c.date(QStringLiteral(" and %1>= :rq0 ").arg(k.dateColumn), QStringLiteral("rq0"), f.from);
    c.dateTo(k.dateColumn, QStringLiteral("rq1"), f.to);
    // Both a blank choice and "所有" mean no filter. The choice is compared with the payment kind
    // for fuel and with the toll type for tolls; other kinds ignore it.
    const bool choice = !f.choice.isEmpty() && f.choice != QStringLiteral("所有");
    if (kind == Kind::Fuel) {
        if (!f.card.isEmpty()) c.add(QStringLiteral(" and ykbh= :ykbh "), QStringLiteral("ykbh"), f.card);
        if (choice) c.add(QStringLiteral(" and fkfs= :fkfs "), QStringLiteral("fkfs"), f.choice);
    }
    if (kind == Kind::Toll && choice) c.add(QStringLiteral(" and fylb= :fylb "), QStringLiteral("fylb"), f.choice);
    const QString fleet = Search::FleetCondition(f.fleet);
    if (!fleet.isEmpty()) c.add(QStringLiteral(" and sscd= :sscd "), QStringLiteral("sscd"), fleet);
    if (!f.trip.isEmpty()) c.add(QStringLiteral(" and wydjh= :wydjh "), QStringLiteral("wydjh"), f.trip);
    // Added last because conditions can't follow an "order by". The totals are a single row and
    // need no order.
    if (kind != Kind::Tyre) list.add(QStringLiteral(" order by iid "));
}

// ---------------------------------------------------------------- fee-name catalogue

std::optional<Refusal> SaveFeeName(const QString& fylx, const QString& fymc, const QString& lxmc, const QString& je,
                                   FeeNameSaved* how) {
    const QString category = fylx.trimmed(), name = fymc.trimmed();
    if (category.isEmpty()) return refusal("费用类别，不能为空！", QStringLiteral("fylx"));
    if (name.isEmpty()) return refusal("费用名称不能为空！", QStringLiteral("fymc"));
    double amount = 0;
    if (auto r = readNumber(je, 0, "金额", QStringLiteral("je"), &amount)) return r;
    // The first two pairs, type and name, also serve as the key of the delete below, so their
    // positions must stay as they are.
    const ColumnValues row{{QStringLiteral("fylx"), category},
                           {QStringLiteral("fymc"), name},
                           {QStringLiteral("lxmc"), lxmc},
                           {QStringLiteral("je"), amount}};
    if (auto r = checkLengths(QStringLiteral("x_fymcb2"), row, kMainDb)) return r;
    bool replaced = false;
    RunInTransaction([&] {
        // Lets one workstation at a time through the delete and insert. Without it, two saving the
        // same new name could both find nothing to delete and both insert it.
        Database::holdLock(kMainDb, QStringLiteral("insert:x_fymcb2"));
        // An existing entry is replaced and not updated, so it gets a new row. The number of
        // deleted rows tells whether the user is told it was replaced or added.
        replaced = DeleteRows(QStringLiteral("x_fymcb2"), {row[0], row[1]}) > 0;
        InsertRow(QStringLiteral("x_fymcb2"), row + ColumnValues{{QStringLiteral("sfxz"), false}});
    });
    if (how) *how = replaced ? FeeNameSaved::Replaced : FeeNameSaved::Added;
    return std::nullopt;
}

QStringList FeeCategories() {
    Query q;
    q.sql(QStringLiteral("select distinct fylx from x_fymcb2 order by fylx ")).open();
    QStringList out;
    for (q.first(); !q.eof(); q.next()) out << q.str(QStringLiteral("fylx"));
    return out;
}

}  // namespace Costs

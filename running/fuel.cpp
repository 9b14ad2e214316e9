/*
 * Works out the odometer and consumption texts of a fill, builds the list and statistics queries
 * over cl_jyjlb, and rewrites a stored fill together with everything that depends on it. The
 * calculators take texts and change their target only when the inputs they need can be read.
 * SaveEdit checks the input before it opens a transaction; inside it the card money moves first,
 * then the fill, its ledger row and the vehicle's odometer follow. ListSearch and StatsSearch only
 * return a plan for the caller to run, while OpenStatsDetail builds, binds and opens its query
 * itself.
 */
#include "running/fuel.h"

#include "core/formats.h"
#include "core/helpers.h"
#include "core/inputerror.h"
#include "core/ledger.h"
#include "core/money.h"
#include "core/session.h"
#include "core/tablewrite.h"
#include "core/textlimits.h"
#include "masterdata/fuelcards.h"
#include "costs/costlines.h"

namespace Fuel {

namespace {

using Master::ParseNumberText;

// Blank text gives nothing rather than 0, so the callers can tell a missing figure from a typed
// zero.
std::optional<double> read(const QString& text) {
    double v = 0;
    if (text.trimmed().isEmpty() || !ParseNumberText(text, &v)) return std::nullopt;
    return v;
}

// A refusal found inside the transaction: it unwinds it, so nothing stays.
struct Refused {
    Refusal refusal;
};

// An empty column means the refusal belongs to no single field, as when the record itself is gone.
Refusal refusal(const char* message, const char* column = "") {
    return {QString::fromUtf8(message), QString::fromLatin1(column)};
}

}  // namespace

// ---------------------------------------------------------------- the new-fill dialog

void AfterReadings(Figures& f) {
    const auto now = read(f.bclc), last = read(f.sclc);
    // Readings of 12500 and 12000 give a leg of 500. The difference is neither rounded nor forced
    // to be positive.
    if (now && last) f.scxc = Fmt::number(*now - *last);
}

void AfterLeg(Figures& f, const QString& je, const QString& jyl) {
    const auto leg = read(f.scxc), amount = read(je);
    // A zero leg stops here because both figures below divide by it.
    if (!leg || !amount || *leg == 0) return;
    // 300 paid over a leg of 500 gives 0.6; 40 litres over the same leg give 40 / 500 × 100 = 8.
    // The litres are optional: without them the first figure is still renewed and the second keeps
    // its old text.
    f.scyh = Fmt::number(RoundTo(2, *amount / *leg));
    if (const auto litres = read(jyl)) f.scbglyh = Fmt::number(RoundTo(2, *litres / *leg * 100));
}

QString VehicleOdometer(const QString& plate) {
    Query q;
    q.sql(QStringLiteral("select sclc from cl_cldab where cphm= :cphm ")).bind(QStringLiteral("cphm"), plate).open();
    // A vehicle without a stored reading is treated like an unknown plate, so the caller gets an
    // empty text and not a zero it could mistake for a reading.
    if (q.isEmpty() || q.value(QStringLiteral("sclc")).isNull()) return {};
    return Fmt::number(q.num(QStringLiteral("sclc")));
}

std::optional<QString> ReadingBefore(const QString& plate, const QDateTime& date) {
    Query q;
    // The strict comparison leaves out a fill dated exactly at the given moment. Among the
    // earlier-dated rows the highest iid comes first, so entry order decides which one is the
    // last.
    q.sql(QStringLiteral("select Bclc from cl_jyjlb where cphm= :cphm and jydrq< :jydrq order by iid desc "))
        .bind(QStringLiteral("cphm"), plate)
        .bind(QStringLiteral("jydrq"), date)
        .open();
    if (q.isEmpty()) return std::nullopt;
    return Fmt::number(q.num(QStringLiteral("Bclc")));
}

std::optional<CardInfo> Card(const QString& ykbh) {
    Query q;
    q.sql(QStringLiteral("select ykdw, dqye from cl_ykxxb where ykbh= :ykbh ")).bind(QStringLiteral("ykbh"), ykbh).open();
    if (q.isEmpty()) return std::nullopt;
    return CardInfo{q.str(QStringLiteral("ykdw")), Fmt::number(q.num(QStringLiteral("dqye")))};
}

// ---------------------------------------------------------------- list

Search::Plan ListSearch() {
    Search::Plan s;
    // The condition that is true for every row lets each piece start with "and", whichever of them
    // apply.
    s.head = QStringLiteral("select * from cl_jyjlb where 1=1 ");
    // Written out by hand because the card number must match exactly, unlike the plate.
    Search::Piece card;
    card.box = CardBox;
    card.condition = QStringLiteral(" and ykbh= :ykbh ");
    card.params = {QStringLiteral("ykbh")};
    card.bind = Search::Bind::Text;
    s.pieces = {Search::PlatePiece(PlateBox),       Search::DateFrom(FromBox, QStringLiteral("Jydrq")),
                Search::DateTo(ToBox, QStringLiteral("Jydrq")), card,
                Search::FleetPiece(FleetBox),       Search::ChoicePiece(PaymentBox, QStringLiteral("fkfs"), QStringLiteral("fkfs"))};
    // The sort depends on a box, so it is added here and not as a fixed tail. Any text other than
    // kByPlate, a missing box included, sorts by entry; within one plate iid keeps the entry
    // order.
    s.extra = [](Query& q, const QStringList& boxes) {
        q.add(boxes.value(OrderBox) == kByPlate ? QStringLiteral(" order by cphm,iid ") : QStringLiteral(" order by iid "));
    };
    return s;
}

// ---------------------------------------------------------------- edit

void EditAmountChanged(QString& dj, const QString& je, QString& jyl) {
    // A blank price means the litres are not derived at all; only a price that was typed but
    // cannot be read is replaced below.
    if (dj.trimmed().isEmpty()) return;
    // The amount is checked before the price is touched, so an unreadable amount never turns the
    // price into 1.
    const auto amount = read(je);
    if (!amount) return;
    auto price = read(dj);
    if (!price) {
        dj = QStringLiteral("1");
        price = 1;
    }
    // An amount of 300 at a price of 7.5 gives 40 litres. With an unreadable price the divisor is
    // 1, so 300 gives 300.
    if (*price != 0) jyl = Fmt::number(RoundTo(2, *amount / *price));
}

void EditLitresChanged(const QString& dj, const QString& jyl, QString& je) {
    // Both must be readable, otherwise the amount stays as typed; unlike in EditAmountChanged, the
    // price text is not replaced here.
    const auto price = read(dj), litres = read(jyl);
    if (price && litres) je = Fmt::number(*price * *litres);
}

void EditLegChanged(const QString& scxc, const QString& je, QString& scyh) {
    const auto leg = read(scxc), amount = read(je);
    if (leg && amount && *leg != 0) scyh = Fmt::number(RoundTo(2, *amount / *leg));
}

std::optional<Refusal> SaveEdit(qint64 iid, const Edit& e) {
    using Costs::kCard;
    // The trimmed plate is what gets checked, stored and used for the fleet and the odometer, so
    // surrounding blanks cannot make it differ between them.
    const QString plate = e.cphm.trimmed();
    if (plate.isEmpty()) return refusal("车牌号码不能为空！", "cphm");
    if (e.jydrq.trimmed().isEmpty()) return refusal("加油日期不能为空！", "jydrq");
    QDateTime date;
    if (!Master::ParseDateTimeText(e.jydrq.trimmed(), &date)) return refusal("加油日期格式不对！", "jydrq");
    if (e.fkfs.isEmpty()) return refusal("付款方式不能为空！", "fkfs");
    if (!Costs::kPaymentKinds.contains(e.fkfs)) return refusal("付款方式只能是“现金”或“油卡”！", "fkfs");
    // The two checks that follow keep one rule: a card number is present exactly when the fill is
    // paid by card. The refund and debit below depend on it.
    const bool byCard = e.fkfs == kCard;
    const QString card = e.ykbh.trimmed();
    if (byCard && card.isEmpty()) return refusal("油卡编号不能为空！", "ykbh");
    if (!byCard && !card.isEmpty()) return refusal("付款方式为现金时，油卡编号应为空！", "ykbh");

    // The text is a reference into the Edit passed in, so an entry must not outlive the call.
    struct Number {
        const QString& text;
        const char* label;
        const char* column;
        double value = 0;
    };
    // Later code picks the values by position, such as 1 for the amount and 3 for the reading.
    // Reordering the entries means changing those indexes too, or figures land in the wrong
    // columns.
    Number numbers[] = {{e.dj, "单价", "dj"},         {e.je, "金额", "je"},         {e.jyl, "加油量", "jyl"},
                        {e.bclc, "本次里程", "bclc"}, {e.sclc, "上次里程", "sclc"}, {e.scxc, "上次行程", "scxc"},
                        {e.scyh, "上次油耗", "scyh"}};
    // A blank text skips the parsing and keeps the value 0; a filled one must parse and then pass
    // the range check.
    for (Number& n : numbers)
        if (!n.text.trimmed().isEmpty() && !ParseNumberText(n.text, &n.value))
            return Refusal{QString::fromUtf8(n.label) + QStringLiteral("格式不对！"), QString::fromLatin1(n.column)};
        else if (!Money::inRange(n.value))
            return Refusal{OutOfRangeMessage(QString::fromUtf8(n.label)), QString::fromLatin1(n.column)};
    const double je = numbers[1].value, bclc = numbers[3].value;

    const QList<FieldText> texts = {{QStringLiteral("Cphm"), QStringLiteral("车牌号码"), plate},
                                    {QStringLiteral("Yqzmc"), QStringLiteral("油气站"), e.yqzmc},
                                    {QStringLiteral("Ykbh"), QStringLiteral("油卡编号"), card},
                                    {QStringLiteral("Ylbh"), QStringLiteral("油料标号"), e.ylbh},
                                    {QStringLiteral("jyJsr"), QStringLiteral("经手人"), e.jsr},
                                    {QStringLiteral("Bz"), QStringLiteral("备注"), e.bz}};
    if (auto r = Master::CheckTextLengths(QStringLiteral("cl_jyjlb"), texts)) return r;

    try {
        RunInTransaction([&] {
            Query old;
            // The stored row is read again inside the transaction because the refund must use the
            // card and amount really on record, not what the dialog loaded earlier.
            old.sql(QStringLiteral("select * from cl_jyjlb where iid= :iid ")).bind(QStringLiteral("iid"), iid).open();
            if (old.isEmpty()) throw Refused{refusal("该记录已被删除，无法修改！")};
            const QString oldCard = old.str(QStringLiteral("ykbh"));
            // An old row marked as paid by card but without a number has no card to give money
            // back to.
            const bool oldByCard = old.str(QStringLiteral("fkfs")) == kCard && !oldCard.isEmpty();
            const double oldAmount = old.num(QStringLiteral("je"));
            // The money follows the record when its card, payment or amount changed.
            if (oldByCard != byCard || oldCard != card || Money::compare(oldAmount, je) != 0) {
                // The refund comes before the debit. With 100 left on the card, an old amount of
                // 300 and a new one of 350, the refund makes 400 and the debit fits; the other way
                // round it would be refused.
                if (oldByCard) FuelCards::RefundCard(oldCard, oldAmount);
                double before = 0;
                if (byCard)
                    if (auto refused = FuelCards::DebitCard(card, je, &before)) throw Refused{{*refused, "ykbh"}};
            }
            // Taken from the new plate and written to both the fill and the ledger row, so a
            // changed plate moves both to the same fleet.
            const QString fleet = Master::VehicleFleet(plate);
            UpdateRows(QStringLiteral("cl_jyjlb"),
                       {{QStringLiteral("Cphm"), plate},
                        {QStringLiteral("Yqzmc"), e.yqzmc},
                        {QStringLiteral("Jydrq"), date},
                        {QStringLiteral("Fkfs"), e.fkfs},
                        {QStringLiteral("Ykbh"), card},
                        {QStringLiteral("Ylbh"), e.ylbh},
                        {QStringLiteral("Dj"), numbers[0].value},
                        {QStringLiteral("Je"), je},
                        {QStringLiteral("Jyl"), numbers[2].value},
                        {QStringLiteral("Bclc"), bclc},
                        {QStringLiteral("Sclc"), numbers[4].value},
                        {QStringLiteral("scxc"), numbers[5].value},
                        {QStringLiteral("Scyh"), numbers[6].value},
                        {QStringLiteral("jyJsr"), e.jsr},
                        {QStringLiteral("Bz"), e.bz},
                        {QStringLiteral("sscd"), fleet}},
                       {{QStringLiteral("iid"), iid}});
            Ledger::Row row;
            row.cphm = plate;
            row.fsrq = date;
            row.je = je;
            row.jsrxm = e.jsr;
            row.sscd = fleet;
            Ledger::rewrite(Ledger::Match::record(iid, Costs::kFuelFee), row);
            // A blank or zero reading leaves the vehicle's odometer alone.
            if (bclc > 0) Costs::SetVehicleOdometer(plate, bclc);
        });
    } catch (const Refused& r) {
        // Only refusals become a return value; any other exception passes on to the caller.
        return r.refusal;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- statistics

namespace {

// The payment and date pieces both the summary and the detail apply.
QList<Search::Piece> statsPieces(Grouping g) {
    QList<Search::Piece> p;
    // Per card the payment box is left out, because cardOnly already fixes the payment kind.
    if (g == Grouping::Vehicle) p << Search::ChoicePiece(StatPaymentBox, QStringLiteral("fkfs"), QStringLiteral("fkfs"));
    p << Search::DateFrom(StatFromBox, QStringLiteral("jydrq")) << Search::DateTo(StatToBox, QStringLiteral("jydrq"));
    return p;
}

// The per-card windows count card payments only.
void cardOnly(Query& q, const QStringList&) {
    q.add(QStringLiteral(" and fkfs= :fkfs_card "));
    q.bind(QStringLiteral("fkfs_card"), Costs::kCard);
}

}  // namespace

Search::Plan StatsSearch(Grouping g) {
    const bool vehicle = g == Grouping::Vehicle;
    Search::Plan s;
    s.head = vehicle ? QStringLiteral("select cphm,sum(jyl) as expr1001,sum(je) as expr1002 from cl_jyjlb where 1=1 ")
                     : QStringLiteral("select ykbh,yqzmc,sum(jyl) as expr1001,sum(je) as expr1002 from cl_jyjlb where 1=1 ");
    // The key box matches by prefix in both groupings; only the column differs.
    s.pieces = {Search::PlatePiece(KeyBox, Search::Match::Prefix, vehicle ? QStringLiteral("cphm") : QStringLiteral("ykbh"))};
    s.pieces += statsPieces(g);
    s.pieces << Search::FleetPiece(StatFleetBox);
    if (!vehicle) s.extra = cardOnly;
    // Per card the station name is part of the group, so one card with fills under two names gives
    // two summary rows.
    s.tail = vehicle ? QStringLiteral(" group by cphm order by cphm ") : QStringLiteral(" group by ykbh,yqzmc order by ykbh ");
    return s;
}

void OpenStatsDetail(Grouping g, Query& detail, const Query& summary, const QStringList& boxes) {
    const QString key = g == Grouping::Vehicle ? QStringLiteral("cphm") : QStringLiteral("ykbh");
    Search::Plan s;
    // A column name cannot be a bound parameter, so one of the two fixed names is put into the
    // text; the value itself is bound.
    s.head = QStringLiteral("select * from cl_jyjlb where %1= :key ").arg(key);
    s.pieces = statsPieces(g);
    if (g == Grouping::Card) s.extra = cardOnly;
    s.tail = QStringLiteral(" order by iid ");
    // The :key parameter stands in the head, so it is bound after Build has set up the query and
    // before it is opened. The summary must be standing on the wanted row.
    Search::Build(detail, s, boxes);
    detail.bind(QStringLiteral("key"), summary.str(key));
    detail.open();
}

}  // namespace Fuel

#pragma once
#include "core/query.h"
#include "masterdata/masterrules.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The cost lines of the vehicles (fuel, tolls, other fees, tyres, repairs, washes), written
// from a trip (the transport window) or outside one (the fuel, ETC and tyre windows): their
// saves with the ledger row and the card balance in one transaction, the card steps, the
// deletes and the edits of one line, the six cost lists and the fee-name catalogue. No widgets.
//
// A cost row of a trip carries the trip's number (wydjh) and a copy of its goods, addresses
// and freight; its ledger row (cl_xhmxb, "支出") is found again by the cost's own number.
namespace Costs {

using Master::Refusal;

// ---------------------------------------------------------------- the trip

// The six trip fields a cost dialog and a cost tab carry.
// A cost paid outside a trip has an empty Trip and stores no trip columns.
struct Trip {
    QString wydjh;  // 物流单号 (cl_ysb.djh)
    QString hwmc;   // 货物名称
    QString ksdm;   // 发车地址
    QString jsdm;   // 到达地址
    QString ysje;   // 运输费, as text (empty stores 0)
    QString cphm;   // 车牌号
};
// The trip fields of the current row of a cl_ysb query.
Trip TripOf(const Query& trip);

// ---------------------------------------------------------------- the kinds of cost

enum class Kind { Fuel, Toll, OtherFee, Tyre, Repair, Wash };

struct KindInfo {
    Kind kind;
    QString table;
    QString numberColumn;   // the cost's own number (djh or zddjh)
    QString amountColumn;
    QString dateColumn;
};
const KindInfo& Info(Kind kind);

// Ledger categories of the cost rows.
inline const QString kFuelFee = QStringLiteral("加油费");
inline const QString kEtcToll = QStringLiteral("过路费ETC");
inline const QString kCashToll = QStringLiteral("过路费现金");
inline const QString kOtherFee = QStringLiteral("其它收费");
inline const QString kTyreFee = QStringLiteral("轮胎费");
inline const QString kRepairFee = QStringLiteral("维修收费");
inline const QString kWashFee = QStringLiteral("洗车收费");

// What a save wrote.
struct Saved {
    QString number;  // the own number stored (the one shown, or the next free one)
    QString fleet;   // the vehicle's fleet (for CurrentFleet)
};

// ---------------------------------------------------------------- fuel

inline const QString kCash = QStringLiteral("现金");
inline const QString kCard = QStringLiteral("油卡");
inline const QStringList kPaymentKinds = {kCash, kCard};

// The amount fields of the fuel dialog, as typed.
struct FuelAmounts {
    QString dj;   // 单价
    QString je;   // 金额
    QString jyl;  // 加油量
};
// Leaving 金额: with 金额 and 单价 given (a 单价 that does not read becomes "1"), a non-zero
// 单价 and 加油量 empty, 加油量 := RoundTo(2, 金额 / 单价).
void AfterAmount(FuelAmounts& a);
// "计算加油量": with 金额 given, 加油量 := 0 and then, as above, RoundTo(2, 金额 / 单价).
// Does nothing with 金额 empty.
void ComputeLitres(FuelAmounts& a);
// Leaving 加油量: with 单价 given, 金额 := RoundTo(0, 单价 × 加油量); a text that does not
// read leaves 金额 as it was.
void AfterLitres(FuelAmounts& a);

struct FuelFill {
    Trip trip;
    QString djh;    // the number shown
    QString cphm;   // 车牌号码
    QString fkfs;   // 付款方式: "现金" or "油卡"
    QString ykbh;   // 油卡编号
    QString yqzmc;  // 油卡所在单位
    QString jydrq;  // 加油日期
    QString ylbh;   // 油料标号
    QString dj;     // 单价 (empty: 1)
    QString je;     // 金额 (empty: 0)
    QString jyl;    // 加油量 (empty: 1)
    QString jsr;    // 经手人
    QString bz;     // 备注
    // The odometer figures (empty: 0).
    QString bclc;     // 本次里程
    QString sclc;     // 上次里程
    QString scxc;     // 上次行程
    QString scyh;     // 上次油耗
    QString scbglyh;  // 上次百公里油耗
};
// The fill of a fuel form's texts by column (djh, cphm, fkfs, ykbh, yqzmc, jydrq, ylbh, dj,
// je, jyl, jsr, bz and the odometer figures); no trip.
FuelFill FuelFillOf(const Master::Texts& t);
// Checks the fill (the refusal names the field to focus), then in one transaction: the card
// re-read by its exact number and lowered by the amount when paid by card (refused when the
// stored balance is short), the fill row with the balance before and after, its ledger row,
// and the vehicle's last-fill odometer (cl_cldab.sclc) when a reading above 0 was given.
std::optional<Refusal> SaveFuel(const FuelFill& f, Saved* saved = nullptr, const QString& connection = kMainDb);
// The vehicle's last-fill odometer (cl_cldab.sclc), inside the caller's transaction.
void SetVehicleOdometer(const QString& plate, double reading, const QString& connection = kMainDb);

// ---------------------------------------------------------------- tolls

struct Toll {
    Trip trip;
    QString zddjh;  // the number shown
    QString etcDjh; // the card's own number (ETC only)
    QString etcbh;  // ETC编号 (ETC only)
    QString cphm;   // 车牌号码
    QString xhje;   // 本次消费金额
    QString drq;    // 消费日期
    QString jsr;    // 经手人
    QString bzsm;   // 备注
};
// The stored balance of an ETC card by its own number (nullopt: no such card).
std::optional<double> EtcBalance(const QString& etcDjh, const QString& connection = kMainDb);
// Inside the caller's transaction: locks the ETC card's row by touching it and reads its
// balance again (nullopt: no such card), so a second workstation waits and then reads what
// this one leaves.
std::optional<double> LockEtcCard(const QString& etcDjh, const QString& connection = kMainDb);
// Inside the caller's transaction: the card a payment or top-up charges, locked and read
// again (LockEtcCard) into *balance. The card is the one looked up (its own number
// `etcDjh`), and its ETC编号 must still be the number in the form's field: a number typed
// over after the lookup would otherwise name one card in the row and charge another.
std::optional<Refusal> LockNamedEtcCard(const QString& etcDjh, const QString& etcbh, double* balance,
                                        const QString& connection = kMainDb);
// ye = ye + amount of the card with that own number (a relative update; negative lowers it).
void AddToEtcCard(const QString& etcDjh, double amount, const QString& connection = kMainDb);
// A toll's amount must be greater than 0.
// An ETC toll: the card re-read inside the transaction, ye = ye - amount, the row with the
// balance before and after, its ledger row. A toll that would take the card below zero is
// saved only with `allowNegative` (the dialog asks first); without it the save returns the
// refusal with column "negative" and writes nothing.
std::optional<Refusal> SaveEtcToll(const Toll& t, bool allowNegative, Saved* saved = nullptr,
                                   const QString& connection = kMainDb);
inline const QString kNegativeBalance = QStringLiteral("negative");
// A cash toll: the row (no card, balances 0) and its ledger row.
std::optional<Refusal> SaveCashToll(const Toll& t, Saved* saved = nullptr, const QString& connection = kMainDb);

// ---------------------------------------------------------------- other fees

struct OtherFee {
    Trip trip;
    QString zddjh;   // the number shown
    QString cphm;    // 车牌号码
    QString qtfymc;  // 费用项目名称
    QString fylx;    // 费用类型
    QString xhje;    // 本次消费金额
    QString drq;     // 消费日期
    QString jsr;     // 经手人
    QString bzsm;    // 备注
};
std::optional<Refusal> SaveOtherFee(const OtherFee& f, Saved* saved = nullptr, const QString& connection = kMainDb);

// One ticked catalogue entry of the batch, with the amount as the grid shows it.
struct FeeEntry {
    QString fylx;
    QString fymc;
    QString je;
};
// The batch: one row with its own number and one ledger row per entry, all in one
// transaction. Refused without a category or with no entry ticked.
std::optional<Refusal> SaveOtherFeeBatch(const Trip& trip, const QString& category, const QList<FeeEntry>& ticked,
                                         const QString& drq, const QString& jsr, QStringList* numbers = nullptr);

// The batch dialog's grid edits the catalogue entries themselves: a name or amount changed
// in it is written back to the entry (x_fymcb2, by iid) and stays its default for every
// later use. An empty name or an amount that does not read is not written (the batch's save
// refuses such an amount). Returns whether the entry was written.
bool WriteBackCatalogueEntry(qint64 iid, const QString& fymc, const QString& je);

// The category and default amount of a catalogue name (the first category the database
// returns); empty category and amount 0 for a name not in the catalogue.
FeeEntry CatalogueEntry(const QString& fymc);

// ---------------------------------------------------------------- tyres, repairs, washes

struct Tyre {
    Trip trip;
    QString djh;   // the number shown
    QString cphm;  // 车牌号
    QString drq;   // 日期
    QString xbh;   // 新胎编号
    QString ltmc;  // 轮胎名称
    QString ltxh;  // 轮胎型号
    QString jbh;   // 旧胎编号
    QString je;    // 金额 (empty: 0)
    QString bzsm;  // 备注说明
};
// The tyre row, and its ledger row when the amount is not 0.
std::optional<Refusal> SaveTyre(const Tyre& t, Saved* saved = nullptr, const QString& connection = kMainDb);

// A repair or a car wash of the trip.
struct Service {
    Trip trip;
    QString zddjh;  // the number shown
    QString cphm;   // 车牌号码
    QString fymc;   // 维修名称 / 项目名称
    QString je;     // 本次(维修)金额
    QString drq;    // 日期
    QString jsr;    // 经手人
    QString bzsm;   // 备注
};
// kind is Kind::Repair or Kind::Wash.
std::optional<Refusal> SaveService(Kind kind, const Service& s, Saved* saved = nullptr,
                                   const QString& connection = kMainDb);

// ---------------------------------------------------------------- delete and edit a line

// Deletes the cost line `iid` with its ledger row, in one transaction: a fuel fill paid by
// card and an ETC toll give their amount back to the card, a vehicle's latest fuel fill puts
// back the odometer it carried, a tyre line goes with every row of its number. A line that
// is gone already deletes nothing.
void DeleteLine(Kind kind, qint64 iid, const QString& connection = kMainDb);

// The edit of an other-fee line (by its number): category, name, route, amount; the
// ledger row's amount follows. Refused when the amount does not read.
std::optional<Refusal> EditOtherFee(const QString& zddjh, const QString& fylx, const QString& qtfymc,
                                    const QString& lxmc, const QString& xhje);

struct TyreEdit {
    QString je, bzsm, xbh, ltmc, ltxh, jbh;
};
// The edit of a tyre line (by iid); the ledger row's amount follows, and a line that had
// none (saved with 0) gets it now. A line deleted meanwhile is refused.
std::optional<Refusal> EditTyre(qint64 iid, const TyreEdit& e);
// The edit of a repair or wash line (by iid): name, amount, remark; the ledger follows.
std::optional<Refusal> EditService(Kind kind, qint64 iid, const QString& fymc, const QString& je,
                                   const QString& bzsm);

// ---------------------------------------------------------------- the cost lists

struct TabFilter {
    QString plate;   // contains (the toll tab: or ETC number begins with)
    QString from;    // date range, when given
    QString to;
    QString fleet;   // "管理所有车队" or empty: every fleet (an operator of one fleet gets his own)
    QString trip;    // the trip's number, when given
    QString card;    // fuel: 油卡编号, equal
    QString choice;  // fuel: 是否油卡 (fkfs); tolls: 付款方式 (fylb); "所有" or empty: all
    bool plateOnly = false;  // tolls: the plate alone, not the ETC number
};
// The tab's list (ordered by iid, the tyre list unordered) and its sums: fuel expr1001 =
// Σ litres, expr1002 = Σ amount; the others expr1001 = Σ amount. Both unopened; a date
// that does not read throws InputError.
void BuildList(Kind kind, const TabFilter& f, Query& list, Query& sums);

// ---------------------------------------------------------------- fee-name catalogue

enum class FeeNameSaved { Added, Replaced };
// The editor's save: category and name required; an entry with the same category and name
// is replaced (one row stays, with the new amount).
std::optional<Refusal> SaveFeeName(const QString& fylx, const QString& fymc, const QString& lxmc, const QString& je,
                                   FeeNameSaved* how = nullptr);
QStringList FeeCategories();

}  // namespace Costs

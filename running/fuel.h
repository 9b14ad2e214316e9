#pragma once
#include "core/query.h"
#include "core/search.h"
#include "masterdata/masterrules.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The fuel records (cl_jyjlb) of the running costs: the odometer figures and lookups of the
// new-fill dialog, the list with its filters and sums, the edit and the delete, and the
// statistics per vehicle and per card. The save of a new fill is Costs::SaveFuel, the
// one writer of fuel rows, shared with the per-trip fuel dialog. No widgets.
namespace Fuel {

using Master::Refusal;

// ---------------------------------------------------------------- the new-fill dialog

// The odometer figures of a fill, as texts.
struct Figures {
    QString bclc;     // 本次里程
    QString sclc;     // 上次里程
    QString scxc;     // 上次行程
    QString scyh;     // 上次油耗 (amount per km)
    QString scbglyh;  // 上次百公里油耗 (litres per 100 km)
};
// 本次里程 or 上次里程 changed: with both given, 上次行程 := 本次里程 - 上次里程.
void AfterReadings(Figures& f);
// 本次里程 or 上次行程 changed: with 上次行程 and 金额 given and 上次行程 not 0,
// 上次油耗 := RoundTo(2, 金额 / 上次行程) and 上次百公里油耗 := RoundTo(2, 加油量 / 上次行程 × 100).
// Texts that do not read change nothing.
void AfterLeg(Figures& f, const QString& je, const QString& jyl);

// The vehicle's last-fill odometer as text (empty when no vehicle has the plate).
QString VehicleOdometer(const QString& plate);
// The current reading (Bclc) of the vehicle's last fill dated before `date`; nothing when
// there is none.
std::optional<QString> ReadingBefore(const QString& plate, const QDateTime& date);

struct CardInfo {
    QString unit;     // ykdw
    QString balance;  // dqye, as text
};
// The fuel card by its exact number (nothing when no card has it).
std::optional<CardInfo> Card(const QString& ykbh);

// ---------------------------------------------------------------- list

// The filter boxes of the list, in the order of the window: 车牌号 (prefix), 加油日期从, 到,
// 油卡编号 (exact), 所属车队, 是否油卡 ("所有", "现金", "油卡"), order ("按输入顺序排序" or
// "按车牌号排序").
enum ListBox { PlateBox, FromBox, ToBox, CardBox, FleetBox, PaymentBox, OrderBox };
inline const QString kByPlate = QStringLiteral("按车牌号排序");
Search::Plan ListSearch();

// ---------------------------------------------------------------- edit

// The amount rules of the edit dialog (the operator changed a field; nothing while filling).
// 金额 changed with 单价 given: a 单价 that does not read becomes "1"; with 单价 not 0,
// 加油量 := RoundTo(2, 金额 / 单价).
void EditAmountChanged(QString& dj, const QString& je, QString& jyl);
// 加油量 changed with 单价 given: 金额 := 单价 × 加油量 (not rounded).
void EditLitresChanged(const QString& dj, const QString& jyl, QString& je);
// 上次行程 changed with it and 金额 given and not 0: 上次油耗 := RoundTo(2, 金额 / 上次行程).
void EditLegChanged(const QString& scxc, const QString& je, QString& scyh);

struct Edit {
    QString cphm, yqzmc, jydrq, fkfs, ykbh, ylbh, dj, je, jyl, bclc, sclc, scxc, scyh, jsr, bz;
};
// Rewrites the fill `iid` and its ledger row (by riid and "加油费") in one transaction; the
// money moves with the record: what the fill took from a card goes back to that card, and a
// fill paid by card takes its (new) amount from its (new) card, refused when that card's
// stored balance is short. A reading above 0 becomes the vehicle's odometer. Empty numbers
// store 0. A fill deleted meanwhile is refused.
std::optional<Refusal> SaveEdit(qint64 iid, const Edit& e);

// ---------------------------------------------------------------- statistics

// The boxes of both statistics windows: the plate (per vehicle) or the card (per card),
// 是否油卡, 所属车队, 加油日期从, 到.
enum StatBox { KeyBox, StatPaymentBox, StatFleetBox, StatFromBox, StatToBox };
enum class Grouping { Vehicle, Card };
// The grouped summary: cphm (or ykbh, yqzmc), expr1001 = Σ litres, expr1002 = Σ amount.
// The per-card summary counts card payments only, whatever 是否油卡 shows.
Search::Plan StatsSearch(Grouping g);
// The fills of one group (the summary's current row) under 是否油卡 and the dates, not the
// fleet, ordered by entry; opened. A date that does not read throws InputError.
void OpenStatsDetail(Grouping g, Query& detail, const Query& summary, const QStringList& boxes);

}  // namespace Fuel

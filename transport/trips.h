#pragma once
#include "core/documents.h"
#include "masterdata/masterrules.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The transport order: its amount rules, the split of the driver pay, the save of the trip
// with its goods lines, driver pay rows and ledger rows, the goods lines of the editor in
// the local work database, and the settlement state. No widgets.
namespace Trips {

inline const QString kSettled = QStringLiteral("已结算");
inline const QString kUnsettled = QStringLiteral("未结算");

// ---------------------------------------------------------------- amount rules

// The amount fields of the editor, as typed.
struct Amounts {
    QString sl;     // 数量/重量
    QString dj;     // 运费单价
    QString je;     // 运费金额
    QString tcbl;   // 驾驶员工资比例
    QString jsygz;  // 驾驶员工资
    QString fpsl;   // 发票税率
    QString fpje;   // 发票金额
};

// After a change of quantity, unit price, freight or percentage: freight := unit price ×
// quantity when both are set and neither is "0"; then driver pay := freight × percentage
// / 100 when both are set and neither is "0"; then the tax rule. A text that is no number
// ends its rule and leaves the fields as they are.
void ApplyAmountRules(Amounts& a);
// After a change of the tax rate: when a freight is given, an empty rate becomes "0" and
// 发票金额 := freight × rate / 100 rounded to 2 decimals.
void ApplyTaxRule(Amounts& a);

// ---------------------------------------------------------------- drivers and pay

// The drivers named in a driver field: the pieces between the bars, trimmed, without the
// empty ones ("A|B" and "A|B|" both name A and B).
QStringList DriverNames(const QString& field);

// The shares of a whole pay among `drivers` drivers: each the pay divided by the number
// of drivers rounded to a whole amount (halves to even), the first driver taking what the
// rounding leaves over, so the shares add up to the pay.
QList<double> PayShares(double pay, int drivers);

// ---------------------------------------------------------------- the trip

// Field texts of a trip by column of cl_ysb (djh, cphm, jsy, ... as the editor holds them;
// czy is the text of 经手人).
using Texts = Master::Texts;

// The columns of cl_ysb the editor writes, in statement order, with how each is bound and
// the caption that names a number or date in messages.
const QList<Master::Column>& TripColumns();
// The amount columns an empty field stores as 0.
const QStringList& AmountColumns();

struct GoodsLine {
    QString spmc;  // 货品名称; a line without one is not saved
    QString xhgg;
    QString dw;
    QString sl;    // as typed; empty stores 0
    QString bzsm;
};

// The required fields of the save, in order: 登记日期, 车牌号, 驾驶员 (at least one name),
// 所属车队; then every text within its column ("备注说明不能超过255个字！").
std::optional<Master::Refusal> CheckTrip(const Texts& trip);
// The texts of the goods lines that are saved, within their columns ("货物明细第2行的备注说明
// 不能超过…").
std::optional<Master::Refusal> CheckGoodsLines(const QList<GoodsLine>& lines);

// Saves the trip with its goods lines in one transaction: the trip row, three ledger rows
// ("运输收入", "驾驶员工资", "开发票税费"), one pay row per driver and the goods lines. An edit
// (`isEdit`, the number in trip["djh"]) first deletes the trip's rows of every kind; a new
// trip takes trip["djh"] unless another workstation saved that number meanwhile, then the
// next free one. Every date and number is converted before anything is written (InputError);
// any failure leaves the database as it was. Returns the number saved.
QString SaveTrip(const Texts& trip, const QList<GoodsLine>& lines, bool isEdit);

// Writes "已结算" or "未结算" into the trip's row; any other state is refused (InputError).
void SetSettlementState(qint64 iid, const QString& state);

// ---------------------------------------------------------------- goods lines of the editor

// x_hwmxlsb in the local work database holds the goods lines of the trip open in the editor.
const Documents::LineBuffer& GoodsBuffer();

namespace Buffer {

inline const QString kTable = QStringLiteral("x_hwmxlsb");
// The lines a new trip starts with.
constexpr int kBlankLines = 10;

// Empties the buffer and puts the ten blank lines of a new trip in it.
void Reset(const QString& number);
// Empties the buffer and copies the stored goods lines of the trip into it.
void LoadTrip(const QString& number);
// Every line in entry order (also the blank ones).
QList<GoodsLine> Lines();
// Σ quantity of all lines (0 when none).
double TotalQuantity();
// Gives every line the trip's number (lines the grid appended carry none).
void Stamp(const QString& number);
void Clear();

}  // namespace Buffer

}  // namespace Trips

#pragma once
#include "core/documents.h"
#include "core/search.h"

#include <QDateTime>
#include <QString>

// Repair and maintenance orders: the line arithmetic, the lines of the order being edited
// (kept in the local work database), the order save and delete over the header, its lines,
// its ledger row and its maintenance due row, and the pick-up save. No widgets; refusals
// are InputError with the message the dialog shows.
namespace Repairs {

inline const QString kRepairFee = QStringLiteral("维保修理费");   // ledger row of an order
inline const QString kPickupFee = QStringLiteral("维保费");       // ledger row of a pick-up
inline const QString kAvailable = QStringLiteral("可用");

// The local line buffer (cl_wbpjb of the work database).
const Documents::LineBuffer& LineBuffer();

// ---------------------------------------------------------------- line arithmetic

// The amount fields of a line as typed.
struct Amounts {
    QString dj;    // 单价
    QString sl;    // 数量
    QString clf;   // 材料费
    QString gsf;   // 工时费
    QString hjje;  // 小计金额
};
enum class Changed { Price, Quantity, Material, Labour };

// What a change of one field does: 单价 or 数量 (both given) gives 材料费 = 单价 × 数量;
// 材料费 (given) makes an empty 工时费 "0" and gives 小计金额 = 材料费 + 工时费; 工时费 (with
// 材料费 given) gives 小计金额 again. A text that does not read as a number changes nothing.
// Results are the shortest text of the value (Fmt::number).
void Recompute(Amounts& a, Changed field);

// ---------------------------------------------------------------- lines of the open order

struct LineTexts {
    QString wxxm;   // 维修项目
    QString pjbm;   // 配件编码
    QString pjmc;   // 配件名称
    QString xhgg;   // 型号规格
    QString dw;     // 单位
    Amounts amounts;
};

// Checks a line ("维修项目不能为空！", "配件名称不能为空！", numbers, lengths) and adds it to the
// buffer with the plate, today's date and the order's number. Empty amounts are stored as 0;
// typed amounts are stored as typed.
qint64 AddLine(const QString& plate, const QString& number, const LineTexts& line);
// The same checks; rewrites the line's plate, texts and amounts (date and number stay).
void UpdateLine(qint64 iid, const QString& plate, const LineTexts& line);
void RemoveLine(qint64 iid);
// Σ 小计金额 over the buffer (0 when empty).
double LinesTotal();
bool HasLines();

// Puts the stored lines of an order into the buffer (for its edit), in entry order.
void OpenOrder(const QString& number);

// ---------------------------------------------------------------- orders

// The header fields of the dialog, as typed.
struct Order {
    QString cphm;     // 车牌号
    QString djh;      // 自动编号
    QString xlcmc;    // 维保类别
    QString drq;      // 登记日期
    QString wbfy;     // 维保总费用 (empty: 0)
    QString wblc;     // 维保里程 (empty: 0)
    QString bz;       // 备注
    QString xcwblc;   // 下次保养里程 (empty: 维保里程)
    QString xcbyrq;   // 下次保养日期 (empty: no due row)
    QString jsr;      // 经手人
};

// Saves the order whole: its header, every line of the buffer, the ledger row "维保修理费"
// (when the total is not 0) and the maintenance due row (when a next date is given), in
// one transaction after every field was checked; an edit replaces what the number had.
// The buffer keeps its lines, so a later save writes them all again. Returns the number
// saved (a new order whose number another workstation took meanwhile gets the next free
// one), or an empty text when the buffer holds no line (nothing is written).
QString SaveOrder(const Order& order, bool isEdit);

// Deletes the order's header, lines, ledger rows and due row (by its number) in one
// transaction, and empties the buffer.
void DeleteOrder(const QString& number);

// The pick-up of a repaired vehicle: the checks ("车牌号不能为空！", "维保类别不能为空！",
// "取车日期不能为空！", numbers and dates), and the refusal when the plate has no saved order.
// Returns whether the total is 0 (the dialog then asks first).
bool CheckPickup(const Order& order);
// Writes the pick-up into the plate's last order (the one with the highest iid), makes the
// vehicle "可用" (and takes 维保里程, when not 0, as its odometer), rewrites the ledger row
// "维保费" of that order and, with a next date, its due row; all in one transaction.
void SavePickup(const Order& order);

// ---------------------------------------------------------------- lists

// The repair list (boxes: plate beginning, entry date from, to): the order headers in
// entry order, within the operator's fleet scope.
Search::Plan OrderSearch();
// The stored lines of an order, in entry order (opened).
void OpenOrderLines(Query& q, const QString& number);
// The parts statistics (boxes: plate beginning, part name beginning, line date from, to):
// quantity sl and amount hjje per plate and part (code, name, model), by plate; lines of
// orders within the operator's fleet scope.
Search::Plan PartsStatisticsSearch();

}  // namespace Repairs

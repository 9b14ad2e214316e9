#pragma once
#include "core/query.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

// Receivables statements: what a customer was charged for transport (cl_ysb by khmc) set
// against what he paid (receipts "应收款" of dd_hkb by khmc), for one account period.
//
// A statement has an opening line (上期余额(欠款)), the transport lines of the period month by
// month, each month followed by the receipts of its days and its 小计, then the receipts of
// months without transport ("客户付款." with a note), the receipts after the last transport
// month, and the 总计 with the closing balance. Subtotals and totals are rounded half to even
// at two decimals; freight keeps its decimals; each receipt line is rounded. A negative
// balance (the customer paid in advance) is shown as the credit ye with qkje 0.
//
// Building reads the main database and writes nothing there: which receipts a build has
// placed is kept in memory. The period's last day counts whole.
namespace Statements {

inline const QString kOpening = QStringLiteral("上期余额(欠款)");
inline const QString kSubtotal = QStringLiteral("小计");
inline const QString kTotal = QStringLiteral("总计");
inline const QString kPaid = QStringLiteral("客户付款");
inline const QString kPaidLate = QStringLiteral("客户付款.");
inline const QString kLateNote = QStringLiteral("所在月份没有销售明细记录,财务对账放到最后了");

struct Order {
    QDateTime drq;
    QString djh;
    qint64 iid = 0;
    double je = 0;
    QString cphm, ksdm, jsdm, bzsm;
};

struct Receipt {
    QDateTime djrq;
    QString zddh;
    qint64 iid = 0;
    double hkje = 0;
    QString zy;
};

// What a statement is built from: the customer's orders and receipts of the period (any
// order; the build sorts them) and the sums before it.
struct Input {
    QString customer;
    QDate from, to;
    double freightBefore = 0;    // sum of the orders before the period
    double receiptsBefore = 0;   // sum of the receipts before the period
    std::vector<Order> orders;
    std::vector<Receipt> receipts;
    QString contact, phone;      // lxr and tell of the partner unit of that name
};

struct Line {
    QString strdrq;
    QDateTime drq;               // invalid: none (opening, subtotal, total)
    QString djh, spmc, xhgg;
    std::optional<double> je, yfkje, qkje, ye;
    QString bzsm;
    QDateTime sortDate;          // the line's place among the dated lines
};

struct Summary {
    QString khmc, lxr, lxdh;
    QDate ksrq, jsrq;
    double sqje = 0;             // opening balance owed
    double bqxsje = 0;           // freight of the period
    double bqfkje = 0;           // receipts of the period
    double bqjyje = 0;           // closing balance
    std::optional<double> sqye;  // opening and closing credit (the all-customers run)
    std::optional<double> ye;
};

struct Statement {
    std::vector<Line> lines;     // in display order
    Summary summary;
};

// The statement of one customer, computed from its input.
Statement Compute(const Input& in);

// The summary as the all-customers run shows it: never negative, an advance payment in
// sqye and a closing credit in ye.
Summary AllCustomersSummary(const Statement& s, const Input& in);

// Reads the input of one customer from the main database. Throws InputError when the
// period is missing.
Input ReadInput(const QString& customer, const QDate& from, const QDate& to);
// Reads the inputs of every partner unit (by name), in name order.
std::vector<Input> ReadAllInputs(const QDate& from, const QDate& to);

// Checks the window's fields and reads the dates; throws InputError with the window's
// messages ("客户名称不能为空！", "账期开始日期不能为空！", "账期截止日期不能为空！", a date that
// does not read). `customer` null: the all-customers run (no customer check).
void CheckPeriod(const QString* customer, const QString& from, const QString& to, QDate* p0, QDate* p1);

// Builds one customer's statement into the local work tables (x_cwmxb, x_cwhzb), replacing
// whatever they held, in one transaction.
// `progress` (when given) is told the customer's orders: none done once they are read, all done
// once the statement is computed.
Statement BuildOne(const QString& customer, const QDate& from, const QDate& to,
                   const std::function<void(int done, int total)>& progress = {});
// Builds every partner unit's statement into the work tables, in one transaction; returns
// the number of statements. `progress` (when given) is told the statements built so far.
int BuildAll(const QDate& from, const QDate& to, const std::function<void(int done, int total)>& progress = {});

// Empties the work tables.
void ClearWork();
// The number of summaries in the work tables.
int WorkSummaryCount();

// Lists of the work tables: the lines of one customer (empty: every line) in display order,
// and the summaries: all, those that owe (bqjyje > 0), those settled (bqjyje <= 0).
enum class Owing { All, Owing, Settled };
// Every column, and `yexs`: the credit `ye` as shown, 0 on the total line when it has none.
void OpenWorkLines(Query& q, const QString& customer = {});
void OpenWorkSummaries(Query& q, Owing which);

// ---- saved statements (main database)

// Saves the one-customer statement of the work tables under its customer and period,
// replacing the copy saved before for exactly that customer and period; one transaction.
// Returns false when the work tables hold no statement of one customer.
bool SaveWork();
// Saved summaries whose name contains `name` and whose period starts within [from, to].
void OpenSaved(Query& q, const QString& name, const QDate& from, const QDate& to);
// The lines of one saved statement (by its customer and exact period), in saved order.
void OpenSavedLines(Query& q, const QString& customer, const QDate& from, const QDate& to);
// Deletes one saved statement: its summary (by iid) and its lines (customer and exact
// period), in one transaction.
void DeleteSaved(qint64 summaryIid, const QString& customer, const QDate& from, const QDate& to);

// Corrects one saved line (the texts of the line dialog: je, yfkje, qkje as numbers, an empty
// text staying empty, and bzsm); a transport, receipt or opening line then recomputes that
// statement's subtotals, total and summary from its lines, while a corrected 小计 or 总计
// line keeps the figures typed into it; one transaction. Throws InputError for an amount that does not read.
void CorrectSavedLine(qint64 lineIid, const QString& je, const QString& yfkje, const QString& qkje,
                      const QString& bzsm);

// ---- prints

struct PrintHeader {
    QString khbh, khmc, lxr, lxdh;
    QString from, to;   // the period as the sheet states it ("账期：from 到 to")
};
// Fills the print work tables (tb_khb, tb_mxb) with one statement's lines (in their order)
// under one sheet code: the plate of the first transport line + "_1", or "_1". The
// statement's own lines keep no code. One transaction.
void FillPrint(Query lines, const PrintHeader& h);

}  // namespace Statements

#pragma once
#include "core/search.h"
#include "masterdata/masterrules.h"

#include <QDate>

#include <optional>

// Fees of affiliated vehicles (those whose operating mode is not "自营"), without widgets.
// Each fee is one cl_gkglb row with a ledger row (category: the project name; income or
// expense as chosen) and a due row in cl_gkdqb, all under the fee's number and saved or
// deleted together.
namespace Affiliation {

using Master::Refusal;

inline const QString kIncome = QStringLiteral("收入");
inline const QString kExpense = QStringLiteral("支出");

// The next due date of a fee handled on `handled`: the same day one year later (the last
// day of that month when it has no such day), less one day.
QDate NextDueDate(const QDate& handled);

struct Fee {
    QString djh;   // the number shown (hidden field edjh)
    QString cphm;  // 车牌号
    QString czxm;  // 车主姓名
    QString sfzh;  // 身份证号
    QString sscd;  // 所属车队 (of the vehicle picked; empty for a typed plate)
    QString drq;   // 办理日期
    QString xmmc;  // 办理项目名称
    QString je;    // 办理金额 (empty: 0)
    QString dqrq;  // 下次到期日期
    QString sfsr;  // 是否收入: "收入" or "支出"
    QString bzsm;  // 备注说明
};

// Checks the fee (refusals name the column to focus), then in one transaction writes the
// record, its ledger row and its due row ("否"). `edit`: the fee with the number djh is
// rewritten (its fleet, operator and mobile stay; its due row becomes unhandled again when
// the due date changed); a fee deleted meanwhile is refused. *savedNo receives the number.
std::optional<Refusal> SaveFee(const Fee& f, bool edit, QString* savedNo = nullptr);
// Deletes the fee with its ledger and due rows.
void DeleteFee(qint64 iid);

// The project names, each once: saving a name that exists leaves one row.
std::optional<Refusal> SaveProjectName(const QString& name);
void DeleteProjectName(qint64 iid);
QStringList ProjectNames();

// The fee list: boxes plate (contains), date from, date to, owner (begins with), fleet box,
// order ("按输入顺序", "按车牌号", "按日期").
Search::Plan FeeSearch();

}  // namespace Affiliation

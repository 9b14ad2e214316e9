/*
 * Keeps customer debts in x_khqkmxb and the repayments against them in x_hkb, and works out
 * balances per customer from both. A debt row carries its repaid and remaining amounts, which are
 * recomputed from the repayment rows when one is saved or deleted. Saving or deleting a repayment
 * and editing a debt first take a lock on the debt's number, so these three do not interleave on
 * one debt. The saves return a refusal for input or a state the user can be told about and throw
 * for other failures; once the row is stored, they add its memo to the memo texts. The functions
 * that open lists fill a query of their own and assign it to the caller's at the end.
 */
#include "finance/debts.h"

#include "core/numbering.h"
#include "core/session.h"
#include "core/tablewrite.h"
#include "finance/memotexts.h"

namespace Debts {

using Finance::Field;
using Master::Check;

namespace {

const QString kDebts = QStringLiteral("x_khqkmxb");
const QString kRepayments = QStringLiteral("x_hkb");

// Holds the debt's lock until the transaction ends, so that two workstations changing its
// repayments take turns. Returns false when there is no debt of that number.
bool lockDebt(const QString& debtNo, const QString& connection) {
    // The lock name joins table and number, as in x_khqkmxb:1001, so work on different debts does
    // not wait on each other. It is taken before the count, so the count is made after an earlier
    // holder has finished.
    Database::holdLock(connection, kDebts + QLatin1Char(':') + debtNo);
    Query q(connection);
    q.sql(QStringLiteral("select count(*) as expr1000 from x_khqkmxb where zddh= :zddh"))
        .bind(QStringLiteral("zddh"), debtNo)
        .open();
    return q.integer(QStringLiteral("expr1000")) > 0;
}

// yhkje := the sum of the stored repayments, whkje := qkje - yhkje.
void recompute(const QString& debtNo, const QString& connection) {
    // Both amounts come from the stored rows and not from adding a difference, so running this
    // twice changes nothing. With qkje 1000 and repayments of 300 and 200.5, yhkje becomes 500.5
    // and whkje 499.5. coalesce is needed because the sum of no rows is null, which would make
    // both columns null after the last repayment is deleted. Call it after the insert or delete,
    // on the same connection, so that it sees the change.
    Query(connection)
        .sql(QStringLiteral("update x_khqkmxb set "
                            "yhkje= round((select coalesce(sum(hkje), 0) from x_hkb where qkdh= :q1), 4), "
                            "whkje= round(qkje - (select coalesce(sum(hkje), 0) from x_hkb where qkdh= :q2), 4) "
                            "where zddh= :q3"))
        .bind(QStringLiteral("q1"), debtNo)
        .bind(QStringLiteral("q2"), debtNo)
        .bind(QStringLiteral("q3"), debtNo)
        .exec();
}

}  // namespace

void OpenDebts(Query& q, const Filter& f) {
    // Built apart from q, so if a step throws, the caller's query keeps its earlier result.
    Query next(q.connection());
    next.sql(QStringLiteral("select * from x_khqkmxb where khmc like :khmc "))
        .bind(QStringLiteral("khmc"), Master::Pattern(f.name, Master::Match::Prefix));
    Finance::AddDateRange(next, QStringLiteral("djrq"), f.from, f.to);
    // Remaining amounts below zero count as paid too, which covers a customer who repaid more than
    // was owed. A state other than the two tested here adds no condition.
    if (f.state == State::Paid) next.add(QStringLiteral(" and whkje<= 0 "));
    if (f.state == State::Unpaid) next.add(QStringLiteral(" and whkje> 0 "));
    next.add(QStringLiteral(" order by khmc, djrq"));
    next.open();
    q = next;
}

void OpenRepayments(Query& q, const QString& debtNo, const QString& connection) {
    Query next(connection);
    next.sql(QStringLiteral("select * from x_hkb where qkdh= :qkdh order by djrq, zddh"))
        .bind(QStringLiteral("qkdh"), debtNo)
        .open();
    q = next;
}

bool HasRepayments(const QString& debtNo) {
    Query q;
    q.sql(QStringLiteral("select count(*) as expr1000 from x_hkb where qkdh= :qkdh"))
        .bind(QStringLiteral("qkdh"), debtNo)
        .open();
    return q.integer(QStringLiteral("expr1000")) > 0;
}

// Sums the repayment rows themselves and does not read the debt's stored yhkje.
double RepaidSum(const QString& debtNo) {
    Query q;
    q.sql(QStringLiteral("select sum(hkje) as expr1000 from x_hkb where qkdh= :qkdh"))
        .bind(QStringLiteral("qkdh"), debtNo)
        .open();
    return q.num(QStringLiteral("expr1000"));
}

// With editIid the existing row is changed and keeps its number; without it a new row is inserted,
// and number is the one to try.
std::optional<Finance::Refusal> SaveDebt(const Finance::Texts& fields, const QString& number,
                                         std::optional<qint64> editIid, QString* saved) {
    if (auto refusal = Master::RunChecks(
            {{Check::Required, QStringLiteral("khmc"), QStringLiteral("客户名称不能为空！"), false},
             {Check::Required, QStringLiteral("qkje"), QStringLiteral("欠款金额不能为空！"), false},
             {Check::Required, QStringLiteral("yghrq"), QStringLiteral("应归还日期不能为空！"), false}},
            fields))
        return refusal;
    const double amount = Finance::ReadNumber(Field(fields, QStringLiteral("qkje")), QStringLiteral("欠款金额"),
                                              QStringLiteral("qkje"));
    // The required check above looks at the text, and an entry of 0 is not empty, so a zero amount
    // has to be refused after it is read.
    if (amount == 0) return Finance::Refusal{QStringLiteral("欠款金额不能为零！"), QString()};
    Finance::RequireFit(kDebts, fields,
                        {{QStringLiteral("sddh"), QStringLiteral("手动单号")},
                         {QStringLiteral("khmc"), QStringLiteral("姓名")},
                         {QStringLiteral("lxdh"), QStringLiteral("联系电话")},
                         {QStringLiteral("sfzh"), QStringLiteral("身份证号")},
                         {QStringLiteral("zy"), QStringLiteral("摘要")}});
    const QDateTime due = Finance::ReadDateTime(Field(fields, QStringLiteral("yghrq")), {}, QStringLiteral("yghrq"));
    const QDateTime date = Finance::ReadDateTime(Field(fields, QStringLiteral("djrq")), QStringLiteral("登记日期"),
                                                  QStringLiteral("djrq"));
    const QString memo = Field(fields, QStringLiteral("zy"));
    // whkje starts at the full amount. That is right on both paths below: a new debt has no
    // repayments yet, and an edit is refused as soon as one exists.
    ColumnValues values{{QStringLiteral("sddh"), Field(fields, QStringLiteral("sddh"))},
                        {QStringLiteral("khmc"), Field(fields, QStringLiteral("khmc"))},
                        {QStringLiteral("zy"), memo},
                        {QStringLiteral("qkje"), amount},
                        {QStringLiteral("yghrq"), due},
                        {QStringLiteral("djrq"), date},
                        {QStringLiteral("czy"), SessionUserCode},
                        {QStringLiteral("lxdh"), Field(fields, QStringLiteral("lxdh"))},
                        {QStringLiteral("sfzh"), Field(fields, QStringLiteral("sfzh"))},
                        {QStringLiteral("whkje"), amount}};
    QString savedNumber = number;
    if (editIid) {
        Transaction tx;
        // The lock comes before the look for repayments. SaveRepayment takes the same lock before
        // its insert, so no repayment can be saved between that check and the commit.
        if (!lockDebt(number, kMainDb)) throw DbError(QStringLiteral("该记录已被删除，无法修改！"));
        // Repayments saved meanwhile at another workstation make the debt uneditable.
        if (HasRepayments(number)) return Finance::Refusal{QStringLiteral("存在还款记录了，不能修改了！"), QString()};
        // values holds no zddh, so an edit cannot change the debt's number, through which the
        // repayment rows refer to it in qkdh.
        UpdateRows(kDebts, values, {{QStringLiteral("iid"), *editIid}});
        tx.commit();
    } else {
        // The callback builds its row anew from the number it is given and leaves values
        // untouched, so it can be run with a different number. The number finally used is returned
        // and passed on through saved.
        savedNumber = SaveWithDocumentNo(
            DocKind::Debt,
            [&](const QString& no) {
                ColumnValues row{{QStringLiteral("zddh"), no}};
                row.append(values);
                InsertRow(kDebts, row);
            },
            number);
    }
    if (saved) *saved = savedNumber;
    // Placed after the write, so a refused or failed save adds nothing to the memo texts.
    MemoTexts::store(memo);
    return std::nullopt;
}

// Removes the repayments by the debt's number and the debt by its row id, in one transaction, so
// no repayments remain for a debt that is gone. Both arguments must come from the same debt row.
void DeleteDebt(qint64 iid, const QString& number) {
    Transaction tx;
    DeleteRows(kRepayments, {{QStringLiteral("qkdh"), number}});
    DeleteRows(kDebts, {{QStringLiteral("iid"), iid}});
    tx.commit();
}

std::optional<Finance::Refusal> SaveRepayment(const Finance::Texts& fields, const QString& number, QString* saved,
                                              const QString& connection) {
    if (auto refusal = Master::RunChecks(
            {{Check::Required, QStringLiteral("qkdh"), QStringLiteral("欠款单号不能为空！"), false},
             {Check::Required, QStringLiteral("khmc"), QStringLiteral("客户名称单号不能为空！"), false}},
            fields))
        return refusal;
    // This and the later steps get the caller's connection, so that the checks, the write and the
    // memo all go to the same database.
    Finance::RequireFit(kRepayments, fields,
                        {{QStringLiteral("sddh"), QStringLiteral("手工单号")},
                         {QStringLiteral("zy"), QStringLiteral("还款摘要")}},
                        connection);
    const double amount = Finance::ReadNumber(Field(fields, QStringLiteral("hkje")), QStringLiteral("还款金额"),
                                              QStringLiteral("hkje"));
    const QDateTime date = Finance::ReadDateTime(Field(fields, QStringLiteral("djrq")), QStringLiteral("登记日期"),
                                                  QStringLiteral("djrq"));
    const QString debtNo = Field(fields, QStringLiteral("qkdh"));
    const QString memo = Field(fields, QStringLiteral("zy"));
    const QString savedNumber = SaveWithDocumentNo(
        DocKind::Repayment,
        [&](const QString& no) {
            // The order of the steps matters: the lock before the insert, the recompute after it
            // so that the sum includes the new row, and the range checks last, on the amounts just
            // computed. A missing debt is reported by an exception because the callback cannot
            // return a refusal for SaveRepayment.
            if (!lockDebt(debtNo, connection)) throw DbError(QStringLiteral("该欠款记录已被删除，不能还款！"));
            InsertRow(kRepayments,
                      {{QStringLiteral("zddh"), no},
                       {QStringLiteral("sddh"), Field(fields, QStringLiteral("sddh"))},
                       {QStringLiteral("qkdh"), debtNo},
                       {QStringLiteral("zy"), memo},
                       {QStringLiteral("hkje"), amount},
                       {QStringLiteral("djrq"), date},
                       {QStringLiteral("czy"), SessionUserCode},
                       {QStringLiteral("lxdh"), Field(fields, QStringLiteral("lxdh"))},
                       {QStringLiteral("khmc"), Field(fields, QStringLiteral("khmc"))},
                       {QStringLiteral("sfzh"), Field(fields, QStringLiteral("sfzh"))}},
                      connection);
            recompute(debtNo, connection);
            // A repayment of 200 raises yhkje by 200 and lowers whkje by 200, hence the opposite
            // signs in the two checks.
            RequireBalanceInRange({kDebts, QStringLiteral("yhkje"), QStringLiteral("zddh"), debtNo}, amount,
                                  QStringLiteral("已还款金额"), connection);
            RequireBalanceInRange({kDebts, QStringLiteral("whkje"), QStringLiteral("zddh"), debtNo}, -amount,
                                  QStringLiteral("未还款金额"), connection);
        },
        number, connection);
    if (saved) *saved = savedNumber;
    MemoTexts::store(memo, connection);
    return std::nullopt;
}

void DeleteRepayment(const QString& number) {
    Transaction tx;
    Query q;
    // The debt's number has to be read before the row is deleted, as it is the link to the debt
    // that must be recomputed.
    q.sql(QStringLiteral("select qkdh from x_hkb where zddh= :zddh")).bind(QStringLiteral("zddh"), number).open();
    if (q.isEmpty()) return;   // deleted meanwhile
    const QString debtNo = q.str(QStringLiteral("qkdh"));
    // The result is not needed: if the debt no longer exists, the repayment is still deleted and
    // the recompute matches no row.
    lockDebt(debtNo, kMainDb);
    DeleteRows(kRepayments, {{QStringLiteral("zddh"), number}});
    recompute(debtNo, kMainDb);
    tx.commit();
}

void OpenBalances(Query& q, const BalanceFilter& f) {
    Query next(q.connection());
    // Debts and repayments are each summed per name and phone before they are joined. Joining the
    // single rows would multiply them: two debts of 100 and three repayments of 10 would make six
    // rows, whereas this gives 200 - 30 = 170. The left join with coalesce keeps customers who
    // have repaid nothing.
    next.sql(QStringLiteral("select d.khmc as khmc, d.lxdh as lxdh, d.qk - coalesce(r.hk, 0) as yqkje from "
                            "(select khmc, coalesce(lxdh, '') as lxdh, sum(qkje) as qk from x_khqkmxb "
                            "where khmc like :khmc "))
        .bind(QStringLiteral("khmc"), Master::Pattern(f.name, Master::Match::Prefix));
    Finance::AddDateRange(next, QStringLiteral("djrq"), f.from, f.to);
    // A null phone is turned into an empty text on both sides, because null never equals null and
    // such customers would otherwise lose their repayments in the join.
    next.add(QStringLiteral(" group by khmc, coalesce(lxdh, '')) d left join "
                            "(select khmc, coalesce(lxdh, '') as lxdh, sum(hkje) as hk from x_hkb where 1=1 "));
    // The second range in the same statement needs parameter names of its own. Each side is
    // limited by its own djrq, so a repayment made after the range is not deducted even if its
    // debt lies inside. The name filter is not repeated, since the join drops repayments of names
    // missing from d.
    Finance::AddDateRange(next, QStringLiteral("djrq"), f.from, f.to, QStringLiteral("hrq0"), QStringLiteral("hrq1"));
    next.add(QStringLiteral(" group by khmc, coalesce(lxdh, '')) r on r.khmc= d.khmc and r.lxdh= d.lxdh "
                            "order by d.khmc, d.lxdh"));
    next.open();
    q = next;
}

}  // namespace Debts

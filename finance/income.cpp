/*
 * Lists, sums, edits and deletes the rows of cl_srgl and keeps the ledger row of each changed
 * record in step. The list and the total build their conditions through one helper, so they cover
 * the same rows. Both writes find the ledger row by the record's iid together with its stored
 * item, so that item has to be read before the record is changed or removed. Record and ledger are
 * written inside one transaction.
 */
#include "finance/income.h"

#include "core/ledger.h"
#include "core/rights.h"
#include "core/search.h"
#include "core/session.h"
#include "core/tablewrite.h"

namespace Income {

using Finance::Field;
using Master::Check;

namespace {

// Binds :cphm but does not write that condition, so the caller's statement must already hold it.
// An empty plate still goes through the like condition, while an empty payer adds none.
void addFilter(Query& q, const Filter& f) {
    q.bind(QStringLiteral("cphm"), Master::Pattern(f.plate, Master::Match::Prefix));
    Finance::AddDateRange(q, QStringLiteral("skrq"), f.from, f.to);
    if (!f.payer.isEmpty())
        q.add(QStringLiteral(" and fkr like :fkr ")).bind(QStringLiteral("fkr"), Master::Pattern(f.payer, Master::Match::Prefix));
    Search::AppendFleetScope(q);
}

// The item as stored now, which may differ from the one typed in the form. A record that is gone
// raises DbError, which stops Update before its first write.
QString itemOf(qint64 iid) {
    Query q;
    q.sql(QStringLiteral("select srxm from cl_srgl where iid= :iid")).bind(QStringLiteral("iid"), iid).open();
    if (q.isEmpty()) throw DbError(QStringLiteral("该记录已被删除，无法修改！"));
    return q.str(QStringLiteral("srxm"));
}

}  // namespace

void OpenList(Query& q, const Filter& f) {
    // The statement is built and opened in a query of its own and replaces q at the end, so a date
    // that throws leaves the caller's current list as it was.
    Query next(q.connection());
    next.sql(QStringLiteral("select * from cl_srgl where cphm like :cphm "));
    addFilter(next, f);
    next.add(QStringLiteral(" order by iid"));
    next.open();
    q = next;
}

double Total(const Filter& f) {
    Query q;
    q.sql(QStringLiteral("select sum(skje) as expr1000 from cl_srgl where cphm like :cphm "));
    addFilter(q, f);
    q.open();
    return q.num(QStringLiteral("expr1000"));
}

std::optional<Finance::Refusal> Update(qint64 iid, const Finance::Texts& fields, Ledger* ledger) {
    if (auto refusal = Master::RunChecks(
            {{Check::Required, QStringLiteral("cphm"), QStringLiteral("车牌号码不能为空！"), false},
             {Check::Required, QStringLiteral("srxm"), QStringLiteral("收入项目不能为空！"), false},
             {Check::Required, QStringLiteral("skrq"), QStringLiteral("收款日期不能为空！"), false},
             {Check::DateTime, QStringLiteral("skrq"), QStringLiteral("收款日期格式不对！"), false}},
            fields))
        return refusal;
    Finance::RequireFit(QStringLiteral("cl_srgl"), fields,
                        {{QStringLiteral("cphm"), QStringLiteral("车牌号")},
                         {QStringLiteral("srxm"), QStringLiteral("收入项目")},
                         {QStringLiteral("fkr"), QStringLiteral("付款人")},
                         {QStringLiteral("jsr"), QStringLiteral("经手人")},
                         {QStringLiteral("bz"), QStringLiteral("备注")}});
    const QDateTime date = Finance::ReadDateTime(Field(fields, QStringLiteral("skrq")), {}, QStringLiteral("skrq"));
    // The amount is not among the checks above: a blank one is caught here and reported by
    // InputError, not by a returned refusal.
    const double amount = Finance::ReadNumber(Field(fields, QStringLiteral("skje")), QStringLiteral("收款金额"),
                                              QStringLiteral("skje"));
    const QString plate = Field(fields, QStringLiteral("cphm"));
    const QString item = Field(fields, QStringLiteral("srxm"));
    const QString handler = Field(fields, QStringLiteral("jsr"));

    Transaction tx;
    // CurrentFleet is shared state and keeps this value after the call. It is set from the new
    // plate, and the ledger row below takes it.
    CurrentFleet = Master::VehicleFleet(plate);
    // Must come before UpdateRows, which overwrites srxm. When an edit changes item A to B, the
    // ledger row still carries A and is found by A.
    const QString itemBefore = itemOf(iid);
    UpdateRows(QStringLiteral("cl_srgl"),
               {{QStringLiteral("cphm"), plate},
                {QStringLiteral("srxm"), item},
                {QStringLiteral("skrq"), date},
                {QStringLiteral("skje"), amount},
                {QStringLiteral("fkr"), Field(fields, QStringLiteral("fkr"))},
                {QStringLiteral("jsr"), handler},
                {QStringLiteral("bz"), Field(fields, QStringLiteral("bz"))}},
               {{QStringLiteral("iid"), iid}});
    const auto match = ::Ledger::Match::record(iid, itemBefore);
    const int rewritten = ::Ledger::rewrite(
        match, ::Ledger::Row::income(item, plate, date, amount, handler, CurrentFleet, QString()));
    // Done last, because match still names the old item: once the category is changed, the same
    // match would no longer find the row.
    if (rewritten > 0 && item != itemBefore) ::Ledger::setCategory(match, item);
    tx.commit();
    // Reported after the commit; a refusal or an exception leaves the caller's variable untouched.
    if (ledger) *ledger = rewritten > 0 ? Ledger::Rewritten : Ledger::Missing;
    return std::nullopt;
}

void Delete(qint64 iid) {
    Transaction tx;
    Query q;
    // The item is read while the record still exists, since the ledger match needs it. If the
    // record is already gone, the ledger is left alone and the delete below finds no row.
    q.sql(QStringLiteral("select srxm from cl_srgl where iid= :iid")).bind(QStringLiteral("iid"), iid).open();
    if (!q.isEmpty()) ::Ledger::remove(::Ledger::Match::record(iid, q.str(QStringLiteral("srxm"))));
    DeleteRows(QStringLiteral("cl_srgl"), {{QStringLiteral("iid"), iid}});
    tx.commit();
}

}  // namespace Income

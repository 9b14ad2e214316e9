/*
 * Keeps receipts and payments as rows of one table, dd_hkb, told apart by the text in bz. An entry
 * is checked and converted first, then inserted under a document number, and only after that are
 * its settlement method and memo text added to their suggestion lists. The list and the totals
 * build their conditions through the same filter helper, so for equal filters they select by the
 * same name and date rules.
 */
#include "finance/cashbook.h"

#include "core/numbering.h"
#include "core/session.h"
#include "core/tablewrite.h"
#include "finance/memotexts.h"

namespace Cashbook {

using Master::Check;
using Finance::Field;

// This text is stored in dd_hkb.bz and compared for equality by the list and the sums, so changing
// it would drop existing entries from both.
QString KindText(Kind kind) { return kind == Kind::Receipt ? QStringLiteral("应收款") : QStringLiteral("应付款"); }

namespace {

// Adds the method to its list in dd_fzb, where bz names the list and nr holds the text. The count
// keeps a method already listed from being inserted again.
void storeMethod(const QString& method) {
    if (method.isEmpty()) return;
    Query q;
    q.sql(QStringLiteral("select count(*) as expr1000 from dd_fzb where bz= :bz and nr= :nr "))
        .bind(QStringLiteral("bz"), kMethodList)
        .bind(QStringLiteral("nr"), method)
        .open();
    if (q.integer(QStringLiteral("expr1000")) > 0) return;
    InsertRow(QStringLiteral("dd_fzb"), {{QStringLiteral("bz"), kMethodList}, {QStringLiteral("nr"), method}});
}

// The lists are a convenience: the entry is saved whether or not they take the new text.
void rememberQuietly(const std::function<void()>& write) {
    // Only DbError is swallowed; other exceptions still reach the caller, although the entry is
    // already stored by then.
    try {
        write();
    } catch (const DbError&) {
    }
}

// The caller's SQL must already contain :khmc in an open where clause, because the date range on
// djrq is added behind it.
void addFilter(Query& q, const Filter& f) {
    q.bind(QStringLiteral("khmc"), Master::Pattern(f.name, Master::Match::Contains));
    Finance::AddDateRange(q, QStringLiteral("djrq"), f.from, f.to);
}

// Without matching rows sum() still yields one row, with null in expr1000, so there is no
// end-of-data check.
double sumOf(Kind kind, const Filter& f) {
    Query q;
    q.sql(QStringLiteral("select sum(hkje) as expr1000 from dd_hkb where khmc like :khmc "));
    addFilter(q, f);
    q.add(QStringLiteral(" and bz= :bz ")).bind(QStringLiteral("bz"), KindText(kind));
    q.open();
    return q.num(QStringLiteral("expr1000"));
}

}  // namespace

// An empty memo, date or amount comes back as a refusal. Every check and conversion stands before
// the insert, so a failure there writes nothing and leaves *saved untouched. Name and method may
// be empty.
std::optional<Finance::Refusal> Save(Kind kind, const Finance::Texts& fields, const QString& shownNumber,
                                     QString* saved) {
    const QString amountMessage =
        kind == Kind::Receipt ? QStringLiteral("收入金额不能为空！") : QStringLiteral("支出金额不能为空！");
    if (auto refusal = Master::RunChecks({{Check::Required, QStringLiteral("zy"), QStringLiteral("摘要不能为空！"), false},
                                          {Check::Required, QStringLiteral("djrq"), QStringLiteral("登记日期不能为空！"), false},
                                          {Check::Required, QStringLiteral("hkje"), amountMessage, false}},
                                         fields))
        return refusal;
    const bool receipt = kind == Kind::Receipt;
    Finance::RequireFit(QStringLiteral("dd_hkb"), fields,
                        {{QStringLiteral("zy"), QStringLiteral("摘要")},
                         {QStringLiteral("skfs"), QStringLiteral("结算方式")},
                         {QStringLiteral("sgdh"), QStringLiteral("手工单据号")},
                         {QStringLiteral("khmc"), receipt ? QStringLiteral("客户名称") : QStringLiteral("对方名称")},
                         {QStringLiteral("lxdh"), QStringLiteral("联系电话")}});
    const double amount = Finance::ReadNumber(Field(fields, QStringLiteral("hkje")),
                                              receipt ? QStringLiteral("收入金额") : QStringLiteral("支出金额"),
                                              QStringLiteral("hkje"));
    const QDateTime date = Finance::ReadDateTime(Field(fields, QStringLiteral("djrq")), {}, QStringLiteral("djrq"));
    const QString memo = Field(fields, QStringLiteral("zy"));
    const QString method = Field(fields, QStringLiteral("skfs"));
    const QString name = Field(fields, QStringLiteral("khmc"));

    // The row must take the number passed to the lambda, not shownNumber; the returned number is
    // the one reported to the caller.
    const QString number = SaveWithDocumentNo(
        DocKind::Finance,
        [&](const QString& no) {
            // The direction lies in bz, not in the sign of hkje: a payment entered as 500 adds 500
            // to the payments total. khbh receives the same text as khmc.
            InsertRow(QStringLiteral("dd_hkb"), {{QStringLiteral("zddh"), no},
                                                 {QStringLiteral("sgdh"), Field(fields, QStringLiteral("sgdh"))},
                                                 {QStringLiteral("qkdh"), QStringLiteral("")},
                                                 {QStringLiteral("zy"), memo},
                                                 {QStringLiteral("hkje"), amount},
                                                 {QStringLiteral("djrq"), date},
                                                 {QStringLiteral("czy"), SessionUserCode},
                                                 {QStringLiteral("lxdh"), Field(fields, QStringLiteral("lxdh"))},
                                                 {QStringLiteral("khmc"), name},
                                                 {QStringLiteral("bz"), KindText(kind)},
                                                 {QStringLiteral("bzsm"), QStringLiteral("")},
                                                 {QStringLiteral("khbh"), name},
                                                 {QStringLiteral("skfs"), method}});
        },
        shownNumber);
    if (saved) *saved = number;
    // Two separate calls, so a database error while storing the method does not keep the memo from
    // being stored.
    rememberQuietly([&] { storeMethod(method); });
    rememberQuietly([&] { MemoTexts::store(memo); });
    return std::nullopt;
}

QStringList Methods() {
    Query q;
    q.sql(QStringLiteral("select nr from dd_fzb where bz= :bz order by nr"))
        .bind(QStringLiteral("bz"), kMethodList)
        .open();
    QStringList out;
    for (q.first(); !q.eof(); q.next()) out << q.str(QStringLiteral("nr"));
    return out;
}

// Entries keep the method text in their own skfs, so they are unaffected; saving another entry
// with this method lists it again.
void DeleteMethod(const QString& method) {
    DeleteRows(QStringLiteral("dd_fzb"), {{QStringLiteral("bz"), kMethodList}, {QStringLiteral("nr"), method}});
}

void OpenList(Query& q, Kind kind, const Filter& f) {
    // Built and opened apart on the same connection, so if opening throws, q keeps its former
    // result.
    Query next(q.connection());
    next.sql(QStringLiteral("select * from dd_hkb where khmc like :khmc "));
    addFilter(next, f);
    next.add(QStringLiteral(" and bz= :bz order by zddh")).bind(QStringLiteral("bz"), KindText(kind));
    next.open();
    q = next;
}

// Receipts come first, then payments, each from its own query.
Totals TotalsOf(const Filter& f) { return {sumOf(Kind::Receipt, f), sumOf(Kind::Payment, f)}; }

void Delete(qint64 iid) { DeleteRows(QStringLiteral("dd_hkb"), {{QStringLiteral("iid"), iid}}); }

}  // namespace Cashbook

/*
 * Keeps the invoice register: works out tax and total for the dialog, shows how a typed number
 * will be stored, and saves, lists and deletes rows of cl_fpb. The first two work on texts alone
 * and touch no table, so the dialog can call them while the clerk types. Save does not recompute
 * anything; it stores the tax and total it is given, so the caller must have brought them up to
 * date.
 */
#include "finance/invoices.h"

#include "core/formats.h"
#include "core/helpers.h"
#include "core/money.h"
#include "core/numbering.h"
#include "core/tablewrite.h"

#include <cmath>

namespace Invoices {

using Finance::Field;
using Master::Check;

namespace {

// Compares the text, not the value: "0" does not count, but "0.0" does and is then calculated
// with.
bool counts(const QString& text) { return !text.isEmpty() && text != QStringLiteral("0"); }

bool readNumber(const QString& text, double* out) {
    bool ok = false;
    *out = text.trimmed().toDouble(&ok);
    return ok;
}

}  // namespace

TaxAndTotal Recompute(const QString& amount, const QString& rate, const QString& tax, const QString& total) {
    // Starts from the texts passed in, so each early return hands back what was not reached
    // unchanged.
    TaxAndTotal out{tax, total};
    double a = 0, r = 0, t = 0;
    // The rate is a plain factor, not a percentage: amount 1000 and rate 0.13 give tax 130 and, in
    // the next step, total 1130. With the rate empty, the typed tax stays and the total is still
    // worked out from it.
    if (counts(amount) && counts(rate)) {
        if (!readNumber(amount, &a) || !readNumber(rate, &r)) return out;
        out.tax = Fmt::number(RoundTo(Money::kScale, a * r));
    }
    // Reads out.tax and not the tax argument, so a tax calculated just above goes into the total.
    if (counts(amount) && counts(out.tax)) {
        if (!readNumber(amount, &a) || !readNumber(out.tax, &t)) return out;
        out.total = Fmt::number(Money::exact(a + t));
    }
    return out;
}

QString KeptText(const QString& text) {
    double v = 0;
    if (text.trimmed().isEmpty() || !readNumber(text, &v) || !std::isfinite(v)) return text;
    const QString kept = Fmt::number(Money::exact(v));
    double shown = 0;
    readNumber(kept, &shown);
    // Compares the values and not the texts, so "100.00" stays as typed even if the formatted
    // number is written with fewer zeros.
    return shown == v ? text : kept;
}

std::optional<Finance::Refusal> Save(const Finance::Texts& fields, const QString& number, std::optional<qint64> iid,
                                     Saved* outcome, QString* savedNumber) {
    if (auto refusal =
            Master::RunChecks({{Check::Required, QStringLiteral("dwmc"), QStringLiteral("单位名称不能为空！"), false},
                               {Check::Required, QStringLiteral("kprq"), QStringLiteral("开票日期不能为空！"), false},
                               {Check::Required, QStringLiteral("bhsje"), QStringLiteral("不含税金额不能为空！"), false}},
                              fields))
        return refusal;
    Finance::RequireFit(QStringLiteral("cl_fpb"), fields,
                        {{QStringLiteral("fplb"), QStringLiteral("发票类别")},
                         {QStringLiteral("fplx"), QStringLiteral("发票类型")},
                         {QStringLiteral("dwmc"), QStringLiteral("单位名称")},
                         {QStringLiteral("fpdm"), QStringLiteral("发票代码")},
                         {QStringLiteral("fphm"), QStringLiteral("发票号码")},
                         {QStringLiteral("bzsm"), QStringLiteral("备注说明")}});
    // A blank text becomes 0 without reaching ReadNumber, which would refuse it. Other texts get
    // the same number and range checks as the amount.
    auto numberOr0 = [&](const char* column, const QString& label) {
        const QString text = Field(fields, QString::fromLatin1(column));
        return text.trimmed().isEmpty() ? 0.0 : Finance::ReadNumber(text, label, QString::fromLatin1(column));
    };
    const QDateTime date = Finance::ReadDateTime(Field(fields, QStringLiteral("kprq")), {}, QStringLiteral("kprq"));
    const double amount = Finance::ReadNumber(Field(fields, QStringLiteral("bhsje")), QStringLiteral("不含税金额"),
                                              QStringLiteral("bhsje"));
    const double rate = numberOr0("sl", QStringLiteral("税率"));
    const double tax = numberOr0("se", QStringLiteral("税额"));
    const double total = numberOr0("jshj", QStringLiteral("价税合计金额"));
    // The document number djh is left out, so an edit cannot change it; the insertion below adds
    // it.
    ColumnValues values{{QStringLiteral("fplb"), Field(fields, QStringLiteral("fplb"))},
                        {QStringLiteral("fplx"), Field(fields, QStringLiteral("fplx"))},
                        {QStringLiteral("dwmc"), Field(fields, QStringLiteral("dwmc"))},
                        {QStringLiteral("kprq"), date},
                        {QStringLiteral("fpdm"), Field(fields, QStringLiteral("fpdm"))},
                        {QStringLiteral("fphm"), Field(fields, QStringLiteral("fphm"))},
                        {QStringLiteral("bhsje"), amount},
                        {QStringLiteral("sl"), rate},
                        {QStringLiteral("se"), tax},
                        {QStringLiteral("jshj"), total},
                        {QStringLiteral("bzsm"), Field(fields, QStringLiteral("bzsm"))}};
    if (iid) {
        Transaction tx;
        // Any count other than 1 falls through to the insertion. The transaction ends with this
        // block, so it is no longer open when the row is added under a document number.
        if (UpdateRows(QStringLiteral("cl_fpb"), values, {{QStringLiteral("iid"), *iid}}) == 1) {
            tx.commit();
            if (outcome) *outcome = Saved::Edited;
            if (savedNumber) *savedNumber = number;
            return std::nullopt;
        }
    }
    const QString saved = SaveWithDocumentNo(
        DocKind::Invoice,
        [&](const QString& no) {
            // Each call works on a fresh copy, so a further call with another number does not
            // append djh a second time.
            ColumnValues row = values;
            row.append({QStringLiteral("djh"), no});
            InsertRow(QStringLiteral("cl_fpb"), row);
        },
        number);
    if (outcome) *outcome = Saved::Added;
    if (savedNumber) *savedNumber = saved;
    return std::nullopt;
}

void OpenList(Query& q, const Filter& f) {
    Query next(q.connection());
    next.sql(QStringLiteral("select * from cl_fpb where dwmc like :dwmc "))
        .bind(QStringLiteral("dwmc"), Master::Pattern(f.unit, Master::Match::Contains));
    Finance::AddDateRange(next, QStringLiteral("kprq"), f.from, f.to);
    // Just the text "所有" drops this condition; an empty type would be compared with fplx like any
    // other value.
    if (f.type != QStringLiteral("所有"))
        next.add(QStringLiteral(" and fplx= :fplx ")).bind(QStringLiteral("fplx"), f.type);
    // The brackets are needed because "and" binds tighter than "or": without them a matching fphm
    // would bring in invoices outside the unit, dates and type chosen.
    if (!f.codeOrNumber.isEmpty())
        next.add(QStringLiteral(" and (fpdm like :fpdm or fphm like :fphm) "))
            .bind(QStringLiteral("fpdm"), Master::Pattern(f.codeOrNumber, Master::Match::Prefix))
            .bind(QStringLiteral("fphm"), Master::Pattern(f.codeOrNumber, Master::Match::Prefix));
    next.add(QStringLiteral(" order by djh"));
    next.open();
    q = next;
}

void Delete(qint64 iid) { DeleteRows(QStringLiteral("cl_fpb"), {{QStringLiteral("iid"), iid}}); }

}  // namespace Invoices

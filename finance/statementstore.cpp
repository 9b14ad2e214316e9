// Saved statements (main database) and the statement print.
#include "core/db/database.h"
#include "core/formats.h"
#include "core/inputerror.h"
#include "core/helpers.h"
#include "core/money.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/tablewrite.h"
#include "core/textlimits.h"
#include "finance/statements.h"
#include "masterdata/masterrules.h"

namespace Statements {

namespace {

// The columns SaveWork carries from the work table to the saved one. The row's iid is left out on
// purpose: a copied line is a new row, and the saved order comes from the order of insertion. A
// column that must survive saving has to be listed here.
const QStringList kLineColumns{"khbh", "khmc", "drq", "strdrq", "djh", "spmc", "xhgg", "dw", "sl",
                               "dj",   "je",   "yfkje", "qkje", "ye", "bzsm", "ksrq", "jsrq"};
// The same for the summary row. zdjh is not in the list because SaveWork appends it itself.
const QStringList kSummaryColumns{"khbh", "khmc", "lxr", "lxdh", "czhm", "ksrq", "jsrq", "sqje", "bqxsje",
                                  "bqfkje", "bqjyje", "dzrq", "zdr", "bzsm", "sqye", "ye"};

// Periods are compared as date-times, so a bare date stands for its midnight.
QDateTime startOf(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

// " where khmc= :khmc and ksrq= :ksrq and jsrq= :jsrq": one statement's lines exactly.
Query& bindStatement(Query& q, const QString& customer, const QDate& from, const QDate& to) {
    // The statement's SQL must use exactly these three placeholder names. The comparison is by
    // equality, so it finds rows whose ksrq and jsrq are stored as midnight. Returning the query
    // lets callers chain exec() or open().
    return q.bind(QStringLiteral("khmc"), customer)
        .bind(QStringLiteral("ksrq"), startOf(from))
        .bind(QStringLiteral("jsrq"), startOf(to));
}

// Opens no transaction of its own: SaveWork and DeleteSaved call it inside theirs, so the lines go
// together with the rest of the change.
void deleteStatementLines(const QString& customer, const QDate& from, const QDate& to) {
    Query q;
    q.sql(QStringLiteral("delete from x_cwmxb where khmc= :khmc and ksrq= :ksrq and jsrq= :jsrq"));
    bindStatement(q, customer, from, to).exec();
}

// Takes the values from the row the query stands on, so a caller looping over rows has to copy
// before moving on.
ColumnValues copyOf(const Query& row, const QStringList& columns) {
    ColumnValues v;
    for (const QString& c : columns) v.append({c, row.value(c)});
    return v;
}

// Keeps an empty column apart from a stored 0, which FillPrint needs to leave cells blank.
std::optional<double> amount(const Query& q, const QString& field) {
    if (q.isNull(field)) return std::nullopt;
    return q.num(field);
}

// The way back from amount(): no value becomes a null QVariant that still carries the type double,
// so the column is written as NULL and not as 0.
QVariant number(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Double)); }

// Blank or all-space text means no amount. Other text is trimmed before parsing, and both an
// unreadable number and one out of range throw InputError; the first message quotes the text as
// typed.
std::optional<double> readAmount(const QString& text) {
    if (text.trimmed().isEmpty()) return std::nullopt;
    double v = 0;
    if (!Master::ParseNumberText(text.trimmed(), &v))
        throw InputError{QStringLiteral("“%1”不是有效的数字！").arg(text)};
    if (!Money::inRange(v)) throw InputError{NumberOutOfRangeMessage(v)};
    return v;
}

}  // namespace

// Both work tables are read before the main database transaction opens. The old copy is then
// deleted and the new one inserted inside it, so saving the same customer and period twice leaves
// one statement.
bool SaveWork() {
    Query sum(kLocalDb);
    sum.sql(QStringLiteral("select * from x_cwhzb order by iid")).open();
    // No row means nothing was built, several mean an all-customers run; neither can be saved as
    // one statement.
    if (sum.rowCount() != 1) return false;
    const QString customer = sum.str(QStringLiteral("khmc"));
    const QDate from = sum.date(QStringLiteral("ksrq")), to = sum.date(QStringLiteral("jsrq"));
    Query lines(kLocalDb);
    lines.sql(QStringLiteral("select * from x_cwmxb order by iid")).open();
    Transaction tx;
    deleteStatementLines(customer, from, to);
    Query old;
    old.sql(QStringLiteral("delete from x_cwhzb where khmc= :khmc and ksrq= :ksrq and jsrq= :jsrq"));
    bindStatement(old, customer, from, to).exec();
    // Inserted in iid order, because OpenSavedLines and CorrectSavedLine rely on iid for the
    // display order and for which lines belong to which subtotal.
    for (lines.first(); !lines.eof(); lines.next()) InsertRow(QStringLiteral("x_cwmxb"), copyOf(lines, kLineColumns));
    ColumnValues s = copyOf(sum, kSummaryColumns);
    s.append({QStringLiteral("zdjh"), QString()});
    InsertRow(QStringLiteral("x_cwhzb"), s);
    tx.commit();
    return true;
}

// The upper bound is the midnight after `to`, exclusive: with `to` on 31 January, ksrq must lie
// before 1 February 00:00, so the last day counts whole.
void OpenSaved(Query& q, const QString& name, const QDate& from, const QDate& to) {
    Query next;
    next.sql(QStringLiteral("select * from x_cwhzb where khmc like :khmc and ksrq>= :p0 and ksrq< :p1 order by iid"))
        .bind(QStringLiteral("khmc"), Master::Pattern(name, Master::Match::Contains))
        .bind(QStringLiteral("p0"), startOf(from))
        .bind(QStringLiteral("p1"), startOf(to.addDays(1)))
        .open();
    // Assigned only once the new query is open, so an exception on the way leaves the caller's
    // query as it was.
    q = next;
}

void OpenSavedLines(Query& q, const QString& customer, const QDate& from, const QDate& to) {
    Query next;
    next.sql(QStringLiteral("select * from x_cwmxb where khmc= :khmc and ksrq= :ksrq and jsrq= :jsrq order by iid"));
    bindStatement(next, customer, from, to).open();
    q = next;
}

// The summary is found by iid but the lines by customer and period, so the caller must pass values
// that belong to the same saved statement.
void DeleteSaved(qint64 summaryIid, const QString& customer, const QDate& from, const QDate& to) {
    Transaction tx;
    deleteStatementLines(customer, from, to);
    DeleteRows(QStringLiteral("x_cwhzb"), {{QStringLiteral("iid"), summaryIid}});
    tx.commit();
}

void CorrectSavedLine(qint64 lineIid, const QString& je, const QString& yfkje, const QString& qkje, const QString& bzsm) {
    // All three texts are read before the transaction starts, so a bad amount throws with nothing
    // changed.
    const std::optional<double> freight = readAmount(je), received = readAmount(yfkje), owed = readAmount(qkje);
    Transaction tx;
    Query line;
    line.sql(QStringLiteral("select * from x_cwmxb where iid= :iid")).bind(QStringLiteral("iid"), lineIid).open();
    if (line.isEmpty()) throw DbError(QStringLiteral("该记录已被删除，无法修改！"));
    const QString customer = line.str(QStringLiteral("khmc"));
    const QDate from = line.date(QStringLiteral("ksrq")), to = line.date(QStringLiteral("jsrq"));
    // Written before the lines are read again below, so the recomputation already sees the
    // corrected amounts.
    UpdateRows(QStringLiteral("x_cwmxb"),
               {{QStringLiteral("je"), number(freight)},
                {QStringLiteral("yfkje"), number(received)},
                {QStringLiteral("qkje"), number(owed)},
                {QStringLiteral("bzsm"), bzsm}},
               {{QStringLiteral("iid"), lineIid}});
    // A subtotal or total line corrected by hand keeps the figures typed into it.
    const QString corrected = line.str(QStringLiteral("strdrq"));
    // Recomputing here would overwrite the typed figures at once. The summary row is left alone
    // too.
    if (corrected == kSubtotal || corrected == kTotal) {
        tx.commit();
        return;
    }

    // The subtotals, the total and the summary again from the lines, in their saved order:
    // a subtotal sums the transport and receipt lines since the subtotal before it; the
    // receipts after the last subtotal count in the total only.
    Query lines;
    OpenSavedLines(lines, customer, from, to);
    double monthFreight = 0, monthReceived = 0, freightTotal = 0, receivedTotal = 0, owedBefore = 0, credit = 0;
    qint64 totalIid = 0;
    for (lines.first(); !lines.eof(); lines.next()) {
        const QString label = lines.str(QStringLiteral("strdrq"));
        const qint64 iid = lines.integer(QStringLiteral("iid"));
        if (label == kOpening) {
            // The opening line holds either a debt in qkje or an advance payment in ye; both enter
            // the closing balance, with opposite signs.
            owedBefore = RoundTo(2, lines.num(QStringLiteral("qkje")));
            credit = lines.num(QStringLiteral("ye"));
        } else if (label == kSubtotal) {
            const double f = RoundTo(2, monthFreight), r = RoundTo(2, monthReceived);
            UpdateRows(QStringLiteral("x_cwmxb"), {{QStringLiteral("je"), f}, {QStringLiteral("yfkje"), r}},
                       {{QStringLiteral("iid"), iid}});
            // Adds the rounded subtotal, so the total equals the sum of the subtotals shown: two
            // months of 10.004 give 10.00 each and 20.00 in total, where the raw sum would round
            // to 20.01.
            freightTotal += f;
            monthFreight = monthReceived = 0;
        } else if (label == kTotal) {
            totalIid = iid;
        } else {
            monthFreight += lines.num(QStringLiteral("je"));
            monthReceived += lines.num(QStringLiteral("yfkje"));
            // Receipts are summed line by line instead, since those after the last subtotal would
            // otherwise be missed.
            receivedTotal += lines.num(QStringLiteral("yfkje"));
        }
    }
    const double ft = RoundTo(2, freightTotal), rt = RoundTo(2, receivedTotal);
    // With 100 owed, no credit, freight 300 and receipts 450, closing is -50: the total line gets
    // qkje 0 and ye 50, while the summary's bqjyje keeps -50.
    const double closing = owedBefore + ft - rt - credit;
    // Stays 0 when the statement has no total line; the summary is still updated.
    if (totalIid)
        UpdateRows(QStringLiteral("x_cwmxb"),
                   {{QStringLiteral("je"), ft},
                    {QStringLiteral("yfkje"), rt},
                    {QStringLiteral("qkje"), closing < 0 ? 0.0 : closing},
                    {QStringLiteral("ye"), closing < 0 ? QVariant(-closing) : number(std::nullopt)}},
                   {{QStringLiteral("iid"), totalIid}});
    Query sum;
    sum.sql(QStringLiteral("update x_cwhzb set bqxsje= :ft, bqfkje= :rt, bqjyje= :jy "
                           "where khmc= :khmc and ksrq= :ksrq and jsrq= :jsrq"))
        .bind(QStringLiteral("ft"), ft)
        .bind(QStringLiteral("rt"), rt)
        .bind(QStringLiteral("jy"), closing);
    bindStatement(sum, customer, from, to).exec();
    tx.commit();
}

void FillPrint(Query lines, const PrintHeader& h) {
    // The sheet code: the plate of the first transport line, "_1".
    QString code = QStringLiteral("_1");
    // Lines without a djh, such as the opening line, are passed over. A first djh of "A1" gives
    // "A1_1"; if none has one, the code stays "_1".
    for (lines.first(); !lines.eof(); lines.next())
        if (!lines.str(QStringLiteral("djh")).isEmpty()) {
            code = lines.str(QStringLiteral("djh")) + QStringLiteral("_1");
            break;
        }
    const TGlobal* s = TGlobal::instance();
    const QDateTime today = startOf(QDate::currentDate());
    // The deletes, the inserts and this transaction all name the local database. The old rows go
    // first, so the print tables hold one sheet at a time.
    Transaction tx(kLocalDb);
    Query(kLocalDb).sql(QStringLiteral("delete from tb_khb")).exec();
    Query(kLocalDb).sql(QStringLiteral("delete from tb_mxb")).exec();
    int n = 0;
    QString firstDjh;
    for (lines.first(); !lines.eof(); lines.next()) {
        if (n == 0) firstDjh = lines.str(QStringLiteral("djh"));
        // Rounds to two decimals but leaves an empty amount empty. ddje below bypasses it, since
        // freight keeps its decimals.
        auto rounded = [&](const char* f) {
            const std::optional<double> v = amount(lines, QString::fromLatin1(f));
            return number(v ? std::optional<double>(RoundTo(2, *v)) : std::nullopt);
        };
        std::optional<double> ye = amount(lines, QStringLiteral("ye"));
        // A zero credit prints as blank. This must come before the next check, or the 0 given to
        // the total line would be cleared again.
        if (ye && *ye == 0) ye.reset();
        if (!ye && lines.str(QStringLiteral("strdrq")) == kTotal) ye = 0.0;   // the total always shows its credit
        InsertRow(QStringLiteral("tb_mxb"),
                  {{QStringLiteral("strdrq"), lines.str(QStringLiteral("strdrq"))},
                   {QStringLiteral("ddbh"), lines.str(QStringLiteral("djh"))},
                   {QStringLiteral("khbh"), h.khbh},
                   {QStringLiteral("khmc"), h.khmc},
                   {QStringLiteral("spmc"), lines.str(QStringLiteral("spmc"))},
                   {QStringLiteral("xhgg"), lines.str(QStringLiteral("xhgg"))},
                   {QStringLiteral("dw"), lines.str(QStringLiteral("dw"))},
                   {QStringLiteral("ddje"), number(amount(lines, QStringLiteral("je")))},
                   {QStringLiteral("drq"), today},
                   {QStringLiteral("bzsm"), lines.str(QStringLiteral("bzsm"))},
                   {QStringLiteral("zdjh"), code},
                   {QStringLiteral("ixh"), ++n},
                   {QStringLiteral("yfkje"), rounded("yfkje")},
                   {QStringLiteral("qkje"), rounded("qkje")},
                   {QStringLiteral("ye"), number(ye ? std::optional<double>(RoundTo(2, *ye)) : std::nullopt)}},
                  kLocalDb);
    }
    // Shares zdjh with the lines inserted above, which ties the sheet's head to them.
    InsertRow(QStringLiteral("tb_khb"),
              {{QStringLiteral("ddbh"), firstDjh},
               {QStringLiteral("khbh"), h.khbh},
               {QStringLiteral("khmc"), h.khmc},
               {QStringLiteral("lxr"), h.lxr},
               {QStringLiteral("lxdh"), h.lxdh},
               {QStringLiteral("ddsl"), 0.0},
               {QStringLiteral("ddje"), 0.0},
               {QStringLiteral("drq"), today},
               {QStringLiteral("czy"), SessionUserName},
               {QStringLiteral("bzsm"), QStringLiteral("账期：") + h.from + QStringLiteral(" 到 ") + h.to},
               {QStringLiteral("zdjh"), code},
               {QStringLiteral("gsmc"), s ? s->s_gsmc : QString()},
               {QStringLiteral("gsdh"), s ? s->s_gsdh : QString()},
               {QStringLiteral("gsdz"), s ? s->s_gsdz : QString()},
               {QStringLiteral("zzl"), 0.0},
               {QStringLiteral("zfs"), 0.0},
               {QStringLiteral("zxs"), 0.0}},
              kLocalDb);
    tx.commit();
}

}  // namespace Statements

/*
 * Turns the texts of a form into checked values and adds conditions that several windows share to
 * a query. Both readers take the same path: refuse a blank text, parse, then hand back the value
 * or throw InputError with the column name. The query helpers append conditions that start with
 * "and", so the caller's statement needs its where clause first and its order by afterwards.
 */
#include "finance/financecommon.h"

#include "core/formats.h"
#include "core/inputerror.h"
#include "core/money.h"
#include "core/rights.h"
#include "core/search.h"
#include "core/session.h"
#include "core/textlimits.h"

namespace Finance {

QString Field(const Texts& fields, const QString& column) {
    const QString text = Master::TextOf(fields, column);
    return text.isNull() ? QStringLiteral("") : text;
}

namespace {

// Without a label a blank text passes here and then fails in the reader's own parse, so it is
// refused either way and just the wording differs.
void refuseEmpty(const QString& text, const QString& label, const QString& column) {
    if (text.trimmed().isEmpty() && !label.isEmpty()) throw InputError{label + QStringLiteral("不能为空！"), column};
}

}  // namespace

void RequireFit(const QString& table, const Texts& fields, const QList<QPair<QString, QString>>& labels,
                const QString& connection) {
    QList<FieldText> texts;
    for (const auto& [column, label] : labels) texts.append({column, label, Field(fields, column)});
    RequireTextsFit(table, texts, connection);
}

double ReadNumber(const QString& text, const QString& label, const QString& column) {
    refuseEmpty(text, label, column);
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok) throw InputError{QStringLiteral("“%1”不是有效的数值。").arg(text), column};
    // The range test comes after the parse test, because v is 0 when the text did not parse and
    // would pass as in range.
    if (!Money::inRange(v))
        throw InputError{label.isEmpty() ? NumberOutOfRangeMessage(v) : OutOfRangeMessage(label), column};
    return v;
}

QDateTime ReadDateTime(const QString& text, const QString& label, const QString& column) {
    refuseEmpty(text, label, column);
    QDateTime dt;
    if (!Master::ParseDateTimeText(text, &dt)) throw InputError{QStringLiteral("“%1”不是有效的日期。").arg(text), column};
    return dt;
}

void AddDateRange(Query& q, const QString& column, const QString& from, const QString& to, const QString& fromParam,
                  const QString& toParam) {
    // Both dates are read before the statement grows, so a bad one leaves nothing half-built.
    const bool hasFrom = !from.trimmed().isEmpty();
    const bool hasTo = !to.trimmed().isEmpty();
    const QDate d0 = hasFrom ? Fmt::requireDate(from.trimmed()) : QDate();
    const QDate d1 = hasTo ? Fmt::requireDate(to.trimmed()) : QDate();
    // The lower bound is the start of the day, so records from any time on the first day are
    // included.
    if (hasFrom) q.add(QStringLiteral(" and %1>= :%2 ").arg(column, fromParam)).bind(fromParam, d0.startOfDay());
    if (hasTo) q.add(Search::UpToCondition(column, toParam)).bind(toParam, Search::UpTo(d1));
}

void AddFleetChoice(Query& q, const QString& chosen, const QString& column) {
    // The parameter is called sscd whatever column is passed, so a statement must not use that
    // name for another value.
    QString fleet = chosen;
    if (SessionFleet != kAllFleets) fleet = SessionFleet;
    else if (chosen == kAllFleets) return;
    q.add(QStringLiteral(" and %1= :sscd ").arg(column)).bind(QStringLiteral("sscd"), fleet);
}

double SumOf(const Query& q, const QString& field) {
    const int col = q.fieldIndex(field);
    // A field the query does not have gives 0, the same result as a query with no rows.
    if (col < 0) return 0;
    double sum = 0;
    for (int r = 0; r < q.rowCount(); ++r) sum += q.valueAt(r, col).toDouble();
    return sum;
}

}  // namespace Finance

/*
 * Turns the texts of a search form into a query. The piece functions describe one condition each
 * and the box it reads; Build() walks a Plan's pieces, drops those whose box asks for nothing, and
 * adds the others to the SQL with their values bound as parameters. The fleet condition is a case
 * of its own, because the session's fleet takes precedence over the box. Conditions made here
 * begin with " and ", so the plan's head must already have a where clause with a condition in it.
 */
#include "core/search.h"

#include "core/db/dialect.h"
#include "core/formats.h"
#include "core/inputerror.h"
#include "core/rights.h"
#include "core/session.h"

namespace Search {

QString Pattern(const QString& text, Match match) {
    switch (match) {
    case Match::Prefix: return Dialect::likeLiteral(text) + QStringLiteral("%");
    case Match::Contains: return QStringLiteral("%") + Dialect::likeLiteral(text) + QStringLiteral("%");
    case Match::Exact: break;
    }
    return text;
}

// A session tied to one fleet gets that fleet whatever was chosen. nullopt means no restriction,
// which only a session for all fleets can get.
std::optional<QString> ScopedFleet(const QString& chosen) {
    if (SessionFleet != kAllFleets) return SessionFleet;
    if (chosen.isEmpty() || chosen == kAllFleets) return std::nullopt;
    return chosen;
}

void AppendFleetScope(Query& q, const QString& chosen, const QString& column) {
    // The parameter name is fixed, so further scopes in the same query share the one value.
    if (const auto fleet = ScopedFleet(chosen)) q.add(QStringLiteral(" and %1= :sscd ").arg(column)).bind(QStringLiteral("sscd"), *fleet);
}

// Throws InputError on a date that cannot be read; q then holds a partly built statement and must
// not be opened.
void Build(Query& q, const Plan& plan, const QStringList& boxes) {
    q.close();
    q.sql(plan.head);
    QList<QPair<QString, QVariant>> binds;
    for (const Piece& p : plan.pieces) {
        // A box number out of range reads as empty: a fleet piece with box -1 thus applies the
        // session's fleet alone.
        const QString text = p.box >= 0 && p.box < boxes.size() ? boxes.at(p.box) : QString();
        QVariant value;
        switch (p.bind) {
        case Bind::Fleet:
            AppendFleetScope(q, text, p.column);
            // This continue belongs to the for loop: the condition is already in the query, and
            // the code after the switch must not add another.
            continue;
        case Bind::Date: {
            if (text.trimmed().isEmpty()) continue;
            QDateTime dt;
            if (!Fmt::parseDateTime(text, &dt)) throw InputError{QStringLiteral("“%1”不是正确的日期！").arg(text)};
            value = dt;
            break;
        }
        case Bind::DateTo:
            if (text.trimmed().isEmpty()) continue;
            value = UpTo(text);
            break;
        case Bind::Pattern:
            if (text.isEmpty() && !p.always) continue;
            value = Pattern(text, p.match);
            break;
        case Bind::Text:
            if (text.isEmpty() && !p.always) continue;
            value = text;
            break;
        }
        // The skip text wins even over always, so a choice that stands for no filter adds no
        // condition.
        if (!p.skip.isEmpty() && text == p.skip) continue;
        q.add(p.condition);
        // One value may be bound under several names, for a condition that uses it more than once.
        for (const QString& name : p.params) binds.append({name, value});
    }
    for (const auto& b : binds) q.bind(b.first, b.second);
    // Runs before the tail, so conditions it adds still come ahead of a closing part such as
    // "order by".
    if (plan.extra) plan.extra(q, boxes);
    if (!plan.tail.isEmpty()) q.add(plan.tail);
}

// The comparison is strict, so the value bound must come from UpTo(), which gives the first moment
// after the range.
QString UpToCondition(const QString& column, const QString& param) {
    return QStringLiteral(" and %1< :%2 ").arg(column, param);
}

// With the 15th as last day the bound is the 16th at its start, so every time on the 15th is
// included, fractions of its last second too.
QDateTime UpTo(const QDate& lastDay) { return lastDay.addDays(1).startOfDay(); }

QDateTime UpTo(const QString& text) {
    QDateTime dt;
    if (!Fmt::parseDateTime(text, &dt)) throw InputError{QStringLiteral("“%1”不是正确的日期！").arg(text)};
    // Only a typed time of day has a colon.
    return text.contains(u':') ? dt.addSecs(1) : UpTo(dt.date());
}

Piece PlatePiece(int box, Match match, const QString& column) {
    Piece p;
    p.box = box;
    p.condition = QStringLiteral(" and %1 like :cphm ").arg(column);
    p.params = {QStringLiteral("cphm")};
    p.match = match;
    // Keeps the condition when the box is empty, so :cphm is always in the statement. The bind
    // kind stays at Piece's default, and match counts only under Bind::Pattern.
    p.always = true;
    return p;
}

namespace {

Piece datePiece(int box, const QString& column, const QString& param, const char* op) {
    Piece p;
    p.box = box;
    p.condition = QStringLiteral(" and %1%2 :%3 ").arg(column, QString::fromLatin1(op), param);
    p.params = {param};
    p.bind = Bind::Date;
    return p;
}

}  // namespace

// The start is inclusive and DateTo's end exclusive. A query using both needs two different
// parameter names.
Piece DateFrom(int box, const QString& column, const QString& param) { return datePiece(box, column, param, ">="); }
Piece DateTo(int box, const QString& column, const QString& param) {
    Piece p;
    p.box = box;
    p.condition = UpToCondition(column, param);
    p.params = {param};
    p.bind = Bind::DateTo;
    return p;
}

// Carries only the column: Build() leaves the condition and its parameter to AppendFleetScope().
Piece FleetPiece(int box, const QString& column) {
    Piece p;
    p.box = box;
    p.bind = Bind::Fleet;
    p.column = column;
    return p;
}

// skip is the text of the choice that means no filter; it is compared with the box exactly, letter
// case included.
Piece ChoicePiece(int box, const QString& column, const QString& param, const QString& skip) {
    Piece p;
    p.box = box;
    p.condition = QStringLiteral(" and %1= :%2 ").arg(column, param);
    p.params = {param};
    p.bind = Bind::Text;
    p.skip = skip;
    return p;
}

}  // namespace Search

#pragma once
#include "core/query.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The searches of the list and query windows, without widgets: a statement head, one piece
// per filter box that is appended when the box holds something, and a tail. The boxes are
// handed over as their texts, in the order the window declares them.
//
//     Search::Plan s;
//     s.head = "select * from <the record's table> where 1=1 ";
//     s.pieces = {Search::PlatePiece(0),                       // box 0: the plate, prefix
//                 Search::DateFrom(1, "Jfrq"), Search::DateTo(2, "Jfrq"),
//                 Search::FleetPiece(3)};                      // box 3: the fleet box
//     s.tail = " order by iid ";
//     Search::Build(q, s, {"甘A", "2024-01-01", "", "一车队"});
//     q.open();
namespace Search {

// How a box's text becomes a like pattern.
enum class Match {
    Prefix,    // text + "%"
    Contains,  // "%" + text + "%"
    Exact,     // the text itself
};

// The typed text as a parameter: for Prefix and Contains its `%` and `_` match themselves.
QString Pattern(const QString& text, Match match);

// How a piece binds its box's text.
enum class Bind {
    Pattern,   // the text under the piece's Match
    Date,      // the text read as a date (yyyy-MM-dd, optionally with a time); a text that
               // does not read ends the search with InputError
    DateTo,    // the same, bound as the end of a range (UpTo)
    Fleet,     // the fleet scope of the box's choice (AppendFleetScope on `column`): the
               // operator's own fleet, or the chosen one, or no condition at all
    Text,      // the text as it is
};

// One condition, appended when its box is not empty (or always).
struct Piece {
    int box = 0;               // index into the box texts (0 for Edit1, 1 for Edit2, ...)
    QString condition;         // for example " and (pyzjh like :t0 or ygxm like :t1)"
    QStringList params;        // each bound with the box's text under `match` / `bind`
    Match match = Match::Prefix;
    bool always = false;       // also when the box is empty (a pattern then matches all)
    Bind bind = Bind::Pattern;
    QString skip = QString();  // a choice that adds no condition ("所有")
    QString column = QString();  // Fleet: the fleet column (condition and params unused)
};

// A search: head, conditions, then the tail (usually " order by iid ").
struct Plan {
    QString head;
    QList<Piece> pieces;
    QString tail;
    // Further conditions a window adds after the pieces.
    std::function<void(Query&, const QStringList& boxes)> extra;

    bool isEmpty() const { return head.isEmpty(); }
};

// Replaces q's statement with the search over the box texts (q is left unopened). Throws
// InputError for a date box that does not read; q is then closed.
void Build(Query& q, const Plan& plan, const QStringList& boxes);

// ---- the end of a date range

// A "to" date counts its whole day, whatever time of day the column holds (fuel and toll
// rows carry one): the column is compared with "<" (UpToCondition) against the start of the
// next day. A "to" text with a time of day counts up to the end of that second.
QString UpToCondition(const QString& column, const QString& param);   // " and column< :param "
QDateTime UpTo(const QDate& lastDay);
// The bound of a "to" text; InputError when it reads as no date.
QDateTime UpTo(const QString& text);

// ---- fleet scope

// The fleet a list is restricted to, given the choice of a fleet box (empty or
// "管理所有车队" for no choice): an operator of one fleet always gets his own, whatever
// the box shows; an operator of every fleet gets the chosen fleet, or nullopt (no
// condition) for "管理所有车队".
std::optional<QString> ScopedFleet(const QString& chosen = {});

// The fleet scope of a statement over rows with a fleet column: appends
// " and <column>= :sscd " bound to ScopedFleet(chosen), or nothing when that is none. The
// one place a fleet condition is written: the searches' FleetPiece, the whole-table loads of
// the list windows (Tables::OpenWholeTable) and the statements of the rules all come here.
void AppendFleetScope(Query& q, const QString& chosen = {}, const QString& column = QStringLiteral("sscd"));

// ---- pieces of the record lists

// `column like :cphm` over the plate box, always applied (an empty box matches all).
Piece PlatePiece(int box, Match match = Match::Prefix, const QString& column = QStringLiteral("cphm"));
// column >= :rq0 / column < :rq1 (UpTo: the whole last day) when the box holds a date.
Piece DateFrom(int box, const QString& column, const QString& param = QStringLiteral("rq0"));
Piece DateTo(int box, const QString& column, const QString& param = QStringLiteral("rq1"));
// AppendFleetScope over the box's choice (box -1: no box, the session's scope only).
Piece FleetPiece(int box = -1, const QString& column = QStringLiteral("sscd"));
// column = :param unless the box shows `skip` ("所有").
Piece ChoicePiece(int box, const QString& column, const QString& param,
                  const QString& skip = QStringLiteral("所有"));

}  // namespace Search

#pragma once
#include "core/formats.h"
#include "core/query.h"
#include "core/rights.h"
#include "core/search.h"
#include "core/session.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <initializer_list>

namespace Search {

// Conditions added alike to a list and its sums, each with its bound value.
class Conditions {
public:
    Conditions(std::initializer_list<Query*> queries) : m_queries(queries) {}

    void add(const QString& condition, const QString& param = {}, const QVariant& value = {}) {
        for (Query* q : m_queries) {
            q->add(condition);
            if (!param.isEmpty()) q->bind(param, value);
        }
    }
    // Added when the text is not empty.
    void text(const QString& condition, const QString& param, const QString& text, Search::Match match) {
        if (!text.isEmpty()) add(condition, param, Search::Pattern(text, match));
    }
    void date(const QString& condition, const QString& param, const QString& text) {
        if (!text.trimmed().isEmpty()) add(condition, param, Fmt::requireDate(text.trimmed()));
    }
    // The end of a range: the whole last day counts (Search::UpTo).
    void dateTo(const QString& column, const QString& param, const QString& text) {
        if (!text.trimmed().isEmpty())
            add(Search::UpToCondition(column, param), param, Search::UpTo(Fmt::requireDate(text.trimmed())));
    }

private:
    QList<Query*> m_queries;
};

// The fleet a list is limited to: the operator's own when scoped, else the box's unless
// it says every fleet (empty: no limit).
inline QString FleetCondition(const QString& box) {
    if (!SessionFleet.isEmpty() && SessionFleet != kAllFleets) return SessionFleet;
    return box == kAllFleets ? QString() : box;
}

}  // namespace Search

/*
 * Keeps one process-wide set of lookup callbacks and routes record picking through it. A pick
 * loads a listing into a local query, shows the dialog over it and copies out the row the query
 * then stands on. Until setProvider has run, a pick returns nothing.
 */
#include "core/ui/lookups.h"

#include "core/formats.h"

namespace Lookups {

PickedRow::PickedRow(const Query& q) {
    if (q.eof()) {
        // An empty list answered 选择: the callers copy empty texts.
        for (const QString& f : q.fieldNames()) m_values.insert(f.toLower(), QVariant());
        return;
    }
    for (const QString& f : q.fieldNames()) m_values.insert(f.toLower(), q.value(f));
}

QString PickedRow::text(const QString& field) const { return Fmt::cell(value(field)); }

namespace {
Provider& current() {
    static Provider p;
    return p;
}
}  // namespace

void setProvider(Provider p) { current() = std::move(p); }

const Provider& provider() { return current(); }

bool Show(Kind kind, Query& q, QWidget* owner) { return current().show && current().show(kind, q, owner); }

std::optional<PickedRow> Pick(Kind kind, QWidget* owner) {
    Query q;
    if (current().loadBase) current().loadBase(q, kind);
    if (!Show(kind, q, owner)) return std::nullopt;
    // The copy is needed because q ends with this call.
    return PickedRow(q);
}

}  // namespace Lookups

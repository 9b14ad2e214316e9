/*
 * Turns a record's due date and other columns into column lists and key conditions for the table
 * writes; the Table argument names the table and its key, date and flag columns. Insert and
 * rewrite share valuesOf, so both write the same date columns, while each sets the handled flag by
 * its own rule. The reminder kinds sit in one process-wide list, sorted by kind.
 */
#include "core/duerows.h"

#include "core/query.h"

namespace DueRows {

namespace {

// The record's columns followed by the due date and its copy.
ColumnValues valuesOf(const Table& t, const Row& row) {
    ColumnValues v = row.columns;
    // An invalid date becomes a null that still carries the QDate type.
    const QVariant due = row.due.isValid() ? QVariant(row.due) : QVariant(QMetaType::fromType<QDate>());
    v.append({t.dueColumn, due});
    if (!t.copyColumn.isEmpty()) v.append({t.copyColumn, due});
    return v;
}

bool dueChanged(const Table& t, const Row& row) {
    Query q;
    q.sql(QStringLiteral("select %1 from %2 where %3= :k").arg(t.dueColumn, t.table, t.keyColumn))
        .bind(QStringLiteral("k"), row.key)
        .open();
    for (q.first(); !q.eof(); q.next())
        if (q.date(t.dueColumn) != row.due) return true;
    return false;
}

}  // namespace

qint64 insert(const Table& t, const Row& row) {
    ColumnValues v{{t.keyColumn, row.key}};
    v.append(valuesOf(t, row));
    v.append({t.flagColumn, kUnhandled});
    return InsertRow(t.table, v);
}

int rewrite(const Table& t, const Row& row) {
    ColumnValues v = valuesOf(t, row);
    // Decided before the update: dueChanged compares with the stored date, which the update would
    // already have made equal.
    const bool reset = t.onRewrite == OnRewrite::ResetAlways ||
                       (t.onRewrite == OnRewrite::ResetWhenDueChanges && dueChanged(t, row));
    if (reset) v.append({t.flagColumn, kUnhandled});
    return UpdateRows(t.table, v, {{t.keyColumn, row.key}});
}

void save(const Table& t, const Row& row) {
    if (rewrite(t, row) == 0) insert(t, row);
}

int remove(const Table& t, const QString& key) { return DeleteRows(t.table, {{t.keyColumn, key}}); }

namespace {
std::vector<DueKindInfo>& registered() {
    static std::vector<DueKindInfo> r;
    return r;
}
}  // namespace

void addReminder(const DueKindInfo& kind) {
    auto& r = registered();
    // With Insurance and Fee held, Maintenance goes between them; a kind registered again replaces
    // its entry.
    auto at = r.begin();
    while (at != r.end() && int(at->kind) < int(kind.kind)) ++at;
    if (at != r.end() && at->kind == kind.kind)
        *at = kind;
    else
        r.insert(at, kind);
}

const std::vector<DueKindInfo>& reminders() { return registered(); }

}  // namespace DueRows

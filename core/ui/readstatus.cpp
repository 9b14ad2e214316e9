// The count, totals and grids of a read, and how they show a read the database failed.
#include "core/ui/readstatus.h"

#include "core/db/database.h"
#include "core/formats.h"
#include "core/query.h"
#include "core/ui/datagrid.h"

#include <QLabel>
#include <QLineEdit>

QString PanelText(const QWidget* panel) {
    if (const auto* l = qobject_cast<const QLabel*>(panel)) return l->text();
    if (const auto* e = qobject_cast<const QLineEdit*>(panel)) return e->text();
    // A widget of another type, or null, reads as empty text; SetPanelText ignores it likewise.
    return {};
}

void SetPanelText(QWidget* panel, const QString& text) {
    if (auto* l = qobject_cast<QLabel*>(panel)) l->setText(text);
    else if (auto* e = qobject_cast<QLineEdit*>(panel)) e->setText(text);
}

void ReadStatus::setCount(QWidget* panel) {
    m_count = panel;
    // The count panel is optional, so null is accepted here; addTotal needs a real panel.
    if (panel) panel->setProperty(kPanelProperty, QStringLiteral("count"));
}

void ReadStatus::addTotal(QWidget* panel) {
    m_totals << panel;
    panel->setProperty(kPanelProperty, QStringLiteral("total"));
}

void ReadStatus::addGrid(DataGrid* grid) { m_grids << grid; }

void ReadStatus::showCount(qint64 rows) {
    if (m_count) SetPanelText(m_count, QString::number(rows));
}

void ReadStatus::showTotal(int i, double sum) {
    // Totals are held by guarded pointers, so a deleted panel reads as null but keeps its place
    // and the indexes of the others do not shift.
    if (i < m_totals.size() && m_totals.at(i)) SetPanelText(m_totals.at(i), Fmt::number(sum));
}

void ReadStatus::clearTotals() {
    for (QWidget* t : m_totals)
        if (t) SetPanelText(t, QString());
}

void ReadStatus::showFailed() {
    if (m_count) SetPanelText(m_count, kFailed);
    clearTotals();
    for (DataGrid* g : m_grids) {
        if (!g) continue;
        // The query is closed before the grid is told of the failure. A grid without a query still
        // shows the failure.
        if (Query* q = g->query()) q->close();
        g->showReadFailed();
    }
}

void ReadStatus::run(const std::function<void()>& read) {
    try {
        read();
    } catch (const DbError&) {
        showFailed();
        // Rethrows the same exception object. Exceptions of other types pass through without
        // touching the panels.
        throw;
    }
}

QString ReadStatus::countText() const { return m_count ? PanelText(m_count) : QString(); }

QString ReadStatus::totalText(int i) const {
    // An index past the last total gives empty text; i counts from 0 and must not be negative.
    return i < m_totals.size() && m_totals.at(i) ? PanelText(m_totals.at(i)) : QString();
}

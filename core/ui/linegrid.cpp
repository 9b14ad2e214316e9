/*
 * Shows a document's lines as an editable table over an in-memory copy of the buffer's lines. A
 * typed cell comes in through the model's setData and a lookup's pick through the grid's
 * runLookup; both work on a copy of the line and end in writeLine, which recomputes, stores the
 * differences in the buffer, then updates the copy. The delegate supplies the cell editors and
 * hands Enter to the grid, whose advance runs the lookup and moves on. Changes to values raise
 * totalsChanged, which rewrites the footer.
 */
#include "core/ui/linegrid.h"

#include "core/formats.h"
#include "core/ui/guard.h"
#include "core/helpers.h"
#include "core/money.h"
#include "core/ui/widgetkit.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

using Documents::Line;

// ---------------------------------------------------------------- model

LineGridModel::LineGridModel(Documents::LineBuffer buffer, QList<LineGridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_buffer(std::move(buffer)), m_columns(std::move(columns)) {}

// The model reset drops the view's current cell, which is why the grid's reload sets one again
// afterwards.
void LineGridModel::reload() {
    beginResetModel();
    m_lines = m_buffer.lines();
    endResetModel();
    emit totalsChanged();
}

// The kind comes from the buffer's own column definition, not from LineGridColumn; a field the
// buffer does not know counts as text.
bool LineGridModel::isNumber(int column) const {
    const Documents::LineColumn* c = m_buffer.column(m_columns.at(column).field);
    return c && c->kind == Documents::LineColumn::Number;
}

int LineGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_lines.size()); }

int LineGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

// Display and edit role return the same string, so the stock delegate opens a line edit for number
// cells too, and a Null number shows blank instead of 0.
QVariant LineGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const QVariant v = m_lines.at(index.row()).value(m_columns.at(index.column()).field);
    const bool number = isNumber(index.column());
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        if (v.isNull() || v.toString().isEmpty()) return QString();
        return number ? Fmt::number(v.toDouble()) : v.toString();
    }
    if (role == Qt::TextAlignmentRole && number) return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant LineGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return m_columns.value(section).title;
    return section + 1;
}

// A computed column stays read-only here, since writeLine would overwrite anything typed into it.
Qt::ItemFlags LineGridModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && !m_columns.at(index.column()).compute) f |= Qt::ItemIsEditable;
    return f;
}

// `row` must be an existing line. The buffer is written before m_lines, so if the update throws,
// the table goes on showing the old values.
void LineGridModel::writeLine(int row, const Line& changed) {
    Line line = changed;
    // The document's number is filled in only where the line has none; a line that already carries
    // one keeps it.
    if (line.text(m_buffer.numberColumn()).isEmpty() && !m_number.isEmpty())
        line.values.insert(m_buffer.numberColumn().toLower(), m_number);
    // Computed in column order, so a formula can use a computed column listed before it. With
    // amount = quantity × price, changing the quantity to 3 at a price of 2.5 stores 7.5 along
    // with it. Keys are lower case throughout the line's values.
    for (const LineGridColumn& c : m_columns)
        if (c.compute) line.values.insert(c.field.toLower(), c.compute(line));
    // Only differences go to the buffer. The contains() test catches a value that is Null now and
    // was absent before: a missing key reads as an invalid value, so the comparison alone could
    // see no change. The iid is left out because it tells update() which line to write.
    ColumnValues values;
    const Line& old = m_lines.at(row);
    for (auto it = line.values.cbegin(); it != line.values.cend(); ++it)
        if (it.key() != QLatin1String("iid") && (old.values.value(it.key()) != it.value() || !old.values.contains(it.key())))
            values.append({it.key(), it.value()});
    if (!values.isEmpty()) m_buffer.update(line.iid, values);
    m_lines[row] = line;
    // The whole row is announced, as computed columns other than the edited cell may have changed.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    emit totalsChanged();
}

// The new value goes into a copy, so when NumberCell or the buffer throws, the shown line keeps
// its old content.
bool LineGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    const LineGridColumn& c = m_columns.at(index.column());
    return Guarded([&] {
        Line line = m_lines.at(index.row());
        const QString text = value.toString();
        line.values.insert(c.field.toLower(), isNumber(index.column()) ? Documents::NumberCell(text, c.title) : QVariant(text));
        writeLine(index.row(), line);
    });
}

// The buffer is asked first because it supplies the iid; if it throws, no row insertion has been
// announced to the view yet.
int LineGridModel::appendLine() {
    const int row = int(m_lines.size());
    const qint64 iid = m_buffer.append(m_number);
    beginInsertRows({}, row, row);
    Line line;
    line.iid = iid;
    line.values.insert(QStringLiteral("iid"), iid);
    line.values.insert(m_buffer.numberColumn().toLower(), m_number);
    m_lines << line;
    endInsertRows();
    return row;
}

// Money::exact is applied after each addition and not once at the end, so binary remainders (0.1 +
// 0.2 is not quite 0.3 in a double) are dealt with before the next line is added.
double LineGridModel::total(const QString& field) const {
    double sum = 0;
    for (const Line& l : m_lines) sum = Money::exact(sum + l.number(field));
    return sum;
}

// ---------------------------------------------------------------- delegate

namespace {

// Number cells take the numeric keys only; a lookup cell carries its "…".
class LineDelegate : public QStyledItemDelegate {
public:
    // The grid is also the parent, so the delegate never outlives the pointer it keeps.
    LineDelegate(LineGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    // Called by the view when a cell starts being edited. The numeric filter and the "…" need a
    // line edit; an editor of another type is returned as it is.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        auto* edit = qobject_cast<QLineEdit*>(w);
        if (!edit) return w;
        if (m_grid->model()->isNumber(index.column())) InstallNumericFilter(edit);
        if (m_grid->model()->columns().at(index.column()).lookup) {
            QAction* more = edit->addAction(QStringLiteral("…"), QLineEdit::TrailingPosition);
            more->setObjectName(QStringLiteral("ellipsis"));
            // Plain numbers are kept for the click, because a QModelIndex is not meant to be held
            // beyond the call.
            const int row = index.row(), column = index.column();
            QObject::connect(more, &QAction::triggered, m_grid, [this, edit, row, column] {
                // Commit comes before close so that the lookup finds the typed text in the line.
                // The casts are needed because this method is const and signals are not.
                emit const_cast<LineDelegate*>(this)->commitData(edit);
                emit const_cast<LineDelegate*>(this)->closeEditor(edit, QAbstractItemDelegate::NoHint);
                // The lookup waits for the next turn of the event loop: the click is still being
                // handled inside the editor that was just closed. With the grid as context, the
                // call is dropped if the grid is gone by then.
                QTimer::singleShot(0, m_grid, [g = m_grid, row, column] { g->runLookup(row, column); });
            });
        }
        return edit;
    }

    // Enter is handled as it is typed, not queued after the keys that follow it: the grid
    // commits the cell and runs its lookup at once, so a clerk typing ahead of a slow screen
    // neither types into the closing cell nor has the lookup run over the line clicked next.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && o->isWidgetType()) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_grid->enterFromEditor(static_cast<QWidget*>(o));
                return true;
            }
        }
        // Tab, Esc and loss of focus keep the stock handling.
        return QStyledItemDelegate::eventFilter(o, e);
    }

private:
    LineGrid* m_grid;
};

}  // namespace

// ---------------------------------------------------------------- grid

LineGrid::LineGrid(QWidget* parent, const QString& objectName, const Documents::LineBuffer& buffer,
                   const QList<LineGridColumn>& columns)
    : QWidget(parent) {
    m_model = new LineGridModel(buffer, columns, this);
    m_view = new QTableView(this);
    m_view->setObjectName(objectName);
    // The plain object name belongs to the table; the surrounding widget takes the suffixed one so
    // the two stay distinct.
    setObjectName(objectName + QStringLiteral("_frame"));
    m_view->setModel(m_model);
    auto* delegate = new LineDelegate(this);
    m_view->setItemDelegate(delegate);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    // A click on the current cell opens its editor at once (not after the double-click
    // interval), so a name typed right after the click goes into the cell.
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed |
                            QAbstractItemView::EditKeyPressed);
    // Mouse presses arrive at the viewport and keys at the view, so the filter is installed on
    // both.
    m_view->viewport()->installEventFilter(this);
    // The first click on a cell only makes it current; the next one opens it. pressedOnCurrent was
    // recorded at the press, since by the time of `clicked` the clicked cell is current in either
    // case.
    connect(m_view, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && m_view->property("pressedOnCurrent").toBool() && !openEditor()) m_view->edit(index);
    });
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 8);
    for (int i = 0; i < columns.size(); ++i) m_view->setColumnWidth(i, columns.at(i).width);
    m_view->installEventFilter(this);
    m_totals = new QLabel(this);
    m_totals->setObjectName(objectName + QStringLiteral("_total"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_totals);
    m_totals->setVisible(std::any_of(columns.begin(), columns.end(), [](const LineGridColumn& c) { return c.total; }));

    connect(m_model, &LineGridModel::totalsChanged, this, &LineGrid::writeTotals);
    connect(m_view, &QAbstractItemView::pressed, this, [this] { emit posted(); });
    // The signal covers the whole application. Going from the table to one of its cell editors
    // stays inside and is ignored; losing the focus to nothing at all counts as leaving.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (old && isAncestorOf(old) && !(now && isAncestorOf(now))) emit posted();
    });
}

// The focus leaving a grid that is being destroyed (its view deleted while it holds the focus)
// is no longer the grid's business.
LineGrid::~LineGrid() { disconnect(qApp, &QApplication::focusChanged, this, nullptr); }

// Found through the focus: the focused widget somewhere below the viewport. An editor without the
// focus is not reported.
QWidget* LineGrid::openEditor() const {
    QWidget* w = QApplication::focusWidget();
    return w && w != m_view->viewport() && m_view->viewport()->isAncestorOf(w) ? w : nullptr;
}

// With no lines there is no current cell, and advance then returns without moving.
void LineGrid::reload() {
    m_model->reload();
    if (m_model->rowCount() > 0) m_view->setCurrentIndex(m_model->index(0, 0));
}

void LineGrid::post() {
    // A cell being typed into is committed and its editor closed.
    if (QWidget* editor = openEditor()) {
        emit m_view->itemDelegate()->commitData(editor);
        emit m_view->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// The row is checked because the "…" calls this later, from the event loop; `column` must be
// valid. The lookup fills a copy, so a cancelled or failing lookup changes nothing, and true is
// returned only once the line is stored.
bool LineGrid::runLookup(int row, int column) {
    if (row < 0 || row >= m_model->rowCount()) return false;
    const LineGridColumn& c = m_model->columns().at(column);
    if (!c.lookup) return false;
    bool picked = false;
    Guarded([&] {
        Line line = m_model->line(row);
        if (!c.lookup(line, window())) return;
        m_model->writeLine(row, line);
        picked = true;
    });
    return picked;
}

void LineGrid::enterFromEditor(QWidget* editor) {
    // Enter ends the typing in a cell and goes on to the next column (after the lookup).
    emit m_view->itemDelegate()->commitData(editor);
    emit m_view->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
    advance(false);
}

// Moves one cell on from the current one, and stays put when a lookup picks nothing. In a grid of
// 5 columns and 3 lines, leaving column 4 of row 2 gives column 5, which wraps to 0, and row 3,
// which does not exist yet and is appended.
void LineGrid::advance(bool afterLookup) {
    const QModelIndex at = m_view->currentIndex();
    if (!at.isValid()) return;
    if (!afterLookup && m_model->columns().at(at.column()).lookup && !runLookup(at.row(), at.column())) return;
    int row = at.row(), column = at.column() + 1;
    if (column >= m_model->columnCount()) {
        column = 0;
        if (++row >= m_model->rowCount()) Guarded([&] { row = m_model->appendLine(); });
    }
    m_view->setCurrentIndex(m_model->index(row, column));
    // With the focus on the table, the next key typed opens the new cell.
    m_view->setFocus();
}

bool LineGrid::eventFilter(QObject* o, QEvent* e) {
    if (o == m_view->viewport() && e->type() == QEvent::MouseButtonPress) {
        // Read before the view handles the press, while the current cell is still the previous
        // one.
        const QModelIndex current = m_view->currentIndex();
        const QModelIndex at = m_view->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
        m_view->setProperty("pressedOnCurrent", at.isValid() && at == current);
    }
    // While an editor is open its keys belong to the delegate; acting here as well could advance
    // twice.
    if (o == m_view && e->type() == QEvent::KeyPress && !openEditor()) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            advance(false);
            return true;
        }
        const QModelIndex at = m_view->currentIndex();
        // On earlier rows Down is left to the view; on the last one the new line is entered in the
        // same column.
        if (key == Qt::Key_Down && at.isValid() && at.row() == m_model->rowCount() - 1) {
            Guarded([&] {
                const int row = m_model->appendLine();
                m_view->setCurrentIndex(m_model->index(row, at.column()));
            });
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void LineGrid::writeTotals() {
    QStringList parts;
    for (const LineGridColumn& c : m_model->columns())
        if (c.total) parts << QStringLiteral("合计%1：%2").arg(c.title, Fmt::number(m_model->total(c.field)));
    m_totals->setText(parts.join(QStringLiteral("    ")));
}

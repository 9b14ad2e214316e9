/*
 * Shows the rows of a Query in a table with sorting, tick boxes, in-place editing and a footer of
 * sums. GridModel keeps two inverse lists, shown row to query row and back, so sorting moves no
 * data; ticks and typed cells are keyed by query row. DataGrid joins model, view and footer, and
 * keeps the view's current row and the query's row together: a move in the view sets the query
 * row, and a reload or sort puts the view back on it. While the grid itself changes the view,
 * m_syncing stops that move from going back to the query. After the query's rows change, reload()
 * must run before the grid shows them.
 */
#include "core/ui/datagrid.h"
#include "core/ui/readstatus.h"

#include "core/formats.h"
#include "core/money.h"
#include "core/query.h"
#include "core/ui/guard.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QSet>
#include <QAbstractButton>
#include <QStyle>
#include <QStylePainter>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

using Fmt::isNumberType;

// Reads a field as a tick. Numbers tick when they are not zero, but text ticks for three spellings
// alone: the number 2 is ticked, the text "2" is not. Null is unticked.
bool truthy(const QVariant& v) {
    if (v.isNull()) return false;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (isNumberType(v.typeId())) return v.toDouble() != 0;
    const QString s = v.toString().trimmed();
    return s == QStringLiteral("是") || s.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0 ||
           s == QStringLiteral("1");
}

// One column of the sort. Its place in the model's sort list is its rank: the first entry decides,
// later ones break ties.
struct SortKey {
    int column;
    Qt::SortOrder order;
};

}  // namespace

// The query a grid shows. A window's queries are usually its members, destroyed before Qt
// deletes the window's grids: once the query is gone this reads as no query.
class QueryRef {
public:
    // The weak pointer taken from the query's lifetime() expires with the query, which is how
    // get() notices the end of an object it does not own.
    QueryRef& operator=(Query* q) {
        m_q = q;
        m_alive = q ? q->lifetime() : std::weak_ptr<const char>();
        return *this;
    }
    // Tests the lifetime first, so a dead query is never dereferenced. The result can be null at
    // any call; code that returns to the event loop must ask again rather than keep the pointer.
    Query* get() const { return m_q && !m_alive.expired() ? m_q : nullptr; }
    operator Query*() const { return get(); }
    Query* operator->() const { return get(); }

private:
    Query* m_q = nullptr;
    std::weak_ptr<const char> m_alive;
};

// The rows of the query in the order shown, with the sort, the sums and the ticks.
class GridModel : public QAbstractTableModel {
public:
    explicit GridModel(QObject* parent) : QAbstractTableModel(parent) {}
    using QAbstractTableModel::beginResetModel;
    using QAbstractTableModel::endResetModel;

    QList<GridColumn> columns;
    QueryRef query;
    std::vector<int> order;   // shown row -> query row
    std::vector<int> pos;     // query row -> shown row
    QList<SortKey> sort;
    QHash<int, double> sums;  // column -> sum
    QSet<int> timed;          // date columns where some value has a time of day: every value shows its time
    // An entry here wins over the field's own value, also when it says unticked.
    QHash<int, bool> checks;  // query row -> tick, where changed in the grid
    std::function<QColor(const Query&, int)> rowColor;
    // In-place editing: the cells typed into the row `editRow` (query row, -1 for none) by
    // column, and the cells of a row written but not yet read back from the database.
    bool editable = false;
    int editRow = -1;
    QHash<int, QString> edits;
    // The row whose cells are in `kept`, or -1. Without them a row just written would show its old
    // values until the query is reopened.
    int keptRow = -1;
    QHash<int, QString> kept;
    QSet<int> userSized;      // columns the user gave a width: reloads leave them as they are
    // True while the code itself sets widths or hides columns. The header reports those as resizes
    // too, and they would otherwise be recorded in userSized.
    bool fitting = false;

    bool hasRows() const { return query && query->isOpen() && !query->isEmpty(); }

    int fieldOf(int column) const {
        return query && column >= 0 && column < columns.size() ? query->fieldIndex(columns[column].field) : -1;
    }

    QVariant raw(int shownRow, int column) const {
        const int f = fieldOf(column);
        // A query reopened without reload() may have fewer rows than the grid still shows.
        if (f < 0 || shownRow >= int(order.size()) || order[shownRow] >= query->rowCount()) return {};
        return query->valueAt(order[shownRow], f);
    }

    // Counts the rows taken over at the last rebuild(), not those the query has now, so the view's
    // indexes stay valid until the next model reset.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() || !hasRows() ? 0 : int(order.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(columns.size()); }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || !hasRows() || index.row() >= int(order.size())) return {};
        const GridColumn& c = columns[index.column()];
        switch (role) {
        case Qt::EditRole:
        case Qt::DisplayRole:
            if (c.flags & Col::Check) return {};
            // Typed text goes before the database value for both roles, so an editor opened again
            // on a changed cell starts from what was typed.
            if (const QString* typed = typedText(order[index.row()], index.column())) return *typed;
            // 3.5 shows as "3.50", and so does the text "3.5", as it converts to a number. Null
            // and other text fall through to cellText().
            if (c.flags & Col::TwoDecimals) {
                const QVariant v = raw(index.row(), index.column());
                bool number = false;
                const double d = v.toDouble(&number);
                if (!v.isNull() && number) return QString::number(d, 'f', 2);
            }
            return cellText(raw(index.row(), index.column()), index.column());
        case Qt::CheckStateRole:
            if (!(c.flags & Col::Check)) return {};
            return isChecked(order[index.row()], index.column()) ? Qt::Checked : Qt::Unchecked;
        case Qt::TextAlignmentRole: {
            if (c.flags & Col::Center) return int(Qt::AlignCenter);
            if (c.flags & Col::Right) return int(Qt::AlignRight | Qt::AlignVCenter);
            if (c.flags & Col::Left) return int(Qt::AlignLeft | Qt::AlignVCenter);
            // Without an alignment flag the type of the cell's own value decides, so cells of one
            // column can differ.
            return isNumberType(raw(index.row(), index.column()).typeId()) ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                                            : int(Qt::AlignLeft | Qt::AlignVCenter);
        }
        case Qt::ForegroundRole:
            // The rule is given the query row, not the shown one. The bound is checked because the
            // query may have been reopened with fewer rows than `order` still lists.
            if (rowColor && order[index.row()] < query->rowCount()) {
                const QColor color = rowColor(*query, order[index.row()]);
                if (color.isValid()) return color;
            }
            return {};
        default:
            return {};
        }
    }

    // A value as the column shows it: one format a date column.
    QString cellText(const QVariant& v, int column) const {
        // Once a column is in `timed`, its midnight values show their time as well, so the column
        // reads evenly.
        if (v.typeId() == QMetaType::QDateTime && !v.isNull() && timed.contains(column)) {
            const QDateTime dt = v.toDateTime();
            return Fmt::date(dt.date()) + u' ' + Fmt::time(dt.time());
        }
        return Fmt::cell(v);
    }

    // Marks the date columns of which some value has a time of day.
    void findTimedColumns(int n) {
        timed.clear();
        if (n == 0) return;   // no rows, or no query at all
        const RowStore& rows = query->rows();
        constexpr double kMsPerDay = 86400000.0;
        for (int c = 0; c < columns.size(); ++c) {
            const int f = fieldOf(c);
            if (f < 0) continue;
            // Stops at the first value that settles the matter: a time of day marks the column, a
            // value that is no date rules it out. Nulls say nothing and are skipped, so a column
            // of nulls stays unmarked.
            for (int r = 0; r < n; ++r) {
                double ms;
                if (!rows.wallClockMs(r, f, &ms)) {
                    if (rows.isNull(r, f)) continue;
                    break;   // no date column
                }
                // The remainder is the time within the day: 90000000 ms leaves 3600000, one
                // o'clock, while 172800000 leaves 0, a midnight.
                if (std::fmod(ms, kMsPerDay) != 0) {
                    timed.insert(c);
                    break;
                }
            }
        }
    }

    // The tick belongs to the row, not to a cell: after a change in the grid, all Check columns of
    // that row show the same state. Before that, each shows its own field.
    bool isChecked(int queryRow, int column = -1) const {
        const auto it = checks.find(queryRow);
        if (it != checks.end()) return it.value();
        // Without a column given, the last Check column supplies the field. If there is none,
        // column stays -1, fieldOf() gives -1 and the row counts as unticked.
        if (column < 0) {
            for (int c = 0; c < columns.size(); ++c)
                if (columns[c].flags & Col::Check) column = c;
        }
        const int f = fieldOf(column);
        return f >= 0 && queryRow >= 0 && queryRow < query->rowCount() && truthy(query->valueAt(queryRow, f));
    }

    // Returns a pointer into the hashes, good only until they next change, or null when nothing
    // was typed. Cells being edited go before kept ones, as a row just written can be edited again
    // before it is read back.
    const QString* typedText(int queryRow, int column) const {
        if (queryRow == editRow) {
            const auto it = edits.constFind(column);
            if (it != edits.constEnd()) return &it.value();
        }
        if (queryRow == keptRow) {
            const auto it = kept.constFind(column);
            if (it != kept.constEnd()) return &it.value();
        }
        return nullptr;
    }

    void forgetEdits() {
        editRow = keptRow = -1;
        edits.clear();
        kept.clear();
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role == Qt::EditRole && editable && index.isValid() && !(columns[index.column()].flags & Col::Check)) {
            const int queryRow = order[index.row()];
            const QString text = value.toString();
            // Compares with the text on display, so opening an editor and leaving it unchanged
            // starts no edit, and the row is not written for it.
            if (text == data(index, Qt::DisplayRole).toString()) return false;
            if (editRow != queryRow) edits.clear();   // the grid wrote the other row on leaving it
            editRow = queryRow;
            edits.insert(index.column(), text);
            emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
            return true;
        }
        if (role != Qt::CheckStateRole || !index.isValid() || !(columns[index.column()].flags & Col::Check)) return false;
        // Keyed by query row, so a tick stays with its record when the sort changes. The signal
        // below carries the check role, which is what makes DataGrid emit checkToggled.
        checks[order[index.row()]] = value.toInt() == Qt::Checked;
        emit dataChanged(index, index, {Qt::CheckStateRole});
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // A Check column is never text-editable, even in an editable grid; setData() keeps to the
        // same split.
        if (index.isValid() && (columns[index.column()].flags & Col::Check)) f |= Qt::ItemIsUserCheckable;
        else if (index.isValid() && editable) f |= Qt::ItemIsEditable;
        return f;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Vertical) {
            if (role == Qt::DisplayRole) return section + 1;
            return {};
        }
        if (section < 0 || section >= columns.size()) return {};
        if (role == Qt::DisplayRole) {
            QString t = columns[section].title;
            for (int i = 0; i < sort.size(); ++i) {
                if (sort[i].column != section) continue;
                t += sort[i].order == Qt::AscendingOrder ? QStringLiteral(" ▲") : QStringLiteral(" ▼");
                // The rank is shown only when several columns sort: the second one, descending,
                // reads "title ▼2".
                if (sort.size() > 1) t += QString::number(i + 1);
            }
            return t;
        }
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
        return {};
    }

    // Rebuilds the order from the query and the sort, and the sums.
    void rebuild() {
        // Changes the row count, so callers put it between beginResetModel() and endResetModel().
        // With no open query or no rows, both lists become empty.
        const int n = hasRows() ? query->rowCount() : 0;
        order.resize(n);
        for (int i = 0; i < n; ++i) order[i] = i;
        if (n > 1 && !sort.isEmpty()) applySort();
        // The inverse of `order`, so it has to follow the sort. With order {2, 0, 1}, query row 2
        // is shown first and pos becomes {1, 2, 0}.
        pos.assign(n, 0);
        for (int i = 0; i < n; ++i) pos[order[i]] = i;
        findTimedColumns(n);
        sums.clear();
        for (int c = 0; c < columns.size(); ++c) {
            if (!(columns[c].flags & Col::Sum)) continue;
            // Added up in units of the scale of money: the sum is exact however many rows.
            qint64 units = 0;
            double beyond = 0;   // values too large for units
            const auto add = [&](double d) {
                if (d > -Money::kLargest && d < Money::kLargest) units += Money::units(d);
                else beyond += d;
            };
            const int f = fieldOf(c);
            if (f >= 0) {
                const RowStore& rows = query->rows();
                for (int r = 0; r < n; ++r) {
                    double d;
                    // A field the row store does not give as a number, such as text, goes through
                    // QVariant: "12.5" adds 12.5, and text that is no number adds 0.
                    if (rows.number(r, f, &d)) add(d);
                    else if (!rows.isNull(r, f)) add(rows.value(r, f).toDouble());
                }
            }
            // Inserted even when there are no rows or the field is not in the query: the sum is
            // then 0. An entry in `sums` therefore means the column has the Sum flag, which
            // footerText() and sum() rely on.
            sums.insert(c, Money::fromUnits(units) + beyond);
        }
    }

private:
    // A text sort key: the field's text where it is one (read in place), else its display text.
    struct Text {
        // Exactly one of the two views is in use, as isLatin1 says. Neither owns its characters:
        // they belong to the query's rows or to Keys::shown, so a key must not outlive
        // applySort().
        QStringView utf16;
        QLatin1String latin1;
        bool isLatin1 = false;
        int compare(const Text& o) const {
            if (isLatin1) return o.isLatin1 ? latin1.compare(o.latin1) : latin1.compare(o.utf16);
            return o.isLatin1 ? utf16.compare(o.latin1) : utf16.compare(o.utf16);
        }
    };

    // Sort keys of one column: numbers and date-times as doubles, the rest as text.
    struct Keys {
        std::vector<unsigned char> null;
        std::vector<double> num;
        std::vector<Text> text;
        std::vector<QString> shown;   // display texts of fields that are no text
        bool numeric = true;
        bool descending = false;
    };

    // A number or date-time field as its order key; false for anything else.
    static bool numericKey(const RowStore& rows, int r, int f, double* out) {
        // Tries the row store's direct reads first and builds a QVariant only when both refuse. A
        // date-time becomes its milliseconds, so dates sort by time and not by their text.
        if (rows.number(r, f, out) || rows.wallClockMs(r, f, out)) return true;
        const QVariant v = rows.value(r, f);
        if (!isNumberType(v.typeId())) return false;
        *out = v.toDouble();
        return true;
    }

    void applySort() {
        const int n = int(order.size());
        const RowStore& rows = query->rows();
        std::vector<Keys> keys;
        for (const SortKey& s : sort) {
            Keys k;
            k.descending = s.order == Qt::DescendingOrder;
            const int f = fieldOf(s.column);
            // Each row starts as null. A sort column whose field is not in the query stays that
            // way, so it compares equal throughout and leaves the order to the other keys.
            k.null.assign(n, 1);
            if (f >= 0) {
                double d;
                // The whole column must use one kind of key. A single value that is no number or
                // date-time turns it to text, where "10" sorts before "9".
                for (int r = 0; r < n && k.numeric; ++r)
                    k.numeric = rows.isNull(r, f) || numericKey(rows, r, f, &d);
                if (k.numeric) k.num.assign(n, 0.0);
                else k.text.resize(n);
                for (int r = 0; r < n; ++r) {
                    if (rows.isNull(r, f)) continue;
                    k.null[r] = 0;
                    if (k.numeric) {
                        numericKey(rows, r, f, &k.num[r]);
                        continue;
                    }
                    Text& t = k.text[r];
                    // The store fills one of the two views; a null UTF-16 view means the text is
                    // in the Latin-1 one.
                    if (rows.text(r, f, &t.utf16, &t.latin1)) {
                        t.isLatin1 = t.utf16.isNull();
                    } else {
                        // Allocated once at full size when first needed. The views point into
                        // these strings, and moving k into `keys` below hands the strings over
                        // without moving their characters.
                        if (k.shown.empty()) k.shown.resize(n);
                        k.shown[r] = Fmt::cell(rows.value(r, f));
                        t.utf16 = k.shown[r];
                    }
                }
            }
            keys.push_back(std::move(k));
        }
        // Stable, and `order` starts as 0, 1, 2 and so on, so rows equal in every key stay in
        // query order, in descending sorts too.
        std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) {
            for (const Keys& k : keys) {
                int c;
                // Null counts as smaller than any value: with a null and b not, c is 0 - 1 = -1,
                // so nulls come first ascending and last descending. Two nulls give 0 and pass to
                // the next key.
                if (k.null[a] || k.null[b]) c = int(k.null[b]) - int(k.null[a]);
                else if (k.numeric) c = k.num[a] < k.num[b] ? -1 : (k.num[b] < k.num[a] ? 1 : 0);
                else c = k.text[a].compare(k.text[b]);
                // The sign is turned here rather than by reversing the list, so each key can have
                // its own direction.
                if (c != 0) return k.descending ? c > 0 : c < 0;
            }
            return false;
        });
    }
};

// The footer row below the grid: the sums under their columns.
class GridFooter : public QWidget {
public:
    GridFooter(DataGrid* grid, QTableView* view, GridModel* model)
        : QWidget(grid), m_grid(grid), m_view(view), m_model(model) {
        setFixedHeight(fontMetrics().height() + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        p.setPen(palette().color(QPalette::WindowText));
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        QHeaderView* header = m_view->horizontalHeader();
        // Where the cells begin in the footer's own coordinates. The viewport starts to the right
        // of the row numbers: if they take 40 pixels, a section at viewport position 100 is drawn
        // from 140. Scrolling is already part of sectionViewportPosition().
        const int origin = m_view->viewport()->mapTo(m_grid, QPoint(0, 0)).x() - x();
        for (int c = 0; c < m_model->columns.size(); ++c) {
            if (!(m_model->columns[c].flags & Col::Sum) || m_view->isColumnHidden(c)) continue;
            const int left = origin + header->sectionViewportPosition(c);
            const QRect r(left + 3, 0, header->sectionSize(c) - 6, height());
            // Sums stand on the right unless flagged otherwise. Center is tested last and so wins
            // over Left, as it does for the cells in data().
            Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter;
            if (m_model->columns[c].flags & Col::Left) align = Qt::AlignLeft | Qt::AlignVCenter;
            if (m_model->columns[c].flags & Col::Center) align = Qt::AlignCenter;
            p.drawText(r, int(align), m_grid->footerText(c));
        }
    }

private:
    DataGrid* m_grid;
    QTableView* m_view;
    GridModel* m_model;
};

DataGrid::DataGrid(QWidget* parent, const QString& objectName, const QList<GridColumn>& columns)
    : QWidget(parent), m_model(new GridModel(this)), m_view(new QTableView(this)) {
    if (!objectName.isEmpty()) setObjectName(objectName);
    m_view->setObjectName(QStringLiteral("view"));
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(false);
    m_view->setTabKeyNavigation(false);
    QHeaderView* vh = m_view->verticalHeader();
    vh->setSectionResizeMode(QHeaderView::Fixed);
    vh->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    vh->setVisible(false);
    m_view->horizontalHeader()->setSectionsClickable(true);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_footer = new GridFooter(this, m_view, m_model);
    m_footer->setVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    layout->addWidget(m_footer);
    setFocusProxy(m_view);

    // Fires for moves by mouse, keyboard, wheel and code alike; onCurrentChanged() sorts out the
    // grid's own moves by m_syncing.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { onCurrentChanged(); });
    connect(m_view, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (!index.isValid() || !m_model->hasRows()) return;
        Query* q = m_model->query;
        // Set here as well, because a click on the row that is already current raises no
        // currentRowChanged, while the query may have moved on since.
        q->setRow(m_model->order[index.row()]);
        if (q->eof()) return;
        const int f = q->fieldIndex(QStringLiteral("iid"));
        // Listeners get the row's "iid" value, or 0 when the query has no such field.
        emit rowClicked(f >= 0 ? q->valueAt(q->row(), f).toLongLong() : 0);
    });
    connect(m_view, &QTableView::doubleClicked, this, [this] { emit doubleClicked(); });
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int s) { onHeaderClicked(s); });
    // The footer is a separate widget that follows the header's geometry, so it has to be
    // repainted on each column resize and, below, on each sideways scroll.
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, m_footer, qOverload<>(&QWidget::update));
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int c) {
        if (!m_model->fitting) m_model->userSized.insert(c);
    });
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& tl, const QModelIndex&, const QList<int>& roles) {
                if (roles.contains(Qt::CheckStateRole))
                    emit checkToggled(m_model->order[tl.row()], m_model->checks.value(m_model->order[tl.row()]));
            });
    // Keys arrive at the view itself, but wheel and resize events at its viewport, so
    // eventFilter() has to watch both.
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    if (!columns.isEmpty()) setColumns(columns);
}

DataGrid::~DataGrid() = default;

// Every column not sized by the user opens as wide as its declared width, its title (with
// room for the sort mark), its footer and the texts of the first rows need.
static void FitColumns(DataGrid* grid, QTableView* view, GridModel* model, QWidget* footer) {
    // Limits the measuring, so a long result opens quickly; wider texts further down do not count.
    constexpr int kRowsMeasured = 200;
    constexpr int kWidest = 480;
    const QFontMetrics cells = view->fontMetrics();
    const QFontMetrics titles = view->horizontalHeader()->fontMetrics();
    QFont bold = footer->font();
    bold.setBold(true);
    const QFontMetrics sums(bold);
    const int rows = std::min(model->rowCount(), kRowsMeasured);
    const int padding = 2 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 10;
    model->fitting = true;
    for (int c = 0; c < model->columns.size(); ++c) {
        if (view->isColumnHidden(c) || model->userSized.contains(c)) continue;
        const GridColumn& col = model->columns[c];
        // The 9 stands for the rank shown when several columns sort, so a later sort does not cut
        // the title off.
        int wanted = titles.horizontalAdvance(col.title + QStringLiteral(" ▲9")) + padding;
        if (model->sums.contains(c)) wanted = std::max(wanted, sums.horizontalAdvance(grid->footerText(c)) + padding);
        if (!(col.flags & Col::Check))
            for (int r = 0; r < rows; ++r)
                wanted = std::max(wanted, cells.horizontalAdvance(model->data(model->index(r, c), Qt::DisplayRole).toString()) +
                                              padding);
        // The cap holds for measured texts, not for the declared width: a need of 600 gives 480,
        // but a column declared 500 wide gets 500.
        view->setColumnWidth(c, std::max(col.width, std::min(wanted, kWidest)));
    }
    model->fitting = false;
}

void DataGrid::setColumns(const QList<GridColumn>& columns) {
    m_model->beginResetModel();
    m_model->columns = columns;
    // Sort entries are column numbers and mean nothing in the new list. The same goes for
    // userSized below. The query and its ticks stay.
    m_model->sort.clear();
    m_model->rebuild();
    m_model->endResetModel();
    m_model->userSized.clear();
    // Hiding a column makes the header report a resize, which must not pass for a width chosen by
    // the user.
    m_model->fitting = true;
    for (int c = 0; c < columns.size(); ++c) m_view->setColumnHidden(c, columns[c].flags & Col::Hidden);
    m_model->fitting = false;
    FitColumns(this, m_view, m_model, m_footer);
    updateFooter();
}

const QList<GridColumn>& DataGrid::columns() const { return m_model->columns; }

void DataGrid::setQuery(Query* query) {
    m_model->query = query;
    m_model->checks.clear();
    reload();
}

Query* DataGrid::query() const { return m_model->query; }


void DataGrid::reload() {
    // Starts afresh from the query: ticks, typed cells not yet written and the failure note all
    // go, while the sort and the user's widths stay. The reset loses the view's current row, so
    // showQueryRow() has to come after it.
    m_readFailed = false;
    if (m_failedNote) m_failedNote->hide();
    m_syncing = true;
    m_model->beginResetModel();
    m_model->checks.clear();
    m_model->forgetEdits();
    m_model->rebuild();
    m_model->endResetModel();
    m_syncing = false;
    FitColumns(this, m_view, m_model, m_footer);
    showQueryRow();
    m_footer->update();
}

void DataGrid::showReadFailed() {
    // Comes first because reload() clears the failed state and hides the note. The flag set next
    // makes footerText() return nothing, so no sums appear beside a failed read.
    reload();
    m_readFailed = true;
    if (!m_failedNote) {
        auto* note = new QLabel(ReadStatus::kFailed, m_view->viewport());
        note->setObjectName(QStringLiteral("readFailed"));
        note->setAlignment(Qt::AlignCenter);
        // Lets clicks and the wheel through to the table beneath.
        note->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_failedNote = note;
    }
    m_failedNote->setGeometry(m_view->viewport()->rect());
    m_failedNote->show();
    m_footer->update();
}

void DataGrid::showQueryRow() {
    Query* q = m_model->query;
    // (a query opened again without reload() may have rows the grid does not know yet)
    if (!m_model->hasRows() || q->eof() || q->row() >= int(m_model->pos.size())) return;
    const int shown = m_model->pos[q->row()];
    m_syncing = true;
    // Keeps the current column, or takes the first when there is no current cell yet, where
    // column() is -1.
    m_view->setCurrentIndex(m_model->index(shown, std::max(0, m_view->currentIndex().column())));
    m_view->scrollTo(m_model->index(shown, 0));
    m_syncing = false;
}

void DataGrid::onCurrentChanged() {
    if (m_syncing || !m_model->hasRows()) return;
    const int shown = m_view->currentIndex().row();
    if (shown < 0 || shown >= int(m_model->order.size())) return;
    // The query moves before the signal goes out, so listeners can read the fields of the new row
    // from it.
    m_model->query->setRow(m_model->order[shown]);
    emit currentRowChanged(m_model->order[shown]);
}

void DataGrid::onHeaderClicked(int section) {
    // A plain click sorts by this column alone, Ctrl adds it to the sort. A column already in the
    // sort turns round, a new one starts ascending.
    const bool add = QApplication::keyboardModifiers() & Qt::ControlModifier;
    Qt::SortOrder order = Qt::AscendingOrder;
    for (const SortKey& s : m_model->sort)
        if (s.column == section)
            order = s.order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    sortBy(section, order, add);
}

void DataGrid::sortBy(int column, Qt::SortOrder order, bool addToSort) {
    if (column < 0 || column >= m_model->columns.size()) return;
    // With addToSort, a column already in the list keeps its rank and changes only its direction.
    if (!addToSort) m_model->sort.clear();
    bool found = false;
    for (SortKey& s : m_model->sort)
        if (s.column == column) {
            s.order = order;
            found = true;
        }
    if (!found) m_model->sort.append({column, order});
    QApplication::setOverrideCursor(Qt::WaitCursor);
    {
        // Unlike reload(), a sort keeps ticks and typed cells: the query's rows have not changed,
        // so the query row numbers they are keyed by still hold.
        const auto ticks = m_model->checks;
        m_syncing = true;
        m_model->beginResetModel();
        m_model->rebuild();
        m_model->checks = ticks;
        m_model->endResetModel();
        m_syncing = false;
    }
    QApplication::restoreOverrideCursor();
    showQueryRow();
}

void DataGrid::clearSort() {
    m_model->sort.clear();
    reload();
}

int DataGrid::rowCount() const { return m_model->rowCount(); }

int DataGrid::queryRow(int shownRow) const {
    return shownRow >= 0 && shownRow < rowCount() ? m_model->order[shownRow] : -1;
}

// A shown row, not a query row; pass it through queryRow() to reach the data. It is -1 when there
// are no rows or none is current.
int DataGrid::currentRow() const { return rowCount() ? m_view->currentIndex().row() : -1; }

// Finds the column by field name in any letter case. A field without a Sum column gives 0, just
// like a sum that is zero.
double DataGrid::sum(const QString& field) const {
    for (int c = 0; c < m_model->columns.size(); ++c)
        if (m_model->columns[c].field.compare(field, Qt::CaseInsensitive) == 0 && m_model->sums.contains(c))
            return m_model->sums.value(c);
    return 0;
}

QString DataGrid::footerText(int column) const {
    return !m_readFailed && m_model->sums.contains(column) ? Fmt::number(m_model->sums.value(column)) : QString();
}

bool DataGrid::isChecked(int queryRow) const { return m_model->isChecked(queryRow); }

void DataGrid::setChecked(int queryRow, bool on) {
    if (queryRow < 0 || queryRow >= int(m_model->pos.size())) return;
    // Goes through setData(), so a change made by code raises checkToggled just as a click does.
    for (int c = 0; c < m_model->columns.size(); ++c)
        if (m_model->columns[c].flags & Col::Check)
            m_model->setData(m_model->index(m_model->pos[queryRow], c), on ? Qt::Checked : Qt::Unchecked,
                             Qt::CheckStateRole);
}

QList<int> DataGrid::checkedRows() const {
    // Query rows in query order, whatever the sort. Rows ticked by their field's value count as
    // well as those ticked in the grid.
    QList<int> out;
    for (int r = 0; r < int(m_model->pos.size()); ++r)
        if (m_model->isChecked(r)) out << r;
    return out;
}

QTableView* DataGrid::view() const { return m_view; }

void DataGrid::setRowWriter(RowWriter write) {
    m_rowWriter = std::move(write);
    m_model->editable = bool(m_rowWriter);
    // Editing works on single cells, so selection goes from rows to items; an empty writer puts
    // both settings back.
    m_view->setSelectionBehavior(m_model->editable ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    m_view->setEditTriggers(m_model->editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                                    QAbstractItemView::AnyKeyPressed
                                              : QAbstractItemView::NoEditTriggers);
    // The connections below are made once and stay. After the writer is taken away they do no
    // harm, as writeChangedRow() returns without one.
    if (!m_model->editable || m_writerWired) return;
    m_writerWired = true;
    // Leaving the row for another row, or the grid for another control, writes it.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now) {
                if (m_model->editRow < 0 || m_syncing) return;
                if (!now.isValid() || now.row() >= int(m_model->order.size()) || m_model->order[now.row()] != m_model->editRow)
                    writeChangedRow();
            });
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) {
                // The cell editor is a child of the view, so moving into it does not count as
                // leaving. `now` is null when the application loses the focus, and then the row
                // stays open for editing.
                if (m_model->editRow >= 0 && now && now != m_view && !m_view->isAncestorOf(now)) writeChangedRow();
            });
}

void DataGrid::writeChangedRow() {
    if (m_model->editRow < 0 || !m_rowWriter) return;
    const int row = m_model->editRow;
    const QHash<int, QString> edits = m_model->edits;
    m_model->editRow = -1;   // taken: a message the writer shows moves the focus again
    m_model->edits.clear();
    QHash<QString, QString> changed;
    for (auto it = edits.constBegin(); it != edits.constEnd(); ++it) changed.insert(m_model->columns[it.key()].field, it.value());
    // Gets the query row and the changed cells alone, by field name. On false the typed texts are
    // already dropped, so the repaint below brings back the query's values.
    const bool written = m_rowWriter(row, changed);
    // Checked again after the call: the writer may have had the grid reloaded with fewer rows.
    if (row < int(m_model->pos.size())) {
        const int shown = m_model->pos[row];
        if (written) {
            m_model->keptRow = row;
            m_model->kept = edits;
        }
        emit m_model->dataChanged(m_model->index(shown, 0), m_model->index(shown, m_model->columnCount() - 1));
    }
    if (!written) return;
    // The row as the database now holds it, once the move that wrote it is done.
    QTimer::singleShot(0, this, [this] {
        Guarded([&] {
            Query* q = m_model->query;
            // Asked again here, as the window may have closed the query or destroyed it before the
            // timer ran. If the grid itself goes first, the timer never fires, since it is bound
            // to it.
            if (!q || !q->isOpen()) return;
            // Taken before reload(), whose model reset loses the current cell; showQueryRow()
            // finds the row again but not the column.
            const int column = m_view->currentIndex().column();
            q->reopen();
            reload();
            if (column >= 0 && m_view->currentIndex().isValid())
                m_view->setCurrentIndex(m_model->index(m_view->currentIndex().row(), column));
        });
    });
}

void DataGrid::setRowNumbers(bool on, const QString& title) {
    m_view->verticalHeader()->setVisible(on);
    m_rowNumberTitle = title;
    // The title goes into the corner above the numbers, which Qt draws without a text.
    auto* corner = m_view->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    if (!corner || title.isEmpty()) return;
    m_corner = corner;
    // The title is painted in eventFilter(). Installing the same filter again does not double it,
    // so this can be called repeatedly.
    corner->installEventFilter(this);
    const QFontMetrics fm(m_view->horizontalHeader()->font());
    m_view->verticalHeader()->setMinimumWidth(fm.horizontalAdvance(title) + 12);
    corner->update();
}

void DataGrid::setFooterVisible(bool on) {
    m_footerWanted = on;
    updateFooter();
}

void DataGrid::updateFooter() {
    bool any = false;
    // The footer needs both the caller's wish and at least one Sum column, so setColumns() comes
    // through here too.
    for (const GridColumn& c : m_model->columns) any = any || (c.flags & Col::Sum);
    m_footer->setVisible(m_footerWanted && any);
    m_footer->update();
}

void DataGrid::setWheelMovesRow(bool on) { m_wheelRule = on; }

void DataGrid::setRowColor(std::function<QColor(const Query&, int)> rule) {
    m_model->rowColor = std::move(rule);
    // The model sends no signal for a new rule, so the cells in view are repainted by hand.
    m_view->viewport()->update();
}

bool DataGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_corner && event->type() == QEvent::Paint) {
        QStylePainter p(m_corner);
        QStyleOptionHeader opt;
        opt.initFrom(m_corner);
        opt.rect = m_corner->rect();
        opt.text = m_rowNumberTitle;
        opt.textAlignment = Qt::AlignCenter;
        opt.position = QStyleOptionHeader::OnlyOneSection;
        opt.state |= QStyle::State_Raised;
        p.drawControl(QStyle::CE_Header, opt);
        // Taken as handled, or the button would paint its own empty corner over the title.
        return true;
    }
    // No return here: the viewport still has to handle its own resize.
    if (watched == m_view->viewport() && event->type() == QEvent::Resize && m_failedNote)
        m_failedNote->setGeometry(m_view->viewport()->rect());
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            emit enterPressed();
            return true;
        }
    }
    // Without the focus the wheel scrolls as usual. With it, the event is used up even when there
    // are no rows, so the table does not scroll as well.
    if (watched == m_view->viewport() && event->type() == QEvent::Wheel && m_wheelRule && m_view->hasFocus()) {
        const auto* w = static_cast<QWheelEvent*>(event);
        const int n = rowCount();
        if (n > 0 && w->angleDelta().y() != 0) {
            const int cur = std::max(0, currentRow());
            // One row for each wheel event, however large its delta, stopping at the ends: on row
            // 9 of 10 rows, a turn down gives clamp(10, 0, 9) = 9. Making the row current then
            // moves the query through onCurrentChanged().
            const int next = std::clamp(cur + (w->angleDelta().y() > 0 ? -1 : 1), 0, n - 1);
            m_view->setCurrentIndex(m_model->index(next, std::max(0, m_view->currentIndex().column())));
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

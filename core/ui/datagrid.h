#pragma once
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class Query;
class QTableView;
class GridModel;
class GridFooter;

// Column options of a grid (combine with |).
namespace Col {
enum Flag {
    Hidden = 0x01,   // declared but not shown (and not exported)
    Sum = 0x02,      // the footer shows the column's sum over all rows
    Left = 0x04,     // alignment; without one, numbers align right and the rest left
    Right = 0x08,
    Center = 0x10,
    Check = 0x20,    // an editable tick box (the one editable column of a grid)
    TwoDecimals = 0x40,   // numbers shown with two decimals ("0.00")
};
}

// One grid column: the query field it shows, its title, width in pixels and options.
struct GridColumn {
    QString field;
    QString title;
    int width = 80;
    int flags = 0;
};

// The list grid of every window: read-only (unless given a row writer, see setRowWriter),
// whole-row selection, over an open Query of the data module (not owned; rows are read from
// the query only when painted).
//
//   grid = new DataGrid(this, "DBGrid1", {{"cphm", "车牌号"}, {"je", "金额", 90, Col::Sum}});
//   grid->setQuery(&m_list);   // after every open/reopen of m_list: grid->reload()
//   connect(grid, &DataGrid::rowClicked, [](qint64 iid) { SelectedRecordId = iid; });
//
// - Current row: moving in the grid moves the query's current row; reload() and
//   showQueryRow() move the grid to the query's current row.
// - A click on a column title sorts by it locally (again: reversed; with Ctrl held the
//   column is added to the sort). The sort survives reload(); it is on the values, so
//   numbers and dates sort as such, empty cells first.
// - Cells show dates as yyyy-MM-dd, a date column of which some value has a time of day
//   every value with its time (yyyy-MM-dd H:mm:ss); numbers as the
//   shortest 15-digit text (Fmt::cell).
class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr, const QString& objectName = {}, const QList<GridColumn>& columns = {});
    ~DataGrid() override;

    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const;

    void setQuery(Query* query);
    Query* query() const;
    // Shows the query's rows as they are now (after open, reopen or close), keeps the sort,
    // recomputes the sums and moves to the query's current row.
    void reload();
    // Moves the grid to the query's current row (after Query::locate and the like).
    void showQueryRow();
    // After a read the database failed (the query closed): the grid shows no rows and no sums
    // and says 查询失败 across its rows, until the next reload().
    void showReadFailed();
    bool readFailed() const { return m_readFailed; }

    // Options a window switches on where it needs them.
    // Serial numbers 1, 2, 3 ... before the rows, under `title` where one is given ("序号").
    void setRowNumbers(bool on, const QString& title = {});
    // The corner above the row numbers shows their title.
    QString rowNumberTitle() const { return m_rowNumberTitle; }
    void setFooterVisible(bool on);           // the sum footer (shown by default when a column has Col::Sum)
    void setWheelMovesRow(bool on);           // one wheel notch moves the current row by one
    // Text colour of a row (invalid colour = normal), e.g. red where sfcl is "是".
    void setRowColor(std::function<QColor(const Query& q, int row)> rule);

    // Sorting (what a title click does).
    void sortBy(int column, Qt::SortOrder order, bool addToSort = false);
    void clearSort();

    // Rows in the order shown; queryRow maps a shown row to the query's row.
    int rowCount() const;
    int queryRow(int shownRow) const;
    int currentRow() const;   // shown row, -1 when none

    // The sum of a Col::Sum column (by field name) as the footer shows it.
    double sum(const QString& field) const;
    QString footerText(int column) const;

    // The tick column: initially ticked where the field holds "是", true or a non-zero number.
    bool isChecked(int queryRow) const;
    void setChecked(int queryRow, bool on);
    QList<int> checkedRows() const;   // query rows, ascending

    QTableView* view() const;

    // In-place editing, for a list whose cells are typed into: every cell but a tick's takes
    // typing (a key, F2 or a double click), the cursor moves by cells. The cells changed in a
    // row are handed to `write`, by field, when the cursor leaves that row (to another row, or
    // out of the grid). `write` says whether it wrote them: then the grid reads its query again
    // (keeping the current row); otherwise the row shows what the query holds again.
    using RowWriter = std::function<bool(int queryRow, const QHash<QString, QString>& changed)>;
    void setRowWriter(RowWriter write);
    // Hands a row with changed cells to the writer now (nothing when there is none).
    void writeChangedRow();

signals:
    // A click on a row of an open, non-empty list, with the row's iid (0 without that field).
    void rowClicked(qint64 iid);
    void doubleClicked();
    void enterPressed();
    void currentRowChanged(int queryRow);
    void checkToggled(int queryRow, bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onCurrentChanged();
    void onHeaderClicked(int section);
    void updateFooter();

    GridModel* m_model;
    QTableView* m_view;
    GridFooter* m_footer;
    bool m_footerWanted = true;
    bool m_wheelRule = false;
    bool m_syncing = false;
    RowWriter m_rowWriter;
    bool m_writerWired = false;
    QString m_rowNumberTitle;
    QWidget* m_corner = nullptr;
    bool m_readFailed = false;
    QWidget* m_failedNote = nullptr;   // 查询失败 across the rows, made at the first failure
};

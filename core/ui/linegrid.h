#pragma once
#include "core/documents.h"

#include <QAbstractTableModel>
#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QTableView;

// A column of a document's line grid.
struct LineGridColumn {
    QString field;        // the buffer column
    QString title;
    int width = 80;
    // The column's lookup, run by the "…" of its cell and by Enter in it: writes what it picked
    // into `line` and returns true, or returns false when nothing was picked.
    std::function<bool(Documents::Line& line, QWidget* owner)> lookup{};
    // A computed column (amount = quantity × price): its value from the line's other cells,
    // written into the buffer whenever one of them changes. Not typed.
    std::function<QVariant(const Documents::Line& line)> compute{};
    bool total = false;   // its sum over all lines is shown under the grid
};

// The lines of the buffer as an editable table: text cells as typed, number cells read as
// numbers (an empty cell is Null), every change written into the buffer at once together with
// the computed columns and the document's number.
class LineGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    LineGridModel(Documents::LineBuffer buffer, QList<LineGridColumn> columns, QObject* parent = nullptr);

    const Documents::LineBuffer& buffer() const { return m_buffer; }
    const QList<LineGridColumn>& columns() const { return m_columns; }
    // The number that new lines and changed lines carry.
    void setNumber(const QString& number) { m_number = number; }
    const QString& number() const { return m_number; }

    // Reads the buffer again.
    void reload();
    const Documents::Line& line(int row) const { return m_lines.at(row); }
    // A blank line at the end; its row.
    int appendLine();
    // Writes the changed values of a line (a lookup's pick) with its computed columns.
    void writeLine(int row, const Documents::Line& changed);
    // Σ of a column over the lines shown.
    double total(const QString& field) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    bool isNumber(int column) const;

signals:
    void totalsChanged();

private:
    Documents::LineBuffer m_buffer;
    QList<LineGridColumn> m_columns;
    QList<Documents::Line> m_lines;
    QString m_number;
};

// The line grid of a document editor: the table over the buffer and a footer with the totals.
//
//   m_lines = new LineGrid(this, "DBGrid1", Trips::GoodsBuffer(), {
//       {"spmc", "货品名称", 160, pickProduct},        // "…" and Enter run the lookup
//       {"sl", "数量", 80, {}, {}, true},               // a number with its total
//       {"je", "金额", 80, {}, [](const Line& l) { return l.number("sl") * l.number("dj"); }},
//   });
//   m_lines->setNumber(number); m_lines->reload();
//
// Keys: Enter moves to the next column (running the lookup first in a lookup column); in
// the last column it moves to the first column of the next line. Down on the last line, or
// Enter at the end of it, appends a line. A click on a cell and leaving the grid post the
// pending edit and raise posted(), where an editor reads the totals.
class LineGrid : public QWidget {
    Q_OBJECT
public:
    LineGrid(QWidget* parent, const QString& objectName, const Documents::LineBuffer& buffer,
             const QList<LineGridColumn>& columns);
    ~LineGrid() override;

    QTableView* view() const { return m_view; }
    LineGridModel* model() const { return m_model; }
    void setNumber(const QString& number) { m_model->setNumber(number); }
    // Reads the buffer again and goes to the first line.
    void reload();
    // Commits a cell being typed into.
    void post();
    double total(const QString& field) const { return m_model->total(field); }
    // Runs the lookup of a column over a line; true when it picked something.
    bool runLookup(int row, int column);
    // Enter in the cell being typed into: the cell is committed and its editor closed, and the
    // grid goes on (through the lookup) before anything typed after the Enter is handled.
    void enterFromEditor(QWidget* editor);

signals:
    void posted();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void advance(bool afterLookup);
    // The editor of the cell being typed into, if any.
    QWidget* openEditor() const;
    void writeTotals();

    LineGridModel* m_model;
    QTableView* m_view;
    QLabel* m_totals;
};

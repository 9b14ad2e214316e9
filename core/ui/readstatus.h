#pragma once
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class DataGrid;

// What a window shows of one read of its rows: the count (the value beside "记录数：" or the
// window's own caption), the totals over the rows, and the grids that list them. A read the
// database failed is no empty result: the count says 查询失败, every total is blank (neither 0
// nor the figure of the read before) and each grid is emptied and says 查询失败 across its
// rows. The kit's lists show their reads through one; a window that lists or sums rows by
// hand keeps one per read (a list, a statistics tab) and shows its reads the same way.
// The panels carry the property "readPanel" ("count" or "total"), by which tests find them.
class ReadStatus {
public:
    static inline const QString kFailed = QStringLiteral("查询失败");
    static inline const char* kPanelProperty = "readPanel";

    // The panel of the count: a label or a read-only field.
    void setCount(QWidget* panel);
    // A panel of a total (shown with showTotal in the order added).
    void addTotal(QWidget* panel);
    // A grid of the read's rows; its query is closed when the read fails.
    void addGrid(DataGrid* grid);

    // The read succeeded.
    void showCount(qint64 rows);
    void showTotal(int i, double sum);
    // Nothing summed yet (before a window's first 查询): every total blank.
    void clearTotals();
    // The read failed: the count says 查询失败, the totals are blank, every grid is closed and
    // says 查询失败.
    void showFailed();
    // Runs a read (its statements, then the writing of its grids, count and totals); when the
    // database fails it, shows so (showFailed) and throws the error on for the handler's
    // message. A refused input throws on with the panels as they were.
    void run(const std::function<void()>& read);

    QString countText() const;
    int totalCount() const { return int(m_totals.size()); }
    QString totalText(int i) const;

private:
    QPointer<QWidget> m_count;
    QList<QPointer<QWidget>> m_totals;
    QList<QPointer<DataGrid>> m_grids;
};

// The text of a panel (a label or a line edit), and writing it.
QString PanelText(const QWidget* panel);
void SetPanelText(QWidget* panel, const QString& text);

#include "core/ui/datagrid.h"
#include "gridfixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

#include <memory>

namespace {

QStringList shownColumn(DataGrid& g, int column) {
    QStringList out;
    for (int r = 0; r < g.rowCount(); ++r) out << g.view()->model()->index(r, column).data().toString();
    return out;
}

void clickTitle(DataGrid& g, int column, Qt::KeyboardModifiers mods = {}) {
    QHeaderView* h = g.view()->horizontalHeader();
    const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, mods, at);
}

}  // namespace

TEST_F(GridTest, ShowsCellsInTheProgramsFormats) {
    DataGrid g(nullptr, "DBGrid1", columns());
    g.setQuery(&list);
    ASSERT_EQ(g.rowCount(), 4);
    // One format a date column: a time of day in one row shows every row's time.
    EXPECT_EQ(shownColumn(g, 4), QStringList({"2009-03-07 0:00:00", "2009-03-07 8:30:00", "", "2010-01-01 0:00:00"}));
    EXPECT_EQ(shownColumn(g, 3), QStringList({"12.5", "0.1", "0.2", ""}));
    EXPECT_TRUE(g.view()->isColumnHidden(1));
    EXPECT_EQ(g.view()->columnWidth(0), 90);
    const int align = g.view()->model()->index(0, 2).data(Qt::TextAlignmentRole).toInt();
    EXPECT_TRUE(align & Qt::AlignRight);   // numbers align right
    EXPECT_TRUE(g.view()->model()->index(0, 0).data(Qt::TextAlignmentRole).toInt() & Qt::AlignLeft);

    // Dates without a time of day show the date alone; the format follows the rows loaded.
    Query midnights;
    midnights.sql("select * from t_grid where iid in (1, 3, 4) order by iid").open();
    g.setQuery(&midnights);
    g.reload();
    EXPECT_EQ(shownColumn(g, 4), QStringList({"2009-03-07", "", "2010-01-01"}));
}

// A window's queries are members, gone before Qt deletes its grids: the grid must not read them then.
TEST_F(GridTest, AGridThatOutlivesItsQueryShowsNothing) {
    DataGrid g(nullptr, "DBGrid1", columns());
    g.resize(700, 300);
    g.show();
    {
        auto q = std::make_unique<Query>(list);   // a copy is a query of its own
        g.setQuery(q.get());
        ASSERT_EQ(g.rowCount(), 4);
    }
    EXPECT_EQ(g.view()->model()->rowCount(), 0);
    EXPECT_FALSE(g.view()->model()->index(0, 0).data().isValid());
    g.setQuery(&list);
    EXPECT_EQ(g.rowCount(), 4);
}

TEST_F(GridTest, TitleClicksSortAndTheFooterSumsStay) {
    DataGrid g(nullptr, "DBGrid1", columns());
    g.setQuery(&list);
    g.resize(700, 300);
    g.show();
    EXPECT_EQ(g.footerText(2), "69998");
    EXPECT_EQ(g.footerText(3), "12.8");
    EXPECT_EQ(g.footerText(0), "");

    clickTitle(g, 2);   // 数量 ascending: empty first, numbers by value
    EXPECT_EQ(shownColumn(g, 0), QStringList({"京A000", "京A002", "京A001", "京A003"}));
    clickTitle(g, 2);   // again: reversed
    EXPECT_EQ(shownColumn(g, 0), QStringList({"京A003", "京A001", "京A002", "京A000"}));
    clickTitle(g, 4);   // dates by value, not by text
    EXPECT_EQ(shownColumn(g, 0), QStringList({"京A002", "京A001", "京A003", "京A000"}));
    EXPECT_EQ(g.footerText(3), "12.8");

    // Several columns with Ctrl: 是否处理 first, then 车牌号 within it.
    g.sortBy(1, Qt::AscendingOrder);
    clickTitle(g, 0, Qt::ControlModifier);
    EXPECT_EQ(shownColumn(g, 0), QStringList({"京A000", "京A002", "京A003", "京A001"}));

    // Reloading after a change keeps the sort, recomputes the sums and keeps the current row.
    g.sortBy(3, Qt::DescendingOrder);
    list.locate("cphm", "京A002");
    g.showQueryRow();
    addRow("京A009", "否", 2, 100.25, {}, {});
    list.reopen();
    g.reload();
    EXPECT_EQ(shownColumn(g, 0), QStringList({"京A009", "京A001", "京A002", "京A003", "京A000"}));
    EXPECT_EQ(g.footerText(2), "70000");
    EXPECT_EQ(g.footerText(3), "113.05");
    EXPECT_EQ(g.currentRow(), 2);
    EXPECT_EQ(list.str("cphm"), "京A002");

    list.close();
    g.reload();
    EXPECT_EQ(g.rowCount(), 0);
    EXPECT_EQ(g.footerText(2), "0");
}

TEST_F(GridTest, TextSortOrdersPlainAndChineseTextByCharacter) {
    addRow("京A010", {}, {}, {}, {}, "");
    addRow("京A011", {}, {}, {}, {}, "Zz");
    list.reopen();
    DataGrid g(nullptr, "DBGrid1", columns());
    g.setQuery(&list);
    g.sortBy(5, Qt::AscendingOrder);   // 备注: null, "", "Zz", 255 × 'x', "乙", 200 × 车
    EXPECT_EQ(shownColumn(g, 0), QStringList({"京A002", "京A010", "京A011", "京A001", "京A000", "京A003"}));
    g.sortBy(0, Qt::DescendingOrder);
    EXPECT_EQ(shownColumn(g, 0), QStringList({"京A011", "京A010", "京A003", "京A002", "京A001", "京A000"}));
}

TEST_F(GridTest, CurrentRowFollowsTheQueryBothWays) {
    DataGrid g(nullptr, "DBGrid1", columns());
    g.setQuery(&list);
    g.sortBy(0, Qt::AscendingOrder);   // 京A000 .. 京A003
    g.view()->setCurrentIndex(g.view()->model()->index(1, 0));
    EXPECT_EQ(list.str("cphm"), "京A001");
    ASSERT_TRUE(list.locate("cphm", "京A003"));
    g.showQueryRow();
    EXPECT_EQ(g.currentRow(), 3);
    EXPECT_EQ(g.queryRow(3), list.row());
}

TEST_F(GridTest, ClickReportsTheRowIdOnlyForAnOpenNonEmptyList) {
    DataGrid g(nullptr, "DBGrid1", columns());
    g.setQuery(&list);
    g.resize(700, 300);
    g.show();
    QSignalSpy clicked(&g, &DataGrid::rowClicked);
    QTableView* v = g.view();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(2, 0)).center());
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toLongLong(), 3);
    EXPECT_EQ(list.str("cphm"), "京A002");

    Query empty;
    empty.sql("select * from t_grid where iid < 0").open();
    g.setQuery(&empty);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(GridTest, EnterDoubleClickWheelColourAndTicks) {
    auto cols = columns();
    cols.prepend({"sfcl", "选择", 40, Col::Check});
    DataGrid g(nullptr, "DBGridEh1", cols);
    g.setQuery(&list);
    g.setWheelMovesRow(true);
    g.setRowColor([](const Query& q, int row) {
        return q.valueAt(row, q.fieldIndex("sfcl")).toString() == "是" ? QColor(Qt::red) : QColor(Qt::black);
    });
    g.resize(700, 300);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&g));
    QTableView* v = g.view();
    v->setFocus();
    QSignalSpy enter(&g, &DataGrid::enterPressed);
    QSignalSpy dbl(&g, &DataGrid::doubleClicked);
    QTest::keyClick(v, Qt::Key_Return);
    EXPECT_EQ(enter.count(), 1);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(1, 1)).center());
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(1, 1)).center());
    EXPECT_EQ(dbl.count(), 1);

    EXPECT_EQ(v->model()->index(0, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(v->model()->index(1, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));

    // One wheel notch moves one row.
    v->setCurrentIndex(v->model()->index(1, 1));
    v->setFocus();
    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(20, 20), v->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(v->viewport(), &e);
    };
    ASSERT_TRUE(v->hasFocus());
    wheel(-120);
    EXPECT_EQ(g.currentRow(), 2);
    wheel(120);
    wheel(120);
    EXPECT_EQ(g.currentRow(), 0);
    wheel(120);   // stops at the first row
    EXPECT_EQ(g.currentRow(), 0);
    g.setWheelMovesRow(false);
    wheel(-120);   // without the rule the wheel only scrolls
    EXPECT_EQ(g.currentRow(), 0);

    // The tick column starts from the field and is edited in the grid only.
    EXPECT_EQ(g.checkedRows(), QList<int>{0});
    QSignalSpy ticked(&g, &DataGrid::checkToggled);
    EXPECT_TRUE(v->model()->flags(v->model()->index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(v->model()->flags(v->model()->index(0, 1)) & Qt::ItemIsUserCheckable);
    v->model()->setData(v->model()->index(2, 0), Qt::Checked, Qt::CheckStateRole);
    g.setChecked(0, false);
    EXPECT_EQ(g.checkedRows(), QList<int>{2});
    ASSERT_EQ(ticked.count(), 2);
    EXPECT_EQ(ticked.at(0).at(0).toInt(), 2);
    EXPECT_TRUE(ticked.at(0).at(1).toBool());
    g.sortBy(1, Qt::DescendingOrder);   // ticks stay with their rows when sorting
    EXPECT_EQ(g.checkedRows(), QList<int>{2});
}

/*
 * Drives the customer statement window through its own edits, buttons and tabs, and checks what
 * its grids, prompts and progress bar then show. Every test starts from the same rows: 甲 has one
 * order of 80 in May 2024, 乙 one payment of 300 in April. The tests ask for May, so 甲 has a
 * movement inside the period and 乙 only a balance brought into it. The window reads these rows
 * from the test database when a button is clicked, so they are inserted before it opens.
 */
#include "core/ui/childwindows.h"
#include "core/ui/datagrid.h"
#include "core/ui/prompt.h"
#include "core/session.h"
#include "finance/statements.h"
#include "finance/statementwindows.h"
#include "support/drive.h"
#include "support/painted.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace {

using drive::click;

class StatementWindowTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        SessionUserCode = QStringLiteral("op1");
        SessionUserName = QStringLiteral("王会计");
        for (const char* unit : {"乙", "甲"})
            Query().sql("insert into cl_wldwb (gsmc, lxr, tell) values (:g, '', '')").bind("g", unit).exec();
        Query().sql("insert into cl_ysb (djh, cphm, ksdm, jsdm, je, drq, khmc) values ('YS1', '甘A001', '兰州', '西安', 80, :d, '甲')")
            .bind("d", QDateTime(QDate(2024, 5, 6), QTime(0, 0))).exec();
        Query().sql("insert into dd_hkb (zddh, zy, hkje, djrq, khmc, bz) values ('CW1', '货款', 300, :d, '乙', '应收款')")
            .bind("d", QDateTime(QDate(2024, 4, 10), QTime(0, 0))).exec();
    }
    // Windows go first, while the database that the base fixture tears down is still there for
    // them.
    void TearDown() override {
        ChildWindows::closeAll();
        DbTest::TearDown();
    }
    // The cast is unchecked: it holds because the window opened under this name is made by this
    // factory.
    static TFormcwskgl* open() {
        return static_cast<TFormcwskgl*>(ChildWindows::open("TFormcwskgl", [] { return new TFormcwskgl; }));
    }
};

// The total line shows its credit as the print does: 0.00 where it has none.
TEST_F(StatementWindowTest, TotalLineShowsItsCreditAsPrinted) {
    TFormcwskgl* w = open();
    w->Edit2->setText("2024-05-01");
    w->Edit3->setText("2024-05-31");
    // 甲 owes 80 and has paid nothing, so its credit is 0.00; 乙 paid 300 and has no orders, so all
    // of it is credit.
    for (const auto& [customer, credit] : {std::pair{"甲", "0.00"}, {"乙", "300.00"}}) {
        w->Edit1->setText(customer);
        click(w, "BitBtn1");
        // The column is looked up by title, so moving columns does not break the test; -1 means
        // that no title matched.
        int column = -1;
        for (int c = 0; c < w->DBGridEh2->columns().size(); ++c)
            if (w->DBGridEh2->columns()[c].title == "余款") column = c;
        ASSERT_GE(column, 0);
        // Stays empty if no total line is found, which fails both comparisons. The text is taken
        // from the view's model because the formatting is under test, not the number.
        QString shown;
        for (int r = 0; r < w->DBGridEh2->rowCount(); ++r) {
            const QAbstractItemModel* m = w->DBGridEh2->view()->model();
            if (m->index(r, 0).data().toString() == Statements::kTotal) shown = m->index(r, column).data().toString();
        }
        EXPECT_EQ(shown, credit) << customer;
    }
}

// The steps build on each other: the rows left by the run of all customers are what the reopened
// window shows and what the delete button removes.
TEST_F(StatementWindowTest, OneCustomerAndAllCustomersTabsBuildFilterAndClear) {
    TFormcwskgl* w = open();
    EXPECT_FALSE(w->PageControl1->isTabVisible(1));   // the saved statements stay hidden
    click(w, "BitBtn1");
    EXPECT_EQ(Prompt::lastText(), "客户名称不能为空！");
    w->Edit1->setText("乙");
    w->Edit2->setText("2024-05-01");
    w->Edit3->setText("2024-05-31");
    click(w, "BitBtn1");
    EXPECT_EQ(w->DBGridEh2->rowCount(), 3);          // opening, empty subtotal, total
    // Moves to the total record, since num reads the current one: 300 brought forward and nothing
    // in May leaves 300.
    w->qcwhzbd.locate("strdrq", Statements::kTotal);
    EXPECT_DOUBLE_EQ(w->qcwhzbd.num("ye"), 300);

    // The bar of 查询统计: 10 once the fields pass, the customer's orders, then empty.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w->window()));
    // Made after the first statement, so it records the bar of the second run alone.
    PaintedPositions painted(w->pgg1);
    w->Edit1->setText("甲");
    click(w, "BitBtn1");
    EXPECT_EQ(painted.seen, (QStringList{"10/100", "0/1", "1/1", "0/100"}));

    w->PageControl1->setCurrentIndex(2);
    w->Edit8->setText("2024-05-01");
    w->Edit9->setText("2024-05-31");
    click(w, "BitBtn18");
    EXPECT_EQ(w->DBGridEh4->rowCount(), 2);
    w->rbb2->click();                                 // 欠款记录
    ASSERT_EQ(w->DBGridEh4->rowCount(), 1);
    EXPECT_EQ(w->qplhz.str("khmc"), "甲");
    // One line more than 乙 had on the first tab, for the order of 80.
    EXPECT_EQ(w->DBGridEh5->rowCount(), 4);           // its lines
    w->rbb3->click();                                 // 结清款记录
    ASSERT_EQ(w->DBGridEh4->rowCount(), 1);
    EXPECT_EQ(w->qplhz.str("khmc"), "乙");
    EXPECT_DOUBLE_EQ(w->qplhz.num("sqye"), 300);

    // Reopened after a run of all customers, the first tab stays empty.
    w->close();
    // Deferred deletes wait for the event loop; running them here destroys the closed window
    // before the next open.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w = open();
    EXPECT_EQ(w->DBGridEh2->rowCount(), 0);
    // No button was clicked in this window, so both customers come from stored rows, again without
    // the filter.
    EXPECT_EQ(w->DBGridEh4->rowCount(), 2);
    w->PageControl1->setCurrentIndex(2);
    // Must be set before the click, which asks its question while it runs.
    Prompt::setNextAnswer(true);
    click(w, "BitBtn29");
    EXPECT_EQ(Prompt::lastText(), "数据删除成功！");
    EXPECT_EQ(w->DBGridEh4->rowCount(), 0);
    EXPECT_EQ(Statements::WorkSummaryCount(), 0);
}

// A statement the database fails to make shows 查询失败, not the statement of the customer
// asked before or an empty one; the next one made shows.
TEST_F(StatementWindowTest, AStatementTheDatabaseFailsToMakeSaysSo) {
    TFormcwskgl* w = open();
    w->Edit1->setText("乙");
    w->Edit2->setText("2024-05-01");
    w->Edit3->setText("2024-05-31");
    w->Edit8->setText("2024-05-01");
    w->Edit9->setText("2024-05-31");
    // Each run is a button, the index of its tab and the grids it fills; the first grid must have
    // rows after a good run.
    const std::tuple<const char*, int, QList<DataGrid*>> runs[] = {
        {"BitBtn1", 0, {w->DBGridEh2}},
        {"BitBtn18", 2, {w->DBGridEh4, w->DBGridEh5}},
    };
    for (const auto& [button, tab, grids] : runs) {
        SCOPED_TRACE(button);
        w->PageControl1->setCurrentIndex(tab);
        click(w, button);
        // Rows from a good run must be there first, or the failed run would have nothing old to
        // clear.
        ASSERT_GT(grids.first()->rowCount(), 0);
        {
            // Lasts to the end of this block, so the click after it finds the database back.
            MainDatabaseDown down(mainParams(), settings());
            Prompt::reset();
            click(w, button);
            EXPECT_EQ(Prompt::texts().size(), 1);
            for (DataGrid* g : grids) {
                EXPECT_EQ(g->rowCount(), 0) << g->objectName().toStdString();
                // Tells a failed read from a statement that is merely empty, as both have 0 rows.
                EXPECT_TRUE(g->readFailed()) << g->objectName().toStdString();
            }
        }
        click(w, button);
        EXPECT_GT(grids.first()->rowCount(), 0);
        EXPECT_FALSE(grids.first()->readFailed());
    }
}

}  // namespace

/*
 * Drives the reminder screen, its slide-ins and the main window's ways into it by clicking real
 * widgets, then reads the grids, prompts and tables. Rows are dated relative to the current day,
 * because the screen is handed no date. A usual test adds rows, opens the screen through
 * ChildWindows, queries a tab and acts on its list; answers and file names for Prompt are set
 * before the click that needs them. SessionFleet, the settings, the open slide-ins and the main
 * window's handlers are shared state, which the fixture and the tests set or clear.
 */
#include "app/mainwindow.h"
#include "app/reminderscreen.h"
#include "core/ui/childwindows.h"
#include "core/ui/datagrid.h"
#include "core/ui/prompt.h"
#include "core/query.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/ui/slidein.h"
#include "support/testenv.h"

#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Starts each test with two fleets on file, a look-ahead of five days and an operator who sees
// every fleet; a test that needs a limited operator overrides SessionFleet before opening the
// screen.
class ReminderScreenTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        Query().sql("insert into cl_sscdb (sscd) values ('一车队')").exec();
        Query().sql("insert into cl_sscdb (sscd) values ('二车队')").exec();
        settings().str_tqs = "5";
        SessionFleet = kAllFleets;
    }
    void TearDown() override {
        // Open slide-ins are reached through a static list, so one left over would turn up in the
        // next test's slideInTitles().
        SlideIn::closeAll();
        DbTest::TearDown();
    }
    // An insurance and a second-level maintenance row, `days` from today.
    static void addDue(const QString& table, const QString& dueColumn, const QString& plate, int days,
                       const QString& fleet) {
        // Rows start out unhandled. A negative number of days gives an overdue row: -10 is ten
        // days ago.
        Query()
            .sql(QStringLiteral("insert into %1 (cphm, %2, sscd, sfcl) values (:p, :d, :f, '否')").arg(table, dueColumn))
            .bind("p", plate)
            .bind("d", QDate::currentDate().addDays(days))
            .bind("f", fleet)
            .exec();
    }
    // Looks the screen up by name at each call, so after a reopening it returns the new window;
    // null when none is found.
    static TFormdqts* screen() { return qobject_cast<TFormdqts*>(ChildWindows::find("TFormdqts")); }
    static QStringList platesOf(TFormdqts::Tab& t) {
        QStringList out;
        for (int r = 0; r < t.grid->rowCount(); ++r) {
            // The grid's row number is translated into the query's before reading. This moves the
            // list's current row and leaves it on the last one read.
            t.list.setRow(t.grid->queryRow(r));
            out << t.list.str("cphm");
        }
        return out;
    }
    static QStringList slideInTitles() {
        QStringList out;
        for (SlideIn* s : SlideIn::openWindows()) out << s->objectName() + ":" + s->title();
        return out;
    }
};

// The first fleet's operator finds the fleet box locked to his own fleet. Nothing is listed until
// a query button is clicked or a tab is switched to that queries by itself.
TEST_F(ReminderScreenTest, OpensWithTheOperatorsFleetAndQueriesOnlyWhenAsked) {
    SessionFleet = "一车队";
    addDue("cl_bxdqb", "dqrq", "甘A1", 2, "一车队");
    addDue("cl_bxdqb", "dqrq", "甘B1", 2, "二车队");
    addDue("cl_ebb", "dqrq", "甘A2", 6, "一车队");
    auto* w = ChildWindows::open("TFormdqts", [] { return new TFormdqts; });
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "到期提示信息");
    EXPECT_EQ(w->pg1->count(), 8);
    EXPECT_EQ(w->pg1->currentIndex(), 0);
    for (const DueKindInfo& k : DueKinds()) {
        TFormdqts::Tab& t = w->tab(k.kind);
        EXPECT_EQ(t.fleet->currentText(), "一车队");
        EXPECT_FALSE(t.fleet->isEnabled());
        EXPECT_EQ(t.handled->currentText(), "否");
        EXPECT_EQ(t.days->text(), k.kind == DueKind::Other ? "" : "5");
        EXPECT_FALSE(t.list.isOpen());
    }
    EXPECT_EQ(w->tab(DueKind::Insurance).grid->rowCount(), 0);

    QTest::mouseClick(w->findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
    // 甘A1 is due in two days, within the preset five; 甘B1 is due the same day but belongs to the
    // other fleet.
    EXPECT_EQ(platesOf(w->tab(DueKind::Insurance)), QStringList{"甘A1"});

    // Switching to the second-level maintenance tab queries it at once; a letter in its
    // days edit counts as 0.
    TFormdqts::Tab& eb = w->tab(DueKind::SecondMaintenance);
    // Set before the switch, because showing the tab runs the query. As 0 days it excludes 甘A2,
    // due in six; typing 6 afterwards brings that row in.
    eb.days->setText("x");
    w->pg1->setCurrentWidget(eb.page);
    EXPECT_EQ(eb.days->text(), "0");
    EXPECT_TRUE(eb.list.isOpen());
    EXPECT_TRUE(platesOf(eb).isEmpty());
    eb.days->setText("6");
    QTest::mouseClick(w->findChild<QPushButton*>("BitBtn28"), Qt::LeftButton);
    EXPECT_EQ(platesOf(eb), QStringList{"甘A2"});

    // Elsewhere such a text stops the query with a message.
    TFormdqts::Tab& bx = w->tab(DueKind::Insurance);
    bx.days->setText("1.5");
    // Clears earlier prompts, so the text checked below can come from this click alone.
    Prompt::reset();
    QTest::mouseClick(w->findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
    EXPECT_TRUE(Prompt::lastText().contains("1.5")) << Prompt::lastText().toStdString();
}

// A 查询 the database fails leaves none of the rows listed before: the list says 查询失败.
TEST_F(ReminderScreenTest, AQueryTheDatabaseFailsShowsNoRowOfTheOneBefore) {
    addDue("cl_bxdqb", "dqrq", "甘A1", 1, "一车队");
    auto* w = ChildWindows::open("TFormdqts", [] { return new TFormdqts; });
    TFormdqts::Tab& bx = w->tab(DueKind::Insurance);
    QTest::mouseClick(bx.query, Qt::LeftButton);
    // There must be a row on show first, or the empty grid after the failure would prove nothing.
    ASSERT_EQ(bx.grid->rowCount(), 1);
    {
        // The database is out of reach as long as this object lives; the end of the block brings
        // it back for the last query.
        MainDatabaseDown down(mainParams(), settings());
        Prompt::reset();
        QTest::mouseClick(bx.query, Qt::LeftButton);
        EXPECT_EQ(Prompt::texts().size(), 1);
        EXPECT_EQ(bx.grid->rowCount(), 0);
        // Tells a failed read from a query that found no rows, since the row count is 0 in both
        // cases.
        EXPECT_TRUE(bx.grid->readFailed());
    }
    QTest::mouseClick(bx.query, Qt::LeftButton);
    EXPECT_EQ(platesOf(bx), QStringList{"甘A1"});
}

TEST_F(ReminderScreenTest, HandleAsksThenHidesTheRowAndCancelBringsItBack) {
    addDue("cl_bxdqb", "dqrq", "甘A1", 1, "一车队");
    addDue("x_qtdqb", "dqrq", "甘A3", 0, "一车队");
    auto* w = ChildWindows::open("TFormdqts", [] { return new TFormdqts; });
    TFormdqts::Tab& bx = w->tab(DueKind::Insurance);
    QTest::mouseClick(bx.query, Qt::LeftButton);
    ASSERT_EQ(bx.grid->rowCount(), 1);

    // Answering no must leave the row as it was; the same click is repeated below with yes.
    Prompt::setNextAnswer(false);
    QTest::mouseClick(w->findChild<QPushButton*>("BitBtn4"), Qt::LeftButton);
    EXPECT_EQ(bx.grid->rowCount(), 1);
    EXPECT_EQ(Prompt::lastText(), "您确定要处理到期日期为：" + QDate::currentDate().addDays(1).toString("yyyy-MM-dd") + "记录吗？");

    Prompt::setNextAnswer(true);
    QTest::mouseClick(w->findChild<QPushButton*>("BitBtn4"), Qt::LeftButton);
    // The list is still filtered on 否, so the row drops out as soon as its flag changes.
    EXPECT_EQ(bx.grid->rowCount(), 0);
    // With the handled box emptied the row shows again, drawn in red.
    bx.handled->setCurrentText("");
    QTest::mouseClick(bx.query, Qt::LeftButton);
    ASSERT_EQ(bx.grid->rowCount(), 1);
    EXPECT_EQ(bx.grid->view()->model()->index(0, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));

    // An empty list: 处理 asks nothing.
    Prompt::reset();
    TFormdqts::Tab& qt = w->tab(DueKind::Other);
    w->pg1->setCurrentWidget(qt.page);   // queries with 0 days: the row due today
    ASSERT_EQ(qt.grid->rowCount(), 1);
    Prompt::setNextAnswer(true);
    QTest::mouseClick(w->findChild<QPushButton*>("BitBtn36"), Qt::LeftButton);
    EXPECT_EQ(qt.grid->rowCount(), 0);
    // Remembers how many prompts there have been: a click on the now empty list must not add one.
    const int asked = Prompt::texts().size();
    QTest::mouseClick(w->findChild<QPushButton*>("BitBtn36"), Qt::LeftButton);
    EXPECT_EQ(Prompt::texts().size(), asked);

    // The row just handled is listed under 是. Cancelling sets it back to 否, so it leaves this
    // list, and the table is read directly to confirm the flag.
    qt.handled->setCurrentText("是");
    QTest::mouseClick(qt.query, Qt::LeftButton);
    ASSERT_EQ(qt.grid->rowCount(), 1);
    Prompt::setNextAnswer(true);
    QTest::mouseClick(w->findChild<QPushButton*>("BitBtn37"), Qt::LeftButton);
    EXPECT_TRUE(Prompt::lastText().startsWith("您确定要取消处理到期日期为："));
    EXPECT_EQ(qt.grid->rowCount(), 0);
    Query q;
    q.sql("select sfcl from x_qtdqb").open();
    EXPECT_EQ(q.str("sfcl"), "否");
}

// The tab's list is not open at the first export click, so no file may appear. That check has to
// come before the second click, which does write the file.
TEST_F(ReminderScreenTest, ExportWritesTheListedRows) {
    addDue("cl_gkdqb", "dqrq", "甘A1", 1, "一车队");
    auto* w = ChildWindows::open("TFormdqts", [] { return new TFormdqts; });
    TFormdqts::Tab& gk = w->tab(DueKind::Affiliation);
    const QString file = home() + "/挂靠.xlsx";
    Prompt::setNextFile(file);
    QTest::mouseClick(gk.exportButton, Qt::LeftButton);   // not queried yet: nothing
    EXPECT_FALSE(QFileInfo::exists(file));
    QTest::mouseClick(gk.query, Qt::LeftButton);
    QTest::mouseClick(gk.exportButton, Qt::LeftButton);
    EXPECT_TRUE(QFileInfo::exists(file));
}

TEST_F(ReminderScreenTest, SlideInsAfterLoginOpenTheirTabAndFollowTheHandledRows) {
    addDue("cl_bxdqb", "dqrq", "甘A1", 1, "一车队");
    addDue("cl_bxdqb", "dqrq", "甘A2", 5, "一车队");
    addDue("cl_bxdqb", "dqrq", "甘A9", 6, "一车队");   // beyond the look-ahead
    addDue("cl_ebb", "dqrq", "甘A3", -10, "一车队");
    addDue("cl_bydqb", "xcbyrq", "甘B1", 1, "二车队");

    // The look-ahead comes from the company row at login.
    Query().sql("update cl_sygsmcb set fzr='5'").exec();
    // A stale value that login must replace with the 5 from the company row. Were 10 still in
    // force, 甘A9, due in six days, would be counted and the insurance notice would say 3.
    settings().str_tqs = "10";
    SessionUserCode = "admin";
    // An empty handler takes the place of the login step; the test calls afterLogin itself.
    TFormmain::setLoginHandler([](TFormmain*) {});
    TFormmain::setReminderHandler(ShowDueReminders);
    {
        TFormmain main;
        main.afterLogin(true);
        EXPECT_EQ(settings().str_tqs, "5");
        QTimer* tgb = main.reminderTimer();
        ASSERT_TRUE(tgb->isActive());
        EXPECT_EQ(tgb->interval(), 3000);
        // Login just starts the timer; no slide-in may show before it fires.
        EXPECT_TRUE(SlideIn::openWindows().isEmpty());
        // Fires the timer's signal by name instead of waiting the three seconds.
        QMetaObject::invokeMethod(tgb, "timeout");
        EXPECT_EQ(slideInTitles(), (QStringList{"MSNPopUp:到期提示(有保险到期)", "MSNPopUp2:到期提示(有保养到期)",
                                                "MSNPopUp6:二保提示(有二保到期)"}));
        EXPECT_EQ(SlideIn::openWindows().first()->text(), "到期提示:有保险到期2条记录未处理请点击进入\r\n\r\n");

        // A click opens the screen on the insurance tab with its rows listed.
        SlideIn::openWindows().first()->click();
        // One click closes the whole set, the slide-ins of the other kinds included.
        EXPECT_TRUE(SlideIn::openWindows().isEmpty());
        TFormdqts* w = screen();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->pg1->currentWidget(), w->tab(DueKind::Insurance).page);
        TFormdqts::Tab& bx = w->tab(DueKind::Insurance);
        ASSERT_EQ(bx.grid->rowCount(), 2);
        Prompt::setNextAnswer(true);
        QTest::mouseClick(bx.handle, Qt::LeftButton);
        EXPECT_EQ(bx.grid->rowCount(), 1);
    }
    // Both handlers are static and would outlast this test, so they are cleared again.
    TFormmain::setReminderHandler({});
    TFormmain::setLoginHandler({});

    // The next run counts one insurance row less; a fleet-limited operator hears only of
    // the rows of his fleet.
    SessionFleet = "一车队";
    ShowDueReminders(nullptr);
    // One of the two insurance rows was handled above, so the text says 1. The maintenance notice
    // is gone because its single row, 甘B1, belongs to the second fleet.
    EXPECT_EQ(slideInTitles(), (QStringList{"MSNPopUp:到期提示(有保险到期)", "MSNPopUp6:二保提示(有二保到期)"}));
    EXPECT_EQ(SlideIn::openWindows().first()->text(), "到期提示:有保险到期1条记录未处理请点击进入\r\n\r\n");

    // A click on another kind closes the open screen and opens a fresh one on that kind.
    QPointer<TFormdqts> old = screen();
    SlideIn::openWindows().last()->click();
    // No event loop is running here, so deletions put off with deleteLater are carried out by
    // hand; the QPointer turns null once the old screen is destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    ASSERT_NE(screen(), nullptr);
    EXPECT_EQ(screen()->pg1->currentWidget(), screen()->tab(DueKind::SecondMaintenance).page);
    EXPECT_EQ(platesOf(screen()->tab(DueKind::SecondMaintenance)), QStringList{"甘A3"});
}

TEST_F(ReminderScreenTest, MenuItemAndToolbarButtonOpenTheScreenWithoutAQuery) {
    // The right that enables the menu item for admin; it must be on file, and SessionUserCode set,
    // before applyMenuRights() runs.
    Query().sql("insert into yhqxb (loginuser, funcename, funccname) values ('admin', 's_dqtx', '到期提醒')").exec();
    TFormmain::setLoginHandler([](TFormmain*) {});
    TFormmain main;
    SessionUserCode = "admin";
    main.applyMenuRights();
    ASSERT_TRUE(main.menuItem("s_dqtx")->isEnabled());
    main.clickToolButton("spSkinSpeedButton7");
    ASSERT_NE(screen(), nullptr);
    // Unlike a click on a slide-in, opening from the toolbar leaves the insurance tab unqueried.
    EXPECT_FALSE(screen()->tab(DueKind::Insurance).list.isOpen());
    for (const char* item : {"N25", "N6", "N29", "N7"}) EXPECT_TRUE(main.isWired(item)) << item;
    TFormmain::setLoginHandler({});
}

}  // namespace

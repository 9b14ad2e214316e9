/*
 * Drives the real main window through its menus, toolbar, login and child windows, against a test
 * database. Most tests set up operators, rights or table rows, log in through the session and then
 * trigger a command, checking afterwards which actions are enabled, which windows ChildWindows
 * reports and which texts Prompt recorded. Order matters throughout: rights are applied to the
 * menus after the session has started, handlers for modal dialogs are set before the command that
 * opens them, and posted deletions are flushed before a window is expected to be gone.
 */
#include "app/mainwindow.h"
#include "core/ui/childwindows.h"
#include "core/formats.h"
#include "core/login.h"
#include "core/ui/login_window.h"
#include "core/mainmenu.h"
#include "system/operators.h"
#include "system/operators_window.h"
#include "core/ui/prompt.h"
#include "core/query.h"
#include "core/rights.h"
#include "core/session.h"
#include "running/fuelentry.h"
#include "running/repairorder.h"
#include "support/fixtures.h"
#include "support/mainwindowtest.h"
#include "support/modal.h"
#include "support/testenv.h"
#include "transport/dispatchwindows.h"

#include <QAction>
#include <QDate>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Helpers around the window w of the base class. They need w to exist, so they cannot be used
// while a test has released it.
class MainWindowTest : public MainWindowTestBase {
protected:
    // Logs `code` in as the login dialog does after a match.
    void loginAs(const QString& code) {
        // The session must start first, because applyMenuRights() sets the menus for the operator
        // who is logged in.
        Login::startSession(code);
        w->applyMenuRights();
    }
    // Stores an operator whose code and name are the same text. The next field is built from the
    // count: with one operator stored, count() + 1 is 2 and the text becomes "002".
    void addOperator(const QString& dm) {
        Operators::Operator op{0, dm, dm, QStringLiteral("00%1").arg(Operators::count() + 1), QStringLiteral("管理所有车队"),
                               QStringLiteral("有")};
        Operators::save(op, QStringLiteral("1"));
    }
    // Names of the enabled items of the governed menus.
    QStringList enabledItems() {
        // The names come in layout order and are compared as lists, so an expected list must
        // follow the same order. Menus that are not governed, such as the help menu, are left out.
        QStringList out;
        for (const MainMenu& m : MainMenuLayout())
            for (const MainMenuItem& it : m.items)
                if (m.governed && w->menuItem(it.name)->isEnabled()) out << it.name;
        return out;
    }
    // Windows closed through deleteLater() live on until this event is delivered. Tests that
    // expect a window to be gone call this first.
    static void deferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

// A name is the key of its item's right: a second item of a taken name, in its menu or in
// another, stops the program where the menu is built instead of sharing the first one's right.
TEST(MainMenuRegistration, ASecondItemOfATakenNameIsRefused) {
    // The name must already be taken, otherwise the first addItem() below would simply succeed.
    ASSERT_NE(MainMenus::item(QStringLiteral("N25")), nullptr);
    // N25 stands in m_rccl, so the loop tries its own menu and then a foreign one. Place 999 keeps
    // the position from being the point in question.
    for (const char* menu : {"m_rccl", "m_xtwh"}) {
        const MainMenuItem again{.menu = QString::fromLatin1(menu), .place = 999, .name = QStringLiteral("N25"),
                                 .caption = QStringLiteral("又一个")};
        // The statement runs in a child process, so the menu registry of this process is not
        // changed by it.
        EXPECT_DEATH(MainMenus::addItem(again), "menu item N25 registered twice") << menu;
    }
}

// Compares the built menus with MainMenuLayout() item by item. The fixed numbers, seven menus and
// eleven separators, are there to notice a change in the layout itself, which the comparison alone
// would follow silently.
TEST_F(MainWindowTest, MenusToolbarAndStatusBarAsLaidOut) {
    const QList<QAction*> top = w->menuBar()->actions();
    ASSERT_EQ(top.size(), 7);
    EXPECT_EQ(top.first()->text(), QStringLiteral("基础数据管理"));
    EXPECT_EQ(top.last()->text(), QStringLiteral("帮助"));
    int separators = 0;
    for (const MainMenu& m : MainMenuLayout()) {
        QMenu* menu = w->menu(m.name);
        ASSERT_NE(menu, nullptr) << m.name.toStdString();
        EXPECT_EQ(menu->title(), m.caption);
        // isSeparator() adds 1 or 0, so the sum runs over all menus. A new entry that brings a
        // separator changes the total expected below.
        for (QAction* a : menu->actions()) separators += a->isSeparator();
        for (const MainMenuItem& it : m.items) {
            QAction* a = w->menuItem(it.name);
            ASSERT_NE(a, nullptr) << it.name.toStdString();
            EXPECT_EQ(a->text(), it.caption);
            EXPECT_EQ(a->isVisible(), !it.hidden) << it.name.toStdString();
            EXPECT_EQ(menu->findChild<QAction*>(it.name), a);
        }
    }
    EXPECT_EQ(separators, 11);
    for (const char* hidden : {"s_jygl", "s_srgl", "N21", "s_clfyhztj", "s_clsrcx", "s_cllrtj", "s_sjbf"})
        EXPECT_FALSE(w->menuItem(hidden)->isVisible()) << hidden;
    EXPECT_EQ(w->menuItem("N9")->shortcut(), QKeySequence(Qt::Key_F1));

    ASSERT_NE(w->toolButton("spSkinSpeedButton12"), nullptr);
    EXPECT_EQ(w->toolButton("spSkinSpeedButton12")->text(), QStringLiteral("二保记录"));
    // A child of a window that is not shown is never visible, so without this call the check on
    // button 10 would fail and the one on button 9 would prove nothing.
    w->show();
    EXPECT_FALSE(w->toolButton("spSkinSpeedButton9")->isVisible());
    EXPECT_TRUE(w->toolButton("spSkinSpeedButton10")->isVisible());
    EXPECT_EQ(w->statusPanel(0), QStringLiteral("当前操作员："));
    EXPECT_EQ(w->statusPanel(2), QStringLiteral("日期："));
}

// Checks the enabled items for an operator with no right, one right and a whole group, then for
// the administrator. The exit item s_tc is expected in each list, even without any right.
TEST_F(MainWindowTest, MenuRightsFollowTheRightsRowsAndWiredWindows) {
    addOperator(QStringLiteral("li"));
    const Rights::Function maintenance{0, "m_xtwh", "m_xtwh", "系统维护"};
    struct Case {
        const char* name;
        std::function<void()> grant;
        QStringList enabled;
    };
    const Case cases[] = {
        {"no rights", [] {}, {"s_tc"}},
        {"one item", [] { Rights::grant("li", "s_czygl", "操作员管理"); }, {"s_czygl", "s_tc"}},
        // The hidden backup item is no right of the group.
        {"a group", [&] { Rights::grantGroup("li", maintenance); }, {"s_czygl", "s_sqgl", "s_csh", "s_tc"}},
    };
    for (const Case& c : cases) {
        // The cases share one operator, so each starts by clearing what the case before it
        // granted.
        Rights::revokeAll("li");
        c.grant();
        // The base window is released so that each case gets a newly built one that no earlier
        // login has touched. While w is empty, loginAs() and enabledItems() cannot be used, which
        // is why the session and the list are handled inline here.
        w.reset();
        TFormmain fresh;
        Login::startSession(QStringLiteral("li"));
        fresh.applyMenuRights();
        QStringList enabled;
        for (const MainMenu& m : MainMenuLayout())
            for (const MainMenuItem& it : m.items)
                if (m.governed && fresh.menuItem(it.name)->isEnabled()) enabled << it.name;
        EXPECT_EQ(enabled, c.enabled) << c.name;
        for (const MainMenu& m : MainMenuLayout()) EXPECT_TRUE(fresh.menu(m.name)->isEnabled()) << c.name;
        // The help menu is never governed: its built commands stay usable.
        EXPECT_TRUE(fresh.menuItem("N9")->isEnabled());
        EXPECT_TRUE(fresh.menuItem("N4")->isEnabled());
        EXPECT_TRUE(fresh.menuItem("N15")->isEnabled());
        // Puts the base window back, for the next round and for the checks after the loop.
        w = std::make_unique<TFormmain>();
    }
    // The administrator holds every right; only built windows are enabled (hidden items,
    // built or not, cannot be reached).
    loginAs(QStringLiteral("admin"));
    // The expected list is worked out from the layout: governed, not hidden and wired to a window.
    // The exit item is named separately because it counts without asking isWired().
    QStringList built;
    for (const MainMenu& m : MainMenuLayout())
        for (const MainMenuItem& it : m.items)
            if (m.governed && !it.hidden && (it.name == "s_tc" || w->isWired(it.name))) built << it.name;
    // These two checks keep the comparison meaningful, since two empty lists would be equal as
    // well.
    EXPECT_TRUE(built.contains("s_czygl") && built.contains("s_bmmcgl"));
    EXPECT_FALSE(built.contains("s_sjbf"));
    EXPECT_EQ(enabledItems(), built);
    // A wired window is enabled by its right.
    w->wireCommand("N22", [] { return new QWidget; });
    // The wiring changed after the last login, so the rights are applied again before N22 is
    // checked.
    loginAs(QStringLiteral("admin"));
    EXPECT_TRUE(w->menuItem("N22")->isEnabled());
    // The last case of the loop left this operator with the rights of m_xtwh only, and N22 is not
    // among them.
    loginAs(QStringLiteral("li"));
    EXPECT_FALSE(w->menuItem("N22")->isEnabled());
}

// The toolbar button stays enabled whatever the operator's rights are, so the refusal has to come
// from the click: one message and no window.
TEST_F(MainWindowTest, ToolbarRefusesACommandNotGranted) {
    addOperator(QStringLiteral("li"));
    EXPECT_TRUE(w->toolButton("spSkinSpeedButton12")->isEnabled());   // built: the right decides at the click
    loginAs(QStringLiteral("li"));
    QTest::mouseClick(w->toolButton("spSkinSpeedButton12"), Qt::LeftButton);
    EXPECT_EQ(Prompt::texts(), QStringList{QStringLiteral("您没有此权限，请和管理员联系！")});
    EXPECT_EQ(ChildWindows::find("TFormebcx"), nullptr);

    // The right is granted under the menu item's name, N20, although the command is given from the
    // toolbar.
    Rights::grant("li", "N20", "二保管理");
    loginAs(QStringLiteral("li"));
    QTest::mouseClick(w->toolButton("spSkinSpeedButton12"), Qt::LeftButton);
    EXPECT_NE(ChildWindows::find("TFormebcx"), nullptr);
    // The count is still the one from the first click, so the second brought no further refusal.
    EXPECT_EQ(Prompt::texts().size(), 1);
}

// Covers which open windows a new command closes. The same command replaces its own window, N30
// leaves the status board open, the board's command reuses it and s_ygxx closes it.
TEST_F(MainWindowTest, ChildWindowRules) {
    w->show();
    // Empty widgets stand in for the real windows, as only opening and closing matter here. They
    // are still listed under the class name of their menu item, such as TFormftgl.
    for (const char* item : {"s_clztt", "N30", "s_ygxx"}) w->wireCommand(item, [] { return new QWidget; });
    loginAs(QStringLiteral("admin"));

    // Choosing the command of the open window gives a fresh one.
    w->menuItem("s_czygl")->trigger();
    // A QPointer turns null when its object is destroyed, so the later checks tell a deleted
    // window from one that is merely hidden.
    QPointer<QWidget> first = ChildWindows::find("Tuserfm");
    ASSERT_TRUE(first);
    // The steps upwards are the window's MDI frame, the area's viewport and the area itself.
    EXPECT_EQ(first->parentWidget()->parentWidget()->parentWidget(), w->mdiArea());
    w->menuItem("s_czygl")->trigger();
    deferredDeletes();
    EXPECT_FALSE(first);
    EXPECT_NE(ChildWindows::find("Tuserfm"), nullptr);

    // The status board stays beside the commands that keep it; the board command reuses it.
    w->menuItem("s_clztt")->trigger();
    QPointer<QWidget> board = ChildWindows::find("TFormftgl");
    deferredDeletes();
    EXPECT_EQ(ChildWindows::openClasses(), QStringList{"TFormftgl"});
    w->menuItem("N30")->trigger();
    deferredDeletes();
    EXPECT_TRUE(board);
    EXPECT_EQ(ChildWindows::openClasses().size(), 2);
    w->menuItem("s_clztt")->trigger();
    deferredDeletes();
    EXPECT_TRUE(board);
    EXPECT_EQ(ChildWindows::find("TFormftgl"), board.data());
    w->menuItem("s_ygxx")->trigger();
    deferredDeletes();
    EXPECT_FALSE(board);
    EXPECT_EQ(ChildWindows::openClasses(), QStringList{"TFormygcx"});
}

// The board's entries and the return's 加油记录录入 open the windows of other subsystems for
// the chosen vehicle.
TEST_F(MainWindowTest, BoardOpensTheRepairOrderFuelEntryAndTransportWindow) {
    AddVehicle(QStringLiteral("甘A 001"), QStringLiteral("一车队"));
    // The 950 written here is the value both fuel entry dialogs must show, next to the plate, in
    // "甘A 001|950".
    Query().sql(QStringLiteral("update cl_cldab set dqzt='可用', sclc=950")).exec();
    w->show();
    loginAs(QStringLiteral("admin"));
    w->menuItem(QStringLiteral("s_clztt"))->trigger();
    auto* board = qobject_cast<TFormftgl*>(ChildWindows::find(QStringLiteral("TFormftgl")));
    ASSERT_TRUE(board);
    ASSERT_TRUE(board->choose(QStringLiteral("甘A 001")));
    QString plate;
    // The text is copied out inside the handler, because the dialog may no longer exist once the
    // trigger has returned.
    WhenModal<TFormqcgl>([&](TFormqcgl* d) {
        plate = d->Edit1->text();
        d->reject();
    });
    board->pop1->findChild<QAction*>(QStringLiteral("N6"))->trigger();
    EXPECT_EQ(plate, QStringLiteral("甘A 001"));
    QString fuel;
    // Shared by the two ways into the fuel entry, from the board's menu and from the return
    // window, so both are held to the same result.
    const auto readFuel = [&](TFormxzjyjl* d) {
        fuel = d->text(QStringLiteral("cphm")) + "|" + d->text(QStringLiteral("sclc"));
        d->reject();
    };
    WhenModal<TFormxzjyjl>(readFuel);
    board->pop1->findChild<QAction*>(QStringLiteral("N4"))->trigger();
    EXPECT_EQ(fuel, QStringLiteral("甘A 001|950"));
    // Cleared so that the second way cannot pass on the value the first one left behind.
    fuel.clear();
    TFormhcdj back;
    back.start({QStringLiteral("SQ1"), 1, QStringLiteral("甘A 001")});
    WhenModal<TFormxzjyjl>(readFuel);
    back.findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
    EXPECT_EQ(fuel, QStringLiteral("甘A 001|950"));
    board->pop1->findChild<QAction*>(QStringLiteral("N12"))->trigger();
    deferredDeletes();
    EXPECT_TRUE(ChildWindows::find(QStringLiteral("TFormclysgl")));
    EXPECT_EQ(ChildWindows::find(QStringLiteral("TFormftgl")), board);
}

// Opens the wired items one after another and presses the window's own close button, which must
// also remove the MDI frame around it.
TEST_F(MainWindowTest, AWindowsOwnCloseButtonClosesItsFrame) {
    w->show();
    loginAs(QStringLiteral("admin"));
    int tried = 0;
    for (const MainMenu& m : MainMenuLayout()) {
        for (const MainMenuItem& it : m.items) {
            if (it.modal || it.hidden || !w->isWired(it.name)) continue;
            w->menuItem(it.name)->trigger();
            deferredDeletes();
            QWidget* child = ChildWindows::find(it.window);
            ASSERT_NE(child, nullptr) << it.name.toStdString();
            QPushButton* own = nullptr;
            // Takes the first visible button whose caption contains 退出, 返回 or 关闭, so each window
            // opened here needs one of these words on its closing button.
            for (QPushButton* b : child->findChildren<QPushButton*>()) {
                const QString t = b->text();
                if (b->isVisible() && (t.contains(QStringLiteral("退出")) || t.contains(QStringLiteral("返回")) ||
                                       t.contains(QStringLiteral("关闭")))) {
                    own = b;
                    break;
                }
            }
            ASSERT_NE(own, nullptr) << it.name.toStdString();
            QTest::mouseClick(own, Qt::LeftButton);
            QCoreApplication::processEvents();
            deferredDeletes();
            // Checked besides the window itself, because an empty frame could stay in the area
            // after its content has closed.
            EXPECT_TRUE(w->mdiArea()->subWindowList().isEmpty()) << it.name.toStdString();
            EXPECT_EQ(ChildWindows::find(it.window), nullptr) << it.name.toStdString();
            ++tried;
        }
    }
    // Guards against a run in which the filter above skipped nearly everything and the loop proved
    // nothing.
    EXPECT_GT(tried, 5);
}

TEST_F(MainWindowTest, BoardCommandClosesEndedLeave) {
    // With an empty widget as the window, the changes in the tables can only come from the
    // command, not from the board.
    w->wireCommand("s_clztt", [] { return new QWidget; });
    loginAs(QStringLiteral("admin"));
    Query q;
    q.sql("insert into cl_cldab (cphm, dqzt) values ('A1', '其它')").exec();
    // The leave ended 60 seconds ago, so the command must set the vehicle to 可用 and mark the leave
    // row 是.
    q.sql("insert into cl_bsjb (cphm, jssj) values ('A1', :t)").bind("t", QDateTime::currentDateTime().addSecs(-60)).exec();
    w->menuItem("s_clztt")->trigger();
    q.sql("select * from cl_cldab").open();
    EXPECT_EQ(q.str("dqzt"), QStringLiteral("可用"));
    q.sql("select * from cl_bsjb").open();
    EXPECT_EQ(q.str("wjbz"), QStringLiteral("是"));
}

// Prompt records the path it is asked to open, so the test can compare it.
TEST_F(MainWindowTest, HelpOpensTheManualFolderAndExitCloses) {
    w->show();
    w->menuItem("N9")->trigger();
    EXPECT_EQ(Prompt::openedPaths(), QStringList{home() + QStringLiteral("/操作说明")});
    w->menuItem("s_tc")->trigger();
    EXPECT_FALSE(w->isVisible());
}

TEST_F(MainWindowTest, LoginTimerShowsTheLoginAndTheAdministratorReachesTheWindow) {
    const ConnParams p = mainParams();
    // Whatever is passed in, the login gets the parameters of the test database.
    Login::setConnectionParams([p](const QString&) { return p; });
    settings().str_server = p.host;
    // An empty handler takes the place of any set before, and the test then expects the login
    // dialog itself.
    TFormmain::setLoginHandler({});
    Query().sql("update cl_sygsmcb set fzr= :f").bind("f", QStringLiteral("7")).exec();
    bool asked = false;
    // Set before show(), since the login appears from a timer once the window is up and would
    // otherwise wait for input.
    WhenModal<Tloginfm>([&](Tloginfm* d) {
        asked = true;
        EXPECT_EQ(d->Edit1->text(), QStringLiteral("admin"));
        d->Edit2->setText(settings().str_adminpass);
        QTest::mouseClick(d->spSkinButton3, Qt::LeftButton);
    });
    w->show();
    // Waits up to five seconds while events keep running. The active reminder timer marks a
    // completed login; after a failed one it stays off.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->reminderTimer()->isActive(); }, 5000));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->statusPanel(1), QStringLiteral("admin车队:管理所有车队"));
    EXPECT_EQ(w->statusPanel(3), Fmt::date(QDate::currentDate()));
    EXPECT_TRUE(w->menuItem("s_czygl")->isEnabled());
    EXPECT_EQ(settings().str_tqs, QStringLiteral("7"));
}

// Calls afterLogin() directly, without the dialog. The second call finds no company row and must
// empty the setting instead of keeping the 30 from the first.
TEST_F(MainWindowTest, LoginTakesTheLookAheadFromTheCompanyRowAndNoneWithoutIt) {
    loginAs(QStringLiteral("admin"));
    Query().sql("update cl_sygsmcb set fzr= :f").bind("f", QStringLiteral("30")).exec();
    w->afterLogin(true);
    EXPECT_EQ(settings().str_tqs, QStringLiteral("30"));
    Query().sql("delete from cl_sygsmcb").exec();
    w->afterLogin(true);
    EXPECT_EQ(settings().str_tqs, QString());
}

TEST_F(MainWindowTest, FailedLoginClosesTheWindow) {
    w->show();
    w->afterLogin(false);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->reminderTimer()->isActive());
}

}  // namespace

/*
 * Builds the main frame from the menu layout and runs each menu or toolbar command through
 * runCommand. The constructor collects the openers, builds menus, toolbar and status bar, and then
 * disables what has no opener. The first show opens the local database and starts a timer; when it
 * fires, the login runs, and afterLogin either closes the frame or starts the reminder timer. The
 * menu actions hold the rights, and a toolbar button checks the action of its item on each click.
 * The hashes of actions, buttons and openers are all keyed by the names from the layout.
 */
#include "app/mainwindow.h"

#include "core/apppaths.h"
#include "core/appconnections.h"
#include "core/ui/childwindows.h"
#include "core/db/database.h"
#include "core/formats.h"
#include "core/ui/guard.h"
#include "core/helpers.h"
#include "core/login.h"
#include "core/ui/login_window.h"
#include "core/mainmenu.h"
#include "core/ui/menurights.h"
#include "core/ui/prompt.h"
#include "core/query.h"
#include "core/rights.h"
#include "core/session.h"
#include "core/settings.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// Both handlers belong to the program and not to one window, so they can be set before a frame
// exists. An empty login handler means the built-in login dialog; an empty reminder handler means
// the reminder timer does nothing when it fires.
std::function<void(TFormmain*)> g_loginHandler;
std::function<void(TFormmain*)> g_reminderHandler;

// The toolbar, top to bottom: button, caption, the menu item it tests and runs, hidden.
struct ToolButtonDef {
    const char* name;
    // Read as UTF-8, whereas name and item are read as Latin-1 and so have to stay plain ASCII.
    const char* caption;
    const char* item;
    bool hidden;
};
const ToolButtonDef kToolButtons[] = {
    {"spSkinSpeedButton1", "车辆信息图", "s_clztt", false},
    {"spSkinSpeedButton2", "车辆运输管理", "N22", false},
    {"spSkinSpeedButton8", "财务收付款管理", "N30", false},
    {"spSkinSpeedButton11", "财务账期对账管理", "N31", false},
    {"spSkinSpeedButton14", "发票登记管理", "N32", false},
    {"spSkinSpeedButton3", "违章记录", "s_wzjl", false},
    {"spSkinSpeedButton4", "事故记录", "s_sgjl", false},
    {"spSkinSpeedButton5", "年检记录", "s_njjl", false},
    {"spSkinSpeedButton9", "ETC管理过路费管理", "ETC1", true},
    {"spSkinSpeedButton6", "保险记录", "s_bxjl", false},
    {"spSkinSpeedButton12", "二保记录", "N20", false},
    {"spSkinSpeedButton13", "车辆挂靠管理", "N23", false},
    {"spSkinSpeedButton7", "到期提醒", "s_dqtx", false},
    {"spSkinSpeedButton10", "驾驶员出车明细", "s_jsyccmxcx", false},
};

// Exit and help are handled by name inside runCommand and need no opener.
const QString kExitItem = QStringLiteral("s_tc");
const QString kHelpItem = QStringLiteral("N9");

}  // namespace

void TFormmain::setLoginHandler(std::function<void(TFormmain*)> handler) { g_loginHandler = std::move(handler); }
void TFormmain::setReminderHandler(std::function<void(TFormmain*)> handler) { g_reminderHandler = std::move(handler); }

// The order matters: the openers must be collected and the actions and buttons created before
// refreshWiring runs, because it uses them without a null check.
TFormmain::TFormmain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("TFormmain"));
    setWindowTitle(kAppTitle);
    m_area = new QMdiArea(this);
    m_area->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(m_area);
    // Child windows are shown through this shared area, so it is registered before any command can
    // run.
    ChildWindows::setArea(m_area);

    // Only items with an opener are stored; m_openers.contains is then the test for a wired item
    // everywhere else.
    for (const MainMenu& menu : MainMenuLayout())
        for (const MainMenuItem& it : menu.items)
            if (it.open) m_openers.insert(it.name, it.open);
    buildMenus();
    buildToolbar();
    buildStatusBar();
    refreshWiring();

    m_loginTimer = new QTimer(this);
    m_loginTimer->setObjectName(QStringLiteral("Timer1"));
    m_loginTimer->setSingleShot(true);
    // The timer waits one second from its start in firstShow, not from construction, so the frame
    // can appear before the login dialog.
    m_loginTimer->setInterval(1000);
    connect(m_loginTimer, &QTimer::timeout, this, &TFormmain::onLoginTimer);

    m_reminderTimer = new QTimer(this);
    m_reminderTimer->setObjectName(QStringLiteral("tgb"));
    m_reminderTimer->setSingleShot(true);
    // Started only by afterLogin, so the reminders come three seconds after a successful login.
    m_reminderTimer->setInterval(3000);
    connect(m_reminderTimer, &QTimer::timeout, this, [this] {
        // The handler is looked up when the timer fires, so one set after construction still
        // counts.
        if (g_reminderHandler) Guarded([&] { g_reminderHandler(this); });
    });

    m_timer6 = new QTimer(this);
    m_timer6->setObjectName(QStringLiteral("Timer6"));
    m_timer6->setSingleShot(true);
    m_timer6->setInterval(500000);
    m_timer6->start();
}

TFormmain::~TFormmain() {
    // The area is cleared only if it is still this frame's own; a frame created later may have
    // registered another, which must stay.
    if (ChildWindows::area() == m_area) ChildWindows::setArea(nullptr);
}

void TFormmain::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    for (const MainMenu& def : MainMenuLayout()) {
        QMenu* menu = bar->addMenu(def.caption);
        menu->setObjectName(def.name);
        menu->menuAction()->setObjectName(def.name);
        m_menus.insert(def.name, menu);
        for (const MainMenuItem& it : def.items) {
            QAction* a = menu->addAction(it.caption);
            a->setObjectName(it.name);
            // This is the state before login; applyMenuRights and refreshWiring change it later.
            a->setEnabled(!it.designOff);
            a->setVisible(!it.hidden);
            // The lambda keeps its own copy of the name, so it does not depend on the loop
            // variable.
            const QString name = it.name;
            connect(a, &QAction::triggered, this, [this, name] { runCommand(name); });
            m_items.insert(it.name, a);
            if (it.separatorAfter) menu->addSeparator();
        }
    }
    // The lookup gives null when the layout has no help item, and then no shortcut is set.
    // Application scope lets F1 work while another, non-modal window of the program has the focus.
    if (QAction* help = m_items.value(kHelpItem)) {
        help->setShortcut(QKeySequence(Qt::Key_F1));
        help->setShortcutContext(Qt::ApplicationShortcut);
    }
}

void TFormmain::buildToolbar() {
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("spSkinPanel1"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setFixedWidth(140);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addToolBar(Qt::LeftToolBarArea, m_toolbar);
    for (const ToolButtonDef& def : kToolButtons) {
        auto* b = new QToolButton(m_toolbar);
        b->setObjectName(QString::fromLatin1(def.name));
        b->setText(QString::fromUtf8(def.caption));
        b->setMinimumWidth(130);
        b->setMinimumHeight(36);
        // A widget in a QToolBar is shown or hidden through the action that addWidget returns;
        // calling hide on the button itself would not do it reliably. A hidden button is still
        // registered in the hashes below.
        QAction* holder = m_toolbar->addWidget(b);
        holder->setVisible(!def.hidden);
        const QString name = b->objectName();
        connect(b, &QToolButton::clicked, this, [this, name] { clickToolButton(name); });
        m_buttons.insert(name, b);
        m_buttonItem.insert(name, QString::fromLatin1(def.item));
    }
}

void TFormmain::buildStatusBar() {
    QStatusBar* sb = statusBar();
    sb->setObjectName(QStringLiteral("sb1"));
    // Panels 0 and 2 hold fixed captions; panels 1 and 3 stay empty until showLoginStatus fills
    // them.
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(sb);
        m_panels[i]->setObjectName(QStringLiteral("sb1Panel%1").arg(i));
        m_panels[i]->setFixedWidth(160);
        sb->addWidget(m_panels[i]);
    }
    m_panels[0]->setText(QStringLiteral("当前操作员："));
    m_panels[0]->setAlignment(Qt::AlignCenter);
    m_panels[2]->setText(QStringLiteral("日期："));
    m_panels[2]->setAlignment(Qt::AlignCenter);
}

// An unknown name gives a null pointer here and in the two lookups below.
QMenu* TFormmain::menu(const QString& name) const { return m_menus.value(name); }
QAction* TFormmain::menuItem(const QString& name) const { return m_items.value(name); }
QToolButton* TFormmain::toolButton(const QString& name) const { return m_buttons.value(name); }
QString TFormmain::statusPanel(int index) const {
    return index >= 0 && index < 4 ? m_panels[index]->text() : QString();
}

const MainMenuItem* TFormmain::itemDef(const QString& name) const { return MainMenus::item(name); }

// Items with a window but no opener, and their toolbar buttons, stay disabled.
void TFormmain::refreshWiring() {
    for (const MainMenu& menu : MainMenuLayout())
        for (const MainMenuItem& it : menu.items)
            if (!it.window.isEmpty() && !m_openers.contains(it.name)) m_items.value(it.name)->setEnabled(false);
    for (auto it = m_buttonItem.cbegin(); it != m_buttonItem.cend(); ++it)
        m_buttons.value(it.key())->setEnabled(m_openers.contains(it.value()));
}

// Replaces an opener already stored for the item. The refresh can enable the toolbar button but
// leaves a disabled menu action as it is.
void TFormmain::wireCommand(const QString& item, std::function<QWidget*()> make) {
    m_openers.insert(item, std::move(make));
    refreshWiring();
}

void TFormmain::applyMenuRights() {
    // The rights go first because they may enable an item that has no opener; the refresh then
    // disables it again.
    ApplyMenuRights(menuBar(), SessionUserCode);
    refreshWiring();
}

void TFormmain::showLoginStatus() {
    m_panels[1]->setText(SessionUserCode + QStringLiteral("车队:") + SessionFleet);
    // The date is taken at the moment of the call and does not move on at midnight.
    m_panels[3]->setText(Fmt::date(QDate::currentDate()));
}

void TFormmain::runCommand(const QString& item) {
    Guarded([&] {
        // Exit and help come before the lookup, since an item without an opener would return below
        // without doing anything.
        if (item == kExitItem) {
            close();
            return;
        }
        if (item == kHelpItem) {
            openHelp();
            return;
        }
        const MainMenuItem* def = itemDef(item);
        // This is a copy of the function, so it stays valid even if the item is wired anew while
        // its window is open.
        const auto make = m_openers.value(item);
        // An unknown or unwired item ends here silently, before any hook runs or any open window
        // is closed.
        if (!def || !make) return;
        MainMenus::runOpenHooks(item, OpenHookAt::BeforeOpening);
        if (def->modal) {
            // The modal path blocks in exec until the dialog is closed. The flags are passed along
            // because setParent with a parent alone would turn the window into an embedded widget.
            // The factory's widget is deleted here, so the hooks afterwards must not expect it to
            // exist.
            CloseChildWindows();
            QWidget* w = make();
            w->setParent(this, w->windowFlags() | Qt::Dialog);
            if (auto* dlg = qobject_cast<QDialog*>(w)) dlg->exec();
            delete w;
            MainMenus::runOpenHooks(item, OpenHookAt::AfterShowing);
            return;
        }
        // The flag comes from the menu layout and decides whether the status board survives the
        // switch to the new window.
        if (def->keepsBoard)
            CloseChildWindowsKeepStatus();
        else
            CloseChildWindows();
        ChildWindows::show(def->window, make);
        // For a child window these hooks run as soon as show returns, whereas for a modal dialog
        // they wait until it is closed.
        MainMenus::runOpenHooks(item, OpenHookAt::AfterShowing);
    });
}

void TFormmain::clickToolButton(const QString& button) {
    // The action of the same menu item decides. For example, spSkinSpeedButton2 maps to N22, so it
    // runs only while the N22 action is enabled.
    const QString item = m_buttonItem.value(button);
    QAction* a = m_items.value(item);
    if (!a) return;
    if (!a->isEnabled()) {
        Prompt::info(QStringLiteral("您没有此权限，请和管理员联系！"));
        return;
    }
    runCommand(item);
}

void TFormmain::openHelp() { Prompt::openPath(AppPaths::shippedPath(QStringLiteral("操作说明"))); }

void TFormmain::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // Qt sends a show event each time the window is shown again, so the flag keeps the database
    // opening and the login to the first one.
    if (!m_shown) {
        m_shown = true;
        firstShow();
    }
}

void TFormmain::firstShow() {
    QString error;
    // A failure is reported but does not stop the start; the login timer runs either way.
    if (!Database::openLocal(&error)) Prompt::error(QStringLiteral("本地临时数据库连结不对！"));
    m_loginTimer->start();
}

void TFormmain::onLoginTimer() {
    // Cleared before the login, so an operator code from earlier cannot pass for the result of
    // this one.
    SessionUserCode.clear();
    m_loginTimer->stop();
    // A handler takes over completely: afterLogin is not called for it, so it must do so itself if
    // the start is to continue.
    if (g_loginHandler) {
        g_loginHandler(this);
        return;
    }
    bool succeeded = false;
    {
        Tloginfm dlg(this);
        dlg.applyMenuRights = [this] { applyMenuRights(); };
        dlg.showLoginStatus = [this] { showLoginStatus(); };
        dlg.exec();
        succeeded = dlg.loginSucceeded();
    }
    afterLogin(succeeded);
}

void TFormmain::afterLogin(bool succeeded) {
    if (!succeeded) {
        close();
        return;
    }
    // Without an operator code the company row is not read and the reminder days keep their value.
    if (!SessionUserCode.isEmpty()) {
        try {
            Query q;
            q.sql(QStringLiteral("select * from cl_sygsmcb ")).open();
            // No company row: no look-ahead (counted as 0 days).
            Settings().str_tqs = q.isEmpty() ? QString() : q.str(QStringLiteral("fzr"));
        } catch (const DbError&) {
            // The reminder days stay as they were.
        }
    }
    // Reached even when the query failed or was skipped, so the reminders do not depend on the
    // company row.
    m_reminderTimer->start();
}

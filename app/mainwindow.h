#pragma once
#include <QHash>
#include <QMainWindow>

#include <functional>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;
struct MainMenuItem;

// The main window: a maximised frame whose menu and left-hand toolbar open every function
// as a child window inside it, or as a modal dialog. Menu items and toolbar buttons carry
// the component names of the menu layout (core/mainmenu.h) as object names.
class TFormmain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormmain(QWidget* parent = nullptr);
    ~TFormmain() override;

    QMdiArea* mdiArea() const { return m_area; }
    QTimer* loginTimer() const { return m_loginTimer; }
    QTimer* reminderTimer() const { return m_reminderTimer; }

    QMenu* menu(const QString& name) const;
    QAction* menuItem(const QString& name) const;
    QToolButton* toolButton(const QString& name) const;
    QString statusPanel(int index) const;

    // What a menu item does (the item must be enabled for the menu to reach it).
    void runCommand(const QString& item);
    // A toolbar button: refuses unless the menu item of its row is enabled.
    void clickToolButton(const QString& button);

    // After a successful check of the login dialog: the menu rights of SessionUserCode,
    // then every item whose window is not wired disabled again.
    void applyMenuRights();
    // Status bar after the login: operator code and fleet, today's date.
    void showLoginStatus();
    // The end of the login timer: closes the frame when the login failed; otherwise takes
    // the reminder days of the company row and starts the reminder timer.
    void afterLogin(bool succeeded);

    // Stands another window in for the command `item` (tests use it for windows that come
    // later; the program's windows come with their menu items, core/mainmenu.h).
    void wireCommand(const QString& item, std::function<QWidget*()> make);
    bool isWired(const QString& item) const { return m_openers.contains(item); }

    // What the login timer runs instead of the login dialog (tests).
    static void setLoginHandler(std::function<void(TFormmain*)> handler);
    // What the reminder timer runs (the expiry reminders).
    static void setReminderHandler(std::function<void(TFormmain*)> handler);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void buildMenus();
    void buildToolbar();
    void buildStatusBar();
    void firstShow();
    void onLoginTimer();
    void openHelp();
    void refreshWiring();
    const MainMenuItem* itemDef(const QString& name) const;

    QMdiArea* m_area;
    QTimer* m_loginTimer;
    QTimer* m_reminderTimer;
    QTimer* m_timer6;
    QToolBar* m_toolbar = nullptr;
    QLabel* m_panels[4] = {};
    QHash<QString, QMenu*> m_menus;
    QHash<QString, QAction*> m_items;
    QHash<QString, QToolButton*> m_buttons;
    QHash<QString, QString> m_buttonItem;   // toolbar button -> menu item it tests
    QHash<QString, std::function<QWidget*()>> m_openers;
    bool m_shown = false;
};

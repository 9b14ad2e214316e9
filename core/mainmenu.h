#pragma once
#include "core/windowframes.h"

#include <QString>

#include <functional>
#include <vector>

class QWidget;

// The main window's menu: every top-level menu and item with its component name (the
// object name of the QMenu/QAction), caption and design state. Nothing here names a
// window of its own: the shell registers the top-level menus, and each subsystem registers
// the items of its windows (its module, `<folder>/<folder>_module.cpp`) at start-up. The
// main window builds its menu bar from the result, and the rights catalogue (fcd, scd)
// takes the governed menus and items from it, so the rights rows name the menu objects
// exactly (Rights::syncCatalogue).
struct MainMenuItem {
    QString menu;             // object name of the top-level menu that holds it
    int place = 0;            // its place in that menu: items are listed by place
    QString name;             // object name of the QAction
    QString caption;
    bool designOff = false;   // disabled in the design: only a granted right enables it
    bool hidden = false;      // never visible: the command cannot be reached
    bool separatorAfter = false;
    bool keepsBoard = false;  // opening it leaves the vehicle status board open
    bool board = false;       // its window is the vehicle status board
    QString window;           // class of the window it opens ("" for exit and help)
    WindowFrame frame = WindowFrame::Standard;  // how the child window is framed
    bool modal = false;       // the window is a modal dialog, not a child window
    std::function<QWidget*()> open;   // creates the window; none: the item stays disabled
};

struct MainMenu {
    QString name;      // object name of the QMenu
    QString caption;
    bool governed = true;  // its items are enabled by the operator's rights
    std::vector<MainMenuItem> items;
};

// The menus in the order registered, each with its items by place (equal places in the
// order registered).
const std::vector<MainMenu>& MainMenuLayout();

// When an open hook runs: before the other child windows are closed for the item's window,
// or after its window was shown.
enum class OpenHookAt { BeforeOpening, AfterShowing };

namespace MainMenus {

void addMenu(const MainMenu& menu);       // a top-level menu (its items may come with it)
// An item of a menu added before. Its name must be new over the whole menu (it is the key of
// the item's right): a second item of a taken name, or one of an unknown menu, stops the
// program where the menu is built.
void addItem(const MainMenuItem& item);
// Work a subsystem wants done whenever the item is opened (the item may be another's).
void addOpenHook(const QString& item, OpenHookAt at, std::function<void()> run);
void runOpenHooks(const QString& item, OpenHookAt at);
const MainMenuItem* item(const QString& name);
void clear();

}  // namespace MainMenus

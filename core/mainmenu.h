#pragma once
#include <QString>

#include <vector>

// The main window's menu: every top-level menu and item with its component name (the
// object name of the QMenu/QAction), caption and design state. The main window builds its
// menu bar from it, and a new database takes the governed menus and items from it into the
// rights catalogue (fcd, scd), so that the rights rows name the menu objects exactly.
struct MainMenuItem {
    QString name;           // object name of the QAction
    QString caption;
    bool designOff = false;  // disabled in the design: only a granted right enables it
    bool hidden = false;     // never visible: the command cannot be reached
    bool separatorAfter = false;
    bool keepsBoard = false;  // opening it leaves the vehicle status board open
    QString window;          // class of the window it opens ("" for exit and help)
    bool modal = false;      // the window is a modal dialog, not a child window
};

struct MainMenu {
    QString name;      // object name of the QMenu
    QString caption;
    bool governed = true;  // its items are enabled by the operator's rights
    std::vector<MainMenuItem> items;
};

const std::vector<MainMenu>& MainMenuLayout();

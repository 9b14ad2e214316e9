#pragma once
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

// The windows the main window opens, by menu item (the opener table). A menu item of the
// layout (core/mainmenu.h) whose window is not listed here stays disabled, whatever the
// operator's rights, and so does its toolbar button.
struct WindowOpener {
    QString item;                        // menu item name, e.g. "s_czygl"
    std::function<QWidget*()> make;      // creates the window (child window or modal dialog)
};

const std::vector<WindowOpener>& WindowOpeners();

// Hands the status board and the return registration the windows of other subsystems they
// open (transport window, fuel record, repair order); run once at start-up.
void RegisterVehicleActions();

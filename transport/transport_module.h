#pragma once

class QWidget;

// What the transport subsystem hands the shell (collected by app/subsystems.cpp).

// The menu items of its windows with their openers and frames.
void RegisterTransportWindows();

// The transport window with its cost tabs and cost pages (the menu's and the status board's).
QWidget* NewTransportWindow();

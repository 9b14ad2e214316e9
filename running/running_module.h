#pragma once

// What the vehicle running costs subsystem hands the shell (collected by app/subsystems.cpp).

// The menu items of its windows with their openers and frames.
void RegisterRunningWindows();

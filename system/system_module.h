#pragma once

// What the system administration subsystem hands the shell (collected by app/subsystems.cpp).

// The menu items of its windows with their openers and frames.
void RegisterSystemWindows();

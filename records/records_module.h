#pragma once

// What the vehicle records subsystem hands the shell (collected by app/subsystems.cpp).

// The menu items of its windows with their openers and frames, and the close-out of ended
// leave when the status board or the leave list opens.
void RegisterRecordsWindows();

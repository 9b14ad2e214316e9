#pragma once
// The 保存 handler of a window whose save may find itself done already (core/savemarks.h).
#include <functional>

// Runs the body of a save's handler as Guarded does. When the save finds that an earlier
// attempt of the same entry was done though the server never answered it (AlreadySaved),
// it runs `done` (what the window does after a save: read its list again, start the next
// entry), so the figures shown are the current ones, and tells the clerk that the save was
// done. Returns false after an error and after such a find.
bool GuardedSave(const std::function<void()>& body, const std::function<void()>& done);

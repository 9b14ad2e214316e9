#pragma once

// While the program waits more than a second for the database server: a wait cursor and the
// line "正在等待数据库服务器…" in the status bar of the main window. What the clerk clicked or
// typed during such a wait is dropped when it ends, so the clicks of a clerk who gave up do not
// land in whatever window is under the mouse afterwards. Input made during a shorter wait is
// kept (typing ahead of a quick save). Once shown, the notice stays until the user action that
// waited ends (the program's loop runs again or the action shows a message), through the
// statements, reconnects and link checks between its waits.
void InstallWaitNotice();
// What the installed notice does (Database::setWaitNotice); the program's thread handles no
// event in between.
void ShowWaitNotice(bool waiting);

inline constexpr char kWaitNoticeText[] = "正在等待数据库服务器…";

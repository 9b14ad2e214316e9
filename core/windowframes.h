#pragma once
#include <QString>

#include <vector>

// How each child window of the main window is framed. The frame is a field of the menu
// item that opens the window (core/mainmenu.h); the child-window registry
// (core/ui/childwindows.h) frames a window by it when it opens it, and the tests check every
// window of the menu against it. A class no menu item opens is a plain child window.
enum class WindowFrame {
    Standard,        // at ChildLeft/ChildTop, its own size, with the caption buttons
    Maximised,       // maximised, with the caption buttons
    MaximisedBare,   // maximised, without caption buttons (its own 返回/退出 closes it)
    Bare,            // at ChildLeft/ChildTop, its own size, without caption buttons
    FixedBare,       // as Bare, and its size cannot be changed
};

struct WindowFrameRow {
    QString window;   // class name, as in the menu layout (core/mainmenu.h)
    WindowFrame frame;
};

// One row per window class the menu opens as a child window, from the first item that
// opens it, in menu order.
std::vector<WindowFrameRow> WindowFrames();
WindowFrame WindowFrameOf(const QString& windowClass);
bool HasCaptionButtons(WindowFrame frame);
bool IsMaximisedFrame(WindowFrame frame);

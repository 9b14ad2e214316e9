#pragma once
#include <QString>

#include <vector>

// How each child window of the main window is framed: the one table the child-window
// registry (core/childwindows.h) frames a window by when it opens it, and that the tests
// check every window of the menu against. A class not listed opens as a plain child window.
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

const std::vector<WindowFrameRow>& WindowFrames();
WindowFrame WindowFrameOf(const QString& windowClass);
bool HasCaptionButtons(WindowFrame frame);
bool IsMaximisedFrame(WindowFrame frame);

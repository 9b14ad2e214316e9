/*
 * Reads the frame of each child window out of the main menu layout, walking the menus in order on
 * every call and keeping no copy.
 */
#include "core/windowframes.h"

#include "core/mainmenu.h"

#include <algorithm>

std::vector<WindowFrameRow> WindowFrames() {
    std::vector<WindowFrameRow> table;
    for (const MainMenu& menu : MainMenuLayout())
        for (const MainMenuItem& it : menu.items) {
            if (it.modal || it.window.isEmpty()) continue;
            // A window opened by two items keeps the first item's frame, the one WindowFrameOf
            // finds too.
            const bool listed = std::any_of(table.begin(), table.end(),
                                            [&](const WindowFrameRow& r) { return r.window == it.window; });
            if (!listed) table.push_back({it.window, it.frame});
        }
    return table;
}

WindowFrame WindowFrameOf(const QString& windowClass) {
    for (const MainMenu& menu : MainMenuLayout())
        for (const MainMenuItem& it : menu.items)
            if (!it.modal && it.window == windowClass) return it.frame;
    // Reached for a class opened by no item, or by modal items only.
    return WindowFrame::Standard;
}

bool HasCaptionButtons(WindowFrame frame) { return frame == WindowFrame::Standard || frame == WindowFrame::Maximised; }

bool IsMaximisedFrame(WindowFrame frame) {
    return frame == WindowFrame::Maximised || frame == WindowFrame::MaximisedBare;
}

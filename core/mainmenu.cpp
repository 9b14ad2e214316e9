/*
 * Holds the menu layout and the open hooks in two process-wide lists, which start empty and are
 * filled by registration calls. A menu has to be added before its items, because addItem finds it
 * by name and ends the program if it is missing. Readers then take the whole layout by reference
 * or look up one item by name.
 */
#include "core/mainmenu.h"

#include <algorithm>

namespace {

struct Hook {
    QString item;
    OpenHookAt at;
    std::function<void()> run;
};

std::vector<MainMenu>& menus() {
    static std::vector<MainMenu> m;
    return m;
}

std::vector<Hook>& hooks() {
    static std::vector<Hook> h;
    return h;
}

}  // namespace

const std::vector<MainMenu>& MainMenuLayout() { return menus(); }

namespace MainMenus {

void addMenu(const MainMenu& menu) {
    // The menu goes in empty and its items follow through addItem, so they get the same duplicate
    // check and ordering as items registered later.
    menus().push_back({menu.name, menu.caption, menu.governed, {}});
    for (const MainMenuItem& it : menu.items) {
        MainMenuItem copy = it;
        copy.menu = menu.name;
        addItem(copy);
    }
}

void addItem(const MainMenuItem& item) {
    // The name is the key of the item's right: a second item of a taken name would share it.
    if (const MainMenuItem* taken = MainMenus::item(item.name))
        qFatal("menu item %s registered twice: %s (%s) and %s (%s)", qPrintable(item.name), qPrintable(taken->caption),
               qPrintable(taken->menu), qPrintable(item.caption), qPrintable(item.menu));
    for (MainMenu& m : menus()) {
        if (m.name != item.menu) continue;
        // Finds the first item with a larger place: a new 20 among 10, 20, 30 lands just before
        // 30.
        const auto at = std::upper_bound(m.items.begin(), m.items.end(), item.place,
                                         [](int place, const MainMenuItem& it) { return place < it.place; });
        m.items.insert(at, item);
        return;
    }
    qFatal("menu item %s registered for the unknown menu %s", qPrintable(item.name), qPrintable(item.menu));
}

void addOpenHook(const QString& item, OpenHookAt at, std::function<void()> run) {
    hooks().push_back({item, at, std::move(run)});
}

void runOpenHooks(const QString& item, OpenHookAt at) {
    for (const Hook& h : hooks())
        if (h.item == item && h.at == at) h.run();
}

// The pointer leads into the vectors, so do not keep it across a later addMenu, addItem or clear.
const MainMenuItem* item(const QString& name) {
    for (const MainMenu& m : menus())
        for (const MainMenuItem& it : m.items)
            if (it.name == name) return &it;
    return nullptr;
}

void clear() {
    menus().clear();
    hooks().clear();
}

}  // namespace MainMenus

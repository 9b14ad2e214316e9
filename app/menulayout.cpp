// menulayout: prints the main menu as the subsystems register it, each menu with its items
// in the order shown, one a line: place, name, caption and the window it opens. A new item
// takes a free place between its neighbours.
#include "app/subsystems.h"
#include "core/mainmenu.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    RegisterSubsystems();
    QTextStream out(stdout);
    for (const MainMenu& m : MainMenuLayout()) {
        out << m.name << "  " << m.caption << (m.governed ? "" : "  (not governed by rights)") << '\n';
        for (const MainMenuItem& it : m.items) {
            out << qSetFieldWidth(6) << Qt::right << it.place << qSetFieldWidth(0) << Qt::left << "  " << it.name
                << "  " << it.caption;
            if (!it.window.isEmpty()) out << "  " << it.window;
            if (it.hidden) out << "  (hidden)";
            if (it.designOff) out << "  (designOff)";
            out << '\n';
        }
    }
    return 0;
}

// Links every object of the core data library (whole archive) into a program that links no
// widget module: a call from the data code into the window kit fails this link, and the
// program fails if the widget library was loaded all the same.
#include "core/formats.h"
#include "core/helpers.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6Widgets")) {
        std::fprintf(stderr, "the core data library loaded Qt Widgets\n");
        return 1;
    }
    // Something of the library runs, so the link is not an empty one.
    return Fmt::number(RoundTo(2, 2.675)) == QStringLiteral("2.67") ? 0 : 1;
}

/*
 * Prepares memory, time zone and locale handling, then creates the application and hands over to
 * RunProgram.
 */
#include "app/startup.h"
#include "core/formats.h"
#include "core/heap.h"

#include <QApplication>

int main(int argc, char** argv) {
    KeepFreedMemoryForReuse();
    UseCachedLocalTimeZone();
    UseChineseLocale();
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("jyclgl"));
    return RunProgram(app);
}

/*
 * Prepares the process-wide state shared by the tests, then runs them. The platform variable must
 * be set before QApplication is built, since Qt chooses its platform plugin there; a value already
 * in the environment wins over offscreen.
 */
#include "app/subsystems.h"
#include "core/formats.h"
#include "core/ui/keyboard.h"
#include "core/passwords.h"
#include "core/ui/style.h"
#include "core/ui/widgetkit.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    UseCachedLocalTimeZone();
    UseChineseLocale();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    InitCoreResources();
    InstallKeyboardConventions();
    InstallWholeValues();
    RegisterSubsystems();
    Passwords::useCheapCostForTests();   // every test database seeds a hashed password
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

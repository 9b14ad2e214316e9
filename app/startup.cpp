#include "app/startup.h"

#include "app/mainwindow.h"
#include "app/reminderscreen.h"
#include "app/subsystems.h"
#include "core/apppaths.h"
#include "core/db/database.h"
#include "core/ui/keyboard.h"
#include "core/ui/prompt.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/ui/style.h"
#include "core/ui/waitbox.h"
#include "core/ui/waitnotice.h"
#include "core/ui/widgetkit.h"

#include <QApplication>

#include <cstdio>

int RunProgram(QApplication& app) {
    if (const QString problem = AppPaths::init(app.arguments()); !problem.isEmpty()) {
        // Nothing can be kept where nothing can be written: one message, then stop.
        fprintf(stderr, "%s\n", problem.toLocal8Bit().constData());
        ApplyAppStyle(app);
        LoadQtChineseTranslation(app);
        Prompt::warning(problem);
        return 2;
    }
    int rc = 0;
    {
        TGlobal settings;   // loads the settings file; saves it when the run ends
        ApplyAppStyle(app);
        LoadQtChineseTranslation(app);
        InstallKeyboardConventions();
        InstallWholeValues();
        InstallWaitNotice();
        TFormmain::setReminderHandler(ShowDueReminders);
        RegisterSubsystems();   // before the main window builds its menu; no connection is opened yet
        TFormmain mainWindow;
        Ttsfm waitBox(&mainWindow);
        SetWaitBox(&waitBox);
        const QString lostKey = settings.lostKeyMessage();
        if (!lostKey.isEmpty()) Prompt::warning(lostKey);
        mainWindow.showMaximized();
        rc = app.exec();
        SetWaitBox(nullptr);
    }
    Database::close(kMainDb);
    Database::close(kLocalDb);
    ClearSessionValues();
    return rc;
}

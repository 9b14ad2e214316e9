/*
 * Gives the Qt application its font, its style sheet and Qt's own Chinese texts. The resources are
 * registered before the style sheet is read from them.
 */
#include "core/style.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void InitCoreResources() { Q_INIT_RESOURCE(resources); }

void ApplyAppStyle(QApplication& app) {
    InitCoreResources();
    QFont f(QStringLiteral("Noto Sans CJK SC"), 10);
    app.setFont(f);
    QFile qss(QStringLiteral(":/style/app.qss"));
    if (qss.open(QIODevice::ReadOnly)) app.setStyleSheet(QString::fromUtf8(qss.readAll()));
}

bool LoadQtChineseTranslation(QCoreApplication& app) {
    // installTranslator does not take ownership; the parent keeps the translator alive as long as
    // app.
    auto* t = new QTranslator(&app);
    if (!t->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    return app.installTranslator(t);
}

#include "core/style.h"

#include <QApplication>
#include <QFile>
#include <QFont>

void InitCoreResources() { Q_INIT_RESOURCE(resources); }

void ApplyAppStyle(QApplication& app) {
    InitCoreResources();
    QFont f(QStringLiteral("Noto Sans CJK SC"), 10);
    app.setFont(f);
    QFile qss(QStringLiteral(":/style/app.qss"));
    if (qss.open(QIODevice::ReadOnly)) app.setStyleSheet(QString::fromUtf8(qss.readAll()));
}

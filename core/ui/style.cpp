/*
 * Gives the application its icon, font, style sheet and Qt's own Chinese texts. ApplyAppStyle
 * registers the embedded resources first, because the ":/" path of the style sheet resolves only
 * after that. The icon is painted in code and depends on no resource. Loading the translation is a
 * separate call that uses none of the other functions.
 */
#include "core/ui/style.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void InitCoreResources() { Q_INIT_RESOURCE(resources); }

QIcon ProgramIcon() {
    // A lorry on a blue tile, drawn at the sizes the window frames and the task bar ask for.
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // The shapes below are laid out on a 64-unit grid: at size 16 the factor is 0.25, so the
        // 62-unit tile comes out 15.5 pixels wide.
        p.scale(size / 64.0, size / 64.0);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1f, 0x5f, 0xb4));
        p.drawRoundedRect(QRectF(1, 1, 62, 62), 12, 12);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8, 20, 30, 22));                      // the box
        QPainterPath cab;
        cab.moveTo(40, 26);
        cab.lineTo(49, 26);
        cab.lineTo(56, 35);
        cab.lineTo(56, 42);
        cab.lineTo(40, 42);
        cab.closeSubpath();
        p.drawPath(cab);                                        // the cab
        p.setBrush(QColor(0xf0, 0xa0, 0x20));
        for (qreal x : {17.0, 47.0}) p.drawEllipse(QPointF(x, 45), 5.5, 5.5);   // the wheels
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

void ApplyAppStyle(QApplication& app) {
    InitCoreResources();
    app.setWindowIcon(ProgramIcon());
    QFont f(QStringLiteral("Noto Sans CJK SC"), 10);
    app.setFont(f);
    QFile qss(QStringLiteral(":/style/app.qss"));
    if (qss.open(QIODevice::ReadOnly)) app.setStyleSheet(QString::fromUtf8(qss.readAll()));
}

bool LoadQtChineseTranslation(QCoreApplication& app) {
    // The application owns the translator, since installTranslator does not take ownership; it has
    // to outlive this call to keep translating.
    auto* t = new QTranslator(&app);
    if (!t->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    return app.installTranslator(t);
}

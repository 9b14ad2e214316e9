#include "core/apppaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef JY_SHIPPED_FROM_BIN
#define JY_SHIPPED_FROM_BIN "../share/jyclgl"
#endif

namespace {
QString g_folder;
QString g_shipped;
QString g_name;
}

namespace AppPaths {

Folders resolve(const QStringList& arguments, const QString& envHome, const QString& exeDir,
                const QString& userDataDir) {
    Folders f;
    // An installed program: bin/jyclgl with its files in share/jyclgl.
    const QString installed = QDir::cleanPath(QDir(exeDir).filePath(QStringLiteral(JY_SHIPPED_FROM_BIN)));
    const bool isInstalled = QFileInfo(installed).isDir();
    f.shipped = isInstalled ? installed : QDir::cleanPath(exeDir);
    const int i = arguments.indexOf(QStringLiteral("--home"));
    if (i >= 0 && i + 1 < arguments.size()) f.program = arguments.at(i + 1);
    if (f.program.isEmpty()) f.program = envHome;
    if (f.program.isEmpty()) f.program = isInstalled ? userDataDir : exeDir;
    f.program = QDir::cleanPath(QDir(f.program).absolutePath());
    return f;
}

void init(const QStringList& arguments) { init(arguments, QCoreApplication::applicationDirPath()); }

void init(const QStringList& arguments, const QString& exeDir) {
    const Folders f = resolve(arguments, qEnvironmentVariable("JYCLGL_HOME"), exeDir,
                              QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    QDir().mkpath(f.program);
    setProgramFolder(f.program);
    setShippedFolder(f.shipped);
    const QString exe = QCoreApplication::applicationFilePath();
    setProgramName(exe.isEmpty() ? QStringLiteral("jyclgl") : QFileInfo(exe).fileName());
}

void setProgramFolder(const QString& dir) { g_folder = QDir(dir).absolutePath(); }
void setShippedFolder(const QString& dir) { g_shipped = dir.isEmpty() ? QString() : QDir(dir).absolutePath(); }
void setProgramName(const QString& name) { g_name = name; }

QString programFolder() { return g_folder.isEmpty() ? QDir::currentPath() : g_folder; }
QString shippedFolder() { return g_shipped.isEmpty() ? programFolder() : g_shipped; }
QString programName() { return g_name.isEmpty() ? QStringLiteral("jyclgl") : g_name; }

QString filePath(const QString& relative) { return QDir(programFolder()).filePath(relative); }
QString shippedPath(const QString& relative) { return QDir(shippedFolder()).filePath(relative); }

QString settingsFile() {
    QString base = programName();
    // A Windows program name carries ".exe": the settings file drops the extension.
    if (base.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive)) base.chop(4);
    return filePath(base + QStringLiteral(".ini"));
}

}  // namespace AppPaths

#include "core/apppaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
QString g_folder;
QString g_name;
}

namespace AppPaths {

void init(const QStringList& arguments) {
    QString home;
    const int i = arguments.indexOf(QStringLiteral("--home"));
    if (i >= 0 && i + 1 < arguments.size()) home = arguments.at(i + 1);
    if (home.isEmpty()) home = qEnvironmentVariable("JYCLGL_HOME");
    if (home.isEmpty()) home = QCoreApplication::applicationDirPath();
    QDir().mkpath(home);
    setProgramFolder(home);
    const QString exe = QCoreApplication::applicationFilePath();
    setProgramName(exe.isEmpty() ? QStringLiteral("jyclgl") : QFileInfo(exe).fileName());
}

void setProgramFolder(const QString& dir) { g_folder = QDir(dir).absolutePath(); }
void setProgramName(const QString& name) { g_name = name; }

QString programFolder() { return g_folder.isEmpty() ? QDir::currentPath() : g_folder; }
QString programName() { return g_name.isEmpty() ? QStringLiteral("jyclgl") : g_name; }

QString filePath(const QString& relative) { return QDir(programFolder()).filePath(relative); }

QString settingsFile() {
    QString base = programName();
    // A Windows program name carries ".exe": the settings file drops the extension.
    if (base.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive)) base.chop(4);
    return filePath(base + QStringLiteral(".ini"));
}

}  // namespace AppPaths

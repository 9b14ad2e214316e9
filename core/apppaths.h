#pragma once
#include <QString>
#include <QStringList>

// Where the program lives: the folder of the executable (or --home DIR / JYCLGL_HOME)
// and the program's file name, from which the settings file takes its name.
// The application title.
inline const QString kAppTitle = QStringLiteral("捷垣车辆运输费用管理软件网络版");

namespace AppPaths {

// Reads --home DIR from the arguments, else JYCLGL_HOME, else the executable's folder.
void init(const QStringList& arguments);
void setProgramFolder(const QString& dir);
void setProgramName(const QString& name);

QString programFolder();
QString programName();
// A path inside the program folder.
QString filePath(const QString& relative);
// <program folder>/<program name without a Windows extension>.ini
QString settingsFile();

}  // namespace AppPaths

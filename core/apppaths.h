#pragma once
#include <QString>
#include <QStringList>

// Where the program lives. Two folders:
//  - the program folder (--home DIR, else JYCLGL_HOME, else see below): the settings file,
//    the key file, the databases, backups and the clerk's own report templates; the program
//    writes there;
//  - the program's own files (the help folder 操作说明 and the import templates 导入模板),
//    which the program only reads: beside the executable in the build's jyclgl/ folder, or
//    <prefix>/share/jyclgl for an installed program (bin/jyclgl).
// Started without --home or JYCLGL_HOME, the build's jyclgl/ folder is its own program folder;
// an installed program uses the user's data folder (~/.local/share/jyclgl on Linux), never
// the installation, which is usually read-only.
// The application title.
inline const QString kAppTitle = QStringLiteral("捷垣车辆运输费用管理软件网络版");

namespace AppPaths {

// The line that says how the program is started.
inline const QString kUsage = QStringLiteral("用法：jyclgl [--home 程序文件夹]");

struct Folders {
    QString program;   // the program folder
    QString shipped;   // the program's own files
    QString problem;   // the arguments are wrong: the usage line (the folders are not to be used)
};

// The folders of a program started with `arguments` from an executable in `exeDir`;
// `envHome` is JYCLGL_HOME, `userDataDir` the user's data folder for the program.
Folders resolve(const QStringList& arguments, const QString& envHome, const QString& exeDir,
                const QString& userDataDir);

// Resolves the folders of this run (of a program in `exeDir`, by default the executable's
// folder) and creates the program folder owner-only (0700); from then on whatever the
// program writes is made owner-only too (files 0600). Returns the one message to show
// before the program stops: the usage line for wrong arguments, or the folder and why it
// cannot be written; empty when all is well.
QString init(const QStringList& arguments);
QString init(const QStringList& arguments, const QString& exeDir);
// Makes `dir` (owner-only) when it is not there and checks that it can be written; the
// message naming the folder and the reason when not, else empty.
QString checkWritable(const QString& dir);
void setProgramFolder(const QString& dir);
void setShippedFolder(const QString& dir);
void setProgramName(const QString& name);

QString programFolder();
// The folder of the program's own files; the program folder when none was set.
QString shippedFolder();
QString programName();
// A path inside the program folder.
QString filePath(const QString& relative);
// A path inside the folder of the program's own files.
QString shippedPath(const QString& relative);
// <program folder>/<program name without a Windows extension>.ini
QString settingsFile();

}  // namespace AppPaths

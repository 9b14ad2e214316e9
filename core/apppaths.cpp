#include "core/apppaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef JY_SHIPPED_FROM_BIN
#define JY_SHIPPED_FROM_BIN "../share/jyclgl"
#endif

namespace {

// Why a folder or file could not be made or written, in the clerk's words.
QString reasonOf(int err) {
    switch (err) {
    case EACCES:
    case EPERM: return QStringLiteral("没有写入权限");
    case EROFS: return QStringLiteral("所在的磁盘是只读的");
    case ENOSPC:
    case EDQUOT: return QStringLiteral("磁盘已满");
    case ENOTDIR: return QStringLiteral("路径中有一个文件，不是文件夹");
    case ENAMETOOLONG: return QStringLiteral("路径太长");
    default: return QString::fromLocal8Bit(strerror(err));
    }
}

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
    if (i >= 0) {
        if (i + 1 < arguments.size() && !arguments.at(i + 1).isEmpty()) f.program = arguments.at(i + 1);
        else f.problem = kUsage;   // never the default folder in place of the one meant
    }
    if (f.program.isEmpty()) f.program = envHome;
    if (f.program.isEmpty()) f.program = isInstalled ? userDataDir : exeDir;
    f.program = QDir::cleanPath(QDir(f.program).absolutePath());
    return f;
}

QString init(const QStringList& arguments) { return init(arguments, QCoreApplication::applicationDirPath()); }

QString init(const QStringList& arguments, const QString& exeDir) {
    const Folders f = resolve(arguments, qEnvironmentVariable("JYCLGL_HOME"), exeDir,
                              QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    if (!f.problem.isEmpty()) return f.problem;
    // What the program writes (databases, settings, backups, templates, logs) is the
    // clerk's own: other accounts of the machine can neither read nor change it.
    ::umask(077);
    setProgramFolder(f.program);
    setShippedFolder(f.shipped);
    const QString exe = QCoreApplication::applicationFilePath();
    setProgramName(exe.isEmpty() ? QStringLiteral("jyclgl") : QFileInfo(exe).fileName());
    return checkWritable(f.program);
}

QString checkWritable(const QString& dir) {
    const QString shown = QDir::toNativeSeparators(dir);
    auto cannot = [&](const QString& why) {
        return QStringLiteral("程序文件夹 %1 不能使用：%2。程序将退出。").arg(shown, why);
    };
    const QFileInfo fi(dir);
    if (fi.exists() && !fi.isDir()) return cannot(QStringLiteral("这是一个文件，不是文件夹"));
    if (!fi.exists()) {
        // Made folder by folder so that the reason of the first that fails can be told.
        QString made;
        for (const QString& part : QDir::cleanPath(fi.absoluteFilePath()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            made += QLatin1Char('/') + part;
            const QFileInfo step(made);
            if (step.isDir()) continue;
            if (step.exists())
                return cannot(QStringLiteral("%1 是一个文件，不是文件夹").arg(QDir::toNativeSeparators(made)));
            if (::mkdir(QFile::encodeName(made).constData(), 0700) != 0 && errno != EEXIST)
                return cannot(QStringLiteral("不能创建文件夹 %1（%2）")
                                  .arg(QDir::toNativeSeparators(made), reasonOf(errno)));
        }
    }
    // Writable: a file can be made there and removed again.
    const QByteArray probe = QFile::encodeName(dir + QStringLiteral("/.jyclgl-write-test-%1").arg(::getpid()));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return cannot(QStringLiteral("不能写入（%1）").arg(reasonOf(errno)));
    ::close(fd);
    ::unlink(probe.constData());
    return {};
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

/*
 * Appends timed entries to a log and moves it aside as the single older file when the next entry
 * would pass the limit. One mutex covers a whole write, size check and move included, so threads
 * cannot interleave. withDetail builds the clerk's message on top of write.
 */
#include "core/errorlog.h"

#include "core/apppaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

namespace {
QMutex g_logMutex;   // the work-table writer's thread fails as well
}

namespace ErrorLog {

QString file() { return AppPaths::filePath(QStringLiteral("jyclgl-error.log")); }
QString olderFile() { return file() + QStringLiteral(".1"); }

bool write(const QString& reason, const QString& detail) {
    QMutexLocker lock(&g_logMutex);
    const QString path = file();
    const QByteArray entry = (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                              QStringLiteral("  ") + reason.simplified() + u'\n' + QStringLiteral("    ") +
                              QString(detail).replace(u'\n', QStringLiteral("\n    ")) + u'\n')
                                 .toUtf8();
    if (QFileInfo(path).size() + entry.size() > kLimitBytes) {
        // QFile::rename does not overwrite, so the older log has to go first.
        QFile::remove(olderFile());
        QFile::rename(path, olderFile());
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    // One entry never exceeds the limit by itself.
    return f.write(entry.left(int(kLimitBytes / 2))) > 0;
}

QString withDetail(const QString& reason, const QString& detail) {
    if (detail.trimmed().isEmpty()) return reason;
    // When the entry could not be written, the message names no log.
    if (!write(reason, detail)) return reason;
    return reason + QStringLiteral("\n技术细节已记入日志文件 %1").arg(QDir::toNativeSeparators(file()));
}

}  // namespace ErrorLog

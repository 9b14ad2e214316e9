#include "core/backup.h"

#include "core/apppaths.h"
#include "core/database.h"
#include "core/session.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kMigrationTable = QStringLiteral("schema_migrations");

QString withDetail(const QString& message, const QString& detail) {
    return detail.isEmpty() ? message : message + QStringLiteral("\n详细信息：") + detail;
}

// The connection closed for the copy and opened again with its parameters afterwards.
class MainClosed {
public:
    MainClosed() : m_params(Database::params(kMainDb)) { Database::close(kMainDb); }
    ~MainClosed() { reopen(); }
    // Opens it again; false with *error when that fails.
    bool reopen(QString* error = nullptr) {
        if (m_reopened) return true;
        m_reopened = true;
        return Database::open(kMainDb, m_params, error);
    }
    QString file() const { return m_params.sqliteFile; }

private:
    ConnParams m_params;
    bool m_reopened = false;
};

QString canonicalFolder(const QString& folder) {
    const QString c = QFileInfo(folder).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : c;
}

}  // namespace

namespace Backup {

QString defaultFolder() { return AppPaths::filePath(QStringLiteral("backup")); }

bool mainIsEmbedded() { return !Database::embeddedFile(kMainDb).isEmpty(); }

bool mayRestore() { return SessionUserCode.trimmed().toUpper() == QStringLiteral("ADMIN"); }

QString backupTo(const QString& folderText) {
    const QString folder = folderText.trimmed();
    // The program's own backup folder is made at its first use; a chosen one must exist.
    if (!folder.isEmpty() && canonicalFolder(folder) == canonicalFolder(defaultFolder())) QDir().mkpath(folder);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return QStringLiteral("路径不存在，不能备份！");
    const QString live = Database::embeddedFile(kMainDb);
    // A copy into the database's own folder would take the place of the database itself.
    if (canonicalFolder(folder) == canonicalFolder(QFileInfo(live).absolutePath()))
        return QStringLiteral("备份路径不对，不能备份！");
    QString detail;
    MainClosed closed;
    const Database::FileCopy copied =
        Database::copyDatabaseFile(live, QDir(folder).filePath(kBackupFileName), QString(), &detail);
    QString reopenError;
    if (!closed.reopen(&reopenError) && detail.isEmpty()) detail = reopenError;
    if (copied != Database::FileCopy::Done)
        return withDetail(QStringLiteral("数据备份出错，请确定退出了所有应用程序！"), detail);
    if (!reopenError.isEmpty()) return withDetail(QStringLiteral("数据已备份，但数据库没能重新连接。"), reopenError);
    return {};
}

QString restoreFrom(const QString& fileText) {
    const QString file = fileText.trimmed();
    if (file.isEmpty() || !QFileInfo(file).isFile()) return QStringLiteral("以前备份的路径或文件找不到,不能恢复！");
    QString detail;
    Database::FileCopy copied;
    QString reopenError;
    {
        MainClosed closed;
        copied = Database::copyDatabaseFile(file, closed.file(), kMigrationTable, &detail);
        closed.reopen(&reopenError);
    }
    switch (copied) {
    case Database::FileCopy::Done:
        break;
    case Database::FileCopy::NotOurs:
        return withDetail(QStringLiteral("所选文件不是本系统的数据库备份，不能恢复！原有数据没有改变。"), detail);
    case Database::FileCopy::InUse:
    case Database::FileCopy::Failed:
        return withDetail(QStringLiteral("出错!系统恢复数据时,应关闭所有数据表,建议您先退出本系统,再登录进行恢复!"),
                          detail);
    }
    if (!reopenError.isEmpty()) return withDetail(QStringLiteral("数据已恢复，但数据库没能重新连接。"), reopenError);
    return {};
}

}  // namespace Backup

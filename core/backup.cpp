#include "core/backup.h"

#include "core/apppaths.h"
#include "core/database.h"
#include "core/schema.h"
#include "core/session.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSet>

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

enum class FileKind { MainDatabase, NotOurs, Damaged };

// Whether `file` is a main database of this program (only read): a database
// that passes SQLite's integrity check and holds every table of the main schema at the
// migrations it records (an older backup lacks what later migrations add; opening it after
// the restore adds that). *detail says what is wrong.
FileKind examine(const QString& file, QString* detail) {
    static int serial = 0;
    const QString conn = QStringLiteral("restorecheck%1").arg(++serial);
    FileKind kind = FileKind::MainDatabase;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
        const auto failed = [&](const QSqlError& e) {
            // SQLITE_NOTADB: no database at all; anything else the file's damage.
            kind = e.nativeErrorCode() == QStringLiteral("26") ? FileKind::NotOurs : FileKind::Damaged;
            *detail = e.text();
        };
        if (!db.open()) {
            failed(db.lastError());
        } else {
            QSqlQuery q(db);
            QStringList problems;
            if (!q.exec(QStringLiteral("pragma integrity_check"))) {
                failed(q.lastError());
            } else {
                while (q.next()) problems << q.value(0).toString();
                if (problems != QStringList{QStringLiteral("ok")}) {
                    kind = problems.isEmpty() ? FileKind::NotOurs : FileKind::Damaged;
                    *detail = problems.mid(0, 3).join(u'\n');
                }
            }
            QSet<QString> tables;
            if (kind == FileKind::MainDatabase) {
                if (!q.exec(QStringLiteral("select name from sqlite_master where type = 'table'")))
                    failed(q.lastError());
                while (q.next()) tables.insert(q.value(0).toString().toLower());
            }
            QStringList applied;
            if (kind == FileKind::MainDatabase) {
                const QStringList mainIds = Schema::migrationIds(DbTarget::Main);
                if (tables.contains(kMigrationTable) && q.exec(QStringLiteral("select id from schema_migrations")))
                    while (q.next())
                        if (mainIds.contains(q.value(0).toString())) applied << q.value(0).toString();
                if (applied.isEmpty()) {
                    kind = FileKind::NotOurs;
                    *detail = QStringLiteral("文件中没有本系统主数据库的数据表。");
                }
            }
            if (kind == FileKind::MainDatabase) {
                QStringList missing;
                for (const QString& t : Schema::tablesAfter(DbTarget::Main, applied))
                    if (!tables.contains(t)) missing << t;
                if (!missing.isEmpty()) {
                    kind = FileKind::Damaged;
                    *detail = QStringLiteral("文件中缺少数据表：") + missing.join(QStringLiteral("、"));
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
    return kind;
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
    // Nothing is copied unless the file is a main database of this program.
    switch (examine(file, &detail)) {
    case FileKind::MainDatabase:
        break;
    case FileKind::NotOurs:
        return withDetail(QStringLiteral("所选文件不是本系统的数据库备份，不能恢复！原有数据没有改变。"), detail);
    case FileKind::Damaged:
        return withDetail(QStringLiteral("所选备份文件已损坏或不完整，不能恢复！原有数据没有改变。"), detail);
    }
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

#include "core/backup.h"

#include "core/apppaths.h"
#include "core/db/database.h"
#include "core/db/dialect.h"
#include "core/schema.h"
#include "core/session.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace {

const QString kMigrationTable = QStringLiteral("schema_migrations");

// A refusal as the clerk reads it: the system's sentence, the reason in a short Chinese
// sentence, and at most one line of the library's own words for whoever looks further (a
// damaged file's check can fill pages; the box must fit the screen).
struct Why {
    QString reason;      // Chinese
    QString technical;   // as the library said it; cut to one line
};

QString oneLine(const QString& text) {
    constexpr qsizetype kLongest = 100;
    QString line = text.simplified();
    if (line.size() > kLongest) {
        qsizetype cut = kLongest;
        if (line.at(cut - 1).isHighSurrogate()) --cut;
        line = line.left(cut) + QStringLiteral("…");
    }
    return line;
}

QString refusal(const QString& message, const Why& why) {
    QString out = message;
    if (!why.reason.isEmpty()) out += QStringLiteral("\n原因：") + oneLine(why.reason);
    if (!why.technical.isEmpty()) out += QStringLiteral("\n技术信息：") + oneLine(why.technical);
    return out;
}

// A detail the copy gave: its own Chinese sentence, or the library's words.
Why copyDetail(const QString& detail) {
    for (const QChar c : detail)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) return {detail, {}};
    return {{}, detail};
}

// The reason for an SQLite error met while reading a backup file.
Why readError(const QSqlError& e) {
    QString reason;
    switch (e.nativeErrorCode().toInt() & 0xff) {
    case 11: reason = QStringLiteral("文件中的数据已损坏，无法读取。"); break;
    case 26: reason = QStringLiteral("文件不是数据库。"); break;
    case 10: reason = QStringLiteral("读取文件时出错。"); break;
    case 14: reason = QStringLiteral("文件无法打开。"); break;
    default: reason = QStringLiteral("文件无法作为数据库读取。"); break;
    }
    return {reason, Dialect::describe(e)};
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
        return Schema::openMigrated(kMainDb, m_params, error);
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

// The shape of a database as a restore compares it: the columns of each table, its indexes,
// and the triggers and views (names in lower case; types as declared).
struct Shape {
    struct Column {
        QString name, type;
    };
    struct Index {
        QString name;      // as the database names it
        QString columns;   // the columns in order, joined by "、"; an expression is "?"
        bool unique = false, partial = false, constraint = false;   // constraint: made by the table's own definition
        bool sameAs(const Index& o) const { return columns == o.columns && unique == o.unique && partial == o.partial; }
    };
    QStringList tables;   // in the order they were made
    QHash<QString, QList<Column>> columns;
    QHash<QString, QList<Index>> indexes;
    QList<QPair<QString, QString>> triggers, views;   // name, definition
};

// The shape of the database on `db` (only read). False when it cannot be read.
bool readShape(QSqlDatabase& db, Shape* shape) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select type, name, sql from sqlite_master where type in ('table', 'trigger', 'view') "
                               "and name not like 'sqlite!_%' escape '!' order by rowid")))
        return false;
    while (q.next()) {
        const QString type = q.value(0).toString(), name = q.value(1).toString().toLower();
        const QString sql = q.value(2).toString().simplified();
        if (type == QStringLiteral("table")) shape->tables << name;
        else (type == QStringLiteral("trigger") ? shape->triggers : shape->views) << qMakePair(name, sql);
    }
    QSqlQuery part(db);
    for (const QString& table : std::as_const(shape->tables)) {
        q.prepare(QStringLiteral("select name, type from pragma_table_info(:t) order by cid"));
        q.bindValue(QStringLiteral(":t"), table);
        if (!q.exec()) return false;
        while (q.next())
            shape->columns[table] << Shape::Column{q.value(0).toString().toLower(), q.value(1).toString().simplified().toUpper()};
        q.prepare(QStringLiteral("select name, \"unique\", origin, partial from pragma_index_list(:t)"));
        q.bindValue(QStringLiteral(":t"), table);
        if (!q.exec()) return false;
        while (q.next()) {
            Shape::Index index{q.value(0).toString(), {}, q.value(1).toInt() != 0, q.value(3).toInt() != 0,
                               q.value(2).toString() != QStringLiteral("c")};
            part.prepare(QStringLiteral("select name from pragma_index_info(:i) order by seqno"));
            part.bindValue(QStringLiteral(":i"), index.name);
            if (!part.exec()) return false;
            QStringList columns;
            while (part.next()) columns << (part.value(0).isNull() ? QStringLiteral("?") : part.value(0).toString().toLower());
            index.columns = columns.join(QStringLiteral("、"));
            shape->indexes[table] << index;
        }
    }
    return true;
}

// The shape the program's own migrations `applied` make, on an empty database in memory.
bool referenceShape(const QStringList& applied, Shape* shape) {
    static int serial = 0;
    const QString conn = QStringLiteral("restoreshape%1").arg(++serial);
    bool read = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (db.open()) {
            QSqlQuery q(db);
            // A statement that fails here (one that changes what a migration the file lacks
            // made) makes nothing in the file either.
            for (const QString& st : Schema::shapeStatements(DbTarget::Main, applied, DbKind::Sqlite)) q.exec(st);
            read = readShape(db, shape);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(conn);
    return read;
}

// The first way the shape `file` differs from what the program makes (`ours`) that a restore
// cannot take: a table, column or index of ours it lacks, a column of another type, a trigger
// or view the program does not make. Empty when there is none; *kind says whether the file
// lacks something (Damaged) or holds what is not ours (NotOurs).
QString firstDifference(const Shape& ours, const Shape& file, FileKind* kind) {
    *kind = FileKind::Damaged;
    for (const QString& table : ours.tables) {
        if (!file.tables.contains(table)) return QStringLiteral("文件中缺少数据表：%1").arg(table);
        const QList<Shape::Column> fileColumns = file.columns.value(table);
        for (const Shape::Column& c : ours.columns.value(table)) {
            const auto found = std::find_if(fileColumns.begin(), fileColumns.end(),
                                            [&](const Shape::Column& f) { return f.name == c.name; });
            if (found == fileColumns.end()) return QStringLiteral("数据表%1中缺少列%2。").arg(table, c.name);
            if (found->type != c.type) {
                *kind = FileKind::NotOurs;
                return QStringLiteral("数据表%1中的列%2类型不对。").arg(table, c.name);
            }
        }
        const QList<Shape::Index> fileIndexes = file.indexes.value(table);
        for (const Shape::Index& i : ours.indexes.value(table)) {
            if (std::any_of(fileIndexes.begin(), fileIndexes.end(), [&](const Shape::Index& f) { return f.sameAs(i); }))
                continue;
            if (i.constraint) return QStringLiteral("数据表%1中缺少列%2上的唯一约束。").arg(table, i.columns);
            return QStringLiteral("数据表%1中缺少索引%2。").arg(table, i.name);
        }
    }
    *kind = FileKind::NotOurs;
    const auto notOurs = [](const QList<QPair<QString, QString>>& made, const QList<QPair<QString, QString>>& found) {
        for (const auto& f : found)
            if (!made.contains(f)) return f.first;
        return QString();
    };
    if (const QString t = notOurs(ours.triggers, file.triggers); !t.isEmpty())
        return QStringLiteral("文件中有本系统不建立的触发器%1。").arg(t);
    if (const QString v = notOurs(ours.views, file.views); !v.isEmpty())
        return QStringLiteral("文件中有本系统不建立的视图%1。").arg(v);
    return {};
}

// Whether `file` is a main database of this program (only read): a database
// that passes SQLite's integrity check and holds every table of the main schema at the
// migrations it records (an older backup lacks what later migrations add; opening it after
// the restore adds that). *detail says what is wrong.
FileKind examine(const QString& file, Why* detail) {
    static int serial = 0;
    const QString conn = QStringLiteral("restorecheck%1").arg(++serial);
    FileKind kind = FileKind::MainDatabase;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
        const auto failed = [&](const QSqlError& e) {
            // SQLITE_NOTADB: no database at all; anything else the file's damage.
            kind = (e.nativeErrorCode().toInt() & 0xff) == 26 ? FileKind::NotOurs : FileKind::Damaged;
            *detail = readError(e);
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
                if (problems.isEmpty()) {
                    kind = FileKind::NotOurs;
                    *detail = {QStringLiteral("文件不是数据库。"), {}};
                } else if (problems != QStringList{QStringLiteral("ok")}) {
                    // The check reports at most 100 problems.
                    kind = FileKind::Damaged;
                    *detail = {QStringLiteral("完整性检查发现%1处损坏。")
                                   .arg(problems.size() >= 100 ? QStringLiteral("100多") : QString::number(problems.size())),
                               problems.first()};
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
                    *detail = {QStringLiteral("文件中没有本系统主数据库的数据表。"), {}};
                }
            }
            if (kind == FileKind::MainDatabase) {
                QStringList missing;
                for (const QString& t : Schema::tablesAfter(DbTarget::Main, applied))
                    if (!tables.contains(t)) missing << t;
                if (!missing.isEmpty()) {
                    kind = FileKind::Damaged;
                    constexpr qsizetype kNamed = 5;
                    QString named = missing.mid(0, kNamed).join(QStringLiteral("、"));
                    if (missing.size() > kNamed) named += QStringLiteral("等%1个").arg(missing.size());
                    *detail = {QStringLiteral("文件中缺少数据表：") + named, {}};
                }
            }
            // A file that holds every table may still be of another shape: a column dropped, a
            // table made again of other columns, a trigger that empties a table on the next
            // save. It is compared with what the program's own migrations make.
            if (kind == FileKind::MainDatabase) {
                Shape ours, theirs;
                if (!referenceShape(applied, &ours) || !readShape(db, &theirs)) {
                    kind = FileKind::Damaged;
                    *detail = {QStringLiteral("文件中的数据表结构无法读取。"), {}};
                } else {
                    FileKind differs = FileKind::MainDatabase;
                    const QString difference = firstDifference(ours, theirs, &differs);
                    if (!difference.isEmpty()) {
                        kind = differs;
                        *detail = {difference, {}};
                    }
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
        return refusal(QStringLiteral("数据备份出错，请确定退出了所有应用程序！"), copyDetail(detail));
    if (!reopenError.isEmpty())
        return refusal(QStringLiteral("数据已备份，但数据库没能重新连接。"), copyDetail(reopenError));
    return {};
}

QString restoreFrom(const QString& fileText) {
    const QString file = fileText.trimmed();
    if (file.isEmpty() || !QFileInfo(file).isFile()) return QStringLiteral("以前备份的路径或文件找不到,不能恢复！");
    const QString notOurs = QStringLiteral("所选文件不是本系统的数据库备份，不能恢复！原有数据没有改变。");
    const QString damaged = QStringLiteral("所选备份文件已损坏或不完整，不能恢复！原有数据没有改变。");
    Why why;
    // Nothing is copied unless the file is a main database of this program.
    switch (examine(file, &why)) {
    case FileKind::MainDatabase:
        break;
    case FileKind::NotOurs:
        return refusal(notOurs, why);
    case FileKind::Damaged:
        return refusal(damaged, why);
    }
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
        return refusal(notOurs, copyDetail(detail));
    case Database::FileCopy::Damaged:
        return refusal(damaged, {QStringLiteral("文件中的数据已损坏，无法读取。"), detail});
    case Database::FileCopy::InUse:
    case Database::FileCopy::Failed:
        return refusal(QStringLiteral("出错!系统恢复数据时,应关闭所有数据表,建议您先退出本系统,再登录进行恢复!"),
                       copyDetail(detail));
    }
    if (!reopenError.isEmpty())
        return refusal(QStringLiteral("数据已恢复，但数据库没能重新连接。"), copyDetail(reopenError));
    return {};
}

}  // namespace Backup

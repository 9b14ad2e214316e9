// The program's own two connections, as its settings and its folder make them: the main
// database of the settings (the embedded file or the server) and the local work database.
// The data layer below takes the parameters of a connection from its caller.
#include "core/appconnections.h"

#include "core/apppaths.h"
#include "core/settings.h"

namespace Database {

ConnParams mainParamsFromSettings(const QString& server) {
    ConnParams p;
    p.kind = DbKind::Sqlite;
    p.sqliteFile = AppPaths::filePath(QStringLiteral("dat/jyclgl.db"));
    const TGlobal* s = TGlobal::instance();
    if (!s) return p;
    const QString kind = s->str_dbkind.trimmed();
    if (s->usesPostgres()) {
        p.kind = DbKind::Postgres;
        p.host = server.trimmed();
        bool ok = false;
        p.port = s->strdbport.trimmed().toInt(&ok);
        if (!ok || p.port <= 0 || p.port > 65535)
            p.problem = QStringLiteral("设置文件中的端口 strdbport=“%1” 不对，应是 1 到 65535 的数字。").arg(s->strdbport);
        p.user = s->strdblogin;
        p.password = s->str_pass;
        p.database = QStringLiteral("jyclgl");
    } else if (!kind.isEmpty() && kind.compare(QStringLiteral("sqlite"), Qt::CaseInsensitive) != 0) {
        p.problem = QStringLiteral("设置文件中的数据库类型 str_dbkind=“%1” 不对，只能是 sqlite 或 postgres。").arg(kind);
    }
    return p;
}

ConnParams localParams() {
    ConnParams p;
    p.kind = DbKind::Sqlite;
    p.sqliteFile = AppPaths::filePath(QStringLiteral("kvtDemo.db"));
    return p;
}

SeedValues mainSeedsFromSettings() {
    const TGlobal* s = TGlobal::instance();
    return {s ? s->str_adminpass : QString()};
}

bool openMain(const QString& server, QString* error) {
    return Schema::openMigrated(kMainDb, mainParamsFromSettings(server), error, mainSeedsFromSettings());
}

bool openLocal(QString* error) { return Schema::openMigrated(kLocalDb, localParams(), error); }

}  // namespace Database

void EnsureServerConnection() {
    const TGlobal* s = TGlobal::instance();
    Database::openMain(s ? s->str_server : QStringLiteral("0"));
}

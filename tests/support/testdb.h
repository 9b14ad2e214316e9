#pragma once
#include "core/db/database.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

// The PostgreSQL server the suite and the load programs run on: JYCLGL_TEST_PG_HOST, _PORT,
// _USER and _DB (scripts/test.sh sets them for its throwaway cluster).
inline ConnParams TestPgParams() {
    ConnParams p;
    p.kind = DbKind::Postgres;
    p.host = qEnvironmentVariable("JYCLGL_TEST_PG_HOST", QStringLiteral("127.0.0.1"));
    p.port = qEnvironmentVariable("JYCLGL_TEST_PG_PORT", QStringLiteral("5432")).toInt();
    p.user = qEnvironmentVariable("JYCLGL_TEST_PG_USER", QStringLiteral("postgres"));
    p.database = qEnvironmentVariable("JYCLGL_TEST_PG_DB", QStringLiteral("jyclgl"));
    return p;
}

// Runs one statement on that server outside the program's connections (creating and
// dropping the schema of a test). Returns the error text, empty on success.
inline QString TestPgAdminExec(const QString& sql) {
    const QString name = QStringLiteral("test_admin");
    QString error;
    for (int attempt = 0; attempt < 2; ++attempt) {   // the server may have restarted meanwhile
        QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                       : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        if (!db.isOpen()) {
            const ConnParams p = TestPgParams();
            db.setHostName(p.host);
            db.setPort(p.port);
            db.setUserName(p.user);
            db.setDatabaseName(p.database);
            if (!db.open()) return QStringLiteral("cannot reach the test PostgreSQL server: ") + db.lastError().text();
            QSqlQuery(db).exec(QStringLiteral("set client_min_messages to warning"));
        }
        QSqlQuery q(db);
        if (q.exec(sql)) return {};
        error = q.lastError().text();
        q = QSqlQuery(db);
        if (q.exec(QStringLiteral("select 1"))) break;   // the statement itself failed
        db.close();
    }
    return error;
}

#pragma once
// The suite's throwaway PostgreSQL cluster, stopped and started through the script that
// JYCLGL_TEST_PG_CTL names (start|stop|restart). A fixture that stopped it calls
// startIfDown() in its TearDown, so the next test finds the server running.
#include "core/db/database.h"

#include <QByteArray>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <gtest/gtest.h>

class TestServer {
public:
    static bool configured() { return !qEnvironmentVariableIsEmpty("JYCLGL_TEST_PG_CTL"); }
    void control(const char* what) {
        const int rc = QProcess::execute(qEnvironmentVariable("JYCLGL_TEST_PG_CTL"), {QString::fromLatin1(what)});
        ASSERT_EQ(rc, 0) << what;
        m_down = QByteArray(what) == "stop";
    }
    void startIfDown() {
        if (m_down) control("start");
    }
    // Every commit of the cluster waits for a standby that never comes (as a commit waits
    // for a stalled disk): the server takes the commit and does not answer. Undone by false.
    static void hangCommits(bool on) {
        const ConnParams p = Database::params(kMainDb);
        {
            // A connection of its own, outside the program's: it must not wait for a commit.
            QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "admin");
            db.setHostName(p.host);
            db.setPort(p.port);
            db.setDatabaseName(p.database);
            db.setUserName(p.user);
            db.setPassword(p.password);
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(on ? "alter system set synchronous_standby_names = 'nosuchstandby'"
                                  : "alter system reset synchronous_standby_names"))
                << q.lastError().text().toStdString();
            ASSERT_TRUE(q.exec("select pg_reload_conf()"));
            // The server takes the new setting in its own time.
            ASSERT_TRUE(q.exec("select pg_sleep(0.5)"));
            db.close();
        }
        QSqlDatabase::removeDatabase("admin");
    }

private:
    bool m_down = false;
};

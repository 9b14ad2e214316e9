/*
 * Checks an operator's password against userk and fills the session values from the same table.
 * The main connection must be open first, then checkOperator decides, and startSession reads the
 * row again by code, so nothing is carried over between the two. Two replaceable functions, kept
 * for the whole process, supply the connection parameters and the start-of-session work.
 */
#include "core/login.h"

#include "core/appconnections.h"
#include "core/passwords.h"
#include "core/query.h"
#include "core/rights.h"
#include "core/session.h"

#include <QDateTime>

namespace {
std::function<ConnParams(const QString&)> g_params;
std::function<void()> g_startWork;
}

namespace Login {

Check checkOperator(const QString& code, const QString& password) {
    Query q;
    q.sql(QStringLiteral("select * from userk where dm=:tj1 ")).bind(QStringLiteral("tj1"), code).open();
    if (q.isEmpty()) return Check::UnknownOperator;
    const QString stored = q.str(QStringLiteral("pd"));
    if (!Passwords::verify(password, stored)) return Check::WrongPassword;
    if (Passwords::needsRehash(stored)) {
        // The new hash can be made only here, where the typed password has just been proved right.
        // The row is addressed by its iid, so no other operator's password changes.
        Query()
            .sql(QStringLiteral("update userk set pd= :pd where iid= :iid"))
            .bind(QStringLiteral("pd"), Passwords::hash(password))
            .bind(QStringLiteral("iid"), q.integer(QStringLiteral("iid")))
            .exec();
    }
    return Check::Ok;
}

void startSession(const QString& code) {
    Query q;
    q.sql(QStringLiteral("select * from userk where dm=:tj1 ")).bind(QStringLiteral("tj1"), code).open();
    if (q.isEmpty()) return;

    // Menu items added since the database was made get their rights rows.
    Rights::syncCatalogue();

    // The subsystems' start-of-session work (vehicle states, ended leave) changes together
    // or not at all.
    if (g_startWork) {
        // An exception from the work or the commit leaves the function before the login values
        // below are set, so the session keeps its former ones.
        Transaction tx;
        g_startWork();
        tx.commit();
    }

    SessionUserCode = q.str(QStringLiteral("dm"));
    SessionUserId = q.str(QStringLiteral("userid"));
    SessionUserName = q.str(QStringLiteral("loginuser"));
    SessionModifyRight = q.str(QStringLiteral("qxsm"));
    SessionFleet = q.str(QStringLiteral("grant1"));

    // The login values are already in place, so a DbError from this query does not undo the login.
    try {
        Query c;
        c.sql(QStringLiteral("select * from cl_sygsmcb ")).open();
        if (!c.isEmpty()) CompanyName = c.str(QStringLiteral("gsmc"));
    } catch (const DbError&) {
        // The company name is optional: a missing row leaves it as it was.
    }
}

bool openMainDatabase(const QString& server, QString* error) {
    // The old connection is closed before the new one is tried, so a failed open does not fall
    // back to the former server.
    Database::close(kMainDb);
    const ConnParams p = g_params ? g_params(server) : Database::mainParamsFromSettings(server);
    return Schema::openMigrated(kMainDb, p, error, Database::mainSeedsFromSettings());
}

void setSessionStartWork(std::function<void()> work) { g_startWork = std::move(work); }

void setConnectionParams(std::function<ConnParams(const QString& server)> params) { g_params = std::move(params); }

}  // namespace Login

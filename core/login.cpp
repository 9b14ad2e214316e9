#include "core/login.h"

#include "core/passwords.h"
#include "core/query.h"
#include "core/session.h"

#include <QDateTime>

namespace {
std::function<ConnParams(const QString&)> g_params;
}

void FreeVehicleAfterLeave(const QString& plate) {
    Query()
        .sql(QStringLiteral("update cl_cldab set dqzt= :free where cphm= :cphm and dqzt= :held and not exists "
                            "(select iid from cl_bsjb where cphm= :cphm2 and wjbz= :open)"))
        .bind(QStringLiteral("free"), QStringLiteral("可用"))
        .bind(QStringLiteral("cphm"), plate)
        .bind(QStringLiteral("held"), QStringLiteral("其它"))
        .bind(QStringLiteral("cphm2"), plate)
        .bind(QStringLiteral("open"), QStringLiteral("否"))
        .exec();
}

void CloseFinishedLeave(const QDateTime& registeredFrom, const QDateTime& registeredTo) {
    Transaction tx;
    Query sel;
    sel.sql(QStringLiteral("select * from cl_bsjb where jssj< :rq0 and wjbz= :wjbz "))
        .bind(QStringLiteral("rq0"), QDateTime::currentDateTime())
        .bind(QStringLiteral("wjbz"), QStringLiteral("否"));
    if (registeredFrom.isValid()) sel.add(QStringLiteral(" and drq>= :drq0 ")).bind(QStringLiteral("drq0"), registeredFrom);
    if (registeredTo.isValid()) sel.add(QStringLiteral(" and drq<= :drq1 ")).bind(QStringLiteral("drq1"), registeredTo);
    sel.add(QStringLiteral(" order by iid")).open();
    Query upd;
    for (sel.first(); !sel.eof(); sel.next()) {
        upd.sql(QStringLiteral("update cl_bsjb set wjbz= :wjbz where iid= :iid "))
            .bind(QStringLiteral("wjbz"), QStringLiteral("是"))
            .bind(QStringLiteral("iid"), sel.integer(QStringLiteral("iid")))
            .exec();
        FreeVehicleAfterLeave(sel.str(QStringLiteral("cphm")));
    }
    sel.close();
    tx.commit();
}

namespace Login {

Check checkOperator(const QString& code, const QString& password) {
    Query q;
    q.sql(QStringLiteral("select * from userk where dm=:tj1 ")).bind(QStringLiteral("tj1"), code).open();
    if (q.isEmpty()) return Check::UnknownOperator;
    const QString stored = q.str(QStringLiteral("pd"));
    if (!Passwords::verify(password, stored)) return Check::WrongPassword;
    if (Passwords::needsRehash(stored)) {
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

    // The vehicle states and the leave close-out change together or not at all.
    Transaction tx;
    Query().sql(QStringLiteral("update cl_cldab set dqzt= :dqzt ")).bind(QStringLiteral("dqzt"), QStringLiteral("可用")).exec();
    CloseFinishedLeave();
    tx.commit();

    SessionUserCode = q.str(QStringLiteral("dm"));
    SessionUserId = q.str(QStringLiteral("userid"));
    SessionUserName = q.str(QStringLiteral("loginuser"));
    SessionModifyRight = q.str(QStringLiteral("qxsm"));
    SessionFleet = q.str(QStringLiteral("grant1"));

    Query f;
    f.sql(QStringLiteral("select * from cl_sscdb order by iid")).open();
    if (!f.isEmpty()) CurrentFleet = f.str(QStringLiteral("sscd"));

    try {
        Query c;
        c.sql(QStringLiteral("select * from cl_sygsmcb ")).open();
        if (!c.isEmpty()) CompanyName = c.str(QStringLiteral("gsmc"));
    } catch (const DbError&) {
        // The company name is optional: a missing row leaves it as it was.
    }
}

bool openMainDatabase(const QString& server, QString* error) {
    Database::close(kMainDb);
    const ConnParams p = g_params ? g_params(server) : Database::mainParamsFromSettings(server);
    return Database::open(kMainDb, p, error);
}

void setConnectionParams(std::function<ConnParams(const QString& server)> params) { g_params = std::move(params); }

}  // namespace Login

#include "records/leave.h"

#include "core/query.h"

#include <QDateTime>

void CloseFinishedLeave() {
    Transaction tx;
    Query sel;
    sel.sql(QStringLiteral("select * from cl_bsjb where jssj< :rq0 and wjbz= :wjbz "))
        .bind(QStringLiteral("rq0"), QDateTime::currentDateTime())
        .bind(QStringLiteral("wjbz"), QStringLiteral("否"))
        .open();
    Query upd;
    for (sel.first(); !sel.eof(); sel.next()) {
        upd.sql(QStringLiteral("update cl_bsjb set wjbz= :wjbz where iid= :iid "))
            .bind(QStringLiteral("wjbz"), QStringLiteral("是"))
            .bind(QStringLiteral("iid"), sel.integer(QStringLiteral("iid")))
            .exec();
        upd.sql(QStringLiteral("update cl_cldab set dqzt= :dqzt where cphm= :cphm "))
            .bind(QStringLiteral("dqzt"), QStringLiteral("可用"))
            .bind(QStringLiteral("cphm"), sel.str(QStringLiteral("cphm")))
            .exec();
    }
    sel.close();
    tx.commit();
}

/*
 * Reads, checks and writes the company name and the reminder days. SaveCompanyRow does no checking
 * of its own, so a caller runs CheckCompanyRow first and saves only when it answers with an empty
 * text.
 */
#include "system/company.h"

#include "core/db/database.h"
#include "core/query.h"
#include "core/textlimits.h"

CompanyRow LoadCompanyRow() {
    Query q;
    q.sql(QStringLiteral("select * from cl_sygsmcb ")).open();
    if (q.isEmpty()) return {};
    return {q.str(QStringLiteral("gsmc")), q.str(QStringLiteral("fzr"))};
}

QString CheckCompanyRow(const CompanyRow& row) {
    if (!row.fzr.isEmpty()) {
        bool ok = false;
        const int days = row.fzr.toInt(&ok);
        // ok is false for a text such as "5a" and for a number too large for an int. 3650 still
        // passes, 3651 is refused.
        if (!ok || days < 0 || days > kMaxReminderDays)
            return QStringLiteral("提前提醒天数必须是0到%1之间的整数！").arg(kMaxReminderDays);
    }
    return TooLongMessage(QStringLiteral("cl_sygsmcb"), {{QStringLiteral("gsmc"), QStringLiteral("单位名称"), row.gsmc}});
}

void SaveCompanyRow(const CompanyRow& row) {
    Transaction tx;
    Query q;
    q.sql(QStringLiteral("update  cl_sygsmcb set gsmc= :gsmc,fzr= :fzr  "))
        .bind(QStringLiteral("gsmc"), row.gsmc)
        .bind(QStringLiteral("fzr"), row.fzr);
    // A count of 0 from the update means there was no row to change.
    if (q.exec() == 0) {
        // An emptied database has no company row: the save creates it.
        q.sql(QStringLiteral("insert into cl_sygsmcb(gsmc,fzr) values(:gsmc,:fzr)"))
            .bind(QStringLiteral("gsmc"), row.gsmc)
            .bind(QStringLiteral("fzr"), row.fzr)
            .exec();
    }
    tx.commit();
}

/*
 * Keeps one table of distinct memo texts: storing checks before inserting, searching leaves its
 * result open in the caller's query, and deleting goes by row id.
 */
#include "finance/memotexts.h"

#include "core/tablewrite.h"

namespace MemoTexts {

void store(const QString& memo, const QString& connection) {
    if (memo.isEmpty()) return;
    Query q(connection);
    q.sql(QStringLiteral("select count(*) as expr1000 from x_zyb where zymc= :zymc "))
        .bind(QStringLiteral("zymc"), memo)
        .open();
    if (q.integer(QStringLiteral("expr1000")) > 0) return;
    // The count above can be outdated by now: if two workstations both count 0, both insert, and
    // the second one's unique violation is swallowed here while other database errors go on.
    try {
        InsertRow(QStringLiteral("x_zyb"), {{QStringLiteral("zymc"), memo}}, connection);
    } catch (const DbError& e) {
        // The unique index: the same text was stored meanwhile.
        if (!e.isUniqueViolation()) throw;
    }
}

void find(Query& qzy, const QString& text, Master::Match match) {
    qzy.sql(QStringLiteral("select * from x_zyb where zymc like :zymc order by zymc"))
        .bind(QStringLiteral("zymc"), Master::Pattern(text, match))
        .open();
}

void remove(qint64 iid) {
    Query().sql(QStringLiteral("delete from x_zyb where iid= :iid")).bind(QStringLiteral("iid"), iid).exec();
}

}  // namespace MemoTexts

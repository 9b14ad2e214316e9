#include "core/tablewrite.h"

#include "core/query.h"

#include <QSqlError>
#include <QSqlQuery>

#include <QStringList>

namespace {

// " where k1= :k0 and k2= :k1" with the keys bound.
void addKeys(Query& q, const ColumnValues& keys) {
    if (keys.isEmpty()) throw DbError(QStringLiteral("内部错误：没有给出行的条件。"));
    QStringList conds;
    for (int i = 0; i < keys.size(); ++i) conds << QStringLiteral("%1= :k%2").arg(keys.at(i).first).arg(i);
    q.add(QStringLiteral(" where ") + conds.join(QStringLiteral(" and ")));
    for (int i = 0; i < keys.size(); ++i) q.bind(QStringLiteral("k%1").arg(i), keys.at(i).second);
}

}  // namespace

qint64 InsertRow(const QString& table, const ColumnValues& values, const QString& connection) {
    QStringList names, params;
    for (int i = 0; i < values.size(); ++i) {
        names << values.at(i).first;
        params << QStringLiteral(":v%1").arg(i);
    }
    Query q(connection);
    q.sql(QStringLiteral("insert into %1(%2) values(%3)").arg(table, names.join(u','), params.join(u',')));
    for (int i = 0; i < values.size(); ++i) q.bind(QStringLiteral("v%1").arg(i), values.at(i).second);
    return q.insertReturningId();
}

void InsertRows(const QString& table, const QStringList& columns, const QList<QVariantList>& rows,
                const QString& connection) {
    if (rows.isEmpty()) return;
    // One statement prepared once and run for every row: a long list costs one parse.
    const DbKind kind = Database::kind(connection);
    QStringList marks;
    for (int c = 0; c < columns.size(); ++c) marks << QStringLiteral("?");
    QSqlQuery q(Database::handle(connection));
    const auto fail = [&] {
        throw DbError(QStringLiteral("写入%1失败。\n详细信息：%2").arg(table, Dialect::describe(q.lastError())),
                      Dialect::isBusy(q.lastError(), kind) ? DbError::Kind::Busy : DbError::Kind::Other);
    };
    if (!q.prepare(Dialect::statement(
            QStringLiteral("insert into %1(%2) values(%3)").arg(table, columns.join(u','), marks.join(u',')), kind)))
        fail();
    for (const QVariantList& row : rows) {
        for (int c = 0; c < columns.size(); ++c) q.bindValue(c, Dialect::toDb(row.value(c), kind));
        if (!q.exec()) fail();
    }
}

int UpdateRows(const QString& table, const ColumnValues& values, const ColumnValues& keys, const QString& connection) {
    QStringList sets;
    for (int i = 0; i < values.size(); ++i) sets << QStringLiteral("%1= :v%2").arg(values.at(i).first).arg(i);
    Query q(connection);
    q.sql(QStringLiteral("update %1 set %2").arg(table, sets.join(u',')));
    for (int i = 0; i < values.size(); ++i) q.bind(QStringLiteral("v%1").arg(i), values.at(i).second);
    addKeys(q, keys);
    return q.exec();
}

int DeleteRows(const QString& table, const ColumnValues& keys, const QString& connection) {
    Query q(connection);
    q.sql(QStringLiteral("delete from %1").arg(table));
    addKeys(q, keys);
    return q.exec();
}

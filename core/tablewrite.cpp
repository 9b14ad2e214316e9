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
    RowInserter inserter(table, columns, connection);
    for (const QVariantList& row : rows) inserter.insert(row);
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

struct RowInserter::Prepared {
    QSqlQuery q;
    QString sql;
    DbKind kind;
    bool prepared = false;
};

RowInserter::RowInserter(const QString& table, const QStringList& columns, const QString& connection)
    : m_p(new Prepared{QSqlQuery(Database::handle(connection)), {}, Database::kind(connection)}) {
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
    m_p->sql = Dialect::statement(
        QStringLiteral("insert into %1(%2) values(%3)").arg(table, columns.join(u','), marks.join(u',')), m_p->kind);
}

RowInserter::~RowInserter() { delete m_p; }

void RowInserter::insert(const QVariantList& values) {
    QSqlQuery& q = m_p->q;
    if (!m_p->prepared) {
        if (!q.prepare(m_p->sql)) throw DbError(QStringLiteral("数据库错误：") + q.lastError().text());
        m_p->prepared = true;
    }
    for (int i = 0; i < values.size(); ++i) q.bindValue(i, Dialect::toDb(values.at(i), m_p->kind));
    if (!q.exec())
        throw DbError(QStringLiteral("数据库错误：") + q.lastError().text(),
                      Dialect::isUniqueViolation(q.lastError(), m_p->kind) ? DbError::Kind::UniqueViolation
                                                                           : DbError::Kind::Other);
}


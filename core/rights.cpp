/*
 * Keeps the operators' menu rights as rows of yhqxb, and the catalogue of what can be granted in
 * fcd (groups) and scd (their sub-functions). The reading functions share one loop that maps the
 * differing column names onto Function. Functions that grant several rights open a Transaction
 * around all their steps, and grant opens its own within it. syncCatalogue brings the catalogue up
 * to the main menu, and repairAdministratorRights puts back three rights the administrator must
 * hold.
 */
#include "core/rights.h"

#include "core/db/database.h"
#include "core/mainmenu.h"
#include "core/query.h"
#include "core/session.h"

#include <QSet>

bool IsAdministrator() { return SessionUserCode.toUpper() == QStringLiteral("ADMIN"); }

bool HasModifyRight() { return SessionModifyRight != QStringLiteral("无"); }

namespace Rights {

namespace {

// Expects a query that is already open, and keeps its row order. With an empty groupField, as for
// groups and rights, each entry becomes its own group.
QList<Function> read(Query& q, const QString& nameField, const QString& captionField, const QString& groupField) {
    QList<Function> out;
    for (q.first(); !q.eof(); q.next()) {
        Function f;
        f.iid = q.integer(QStringLiteral("iid"));
        f.name = q.str(nameField);
        f.caption = q.str(captionField);
        f.group = groupField.isEmpty() ? f.name : q.str(groupField);
        out << f;
    }
    return out;
}

// Does not look for an existing row: callers first delete or count, or the operator would hold the
// function twice. The query passed in is given a new statement.
void insertRight(Query& q, const QString& user, const QString& name, const QString& caption) {
    q.sql(QStringLiteral("insert into yhqxb(loginuser,funcename,funccname) values(:t0,:t1,:t2)"))
        .bind(QStringLiteral("t0"), user)
        .bind(QStringLiteral("t1"), name)
        .bind(QStringLiteral("t2"), caption)
        .exec();
}

}  // namespace

QList<Function> groups() {
    Query q;
    q.sql(QStringLiteral("select * from fcd order by iid")).open();
    return read(q, QStringLiteral("ownerename"), QStringLiteral("ownercname"), {});
}

QList<Function> subFunctions(const QString& group) {
    Query q;
    q.sql(QStringLiteral("select * from scd where ownerename= :g order by iid")).bind(QStringLiteral("g"), group).open();
    return read(q, QStringLiteral("funcename"), QStringLiteral("funccname"), QStringLiteral("ownerename"));
}

QList<Function> rightsOf(const QString& userCode) {
    Query q;
    q.sql(QStringLiteral("select * from yhqxb where loginuser= :tj order by iid")).bind(QStringLiteral("tj"), userCode).open();
    return read(q, QStringLiteral("funcename"), QStringLiteral("funccname"), {});
}

QStringList grantedNames(const QString& userCode) {
    QStringList out;
    for (const Function& f : rightsOf(userCode)) out << f.name;
    return out;
}

// Deleting first means that granting again leaves one row and refreshes its caption. The old row
// is gone, so an iid read earlier may no longer serve for revoke.
void grant(const QString& userCode, const QString& name, const QString& caption) {
    Transaction tx;
    Query q;
    q.sql(QStringLiteral("delete from yhqxb where funcename=:fdde and loginuser= :user"))
        .bind(QStringLiteral("fdde"), name)
        .bind(QStringLiteral("user"), userCode)
        .exec();
    insertRight(q, userCode, name, caption);
    tx.commit();
}

// A right row does not record its group, so the group needs a row of its own beside those of its
// sub-functions.
void grantGroup(const QString& userCode, const Function& group) {
    Transaction tx;
    grant(userCode, group.name, group.caption);
    for (const Function& sub : subFunctions(group.name)) grant(userCode, sub.name, sub.caption);
    tx.commit();
}

// Other sub-functions of the group that the operator already holds are not touched.
void grantSubFunction(const QString& userCode, const Function& group, const Function& sub) {
    Transaction tx;
    grant(userCode, group.name, group.caption);
    grant(userCode, sub.name, sub.caption);
    tx.commit();
}

// The code is trimmed for both the delete and the inserts, so they concern the same operator. As
// all rows are cleared at once, insertRight is enough and grant's delete for each function is not
// needed.
void grantAll(const QString& userCode) {
    const QString user = userCode.trimmed();
    Transaction tx;
    Query q;
    q.sql(QStringLiteral("delete from yhqxb where loginuser=:swqdqq")).bind(QStringLiteral("swqdqq"), user).exec();
    const QList<Function> gs = groups();
    for (const Function& g : gs) insertRight(q, user, g.name, g.caption);
    // A second query is needed because q runs the inserts while this one is still being read.
    Query s;
    s.sql(QStringLiteral("select * from scd order by iid")).open();
    for (s.first(); !s.eof(); s.next())
        insertRight(q, user, s.str(QStringLiteral("funcename")), s.str(QStringLiteral("funccname")));
    tx.commit();
}

// Deletes this one row; revoking a group leaves the rows of its sub-functions in place.
void revoke(qint64 rightIid) {
    Query().sql(QStringLiteral("delete from yhqxb where iid= :iid")).bind(QStringLiteral("iid"), rightIid).exec();
}

void revokeAll(const QString& userCode) {
    Query().sql(QStringLiteral("delete from yhqxb where loginuser=:ssw2")).bind(QStringLiteral("ssw2"), userCode).exec();
}

int syncCatalogue() {
    int added = 0;
    Transaction tx;
    // Taken before the catalogue is read: otherwise two workstations could both find an item
    // missing and both insert it.
    Database::holdLock(kMainDb, QStringLiteral("rights:catalogue"));
    QSet<QString> menus, items;
    for (const Function& f : groups()) menus.insert(f.name);
    Query q;
    // Item names are compared over the whole of scd, so an item already listed under another group
    // is not added again.
    q.sql(QStringLiteral("select funcename from scd")).open();
    for (q.first(); !q.eof(); q.next()) items.insert(q.str(QStringLiteral("funcename")));
    Query w;
    for (const MainMenu& menu : MainMenuLayout()) {
        // A menu that is not governed is skipped together with its items.
        if (!menu.governed) continue;
        if (!menus.contains(menu.name)) {
            w.sql(QStringLiteral("insert into fcd (ownerename, ownercname) values (:n, :c)"))
                .bind(QStringLiteral("n"), menu.name)
                .bind(QStringLiteral("c"), menu.caption)
                .exec();
            // The administrator is granted only what is added here; a right missing for an older
            // catalogue row is not restored.
            grant(kAdminCode, menu.name, menu.caption);
            ++added;
        }
        for (const MainMenuItem& item : menu.items) {
            if (items.contains(item.name)) continue;
            w.sql(QStringLiteral("insert into scd (ownerename, funcename, funccname) values (:o, :n, :c)"))
                .bind(QStringLiteral("o"), menu.name)
                .bind(QStringLiteral("n"), item.name)
                .bind(QStringLiteral("c"), item.caption)
                .exec();
            grant(kAdminCode, item.name, item.caption);
            // Menus and items both count: a new menu with three new items adds 4.
            ++added;
        }
    }
    tx.commit();
    return added;
}

int repairAdministratorRights() {
    static const QList<QPair<QString, QString>> needed = {
        {QStringLiteral("m_xtwh"), QStringLiteral("系统维护")},
        {QStringLiteral("s_czygl"), QStringLiteral("操作员管理")},
        {QStringLiteral("s_sqgl"), QStringLiteral("操作授权管理")},
    };
    int added = 0;
    Transaction tx;
    Query q;
    for (const auto& [name, caption] : needed) {
        q.sql(QStringLiteral("select count(*) as expr1001 from yhqxb where loginuser= :t0 and funcename= :t1"))
            .bind(QStringLiteral("t0"), kAdminCode)
            .bind(QStringLiteral("t1"), name)
            .open();
        // Rows already there keep their iid and caption, unlike with grant, so a second run
        // changes nothing and returns 0.
        if (q.integer(QStringLiteral("expr1001")) == 0) {
            insertRight(q, kAdminCode, name, caption);
            ++added;
        }
    }
    tx.commit();
    return added;
}

}  // namespace Rights

/*
 * Creates the main database's user, rights and company tables and fills them with the rows a new
 * database starts with. coreSchema lists three migrations, each with its DDL and a seed function
 * that runs on the given connection. The first two seeds depend on each other through the login
 * name: the grants are stored under admin, the loginuser of the row seedAdministrator inserts.
 * coreLocalSchema hands over an empty list for the local database.
 */
#include "core/core_schema.h"

#include "core/mainmenu.h"
#include "core/passwords.h"
#include "core/query.h"
#include "core/settings.h"

#include <QRegularExpression>

namespace {

// The administrator row of a new database; its password is the one handed in, the setting
// str_adminpass. One the login cannot take (empty, as when its sealed value could not be
// opened, or not 1 to 7 digits) gives the setting's default "1" instead.
void seedAdministrator(const QString& conn, const SeedValues& values) {
    static const QRegularExpression usable(QStringLiteral("^[0-9]{1,7}$"));
    // Trimming comes first, so 0123 with spaces around it is kept as 0123, leading zero included,
    // while 12345678 (eight digits) or 12a gives way to the default.
    QString initial = values.adminPassword.trimmed();
    if (!usable.match(initial).hasMatch()) initial = TGlobal::defaultOf(QStringLiteral("str_adminpass"));
    // pd receives the result of Passwords::hash, not the digits. The unique indexes on dm and
    // userid refuse a second such row.
    Query(conn)
        .sql(QStringLiteral("insert into userk (dm, loginuser, pd, grant1, userid, yfjejx, qxsm) "
                            "values (:dm, :loginuser, :pd, :grant1, :userid, 0, :qxsm)"))
        .bind(QStringLiteral("dm"), QStringLiteral("admin"))
        .bind(QStringLiteral("loginuser"), QStringLiteral("admin"))
        .bind(QStringLiteral("pd"), Passwords::hash(initial))
        .bind(QStringLiteral("grant1"), QStringLiteral("管理所有车队"))
        .bind(QStringLiteral("userid"), QStringLiteral("001"))
        .bind(QStringLiteral("qxsm"), QStringLiteral("有"))
        .exec();
}

// The rights catalogue: one fcd row per governed top-level menu and one scd row per item
// of those menus, named like the main window's menu objects. The administrator starts
// with every function granted.
void seedRightsCatalogue(const QString& conn, const SeedValues&) {
    // One Query serves all the inserts, the lambda's included, so each must be executed before the
    // next sql() replaces its text.
    Query q(conn);
    auto grantAdmin = [&](const QString& name, const QString& caption) {
        q.sql(QStringLiteral("insert into yhqxb (loginuser, funcename, funccname) values (:u, :n, :c)"))
            .bind(QStringLiteral("u"), QStringLiteral("admin"))
            .bind(QStringLiteral("n"), name)
            .bind(QStringLiteral("c"), caption)
            .exec();
    };
    for (const MainMenu& menu : MainMenuLayout()) {
        // Skipping here passes over the menu's items too, so it yields no row in fcd, scd or
        // yhqxb.
        if (!menu.governed) continue;
        q.sql(QStringLiteral("insert into fcd (ownerename, ownercname) values (:n, :c)"))
            .bind(QStringLiteral("n"), menu.name)
            .bind(QStringLiteral("c"), menu.caption)
            .exec();
        // The menu itself is granted beside its items, in the same yhqxb columns: a governed menu
        // with three items gives one fcd row, three scd rows and four grants.
        grantAdmin(menu.name, menu.caption);
        for (const MainMenuItem& item : menu.items) {
            q.sql(QStringLiteral("insert into scd (ownerename, funcename, funccname) values (:o, :n, :c)"))
                .bind(QStringLiteral("o"), menu.name)
                .bind(QStringLiteral("n"), item.name)
                .bind(QStringLiteral("c"), item.caption)
                .exec();
            grantAdmin(item.name, item.caption);
        }
    }
}

}  // namespace

SchemaModule coreSchema() {
    return {QStringLiteral("core"), DbTarget::Main, [] {
                std::vector<Migration> m;
                // userid is unique but, unlike dm, may be null. Dialect::ddl leaves decimal(19,4)
                // alone, so both backends get it as written.
                m.push_back({QStringLiteral("core.0001.userk"),
                             {QStringLiteral("create table userk (iid IDENTITY, dm text(7) not null, "
                                             "loginuser text(10), pd text(128), grant1 text(50), userid text(3), "
                                             "yfjejx decimal(19,4), qxsm text(220))"),
                              QStringLiteral("create unique index userk_dm on userk (dm)"),
                              QStringLiteral("create unique index userk_userid on userk (userid)")},
                             seedAdministrator});
                // An scd row refers to its menu by the text in ownerename, with no foreign key, so
                // the seed must write the same menu.name to both tables. The yhqxb index is not
                // unique because one user holds many grants.
                m.push_back({QStringLiteral("core.0002.rights"),
                             {QStringLiteral("create table fcd (iid IDENTITY, ownerename text(50), ownercname text(50))"),
                              QStringLiteral("create table scd (iid IDENTITY, ownerename text(50), funcename text(50), "
                                             "funccname text(50))"),
                              QStringLiteral("create table yhqxb (iid IDENTITY, loginuser text(20), funcename text(50), "
                                             "funccname text(50))"),
                              QStringLiteral("create index yhqxb_loginuser on yhqxb (loginuser)")},
                             seedRightsCatalogue});
                m.push_back({QStringLiteral("core.0003.cl_sygsmcb"),
                             {QStringLiteral("create table cl_sygsmcb (iid IDENTITY, gsmc text(100), fzr text(20))")},
                             [](const QString& conn) {
                                 // fzr is a text column, so the ten days are bound as text.
                                 Query(conn)
                                     .sql(QStringLiteral("insert into cl_sygsmcb (gsmc, fzr) values (:gsmc, :fzr)"))
                                     .bind(QStringLiteral("gsmc"), QString(""))
                                     .bind(QStringLiteral("fzr"), QStringLiteral("10"))
                                     .exec();
                             }});
                return m;
            }};
}

SchemaModule coreLocalSchema() {
    return {QStringLiteral("core.local"), DbTarget::Local, [] {
                std::vector<Migration> m;
                return m;
            }};
}

#include "support/fixtures.h"

#include "core/query.h"

void EnsureFixtureTable(const QString& createStatement) {
    QString s = createStatement;
    s.replace(QStringLiteral("create table "), QStringLiteral("create table if not exists "));
    Query().sql(Dialect::ddl(s, Database::kind(kMainDb))).exec();
}

void AddVehicle(const QString& plate, const QString& fleet) {
    EnsureFixtureTable(QStringLiteral("create table cl_cldab (iid IDENTITY, cphm text(50), sscd text(50))"));
    Query()
        .sql(QStringLiteral("insert into cl_cldab (cphm, sscd) values (:cphm, :sscd)"))
        .bind(QStringLiteral("cphm"), plate)
        .bind(QStringLiteral("sscd"), fleet)
        .exec();
}

void EnsureEmployee(const QString& name) {
    EnsureFixtureTable(QStringLiteral("create table cl_ygb (iid IDENTITY, ygxm text(50))"));
    Query().sql(QStringLiteral("insert into cl_ygb (ygxm) values (:n)")).bind(QStringLiteral("n"), name).exec();
}

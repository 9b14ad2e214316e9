/*
 * Inserts one fixture row per call through bound parameters, so names with quotes or Chinese text
 * need no escaping; columns not named keep the table's defaults.
 */
#include "support/fixtures.h"

#include "core/query.h"

void AddVehicle(const QString& plate, const QString& fleet) {
    Query()
        .sql(QStringLiteral("insert into cl_cldab (cphm, sscd) values (:cphm, :sscd)"))
        .bind(QStringLiteral("cphm"), plate)
        .bind(QStringLiteral("sscd"), fleet)
        .exec();
}

void AddEmployee(const QString& name) {
    Query().sql(QStringLiteral("insert into cl_ygb (ygxm) values (:n)")).bind(QStringLiteral("n"), name).exec();
}

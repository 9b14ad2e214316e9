/*
 * Finds a vehicle's fleet by its plate in cl_cldab and hands that lookup to the record rules.
 */
#include "masterdata/masterrules.h"

namespace Master {

QString VehicleFleet(const QString& plate, const QString& connection) {
    Query q(connection);
    q.sql(QStringLiteral("select sscd from cl_cldab where cphm= :cphm ")).bind(QStringLiteral("cphm"), plate).open();
    return q.isEmpty() ? QString() : q.str(QStringLiteral("sscd"));
}

void RegisterVehicleFleets() {
    // The lambda takes only the plate, so the lookup runs on the default connection, kMainDb.
    setPlateFleet([](const QString& plate) { return VehicleFleet(plate); });
}

}  // namespace Master

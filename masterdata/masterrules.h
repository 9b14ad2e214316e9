#pragma once
#include "core/recordrules.h"

// The master data's part of the record rules: the fleet of a vehicle from its archive.
namespace Master {

// The fleet of a vehicle (cl_cldab.sscd), empty when the plate is not in the archive.
QString VehicleFleet(const QString& plate, const QString& connection = kMainDb);

// Gives the record rules (core/recordrules.h) the fleet of a record's vehicle.
void RegisterVehicleFleets();

}  // namespace Master

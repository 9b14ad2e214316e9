#pragma once
#include <QString>

// Tables that other subsystems own, created with the columns a test needs when the
// schema of the running program does not create them (yet).
void EnsureFixtureTable(const QString& createStatement);

// cl_cldab with plate and fleet, and one vehicle.
void AddVehicle(const QString& plate, const QString& fleet);

// cl_ygb with one employee name.
void EnsureEmployee(const QString& name);

#pragma once
#include <QString>

// Rows of other subsystems' tables that the reminder tests need.
void AddVehicle(const QString& plate, const QString& fleet);
void AddEmployee(const QString& name);

#pragma once
#include "core/duerows.h"

// What the master data rules hand the shell, without widgets (collected by app/subsystemrules.cpp,
// so that code without windows gets them too): its schemas, its document-number series, its due tables and their reminder rows.
void RegisterMasterdataRules();

namespace DueRows {
const Table& drivingLicence();     // cl_jzdqb, Nsrq / cxNsrq, keyed by the licence number Jsybh
}

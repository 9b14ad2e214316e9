#pragma once
#include "core/duerows.h"

// What the vehicle records rules hand the shell, without widgets (collected by app/subsystemrules.cpp,
// so that code without windows gets them too): its schemas, its document-number series, its due tables and their reminder rows.
void RegisterRecordsRules();

namespace DueRows {
const Table& insurance();          // cl_bxdqb, Dqrq / Cxdqrq, "否" on every edit
const Table& fee();                // cl_gfdqb, Xcjfrq / cxXcjfrq, "否" on every edit
const Table& inspection();         // cl_njdqb, Xcnjrq / cxXcnjrq, "否" on every edit
}

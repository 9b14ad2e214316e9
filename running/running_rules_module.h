#pragma once
#include "core/duerows.h"

// What the vehicle running costs rules hand the shell, without widgets (collected by app/subsystemrules.cpp,
// so that code without windows gets them too): its schemas, its document-number series, its due tables and their reminder rows.
void RegisterRunningRules();

namespace DueRows {
const Table& maintenance();        // cl_bydqb, xcbyrq / cxxcbyrq
const Table& affiliation();        // cl_gkdqb, dqrq
}

#pragma once
// The windows of the master data, and those of the other subsystems that list and pick
// master records, are built on the list and form kit (core/ui/listwindows.h) with the master
// tables' definitions and lookups.
#include "core/ui/listwindows.h"
#include "masterdata/lookuprules.h"
#include "masterdata/mastertables.h"

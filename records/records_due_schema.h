#pragma once
#include "core/schema.h"

// The due rows that the insurance, fee and inspection records write for the reminders.
SchemaModule recordsDueSchema();

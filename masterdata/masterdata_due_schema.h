#pragma once
#include "core/schema.h"

// The driving-licence due rows that a new driver leaves for the reminders.
SchemaModule masterdataDueSchema();

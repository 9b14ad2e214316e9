#include "system/system_rules_module.h"

#include "core/schema.h"
#include "system/system_schema.h"

// Schema modules take their place among all modules (app/subsystemrules.cpp lists the places).
void RegisterSystemRules() {
    Schema::addModule(systemSchema(), 240);
}

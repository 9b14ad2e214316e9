#include "app/schemas.h"

#include "core/core_schema.h"

void RegisterAllSchemas() {
    Schema::addModule(coreSchema());
    Schema::addModule(coreLocalSchema());
}

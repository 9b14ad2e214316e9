#include "core/core_schema.h"

SchemaModule coreSchema() {
    return {QStringLiteral("core"), DbTarget::Main, [] {
                std::vector<Migration> m;
                // Tables are added here by the core's windows as they are built.
                return m;
            }};
}

SchemaModule coreLocalSchema() {
    return {QStringLiteral("core.local"), DbTarget::Local, [] {
                std::vector<Migration> m;
                return m;
            }};
}

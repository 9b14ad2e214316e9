#include "running/fuel_schema.h"

SchemaModule fuelSchema() {
    return {QStringLiteral("running.fuel"), DbTarget::Main, [] {
                std::vector<Migration> m;
                // drxh: the transaction number of the statement line (empty for rows entered
                // by hand, whose remark may hold anything).
                m.push_back({QStringLiteral("running.fuel.0001.import_serial"),
                             {QStringLiteral("alter table cl_jyjlb add drxh text(50)"),
                              QStringLiteral("create index ix_cl_jyjlb_drxh on cl_jyjlb (drxh)"),
                              QStringLiteral("alter table cl_ykczb add drxh text(50)"),
                              QStringLiteral("create index ix_cl_ykczb_drxh on cl_ykczb (drxh)")},
                             {}});
                return m;
            }};
}

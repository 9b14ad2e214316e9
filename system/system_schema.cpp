#include "system/system_schema.h"

SchemaModule systemSchema() {
    return {QStringLiteral("system"), DbTarget::Main, [] {
                std::vector<Migration> m;
                // Three tables of the older program that no function reads or writes any more;
                // they exist so that the initialisation empties its whole list.
                m.push_back({QStringLiteral("system.0001.unused_tables"),
                             {QStringLiteral("create table cl_fylbb (iid IDENTITY, bz text(255))"),
                              QStringLiteral("create table cl_hcdjb (iid IDENTITY, bz text(255))"),
                              QStringLiteral("create table cl_wbqcb (iid IDENTITY, bz text(255))")},
                             {}});
                // The broadcast notices, under the id they were first applied with.
                m.push_back({QStringLiteral("core.reminders.0003.cl_gbb"),
                             {QStringLiteral("create table cl_gbb ("
                                             "iid IDENTITY, bz1 text(255), gbnr memo, fjr text(50), "
                                             "drq datetime, rq datetime, bz2 text(255), bz3 text(255))")},
                             {}});
                return m;
            }};
}

#include "records/records_schema.h"

SchemaModule recordsSchema() {
    return {QStringLiteral("records"), DbTarget::Main, [] {
                std::vector<Migration> m;
                // Sick and personal leave; a new row is open ("否") until the close-out marks it.
                m.push_back({QStringLiteral("records.0001.cl_bsjb"),
                             {QStringLiteral("create table cl_bsjb (iid IDENTITY, Jsrxm text(20), Cphm text(20), "
                                             "Sjmc text(100), Kssj datetime, Jssj datetime, bz text(255), sscd text(50), "
                                             "czy text(20), drq datetime, wjbz text(2) default '否')"),
                              QStringLiteral("create index cl_bsjb_jssj on cl_bsjb (jssj)")},
                             {}});
                return m;
            }};
}

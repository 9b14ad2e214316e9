/*
 * Describes the tables for leave, fees, violations, accidents, inspections and insurance as one
 * schema module for the main database. The six migrations create seven tables, because the
 * accident migration also creates the photo table. Fees, violations, inspections and insurance
 * carry a djh column, whose index comes from DocumentNoIndexDdl, so its definition stays with the
 * numbering code. Leave and accidents have no document number and get only ordinary indexes.
 */
#include "records/records_schema.h"

#include "core/numbering.h"

// RegisterRecordsRules calls this before it adds the number series. The DocumentNoIndexDdl calls
// therefore sit inside the lambda, where they wait until the migration list is asked for, and not
// in the function body, where they would run ahead of the series they belong to.
SchemaModule recordsSchema() {
    // The lambda captures nothing, so the module can be copied and kept for as long as needed, and
    // each call builds a fresh list.
    return {QStringLiteral("records"), DbTarget::Main, [] {
                // Some rules lie outside the column types. An insert into cl_bsjb that omits wjbz
                // gets '否' from the default, but one that writes null explicitly does not. The
                // index on cl_sgzpb.riid is not unique, so the limit of one photo per accident has
                // to be kept by the code that writes the photo. cl_sgb has no sscd column, unlike
                // the other record tables here, so a fleet filter on accidents cannot read the
                // fleet from the row itself.
                std::vector<Migration> m;
                // Sick and personal leave; a new row is open ("否") until the close-out marks it.
                m.push_back({QStringLiteral("records.0001.cl_bsjb"),
                             {QStringLiteral("create table cl_bsjb (iid IDENTITY, Jsrxm text(20), Cphm text(20), "
                                             "Sjmc text(100), Kssj datetime, Jssj datetime, bz text(255), sscd text(50), "
                                             "czy text(20), drq datetime, wjbz text(2) default '否')"),
                              QStringLiteral("create index cl_bsjb_jssj on cl_bsjb (jssj)")},
                             {}});
                // Statutory fees; a fee paid by period has its due row in cl_gfdqb.
                m.push_back({QStringLiteral("records.0002.cl_gfglb"),
                             {QStringLiteral("create table cl_gfglb (iid IDENTITY, Cphm text(20), Fymc text(100), "
                                             "Jfrq datetime, Jfje float, Sfdw text(100), Jffs text(20), Zqsl float, "
                                             "Jsr text(20), Bz text(255), sscd text(50), djh text(30))"),
                              DocumentNoIndexDdl(DocKind::Fee),
                              QStringLiteral("create index cl_gfglb_jfrq on cl_gfglb (Jfrq)")},
                             {}});
                // Violations.
                m.push_back({QStringLiteral("records.0003.cl_wzjlb"),
                             {QStringLiteral("create table cl_wzjlb (iid IDENTITY, Cphm text(20), Wzxm text(100), "
                                             "Wzrq datetime, Fkje float, Kf float, Jsrxm text(20), Wzdd text(100), "
                                             "bz text(255), sscd text(50), djh text(30))"),
                              DocumentNoIndexDdl(DocKind::Violation),
                              QStringLiteral("create index cl_wzjlb_wzrq on cl_wzjlb (Wzrq)")},
                             {}});
                // Accidents and their photo (at most one row per accident, found by riid).
                m.push_back({QStringLiteral("records.0004.cl_sgb"),
                             {QStringLiteral("create table cl_sgb (iid IDENTITY, wjclh text(50), cphm text(20), "
                                             "jsrxm text(20), drq datetime, sfdd text(100), sgsm text(255), "
                                             "clqk text(250), cljg text(200), dsr text(50), xld text(100), "
                                             "zrrd text(100), bxpje float, bz text(255), czy text(20))"),
                              QStringLiteral("create index cl_sgb_drq on cl_sgb (drq)"),
                              QStringLiteral("create table cl_sgzpb (iid IDENTITY, riid integer, piczp blob)"),
                              QStringLiteral("create index cl_sgzpb_riid on cl_sgzpb (riid)")},
                             {}});
                // Annual inspections: the inspection number is unique, the document number
                // shares its prefix with the insurance policies.
                m.push_back({QStringLiteral("records.0005.cl_yjjlb"),
                             {QStringLiteral("create table cl_yjjlb (iid IDENTITY, Cphm text(20), Njh text(50), "
                                             "Njrq datetime, Njfy float, Cgsmc text(100), Jsr text(20), Dqrq datetime, "
                                             "Bz text(255), sscd text(50), czy text(20), djh text(30))"),
                              DocumentNoIndexDdl(DocKind::Inspection),
                              DocumentNoIndexDdl(DocKind::InspectionSerial),
                              QStringLiteral("create index cl_yjjlb_njrq on cl_yjjlb (Njrq)")},
                             {}});
                // Insurance policies; bxje (the premium) keeps the text typed.
                m.push_back({QStringLiteral("records.0006.cl_bxjlb"),
                             {QStringLiteral("create table cl_bxjlb (iid IDENTITY, Cphm text(20), Bsdh text(50), "
                                             "Tbrq datetime, Bszl text(100), Bsgsmc text(100), Tbje float, "
                                             "bxje text(50), Jsr text(20), Dqrq datetime, bz text(255), "
                                             "sscd text(50), czy text(20), djh text(30))"),
                              DocumentNoIndexDdl(DocKind::Insurance),
                              QStringLiteral("create index cl_bxjlb_tbrq on cl_bxjlb (Tbrq)")},
                             {}});
                // The list is in the order of the numbers in the migration names, 0001 to 0006.
                return m;
            }};
}

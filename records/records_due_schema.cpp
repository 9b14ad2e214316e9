/*
 * Describes the three tables that keep due rows for insurance, fees and inspections, as one schema
 * module for the main database. The module carries a function that builds its migration list when
 * called, so calling recordsDueSchema() touches no database. A migration creates one table
 * together with an index on its document number and one on its due date, the two columns by which
 * the rows are indexed for lookup.
 */
#include "records/records_due_schema.h"

SchemaModule recordsDueSchema() {
    return {QStringLiteral("records.due"), DbTarget::Main, [] {
                std::vector<Migration> m;
                // The index on djh is a plain one, so the database itself lets several due rows
                // carry the same document number. bxje is a float here but text(50) in cl_bxjlb,
                // so a premium copied across has to become a number.
                m.push_back({QStringLiteral("records.due.0001.cl_bxdqb"),
                             {QStringLiteral("create table cl_bxdqb ("
                                             "iid IDENTITY, riid integer, cphm text(50), Tbrq datetime, "
                                             "Tbdh text(100), Bxzl text(100), bxje float, Bxgs text(100), "
                                             "Sfcl text(10), Dqrq datetime, Jsr text(50), bz text(255), "
                                             "sscd text(50), cxdqrq datetime, djh text(30))"),
                              QStringLiteral("create index ix_cl_bxdqb_djh on cl_bxdqb (djh)"),
                              QStringLiteral("create index ix_cl_bxdqb_dqrq on cl_bxdqb (Dqrq)")},
                             {}});
                // The amount and the period are called Fyje and Jfzq here but Jfje and Zqsl in
                // cl_gfglb; code that copies between the two tables has to map the names.
                m.push_back({QStringLiteral("records.due.0002.cl_gfdqb"),
                             {QStringLiteral("create table cl_gfdqb ("
                                             "iid IDENTITY, riid integer, cphm text(50), jfrq datetime, "
                                             "Fymc text(100), Fyje float, Sfdw text(100), Jffs text(20), "
                                             "Jfzq float, Bz text(255), Sfcl text(10), Jsr text(50), "
                                             "Xcjfrq datetime, cxXcjfrq datetime, sscd text(50), djh text(30))"),
                              QStringLiteral("create index ix_cl_gfdqb_djh on cl_gfdqb (djh)"),
                              QStringLiteral("create index ix_cl_gfdqb_xcjfrq on cl_gfdqb (Xcjfrq)")},
                             {}});
                // The expiry date is Xcnjrq here but Dqrq in cl_yjjlb, and the cost is njje here
                // but Njfy there.
                m.push_back({QStringLiteral("records.due.0003.cl_njdqb"),
                             {QStringLiteral("create table cl_njdqb ("
                                             "iid IDENTITY, riid integer, cphm text(50), Njrq datetime, "
                                             "Xcnjrq datetime, cxXcnjrq datetime, Njh text(50), njje float, "
                                             "Cgsmc text(100), Jsr text(50), Sfcl text(10), sscd text(50), "
                                             "bz text(255), djh text(30))"),
                              QStringLiteral("create index ix_cl_njdqb_djh on cl_njdqb (djh)"),
                              QStringLiteral("create index ix_cl_njdqb_xcnjrq on cl_njdqb (Xcnjrq)")},
                             {}});
                return m;
            }};
}

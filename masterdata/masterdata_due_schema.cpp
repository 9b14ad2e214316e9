/*
 * Defines the main database's table of driving-licence due rows, in two steps: the table with an
 * index on its due date, then an index on the licence number.
 */
#include "masterdata/masterdata_due_schema.h"

SchemaModule masterdataDueSchema() {
    return {QStringLiteral("masterdata.due"), DbTarget::Main, [] {
                std::vector<Migration> m;
                // DueRows::drivingLicence and the licence reminder refer to this table and its
                // columns by name, so a renamed column has to be changed there too.
                m.push_back({QStringLiteral("masterdata.due.0001.cl_jzdqb"),
                             {QStringLiteral("create table cl_jzdqb ("
                                             "iid IDENTITY, riid integer, Jsybh text(50), Pyzjh text(50), "
                                             "Jsyxm text(50), Nsrq datetime, cxNsrq datetime, Sjhm text(50), "
                                             "Sfcl text(10), sscd text(50))"),
                              QStringLiteral("create index ix_cl_jzdqb_nsrq on cl_jzdqb (Nsrq)")},
                             {}});
                // The driver's save rewrites and deletes his row by the licence number.
                m.push_back({QStringLiteral("masterdata.due.0002.cl_jzdqb_jsybh"),
                             {QStringLiteral("create index ix_cl_jzdqb_jsybh on cl_jzdqb (Jsybh)")},
                             {}});
                return m;
            }};
}

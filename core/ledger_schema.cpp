/*
 * Describes the ledger's table to the schema code as a module for the main database. The module
 * carries a function that builds the migration list when called, here a single migration.
 */
#include "core/ledger_schema.h"

SchemaModule ledgerSchema() {
    return {QStringLiteral("ledger"), DbTarget::Main, [] {
                // The table statement comes first because the index statements need the table. The
                // djh and riid indexes cover the columns Ledger's matches find rows by.
                std::vector<Migration> m;
                // Jsrxm holds a trip's whole driver field ("张三|李四|").
                m.push_back({QStringLiteral("ledger.0001.cl_xhmxb"),
                             {QStringLiteral("create table cl_xhmxb ("
                                             "iid IDENTITY, riid integer, Cphm text(50), Fsrq datetime, "
                                             "Fylb text(50), Je float, Jsrxm text(255), Czy text(50), "
                                             "sscd text(50), rsqdh text(50), srbz text(10), djh text(30))"),
                              QStringLiteral("create index ix_cl_xhmxb_djh on cl_xhmxb (djh)"),
                              QStringLiteral("create index ix_cl_xhmxb_riid on cl_xhmxb (riid)"),
                              QStringLiteral("create index ix_cl_xhmxb_fsrq on cl_xhmxb (Fsrq)")},
                             {}});
                return m;
            }};
}

/*
 * Describes the schema module "running.due" of the main database as an ordered list of three
 * migrations, one per table with its indexes. Calling runningDueSchema creates no table: it
 * returns the module's name, its target and a function that builds the list on request. The tables
 * are read by the due reminders, which find rows by a due date column, so each of those columns is
 * indexed.
 */
#include "running/running_due_schema.h"

#include "core/numbering.h"

SchemaModule runningDueSchema() {
    return {QStringLiteral("running.due"), DbTarget::Main, [] {
                // DocumentNoIndexDdl below is reached when this function runs, not when
                // runningDueSchema is called. That matters because RegisterRunningRules makes that
                // call before it adds the SecondMaintenance number series.
                std::vector<Migration> m;
                // xcbyrq is the due date and cxxcbyrq its copy column, by which the reminder is
                // ordered. The djh index serves finding the row by its order's number. Sfcl has no
                // default, so an insert that omits it stores null.
                m.push_back({QStringLiteral("running.due.0001.cl_bydqb"),
                             {QStringLiteral("create table cl_bydqb ("
                                             "iid IDENTITY, riid integer, cphm text(50), byrq datetime, "
                                             "bylb text(100), wbje float, xlc float, bylc float, Xcbylc float, "
                                             "Bz text(255), Sfcl text(10), xcbyrq datetime, cxxcbyrq datetime, "
                                             "Jsr text(50), sscd text(50), djh text(30))"),
                              QStringLiteral("create index ix_cl_bydqb_djh on cl_bydqb (djh)"),
                              QStringLiteral("create index ix_cl_bydqb_riid on cl_bydqb (riid)"),
                              QStringLiteral("create index ix_cl_bydqb_xcbyrq on cl_bydqb (xcbyrq)")},
                             {}});
                // The handled flag of a second-level maintenance record comes from the
                // column default: its save leaves the column out.
                m.push_back({QStringLiteral("running.due.0002.cl_ebb"),
                             {QStringLiteral("create table cl_ebb ("
                                             "iid IDENTITY, cphm text(50), yyzh text(100), fzrq text(50), "
                                             "ywrq1 text(50), ewrq1 text(50), dprq1 text(50), "
                                             "ywrq2 text(50), ewrq2 text(50), dprq2 text(50), "
                                             "ywrq3 text(50), ewrq3 text(50), dprq3 text(50), "
                                             "dqrq datetime, czy text(50), bzsm text(255), djh text(30), "
                                             "sscd text(50), sfcl text(10) default '否')"),
                              DocumentNoIndexDdl(DocKind::SecondMaintenance),
                              QStringLiteral("create index ix_cl_ebb_dqrq on cl_ebb (dqrq)")},
                             {}});
                // One date column, dqrq, serves as both due date and sort key, so there is no copy
                // column. As in cl_bydqb, sfcl has no default here.
                m.push_back({QStringLiteral("running.due.0003.cl_gkdqb"),
                             {QStringLiteral("create table cl_gkdqb ("
                                             "iid IDENTITY, cphm text(50), czxm text(50), sfzh text(50), "
                                             "drq datetime, dqrq datetime, xmmc text(100), je float, "
                                             "sfcl text(10), bz text(255), sscd text(50), "
                                             "djh text(30))"),
                              QStringLiteral("create index ix_cl_gkdqb_djh on cl_gkdqb (djh)"),
                              QStringLiteral("create index ix_cl_gkdqb_dqrq on cl_gkdqb (dqrq)")},
                             {}});
                return m;
            }};
}

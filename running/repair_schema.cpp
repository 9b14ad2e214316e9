/*
 * Describes the tables behind repair orders as two named lists of migrations, one for the main
 * database and one for the local work database. The lines table has the same name and columns in
 * both, built from one shared column text, so lines can be copied between the buffer and the
 * stored order column by column. Headers and lines are linked by the text column djh, with no
 * foreign key declared.
 */
#include "running/repair_schema.h"

#include "core/numbering.h"

namespace {

// The line columns the buffer and the stored lines share.
QString lineColumns() {
    return QStringLiteral("riid integer, cphm text(20), wxxm text(100), pjbm text(50), Pjmc text(100), "
                          "Xhgg text(100), dw text(100), Dj float, Sl float, Clf float, Gsf float, Hjje float, "
                          "djrq datetime, djh text(16)");
}

}  // namespace

SchemaModule repairSchema() {
    return {QStringLiteral("running.repair"), DbTarget::Main, [] {
                std::vector<Migration> m;
                m.push_back({QStringLiteral("running.repair.0001.cl_wbjlb"),
                             {QStringLiteral("create table cl_wbjlb (iid IDENTITY, Cphm text(20), Sflxby text(10), "
                                             "Xlcmc text(100), Sxrq datetime, Jsr text(50), Yjqcrq datetime, "
                                             "Sxyy text(255), bz text(255), sscd text(50), wbfy float, wblc float, "
                                             "xcwblc float, xcbyrq datetime, djh text(16), drq datetime, "
                                             "wxlb text(100), qcrq datetime, qcbz text(255))"),
                              DocumentNoIndexDdl(DocKind::Repair),
                              QStringLiteral("create index ix_cl_wbjlb_cphm on cl_wbjlb (Cphm)")},
                             {}});
                // The two indexes serve the lookups on stored lines: djh for the lines of an
                // order, djrq for the date range of the parts statistics.
                m.push_back({QStringLiteral("running.repair.0002.cl_wbpjb"),
                             {QStringLiteral("create table cl_wbpjb (iid IDENTITY, ") + lineColumns() + QStringLiteral(")"),
                              QStringLiteral("create index ix_cl_wbpjb_djh on cl_wbpjb (djh)"),
                              QStringLiteral("create index ix_cl_wbpjb_djrq on cl_wbpjb (djrq)")},
                             {}});
                return m;
            }};
}

SchemaModule repairLocalSchema() {
    return {QStringLiteral("running.repair.local"), DbTarget::Local, [] {
                std::vector<Migration> m;
                // A single create statement without indexes, as the buffer holds just the lines of
                // the open order.
                m.push_back({QStringLiteral("running.repair.local.0001.cl_wbpjb"),
                             {QStringLiteral("create table cl_wbpjb (iid IDENTITY, ") + lineColumns() + QStringLiteral(")")},
                             {}});
                return m;
            }};
}

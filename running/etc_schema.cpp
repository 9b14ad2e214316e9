/*
 * Builds the schema modules for ETC top-ups and for vehicle affiliation fees, both aimed at the
 * main database. Each module is a name, a target and a function that makes its list of migrations
 * when called. A migration keeps a table together with the indexes of that table, under an id that
 * begins with the module's name.
 */
#include "running/etc_schema.h"

#include "core/numbering.h"

// The djh index is not unique, because a card has one row per top-up. DeleteCard counts rows by
// djh, and the top-up list sorts by it.
SchemaModule runningEtcSchema() {
    return {QStringLiteral("running.etc"), DbTarget::Main, [] {
                std::vector<Migration> m;
                // One row per top-up, never updated; djh is the card's own number.
                m.push_back({QStringLiteral("running.etc.0001.x_etcczb"),
                             {QStringLiteral("create table x_etcczb (iid IDENTITY, etcbh text(50), cphm text(20), "
                                             "drq datetime, jsr text(50), qye float, czje float, xye float, "
                                             "djh text(16), bzsm text(200), sscd text(50))"),
                              QStringLiteral("create index ix_x_etcczb_djh on x_etcczb (djh)"),
                              QStringLiteral("create index ix_x_etcczb_drq on x_etcczb (drq)")},
                             {}});
                return m;
            }};
}

SchemaModule runningAffiliationSchema() {
    return {QStringLiteral("running.affiliation"), DbTarget::Main, [] {
                std::vector<Migration> m;
                // The fee stores the project's name itself in xmmc, with no foreign key to
                // cl_gkxmmcb, so changing or deleting a name there leaves existing fees as they
                // are.
                m.push_back({QStringLiteral("running.affiliation.0001.cl_gkglb"),
                             {QStringLiteral("create table cl_gkglb (iid IDENTITY, cphm text(20), czxm text(50), "
                                             "sfzh text(50), sjhm text(30), drq datetime, dqrq datetime, je float, "
                                             "czy text(50), bzsm text(252), djh text(16), xmmc text(100), "
                                             "sscd text(50), sfsr text(10))"),
                              DocumentNoIndexDdl(DocKind::Affiliation),
                              QStringLiteral("create index ix_cl_gkglb_drq on cl_gkglb (drq)")},
                             {}});
                // Each project name once.
                m.push_back({QStringLiteral("running.affiliation.0002.cl_gkxmmcb"),
                             {QStringLiteral("create table cl_gkxmmcb (iid IDENTITY, xmmc text(100))"),
                              QStringLiteral("create unique index ux_cl_gkxmmcb_xmmc on cl_gkxmmcb (xmmc)")},
                             {}});
                return m;
            }};
}

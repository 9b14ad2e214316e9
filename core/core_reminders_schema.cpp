/*
 * Builds the migrations for the main database's reminder and notice tables, in the order they are
 * pushed. Each pairs a name with DDL in neutral types that Dialect::ddl rewrites per backend, and
 * its empty last member means that no rows are seeded.
 */
#include "core/core_reminders_schema.h"

#include "core/numbering.h"

SchemaModule coreRemindersSchema() {
    return {QStringLiteral("core.reminders"), DbTarget::Main, [] {
                std::vector<Migration> m;
                // IDENTITY must stay in capitals: Dialect::ddl matches it case-sensitively, unlike
                // text(30) or datetime.
                m.push_back({QStringLiteral("core.reminders.0001.x_qttxb"),
                             {QStringLiteral("create table x_qttxb ("
                                             "iid IDENTITY, djh text(30), xmmc text(100), cphm text(50), "
                                             "sscd text(50), blrq datetime, dqrq datetime, czy text(50), "
                                             "bzsm text(255))"),
                              DocumentNoIndexDdl(DocKind::OtherReminder)},
                             {}});
                // Neither index is unique, so several rows may share one djh or one dqrq.
                m.push_back({QStringLiteral("core.reminders.0002.x_qtdqb"),
                             {QStringLiteral("create table x_qtdqb ("
                                             "iid IDENTITY, xmmc text(100), cphm text(50), sscd text(50), "
                                             "blrq datetime, dqrq datetime, djh text(30), Sfcl text(10))"),
                              QStringLiteral("create index ix_x_qtdqb_djh on x_qtdqb (djh)"),
                              QStringLiteral("create index ix_x_qtdqb_dqrq on x_qtdqb (dqrq)")},
                             {}});
                // memo becomes text without a length, so Database::textLength gives 0 for gbnr but
                // 255 for bz1.
                m.push_back({QStringLiteral("core.reminders.0003.cl_gbb"),
                             {QStringLiteral("create table cl_gbb ("
                                             "iid IDENTITY, bz1 text(255), gbnr memo, fjr text(50), "
                                             "drq datetime, rq datetime, bz2 text(255), bz3 text(255))")},
                             {}});
                return m;
            }};
}

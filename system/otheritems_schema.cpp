/*
 * Declares the tables of the reminder items and of their due rows as two migrations for the main
 * database. The tables are linked by the number djh alone, without a foreign key, so the code that
 * saves and deletes has to keep them in step.
 */
#include "system/otheritems_schema.h"

#include "core/numbering.h"

// The migrations keep the ids they were first applied under.
SchemaModule otherItemsSchema() {
    return {QStringLiteral("otheritems"), DbTarget::Main, [] {
                std::vector<Migration> m;
                // The index is made for the same DocKind that OtherItemRecord() numbers by; change
                // both together.
                m.push_back({QStringLiteral("core.reminders.0001.x_qttxb"),
                             {QStringLiteral("create table x_qttxb ("
                                             "iid IDENTITY, djh text(30), xmmc text(100), cphm text(50), "
                                             "sscd text(50), blrq datetime, dqrq datetime, czy text(50), "
                                             "bzsm text(255))"),
                              DocumentNoIndexDdl(DocKind::OtherReminder)},
                             {}});
                // The iid here is the due row's own, not the item's. Deleting finds the row by
                // djh, hence that index.
                m.push_back({QStringLiteral("core.reminders.0002.x_qtdqb"),
                             {QStringLiteral("create table x_qtdqb ("
                                             "iid IDENTITY, xmmc text(100), cphm text(50), sscd text(50), "
                                             "blrq datetime, dqrq datetime, djh text(30), Sfcl text(10))"),
                              QStringLiteral("create index ix_x_qtdqb_djh on x_qtdqb (djh)"),
                              QStringLiteral("create index ix_x_qtdqb_dqrq on x_qtdqb (dqrq)")},
                             {}});
                return m;
            }};
}

#include "costs/costs_schema.h"

#include "core/numbering.h"

namespace {

// The trip columns every per-trip cost row carries: the trip's number, goods, addresses
// and freight. Rows written outside a trip leave them empty.
const char* const kTripColumns = "wydjh text(16), hwmc text(100), ksdm text(255), jsdm text(255), ysje float";

QString withTrip(const char* head) {
    return QString::fromUtf8(head) + QString::fromLatin1(kTripColumns) + QStringLiteral(")");
}

QString tripIndex(const char* table) {
    return QStringLiteral("create index ix_%1_wydjh on %1 (wydjh)").arg(QString::fromLatin1(table));
}

}  // namespace

// The module keeps the name the databases know it by ("tripcosts").
SchemaModule costsSchema() {
    return {QStringLiteral("tripcosts"), DbTarget::Main, [] {
                std::vector<Migration> m;
                // Fuel fills; the fuel records of the running costs write the same rows
                // without the trip columns.
                m.push_back({QStringLiteral("tripcosts.0001.cl_jyjlb"),
                             {withTrip("create table cl_jyjlb (iid IDENTITY, Cphm text(20), Yqzmc text(100), "
                                       "Jydrq datetime, Fkfs text(10), Ykbh text(50), Ylbh text(100), Dj float, "
                                       "Je float, Jyl float, Bclc float, Sclc float, scxc float, Scyh float, "
                                       "jyJsr text(50), Bz text(255), sscd text(50), jyqkye float, jyhkye float, "
                                       "scbglyh float, djh text(16), "),
                              DocumentNoIndexDdl(DocKind::TripFuel), tripIndex("cl_jyjlb"),
                              QStringLiteral("create index ix_cl_jyjlb_jydrq on cl_jyjlb (Jydrq)")},
                             {}});
                // ETC cards with their stored balance, addressed by their own number djh.
                m.push_back({QStringLiteral("tripcosts.0002.x_etcb"),
                             {QStringLiteral("create table x_etcb (iid IDENTITY, etcbh text(50), cphm text(20), "
                                             "drq datetime, jsr text(50), ye float, djh text(16), sscd text(50))"),
                              DocumentNoIndexDdl(DocKind::Etc)},
                             {}});
                // Toll payments, by ETC card (etcbh, djh of the card, balances) or in cash.
                m.push_back({QStringLiteral("tripcosts.0003.x_etcxhb"),
                             {withTrip("create table x_etcxhb (iid IDENTITY, etcbh text(50), cphm text(20), "
                                       "drq datetime, jsr text(50), qye float, xhje float, xye float, djh text(16), "
                                       "bzsm text(200), fylb text(20), zddjh text(16), sscd text(50), "),
                              DocumentNoIndexDdl(DocKind::EtcUsage), tripIndex("x_etcxhb"),
                              QStringLiteral("create index ix_x_etcxhb_drq on x_etcxhb (drq)")},
                             {}});
                // The fee-name catalogue (category + name, default amount) and the plain
                // name list.
                m.push_back({QStringLiteral("tripcosts.0004.x_fymcb2"),
                             {QStringLiteral("create table x_fymcb2 (iid IDENTITY, fylx text(50), fymc text(100), "
                                             "lxmc text(100), je float, sfxz bit)"),
                              QStringLiteral("create unique index ux_x_fymcb2_fylx_fymc on x_fymcb2 (fylx, fymc)"),
                              QStringLiteral("create table x_fymcb (iid IDENTITY, fymc text(100))"),
                              QStringLiteral("create unique index ux_x_fymcb_fymc on x_fymcb (fymc)")},
                             {}});
                m.push_back({QStringLiteral("tripcosts.0005.x_btqtfyb"),
                             {withTrip("create table x_btqtfyb (iid IDENTITY, qtfymc text(100), cphm text(20), "
                                       "xhje float, drq datetime, jsr text(50), bzsm text(200), sscd text(50), "
                                       "jsy text(50), zddjh text(16), fylx text(50), lxmc text(100), "),
                              DocumentNoIndexDdl(DocKind::TripOtherFee), tripIndex("x_btqtfyb")},
                             {}});
                // Tyre changes; the tyre window of the running costs writes several rows
                // under one number, so the number is indexed, not unique.
                m.push_back({QStringLiteral("tripcosts.0006.cl_ltb"),
                             {withTrip("create table cl_ltb (iid IDENTITY, cphm text(20), drq datetime, "
                                       "xbh text(50), ltmc text(100), ltxh text(100), jbh text(50), je float, "
                                       "bzsm text(255), czy text(50), sscd text(50), djh text(16), "),
                              QStringLiteral("create index ix_cl_ltb_djh on cl_ltb (djh)"), tripIndex("cl_ltb")},
                             {}});
                m.push_back({QStringLiteral("tripcosts.0007.x_btxcb"),
                             {withTrip("create table x_btxcb (iid IDENTITY, zddjh text(16), fymc text(100), "
                                       "cphm text(20), jsy text(50), je float, drq datetime, jsr text(50), "
                                       "bzsm text(200), sscd text(50), "),
                              DocumentNoIndexDdl(DocKind::CarWash), tripIndex("x_btxcb")},
                             {}});
                m.push_back({QStringLiteral("tripcosts.0008.x_btclwxb"),
                             {withTrip("create table x_btclwxb (iid IDENTITY, zddjh text(16), fymc text(100), "
                                       "cphm text(20), jsy text(50), je float, drq datetime, jsr text(50), "
                                       "bzsm text(200), sscd text(50), "),
                              DocumentNoIndexDdl(DocKind::TripRepair), tripIndex("x_btclwxb")},
                             {}});
                // Each trip's sums are read from the index alone: the amount rides in it.
                QStringList sumIndexes;
                for (const auto& [table, amount] : {std::pair{"cl_jyjlb", "je"}, std::pair{"x_etcxhb", "xhje"},
                                                    std::pair{"x_btqtfyb", "xhje"}, std::pair{"cl_ltb", "je"},
                                                    std::pair{"x_btclwxb", "je"}, std::pair{"x_btxcb", "je"}})
                    sumIndexes << QStringLiteral("drop index ix_%1_wydjh").arg(QString::fromLatin1(table))
                               << QStringLiteral("create index ix_%1_wydjh on %1 (wydjh, %2)")
                                      .arg(QString::fromLatin1(table), QString::fromLatin1(amount));
                m.push_back({QStringLiteral("tripcosts.0009.trip_sums"), sumIndexes, {}});
                return m;
            }};
}

#include "transport/transport_schema.h"

#include "core/numbering.h"

SchemaModule transportSchema() {
    return {QStringLiteral("transport"), DbTarget::Main, [] {
                std::vector<Migration> m;
                // One row per trip. The departure, arrival and return dates and times keep
                // the typed text; drq is the record date every trip filter uses.
                m.push_back({QStringLiteral("transport.0001.cl_ysb"),
                             {QStringLiteral(
                                  "create table cl_ysb (iid IDENTITY, djh text(16), cphm text(20), jsy text(255), "
                                  "hwmc text(100), ksdm text(255), jsdm text(255), dw text(20), sl float, dj float, "
                                  "je float, tcbl float, jsygz float, fcrq text(30), fcsj text(20), ddrq text(30), "
                                  "ddsj text(20), drq datetime, czy text(50), bzsm text(255), sscd text(50), "
                                  "fpsl float, tjdd text(255), xcsl float, yfxz text(20), jszt text(20), fpje float, "
                                  "xhdd text(255), fhrq text(30), fhsj text(20), khmc text(100), tell text(50))"),
                              DocumentNoIndexDdl(DocKind::Transport),
                              QStringLiteral("create index ix_cl_ysb_drq on cl_ysb (drq)"),
                              QStringLiteral("create index ix_cl_ysb_khmc on cl_ysb (khmc)")},
                             {}});
                m.push_back({QStringLiteral("transport.0002.x_hwmxb"),
                             {QStringLiteral(
                                  "create table x_hwmxb (iid IDENTITY, djh text(16), drq datetime, cphm text(20), "
                                  "spmc text(100), xhgg text(100), dw text(20), sl float, bzsm text(255))"),
                              QStringLiteral("create index ix_x_hwmxb_djh on x_hwmxb (djh)"),
                              QStringLiteral("create index ix_x_hwmxb_drq on x_hwmxb (drq)")},
                             {}});
                // One row per driver of a trip; avgje is the driver's share of the pay.
                m.push_back({QStringLiteral("transport.0003.cl_jsygzb"),
                             {QStringLiteral(
                                  "create table cl_jsygzb (iid IDENTITY, djh text(16), jsyxm text(50), rs integer, "
                                  "jsyje float, avgje float, drq datetime, sscd text(50), sl float, dj float, "
                                  "je float, cphm text(20), hwmc text(100), bzsm text(255), dw text(20))"),
                              QStringLiteral("create index ix_cl_jsygzb_djh on cl_jsygzb (djh)"),
                              QStringLiteral("create index ix_cl_jsygzb_drq on cl_jsygzb (drq, jsyxm)")},
                             {}});
                return m;
            }};
}

SchemaModule transportLocalSchema() {
    return {QStringLiteral("transport.local"), DbTarget::Local, [] {
                std::vector<Migration> m;
                // The goods lines of the trip open in the editor; zdjh is the sheet number a
                // transport-sheet print gives them.
                m.push_back({QStringLiteral("transport.local.0001.x_hwmxlsb"),
                             {QStringLiteral(
                                 "create table x_hwmxlsb (iid IDENTITY, djh text(16), spmc text(100), "
                                 "xhgg text(100), dw text(20), sl float, bzsm text(255), zdjh text(30))")},
                             {}});
                return m;
            }};
}

SchemaModule tripCostsLocalSchema() {
    return {QStringLiteral("tripcosts.local"), DbTarget::Local, [] {
                std::vector<Migration> m;
                // The last profit summary of this workstation: one row per trip.
                m.push_back({QStringLiteral("tripcosts.local.0001.cl_ysjeb"),
                             {QStringLiteral(
                                 "create table cl_ysjeb (iid IDENTITY, wydjh text(16), cphm text(20), jsy text(255), "
                                 "hwmc text(100), ksdm text(255), jsdm text(255), sscd text(50), drq datetime, "
                                 "ysje float, jsygz float, gzje float, fpje float, xhdd text(255), ysxz text(20), "
                                 "yssl float, ysdj float, khmc text(100), cfsj text(60), fhsj text(60), jyje float, "
                                 "glje float, etcje float, qtje float, hltje float, wxje float, xcje float, "
                                 "llje float, bzsm text(255))")},
                             {}});
                // The ETC column and the profit follow from the stored sums (the work
                // database is SQLite's own): freight less pay, tax and every cost.
                m.push_back({QStringLiteral("tripcosts.local.0002.cl_ysjeb_profit"),
                             {QStringLiteral("drop table cl_ysjeb"),
                              QStringLiteral(
                                  "create table cl_ysjeb (iid IDENTITY, wydjh text(16), cphm text(20), jsy text(255), "
                                  "hwmc text(100), ksdm text(255), jsdm text(255), sscd text(50), drq datetime, "
                                  "ysje float, jsygz float, gzje float, fpje float, xhdd text(255), ysxz text(20), "
                                  "yssl float, ysdj float, khmc text(100), cfsj text(60), fhsj text(60), jyje float, "
                                  "glje float, etcje float as (glje), qtje float, hltje float, wxje float, xcje float, "
                                  "llje float as (ysje - jsygz - fpje - (jyje + glje + qtje + hltje + wxje + xcje)), "
                                  "bzsm text(255))")},
                             {}});
                // The profit comes back to the scale of money: SQLite subtracts doubles, and a
                // trip that breaks even shows 0, not 1.8e-15.
                m.push_back({QStringLiteral("tripcosts.local.0003.cl_ysjeb_exact"),
                             {QStringLiteral("drop table cl_ysjeb"),
                              QStringLiteral(
                                  "create table cl_ysjeb (iid IDENTITY, wydjh text(16), cphm text(20), jsy text(255), "
                                  "hwmc text(100), ksdm text(255), jsdm text(255), sscd text(50), drq datetime, "
                                  "ysje float, jsygz float, gzje float, fpje float, xhdd text(255), ysxz text(20), "
                                  "yssl float, ysdj float, khmc text(100), cfsj text(60), fhsj text(60), jyje float, "
                                  "glje float, etcje float as (glje), qtje float, hltje float, wxje float, xcje float, "
                                  "llje float as (round(ysje - jsygz - fpje - (jyje + glje + qtje + hltje + wxje + xcje), 4)), "
                                  "bzsm text(255))")},
                             {}});
                // The profit rounded by arithmetic, not by round(): with a function call in
                // the row SQLite keeps a copy of every page a refill rewrites, in case the
                // call fails halfway through the insert. The same values to the last place.
                m.push_back({QStringLiteral("tripcosts.local.0004.cl_ysjeb_arithmetic"),
                             {QStringLiteral("drop table cl_ysjeb"),
                              QStringLiteral(
                                  "create table cl_ysjeb (iid IDENTITY, wydjh text(16), cphm text(20), jsy text(255), "
                                  "hwmc text(100), ksdm text(255), jsdm text(255), sscd text(50), drq datetime, "
                                  "ysje float, jsygz float, gzje float, fpje float, xhdd text(255), ysxz text(20), "
                                  "yssl float, ysdj float, khmc text(100), cfsj text(60), fhsj text(60), jyje float, "
                                  "glje float, etcje float as (glje), qtje float, hltje float, wxje float, xcje float, "
                                  "llje float as ((case when %1 < 0 then -cast(0.5 - (%1) * 10000 as integer) "
                                  "else cast((%1) * 10000 + 0.5 as integer) end) / 10000.0), "
                                  "bzsm text(255))")
                                  .arg(QStringLiteral("ysje - jsygz - fpje - (jyje + glje + qtje + hltje + wxje + xcje)"))},
                             {}});
                return m;
            }};
}

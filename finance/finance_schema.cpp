#include "finance/finance_schema.h"

#include "core/numbering.h"

SchemaModule financeSchema() {
    return {QStringLiteral("finance"), DbTarget::Main, [] {
                std::vector<Migration> m;
                // Receipts (bz "应收款") and payments ("应付款"); the receivables statements read the
                // receipts of a customer by khmc and djrq and use czy as their consumed flag.
                m.push_back({QStringLiteral("finance.0001.dd_hkb"),
                             {QStringLiteral("create table dd_hkb (iid IDENTITY, zddh text(16), sgdh text(50), "
                                             "qkdh text(50), zy text(255), hkje float, djrq datetime, czy text(20), "
                                             "lxdh text(50), khmc text(100), bz text(20), bzsm text(255), "
                                             "khbh text(100), skfs text(50))"),
                              DocumentNoIndexDdl(DocKind::Finance),
                              QStringLiteral("create index ix_dd_hkb_khmc on dd_hkb (khmc)"),
                              QStringLiteral("create index ix_dd_hkb_djrq on dd_hkb (djrq)")},
                             {}});
                // Named pick lists; the settlement methods are the rows of bz "付款方式".
                m.push_back({QStringLiteral("finance.0002.dd_fzb"),
                             {QStringLiteral("create table dd_fzb (iid IDENTITY, bz text(50), nr text(50))")},
                             {}});
                // Memo texts, each stored once.
                m.push_back({QStringLiteral("finance.0003.x_zyb"),
                             {QStringLiteral("create table x_zyb (iid IDENTITY, zymc text(255))"),
                              QStringLiteral("create unique index ux_x_zyb_zymc on x_zyb (zymc)")},
                             {}});
                // Invoices received (进项) and issued (出项).
                m.push_back({QStringLiteral("finance.0004.cl_fpb"),
                             {QStringLiteral("create table cl_fpb (iid IDENTITY, djh text(16), fplb text(20), "
                                             "fplx text(20), dwmc text(100), kprq datetime, fpdm text(50), "
                                             "fphm text(50), bhsje float, sl float, se float, jshj float, "
                                             "bzsm text(255))"),
                              DocumentNoIndexDdl(DocKind::Invoice),
                              QStringLiteral("create index ix_cl_fpb_kprq on cl_fpb (kprq)")},
                             {}});
                // Vehicle income records; each has a ledger row with riid = iid and Fylb = srxm.
                m.push_back({QStringLiteral("finance.0005.cl_srgl"),
                             {QStringLiteral("create table cl_srgl (iid IDENTITY, cphm text(20), srxm text(50), "
                                             "skrq datetime, skje float, fkr text(100), jsr text(50), bz text(255), "
                                             "sscd text(50), czy text(20))"),
                              QStringLiteral("create index ix_cl_srgl_skrq on cl_srgl (skrq)")},
                             {}});
                // Work table of the profit statistics of the older program; the statistics now
                // compute in one query, and the initialisation empties it with the others.
                m.push_back({QStringLiteral("finance.0006.cl_tmpxhmxb"),
                             {QStringLiteral("create table cl_tmpxhmxb (iid IDENTITY, Cphm text(50), Fylb text(50), "
                                             "Je float)")},
                             {}});
                // Customer debts: yhkje is the sum of the debt's repayments (empty before the
                // first), whkje = qkje - yhkje.
                m.push_back({QStringLiteral("finance.0007.x_khqkmxb"),
                             {QStringLiteral("create table x_khqkmxb (iid IDENTITY, zddh text(16), sddh text(50), "
                                             "khmc text(100), zy text(255), qkje float, yhkje float, whkje float, "
                                             "yghrq datetime, djrq datetime, czy text(20), lxdh text(50), "
                                             "sfzh text(30))"),
                              DocumentNoIndexDdl(DocKind::Debt),
                              QStringLiteral("create index ix_x_khqkmxb_khmc on x_khqkmxb (khmc)")},
                             {}});
                // Repayments; qkdh is the number of the debt repaid.
                m.push_back({QStringLiteral("finance.0008.x_hkb"),
                             {QStringLiteral("create table x_hkb (iid IDENTITY, zddh text(16), sddh text(50), "
                                             "qkdh text(16), zy text(255), hkje float, djrq datetime, czy text(20), "
                                             "lxdh text(50), khmc text(100), sfzh text(30))"),
                              DocumentNoIndexDdl(DocKind::Repayment),
                              QStringLiteral("create index ix_x_hkb_qkdh on x_hkb (qkdh)"),
                              QStringLiteral("create index ix_x_hkb_khmc on x_hkb (khmc)")},
                             {}});
                // Saved receivables statements: lines and summaries, keyed by customer and period.
                m.push_back({QStringLiteral("finance.0009.saved_statements"),
                             {QStringLiteral("create table x_cwmxb (iid IDENTITY, khbh text(100), khmc text(100), drq datetime, strdrq text(50), djh text(50), spmc text(255), xhgg text(255), dw text(20), sl float, dj float, je float, yfkje float, qkje float, ye float, bzsm text(255), ksrq datetime, jsrq datetime, zdjh text(60))"),
                              QStringLiteral("create table x_cwhzb (iid IDENTITY, khbh text(100), khmc text(100), lxr text(50), lxdh text(50), czhm text(50), ksrq datetime, jsrq datetime, sqje float, bqxsje float, bqfkje float, bqjyje float, dzrq datetime, zdr text(50), zdjh text(60), bzsm text(255), sqye float, ye float)"),
                              QStringLiteral("create index ix_x_cwmxb_khmc on x_cwmxb (khmc, ksrq, jsrq)")},
                             {}});
                return m;
            }};
}

SchemaModule financeLocalSchema() {
    return {QStringLiteral("finance.local"), DbTarget::Local, [] {
                std::vector<Migration> m;
                // The statement being built: its lines in display order (pxdrq: the line's date
                // among the dated lines) and one summary per customer.
                m.push_back({QStringLiteral("finance.local.0001.statement_work"),
                             {QStringLiteral("create table x_cwmxb (iid IDENTITY, khbh text(100), khmc text(100), drq datetime, strdrq text(50), djh text(50), spmc text(255), xhgg text(255), dw text(20), sl float, dj float, je float, yfkje float, qkje float, ye float, bzsm text(255), ksrq datetime, jsrq datetime, zdjh text(60), pxdrq datetime)"),
                              QStringLiteral("create table x_cwhzb (iid IDENTITY, khbh text(100), khmc text(100), lxr text(50), lxdh text(50), czhm text(50), ksrq datetime, jsrq datetime, sqje float, bqxsje float, bqfkje float, bqjyje float, dzrq datetime, zdr text(50), zdjh text(60), bzsm text(255), sqye float, ye float)"),
                              QStringLiteral("create index ix_x_cwmxb_khmc on x_cwmxb (khmc)")},
                             {}});
                return m;
            }};
}

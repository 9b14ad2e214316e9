/*
 * Defines the work tables that printing fills and reads back, as one schema module for the local
 * database. The sheet tables stand on their own, while customer, orders and items form a chain in
 * which each level names its parent by a text value. No foreign keys are declared, so writers must
 * put the same value on both sides: the readers in reportdata.cpp match lines to their master by
 * that text alone.
 */
#include "core/report/report_schema.h"

// Column names here are a contract with reportdata.cpp. PrintBuffer names the columns of customer,
// orders and items in its inserts, and the data sets select every column, so each one becomes a
// report field under its own name. Renaming a column therefore means changing those inserts and
// whatever refers to the field.
SchemaModule reportLocalSchema() {
    // The migration list is built inside the lambda, so creating the module builds no statements;
    // they come into being when the lambda is called.
    return {QStringLiteral("report.local"), DbTarget::Local, [] {
                std::vector<Migration> m;
                // Tables come before the indexes because an index needs its table to exist. Each
                // table has an iid identity column, which the readers use as sort order or as
                // tie-breaker. The indexes cover the columns that link lines to their master; the
                // one on items also includes ixh, matching the leading sort columns (orderno, ixh)
                // of the ItemsDS statement.
                m.push_back({QStringLiteral("report.0001.print_tables"),
                             {
                                 // Sheet headers: one row per printed sheet, linked to the
                                 // lines by zdjh. The amount columns of the statement are
                                 // numbers; the transport sheet writes its own as text.
                                 QStringLiteral(
                                     "create table tb_khb (iid IDENTITY, djh text(50), zdjh text(60), "
                                     "khmc text(100), khdz text(200), khdh text(50), jsyxm text(100), "
                                     "fcsj text(50), fcdz text(200), yfje text(30), zsl text(30), "
                                     "bzsm memo, cphm text(30), jsr text(50), gsmc text(100), "
                                     "gsdh text(50), gsdz text(200), ddbh text(50), khbh text(50), "
                                     "pyzjh text(50), lxr text(50), lxdh text(50), ywy text(50), "
                                     "htbh text(50), ddzt text(50), jedx text(100), yfdrq text(50), "
                                     "yddrq text(50), wlf text(50), ddsl float, ddje float, zzl float, "
                                     "zfs float, zxs float, drq datetime, czy text(50))"),
                                 // Sheet lines. ddsl, dj, ddje, yfkje, qkje and ye take a
                                 // number or, on some statement rows, the empty text.
                                 QStringLiteral(
                                     "create table tb_mxb (iid IDENTITY, djh text(50), zdjh text(60), "
                                     "bzsm memo, spmc text(100), xhgg text(100), dw text(20), "
                                     "sl text(30), strdrq text(50), ddbh text(50), khbh text(50), "
                                     "khmc text(100), ddsl float, dj float, ddje float, yfkje float, "
                                     "qkje float, ye float, drq datetime, ixh integer)"),
                                 QStringLiteral(
                                     "create table customer (iid IDENTITY, custno text(100), "
                                     "company text(100), addr1 text(200), phone text(50), "
                                     "sgdh text(50), drq datetime, fkqk text(50), jzmc text(100), "
                                     "jzghf text(50), jzmc2 text(100), jzghf2 text(50), "
                                     "hjzmc text(100), hjzghf text(50), hjzmc2 text(100), "
                                     "hjzghf2 text(50), szmc text(100), szghf text(50), "
                                     "hszmc text(100), hszghf text(50), jsr text(50))"),
                                 QStringLiteral(
                                     "create table orders (iid IDENTITY, orderno text(50), "
                                     "CustNo text(100), sgdh text(50), EmpNo integer)"),
                                 QStringLiteral(
                                     "create table items (iid IDENTITY, orderno text(50), "
                                     "spmc text(100), xhgg text(100), dw text(20), sl text(30), "
                                     "dj text(30), je text(30), bzsm memo, jsygz text(30), ixh integer)"),
                                 QStringLiteral(
                                     "create table x_ccdyb (iid IDENTITY, cphm text(30), ccsj text(50), "
                                     "hcsj text(50), cclc text(30), ycbm text(100), ycr text(100), "
                                     "sxry text(200), jsy text(50), ccyy text(200), toaddr text(200), "
                                     "ccbz memo, qtsm memo, drq datetime, czy text(50), djh text(50), "
                                     "gsmc text(100))"),
                                 QStringLiteral("create index tb_mxb_zdjh on tb_mxb (zdjh)"),
                                 QStringLiteral("create index orders_custno on orders (CustNo)"),
                                 QStringLiteral("create index items_orderno on items (orderno, ixh)"),
                             },
                             {}});
                return m;
            }};
}

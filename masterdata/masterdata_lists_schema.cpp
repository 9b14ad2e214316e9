/*
 * Builds the tables of the master lists as an ordered series of migrations for the main database.
 * The helper table() turns an id and its SQL statements into one Migration, and the module's
 * function collects these in a vector when it is called. Steps 0001 to 0011 each create one table,
 * with its index where it has one; 0012 then replaces five of the unique indexes with plain ones.
 * The lookup queries name these tables and columns directly, so the two have to stay in step.
 */
#include "masterdata/masterdata_lists_schema.h"

namespace {

// Serves steps made of SQL alone: the id and statements are filled in and the rest of the
// Migration keeps its defaults. A step that also has to insert rows from code needs another way to
// be built.
Migration table(const char* id, std::initializer_list<const char*> statements) {
    Migration m;
    m.id = QString::fromUtf8(id);
    // The statements keep the order given, which matters because an index can only be created once
    // its table exists.
    for (const char* s : statements) m.statements << QString::fromUtf8(s);
    return m;
}

}  // namespace

// The names that the add forms refuse twice but the edit forms accept as renames
// (departments, partner units, employees, products, guests) lost their unique indexes in
// 0012: the add forms count and insert in one transaction, one writer of a table at a time.
// Unit types, goods types and fuel-card numbers keep theirs.
SchemaModule masterdataListsSchema() {
    return {QStringLiteral("masterdata.lists"), DbTarget::Main, [] {
                std::vector<Migration> m;
                // This table has no index, so the database itself accepts the same name twice.
                m.push_back(table("masterdata.lists.0001.cl_xtbmb",
                                  {"create table cl_xtbmb (iid IDENTITY, pyzjh text(100), bmmc text(100))"}));
                // The unique index on bmmc holds only until 0012 replaces it.
                m.push_back(table("masterdata.lists.0002.cl_bmb",
                                  {"create table cl_bmb (iid IDENTITY, pyzjh text(100), bmmc text(100), "
                                   "fzr text(50), tell text(50), bz text(255))",
                                   "create unique index cl_bmb_bmmc on cl_bmb (bmmc)"}));
                m.push_back(table("masterdata.lists.0003.cl_wldwb",
                                  {"create table cl_wldwb (iid IDENTITY, Gsmc text(100), Pyzjh text(100), "
                                   "Dwlx text(50), Dwdz text(255), Yzbm text(20), Tell text(50), Czhm text(50), "
                                   "Lxr text(50), Gszh text(100), Gskhh text(100), Gswz text(100), "
                                   "Email text(100), Bz text(255), Sfty text(2))",
                                   "create unique index cl_wldwb_gsmc on cl_wldwb (Gsmc)"}));
                // The type name has the same width as cl_wldwb.Dwlx, so a type that fits here also
                // fits in a partner unit's row. The unique index stays in force after 0012.
                m.push_back(table("masterdata.lists.0004.cl_wldwlxb",
                                  {"create table cl_wldwlxb (iid IDENTITY, wldwlx text(50))",
                                   "create unique index cl_wldwlxb_wldwlx on cl_wldwlxb (wldwlx)"}));
                // The forms write the dates as the text the user typed or picked.
                m.push_back(table("masterdata.lists.0005.cl_ygb",
                                  {"create table cl_ygb (iid IDENTITY, pyzjh text(100), Ygxm text(50), "
                                   "Bmmc text(100), zw text(100), Xb text(20), Csrq text(30), Mz text(100), "
                                   "jg text(100), Sfzh text(50), Xl text(100), Byxx text(100), Tell text(50), "
                                   "Sjhm text(50), Email text(100), Addr text(255), Rzrq text(30), bz text(255), "
                                   "Sfty text(2), bxrq text(30))",
                                   "create unique index cl_ygb_ygxm on cl_ygb (Ygxm)"}));
                // A goods type is identified by its name alone, and 0012 leaves this unique index
                // in place.
                m.push_back(table("masterdata.lists.0006.y_hwmcb",
                                  {"create table y_hwmcb (iid IDENTITY, hwmc text(100), dw text(20))",
                                   "create unique index y_hwmcb_hwmc on y_hwmcb (hwmc)"}));
                // The index covers the pair, not the name: one spmc may appear with two different
                // xhgg values, and only a repeat of both together was refused until 0012.
                m.push_back(table("masterdata.lists.0007.x_hwmcb",
                                  {"create table x_hwmcb (iid IDENTITY, spmc text(100), xhgg text(100), "
                                   "dw text(20), pyzjh text(100))",
                                   "create unique index x_hwmcb_spmc_xhgg on x_hwmcb (spmc, xhgg)"}));
                // The index on the part code is plain from the start, so two parts may share a
                // code as far as the database is concerned, and 0012 has nothing to change here.
                m.push_back(table("masterdata.lists.0008.cl_pjb",
                                  {"create table cl_pjb (iid IDENTITY, pjbm text(50), Pjmc text(100), "
                                   "Pyzjh text(100), Xhgg text(100), Jldw text(100), Dj float, czy text(20), "
                                   "bz text(255), sfty text(2))",
                                   "create index cl_pjb_pjbm on cl_pjb (pjbm)"}));
                m.push_back(table("masterdata.lists.0009.cl_gbxxb",
                                  {"create table cl_gbxxb (iid IDENTITY, pyzjh text(100), Xm text(50), "
                                   "Zw text(100), Xb text(20), Csrq text(30), Mz text(100), Jg text(100), "
                                   "Sfzh text(50), Xl text(100), byxx text(100), Tell text(50), Sjhm text(50), "
                                   "email text(100), Addr text(255), yzbm text(20), rzrq text(30), Bz text(255), "
                                   "Sfty text(2))",
                                   "create unique index cl_gbxxb_xm on cl_gbxxb (Xm)"}));
                // The unique index makes a card number stand for one card, which matters because
                // cl_ykczb holds its rows by that number.
                m.push_back(table("masterdata.lists.0010.cl_ykxxb",
                                  {"create table cl_ykxxb (iid IDENTITY, ykbh text(50), Fkrq datetime, "
                                   "Jsr text(50), Ykdw text(100), Dqye float, Bz text(255), sfty text(2))",
                                   "create unique index cl_ykxxb_ykbh on cl_ykxxb (ykbh)"}));
                // LoadBase picks the applications to offer by the exact texts in dqzt and sfgb, so
                // other wording stored there would drop a row from the lookup. The index on sqdh
                // does not stop a repeated number.
                m.push_back(table("masterdata.lists.0011.cl_ycsqb",
                                  {"create table cl_ycsqb (iid IDENTITY, sqdh text(30), Ycbm text(100), "
                                   "Ycrxm text(50), Ycsj datetime, Gjys text(50), Ycsy text(255), scrs text(100), "
                                   "Todf text(255), Sqcx text(50), czy text(20), Ldtyf text(10), Ldxm text(50), "
                                   "Ldbz text(255), Sendxx text(10), Drq datetime, dqzt text(20), sfgb text(2), "
                                   "Ycbz text(255))",
                                   "create index cl_ycsqb_sqdh on cl_ycsqb (sqdh)"}));
                // Each unique index is dropped and a plain one is created on the same columns, so
                // lookups by name stay indexed while equal names become possible. For example,
                // renaming department B to A when A already exists fails under cl_bmb_bmmc but
                // passes under cl_bmb_bmmc_x. The drops use "if exists" so that an index that is
                // already gone does not stop the step.
                m.push_back(table("masterdata.lists.0012.renames_allowed",
                                  {"drop index if exists cl_bmb_bmmc", "create index cl_bmb_bmmc_x on cl_bmb (bmmc)",
                                   "drop index if exists cl_wldwb_gsmc", "create index cl_wldwb_gsmc_x on cl_wldwb (Gsmc)",
                                   "drop index if exists cl_ygb_ygxm", "create index cl_ygb_ygxm_x on cl_ygb (Ygxm)",
                                   "drop index if exists x_hwmcb_spmc_xhgg",
                                   "create index x_hwmcb_spmc_xhgg_x on x_hwmcb (spmc, xhgg)",
                                   "drop index if exists cl_gbxxb_xm", "create index cl_gbxxb_xm_x on cl_gbxxb (Xm)"}));
                return m;
            }};
}

/*
 * Creates the main database's core master tables: fleets, vehicles and drivers with their
 * pictures, and fuel-card top-ups. The steps form one ordered list, in which a later step may rely
 * on what an earlier one made. The tables are linked by plain values such as plate, licence number
 * or card number, without foreign keys, so code that changes such a value has to update the
 * dependent rows itself.
 */
#include "masterdata/masterdata_schema.h"

#include "core/query.h"

// The third member is a function, so the list of steps is built when it is called and not when the
// module is registered.
SchemaModule masterdataSchema() {
    return {QStringLiteral("masterdata"), DbTarget::Main, [] {
                // The order of the steps counts. Step 0003 drops the plain index that 0002 made on
                // Cphm before it creates the unique one, because both have the same name. Creating
                // the unique index fails if two rows already share a plate, so such rows must be
                // gone before that step can pass.
                std::vector<Migration> m;
                // Fleets; the row "管理所有车队" stands for every fleet and comes with the database.
                m.push_back({QStringLiteral("masterdata.0001.cl_sscdb"),
                             {QStringLiteral("create table cl_sscdb (iid IDENTITY, sscd text(50))")},
                             [](const QString& conn) {
                                 // The insert needs the table created by this same step, and it
                                 // runs on the connection it is handed, so the row lands in the
                                 // database being set up. The database numbers iid itself.
                                 Query(conn)
                                     .sql(QStringLiteral("insert into cl_sscdb (sscd) values (:sscd)"))
                                     .bind(QStringLiteral("sscd"), QStringLiteral("管理所有车队"))
                                     .exec();
                             }});
                // Vehicle archive.
                m.push_back({QStringLiteral("masterdata.0002.cl_cldab"),
                             {QStringLiteral(
                                  "create table cl_cldab (iid IDENTITY, Cphm text(20), Clpp text(50), Clxh text(50), "
                                  "Clys text(20), Cllx text(50), Zzd float, Zws float, Clyh float, Cslc float, "
                                  "Fdjh text(50), Cjh text(50), Gysmc text(100), Gmjg float, Gmrq datetime, "
                                  "Jsyxm text(20), Ssbm text(50), Dqzt text(10), Sscz text(50), Czsjhm text(30), "
                                  "Sscd text(50), Ykbh text(50), Bz text(255), Sfty text(2), sclc float, sclcr float, "
                                  "sfzh text(30), yyfs text(10))"),
                              QStringLiteral("create index cl_cldab_cphm on cl_cldab (Cphm)")},
                             {}});
                // A plate names one vehicle: two workstations cannot both add it.
                m.push_back({QStringLiteral("masterdata.0003.cl_cldab_cphm_unique"),
                             {QStringLiteral("drop index cl_cldab_cphm"),
                              QStringLiteral("create unique index cl_cldab_cphm on cl_cldab (Cphm)")},
                             {}});
                // The vehicle's pictures (JPEG bytes).
                m.push_back({QStringLiteral("masterdata.0004.cl_cltpb"),
                             {QStringLiteral("create table cl_cltpb (iid IDENTITY, cphm text(20), tpmc text(100), "
                                             "cltp blob)"),
                              QStringLiteral("create index cl_cltpb_cphm on cl_cltpb (cphm)")},
                             {}});
                // Drivers; the driving-licence number links the pictures and the due row.
                m.push_back({QStringLiteral("masterdata.0005.cl_jsyb"),
                             {QStringLiteral(
                                  "create table cl_jsyb (iid IDENTITY, Pyzjh text(100), Ygxm text(50), "
                                  "Bmmc text(100), zw text(100), Xb text(20), Csrq text(30), Mz text(100), "
                                  "jg text(100), Sfzh text(50), Xl text(100), Byxx text(100), Tell text(50), "
                                  "Sjhm text(50), Email text(100), Addr text(255), Rzrq datetime, Sfty text(2), "
                                  "Jsyzh text(50), Fzrq datetime, Yxqx float, Zjcx text(50), Fzjg text(100), "
                                  "Jl float, Nsdq datetime, bz text(255), sscd text(50), bxrq text(30), "
                                  "cyzh text(50))"),
                              QStringLiteral("create unique index cl_jsyb_jsyzh on cl_jsyb (Jsyzh)")},
                             {}});
                // Pictures are tied to a driver by jsyzh, which is unique in cl_jsyb but only
                // plainly indexed here, so one driver can have several pictures. The vehicle
                // pictures in cl_cltpb follow the same pattern with the plate.
                m.push_back({QStringLiteral("masterdata.0006.cl_jsytpb"),
                             {QStringLiteral("create table cl_jsytpb (iid IDENTITY, jsyzh text(50), jsytp blob, "
                                             "tpmc text(100), jsyxm text(50))"),
                              QStringLiteral("create index cl_jsytpb_jsyzh on cl_jsytpb (jsyzh)")},
                             {}});
                // Fuel-card top-ups and the opening row of each card.
                m.push_back({QStringLiteral("masterdata.0007.cl_ykczb"),
                             {QStringLiteral("create table cl_ykczb (iid IDENTITY, Ykbh text(50), ykdw text(100), "
                                             "Czqje float, czje float, czhje float, Bz text(255), drq datetime, "
                                             "jsr text(50), fkfs text(20))"),
                              QStringLiteral("create index cl_ykczb_ykbh on cl_ykczb (Ykbh)")},
                             {}});
                // A new step belongs at the end, after 0007, so that it finds the tables and
                // indexes the earlier ones leave behind.
                return m;
            }};
}

#include "masterdata/masterdata_schema.h"

#include "core/query.h"

SchemaModule masterdataSchema() {
    return {QStringLiteral("masterdata"), DbTarget::Main, [] {
                std::vector<Migration> m;
                // Fleets; the row "管理所有车队" stands for every fleet and comes with the database.
                m.push_back({QStringLiteral("masterdata.0001.cl_sscdb"),
                             {QStringLiteral("create table cl_sscdb (iid IDENTITY, sscd text(50))")},
                             [](const QString& conn) {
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
                return m;
            }};
}

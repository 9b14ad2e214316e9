#pragma once
#include "core/numbering.h"
#include "costs/costlines.h"
#include "core/query.h"
#include "core/rights.h"
#include "core/session.h"
#include "support/drive.h"
#include "support/testenv.h"

// An operator of every fleet with the modify right, two vehicles (浙A1 of 一车队 at 12000 km,
// 浙B2 of 二车队 at 800 km) and two fuel cards (K1 中石化 1000, K2 中石油 500).
class FuelDbTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        SessionUserCode = QStringLiteral("op1");
        SessionFleet = kAllFleets;
        SessionModifyRight = QStringLiteral("有");
        drive::exec("insert into cl_cldab(Cphm,Sscd,Dqzt,sclc) values('浙A1','一车队','可用',12000)");
        drive::exec("insert into cl_cldab(Cphm,Sscd,Dqzt,sclc) values('浙B2','二车队','可用',800)");
        drive::exec("insert into cl_ykxxb(ykbh,Ykdw,Dqye) values('K1','中石化',1000)");
        drive::exec("insert into cl_ykxxb(ykbh,Ykdw,Dqye) values('K2','中石油',500)");
    }
    // A fill of the new-fill dialog with a fresh number.
    static Costs::FuelFill fill(const char* plate, const char* payment, const char* card, const char* amount,
                                const char* date = "2024-03-05") {
        Costs::FuelFill f;
        f.cphm = QString::fromUtf8(plate);
        f.fkfs = QString::fromUtf8(payment);
        f.ykbh = QString::fromLatin1(card);
        f.je = QString::fromLatin1(amount);
        f.jydrq = QString::fromLatin1(date);
        f.djh = NewFuelNo();
        return f;
    }
    static qint64 lastIid() { return Query().sql("select max(iid) as v from cl_jyjlb").open().integer("v"); }
    static double value(const QString& sql) { return Query().sql(sql).open().num("v"); }
    static double balance(const char* card) {
        return Query().sql("select dqye as v from cl_ykxxb where ykbh= :k").bind("k", QString::fromLatin1(card)).open().num("v");
    }
    static double odometer(const char* plate) {
        return Query().sql("select sclc as v from cl_cldab where cphm= :p").bind("p", QString::fromUtf8(plate)).open().num("v");
    }
};

#pragma once
#include "core/rights.h"
#include "core/session.h"
#include "support/drive.h"
#include "support/testenv.h"

// A logged-in operator of every fleet and two vehicles of the first fleet.
class RunningTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        signInClerk(true);
        drive::exec("insert into cl_cldab(Cphm,Sscd,Dqzt,sclc) values('浙A12345','一车队','维修',5000)");
        drive::exec("insert into cl_cldab(Cphm,Sscd,Dqzt,sclc) values('浙B67890','二车队','可用',100)");
    }
};

#pragma once
// The fixture of the compliance records' tests: two vehicles of two fleets (甘A001 of 一车队,
// 甘B002 of 二车队) and the operator op1 (005) of every fleet.
#include "core/rights.h"
#include "core/session.h"
#include "support/fixtures.h"
#include "support/testenv.h"

class TwoFleetsTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        AddVehicle("甘A001", "一车队");
        AddVehicle("甘B002", "二车队");
        SessionUserCode = "op1";
        SessionUserId = "005";
        SessionFleet = kAllFleets;
    }
};

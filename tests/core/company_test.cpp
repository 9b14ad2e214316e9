/*
 * Checks that saving company details to an empty cl_sygsmcb inserts a row, and that a second save
 * overwrites it, leaving one row both times.
 */
#include "core/company.h"
#include "core/query.h"
#include "support/fixtures.h"
#include "support/testenv.h"

namespace {

class CompanyTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        EnsureFixtureTable("create table cl_sygsmcb (iid IDENTITY, gsmc text(100), fzr text(50))");
        // With no rows left, the first save has nothing to update and must insert.
        Query().sql("delete from cl_sygsmcb").exec();
    }
    static int rowCount() {
        Query q;
        q.sql("select count(*) as expr1000 from cl_sygsmcb").open();
        return int(q.integer("expr1000"));
    }
};

TEST_F(CompanyTest, SaveCreatesTheRowOfAnEmptiedTableThenUpdatesIt) {
    EXPECT_EQ(LoadCompanyRow().gsmc, "");
    SaveCompanyRow({"甘肃捷垣运输", "7"});
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(LoadCompanyRow().gsmc, "甘肃捷垣运输");
    EXPECT_EQ(LoadCompanyRow().fzr, "7");
    // The empty fzr has to replace the stored "7", not be skipped as missing.
    SaveCompanyRow({"兰州运输", ""});
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(LoadCompanyRow().gsmc, "兰州运输");
    EXPECT_EQ(LoadCompanyRow().fzr, "");
}

}  // namespace

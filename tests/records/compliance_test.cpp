/*
 * Checks the four kinds of compliance record, namely fees, violations, inspections and insurance
 * policies, which go through the same AddRecord, EditRecord and DeleteRecord. A save writes the
 * record itself, an expense row in the ledger cl_xhmxb and, for kinds that fall due, a row in a
 * due table read by the reminders. The tests follow those rows through add, edit and delete,
 * including writes that fail half way. Who saves comes from the global SessionUserCode, and the
 * fleet of the rows from the vehicle's plate.
 */
#include "app/reminders.h"
#include "core/formats.h"
#include "core/query.h"
#include "core/rights.h"
#include "core/session.h"
#include "records/compliance.h"
#include "support/drive.h"
#include "support/fixtures.h"
#include "support/testenv.h"
#include "recordsfixture.h"

#include <functional>

using namespace Records;
using drive::rowCount;

namespace {

// Defaults to a periodic fee of 12 months, the case that has a due row.
Texts fee(const QString& mode = kPeriodic, const QString& period = "12") {
    return {{"Cphm", "甘A001"}, {"Fymc", "养路费"}, {"Jfrq", "2024-03-15"}, {"Jfje", "1200"},
            {"Sfdw", "交通局"}, {"Jffs", mode},     {"Zqsl", period},       {"Jsr", "张三"},
            {"Bz", "备注"}};
}
Texts violation() {
    return {{"Cphm", "甘A001"}, {"Wzxm", "超速"}, {"Wzrq", "2024-03-15"}, {"Fkje", "200"},
            {"Kf", "3"},        {"Jsrxm", "李四"}, {"Wzdd", "兰州"},       {"bz", ""}};
}
Texts inspection(const QString& njh = "NJ001") {
    return {{"Cphm", "甘A001"}, {"Njh", njh},      {"Njrq", "2024-03-15"}, {"Njfy", "300"},
            {"Cgsmc", "车管所"}, {"Jsr", "张三"}, {"Dqrq", "2025-03-15"}, {"Bz", "年审"}};
}
Texts insurance() {
    return {{"Cphm", "甘A001"}, {"Bsdh", "P-1"},   {"Tbrq", "2024-03-15"}, {"Bszl", "交强险"},
            {"Bsgsmc", "人保"},  {"Tbje", "950"},  {"bxje", "900元"},      {"Jsr", "张三"},
            {"Dqrq", "2025-03-14"}, {"bz", "续保"}};
}

// The rows of a table, or those whose `column` holds `value`, in iid order.
Query rowsOf(const QString& table, const QString& column = QString(), const QVariant& value = QVariant()) {
    // Table and column names are pasted into the statement, as names cannot be bound; the value
    // is. The query comes back open on its first row, so callers can read a field straight away.
    // Without a column the whole table is returned.
    Query q;
    q.sql(QStringLiteral("select * from %1").arg(table));
    if (!column.isEmpty()) q.add(QStringLiteral(" where %1= :v").arg(column)).bind("v", value);
    q.add(" order by iid").open();
    return q;
}

// The id of the newest record, relying on ids that grow. The aggregate needs an alias to be read
// by name.
qint64 lastIid(const QString& table) {
    return Query().sql(QStringLiteral("select max(iid) as expr1000 from %1").arg(table)).open().integer("expr1000");
}

// The vehicles used here are 甘A001 of 一车队 and 甘B002 of 二车队, so changing the plate in an edit also
// changes the fleet.
class ComplianceTest : public TwoFleetsTest {
protected:
    // Saves a record that must be accepted and returns its number, djh. If it is refused, the
    // message shows up in the test output.
    static QString add(const Kind& kind, const Texts& t) {
        QString no;
        const auto r = AddRecord(kind, t, QString(), &no);
        EXPECT_FALSE(r) << (r ? r->message.toStdString() : "");
        return no;
    }
    static void edit(const Kind& kind, const Texts& t, qint64 iid) {
        const auto r = EditRecord(kind, t, iid);
        EXPECT_FALSE(r) << (r ? r->message.toStdString() : "");
    }
};

// What each kind writes: its record table, the ledger category, the due table (or none)
// and the columns the edit below changes.
struct KindCase {
    const char* name;
    const Kind& (*kind)();
    Texts (*texts)();
    const char* table;
    const char* category;
    const char* dueTable;  // nullptr: no due row
    const char* amountColumn;
    const char* dateColumn;
    double amount;
};

// fee() and inspection() have default arguments, which a plain function pointer does not carry.
// These wrappers give them the signature that the case tables need.
Texts feeTexts() { return fee(); }
Texts inspectionTexts() { return inspection(); }

// The amounts repeat as numbers what the texts above hold as strings, such as 1200 for "1200". The
// violation is the only kind without a due table.
const KindCase kKinds[] = {
    {"fee", Fees, feeTexts, "cl_gfglb", "规费费用", "cl_gfdqb", "Jfje", "Jfrq", 1200},
    {"violation", Violations, violation, "cl_wzjlb", "违章罚款", nullptr, "Fkje", "Wzrq", 200},
    {"inspection", Inspections, inspectionTexts, "cl_yjjlb", "年检费用", "cl_njdqb", "Njfy", "Njrq", 300},
    {"insurance", Insurances, insurance, "cl_bxjlb", "投保费用", "cl_bxdqb", "Tbje", "Tbrq", 950},
};

TEST_F(ComplianceTest, EachKindWritesEditsAndDeletesItsRecordLedgerAndDueRowsTogether) {
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.name);
        const Kind& kind = c.kind();
        const QString djh = add(kind, c.texts());
        ASSERT_EQ(djh.mid(8, 3), "005");
        // The save also sets the global CurrentFleet to the fleet of the vehicle.
        EXPECT_EQ(CurrentFleet, "一车队");
        const qint64 iid = lastIid(c.table);

        Query rec = rowsOf(c.table, "iid", iid);
        EXPECT_EQ(rec.str("djh"), djh);
        EXPECT_EQ(rec.str("sscd"), "一车队");
        EXPECT_EQ(rec.num(c.amountColumn), c.amount);
        Query ledger = rowsOf("cl_xhmxb");
        // Reading the ledger without a filter works because each round deletes its record at the
        // end, so one row is all there can be.
        ASSERT_EQ(ledger.rowCount(), 1);
        EXPECT_EQ(ledger.str("djh"), djh);
        EXPECT_EQ(ledger.str("Fylb"), c.category);
        EXPECT_EQ(ledger.num("Je"), c.amount);
        EXPECT_EQ(ledger.date("Fsrq"), QDate(2024, 3, 15));
        EXPECT_EQ(ledger.str("srbz"), "支出");
        EXPECT_EQ(ledger.str("Czy"), "op1");
        EXPECT_EQ(ledger.str("sscd"), "一车队");
        EXPECT_EQ(ledger.integer("riid"), 0);
        if (c.dueTable) {
            Query due = rowsOf(c.dueTable);
            ASSERT_EQ(due.rowCount(), 1);
            EXPECT_EQ(due.str("djh"), djh);
            EXPECT_EQ(due.str("Sfcl"), "否");
            EXPECT_EQ(due.str("Jsr"), "op1");  // the operator, not the handler
            EXPECT_EQ(due.str("sscd"), "一车队");
            EXPECT_EQ(due.str("cphm"), "甘A001");
        }

        // The edit moves the record to another vehicle (and fleet), date and amount.
        Texts t = c.texts();
        t["Cphm"] = "甘B002";
        t[c.dateColumn] = "2024-04-01";
        t[c.amountColumn] = "77.5";
        // Another operator makes the edit, so that the ledger and due rows show whether they were
        // rewritten by it.
        SessionUserCode = "op2";
        edit(kind, t, iid);
        rec = rowsOf(c.table, "iid", iid);
        EXPECT_EQ(rec.str("djh"), djh);  // the number stays
        EXPECT_EQ(rec.str("sscd"), "二车队");
        EXPECT_EQ(rec.date(c.dateColumn), QDate(2024, 4, 1));
        ledger = rowsOf("cl_xhmxb");
        ASSERT_EQ(ledger.rowCount(), 1);
        EXPECT_EQ(ledger.str("Cphm"), "甘B002");
        EXPECT_EQ(ledger.num("Je"), 77.5);
        EXPECT_EQ(ledger.date("Fsrq"), QDate(2024, 4, 1));
        EXPECT_EQ(ledger.str("Czy"), "op2");
        EXPECT_EQ(ledger.str("sscd"), "二车队");
        EXPECT_EQ(ledger.str("Fylb"), c.category);
        if (c.dueTable) {
            Query due = rowsOf(c.dueTable);
            ASSERT_EQ(due.rowCount(), 1);
            EXPECT_EQ(due.str("cphm"), "甘B002");
            EXPECT_EQ(due.str("sscd"), "二车队");
            EXPECT_EQ(due.str("Jsr"), "op2");
        }
        // The next round expects op1 as the operator of its add.
        SessionUserCode = "op1";

        DeleteRecord(kind, iid);
        EXPECT_EQ(rowCount(c.table), 0);
        EXPECT_EQ(rowCount("cl_xhmxb"), 0);
        if (c.dueTable) {
            EXPECT_EQ(rowCount(c.dueTable), 0);
        }
    }
}

// A failure in the last write of a save leaves nothing of it: the due or ledger table is
// taken away for the moment of the save.
TEST_F(ComplianceTest, AFailedWriteLeavesNothingOfTheSaveOrDelete) {
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.name);
        const Kind& kind = c.kind();
        // The table to break is the due table where the kind has one, otherwise the ledger. The
        // tables written earlier are still in place, so their writes succeed and have to be
        // undone.
        const QString broken = QString::fromLatin1(c.dueTable ? c.dueTable : "cl_xhmxb");
        // Renames the table, runs the action and renames it back. EXPECT_THROW catches the
        // DbError, so the second rename is reached and the next step finds the table again.
        auto withBroken = [&](const std::function<void()>& act) {
            Query().sql(QStringLiteral("alter table %1 rename to zz_moved").arg(broken)).exec();
            EXPECT_THROW(act(), DbError);
            Query().sql(QStringLiteral("alter table zz_moved rename to %1").arg(broken)).exec();
        };

        withBroken([&] { AddRecord(kind, c.texts(), QString()); });
        EXPECT_EQ(rowCount(c.table), 0);
        EXPECT_EQ(rowCount("cl_xhmxb"), 0);

        add(kind, c.texts());
        const qint64 iid = lastIid(c.table);
        Texts t = c.texts();
        t["Cphm"] = "甘B002";
        withBroken([&] { EditRecord(kind, t, iid); });
        // The refused move to 甘B002 may show neither in the record nor in the ledger; one of them
        // alone would leave the two in disagreement.
        EXPECT_EQ(rowsOf(c.table).str("Cphm"), "甘A001");
        EXPECT_EQ(rowsOf("cl_xhmxb").str("Cphm"), "甘A001");

        withBroken([&] { DeleteRecord(kind, iid); });
        EXPECT_EQ(rowCount(c.table), 1);
        EXPECT_EQ(rowCount("cl_xhmxb"), 1);
        if (c.dueTable) {
            EXPECT_EQ(rowCount(c.dueTable), 1);
        }
        // With the table back in place the same delete goes through and leaves the next kind empty
        // tables.
        DeleteRecord(kind, iid);
    }
}

TEST_F(ComplianceTest, ChecksRunInOrderBeforeAnythingIsWritten) {
    // Several cases spoil two columns at once. The message then shows which check runs first: with
    // both Jffs and Cphm empty an added fee complains of Jffs.
    struct Case {
        const Kind& (*kind)();
        Texts (*texts)();
        bool adding;
        std::vector<std::pair<const char*, const char*>> change;
        const char* message;
        const char* focus;  // "" for none
    };
    // The same column can have other rules or words when editing: an edit with Jffs and Fymc empty
    // complains of Fymc, and an empty Tbje is 缴费金额 when adding but 投保金额 when editing. Badly formed
    // dates name no column to focus. The period of a periodic fee must be a whole number, so "1.5"
    // is refused even though it is a valid number.
    const Case cases[] = {
        {Fees, feeTexts, true, {{"Jffs", ""}, {"Cphm", ""}}, "交费方式不能为空！", "Jffs"},
        {Fees, feeTexts, true, {{"Cphm", ""}, {"Fymc", ""}}, "车牌号码不能为空！", "Cphm"},
        {Fees, feeTexts, true, {{"Jfje", ""}, {"Jfrq", "2024-02-30"}}, "交费金额不能为空！", "Jfje"},
        {Fees, feeTexts, true, {{"Jfrq", "2024-02-30"}, {"Jfje", "1.2.3"}}, "交费日期格式不对！", ""},
        {Fees, feeTexts, true, {{"Jfje", "-"}}, "交费金额格式不对！", "Jfje"},
        {Fees, feeTexts, true, {{"Zqsl", "1.2.3"}}, "周期(月)格式不对！", "Zqsl"},
        {Fees, feeTexts, true, {{"Zqsl", "1.5"}}, "周期(月)必须是0到1200之间的整数！", "Zqsl"},
        {Fees, feeTexts, true, {{"Zqsl", "-1"}}, "周期(月)必须是0到1200之间的整数！", "Zqsl"},
        {Fees, feeTexts, false, {{"Jffs", ""}, {"Fymc", ""}}, "费用名称不能为空！", "Fymc"},
        {Violations, violation, true, {{"Jsrxm", ""}, {"Fkje", ""}}, "驾驶员不能为空！", "Jsrxm"},
        {Violations, violation, true, {{"Wzrq", "15.3.2024"}}, "日期格式不对！", ""},
        {Violations, violation, false, {{"Kf", "3-"}}, "扣分格式不对！", "Kf"},
        {Inspections, inspectionTexts, true, {{"Dqrq", ""}, {"Njrq", "x"}}, "到期日期不能为空！", "Dqrq"},
        {Inspections, inspectionTexts, true, {{"Dqrq", "2025-13-01"}}, "到期日期格式不对！", ""},
        {Inspections, inspectionTexts, false, {{"Njfy", "3..0"}}, "年检费用格式不对！", "Njfy"},
        {Insurances, insurance, true, {{"Tbje", ""}}, "缴费金额不能为空！", "Tbje"},
        {Insurances, insurance, false, {{"Tbje", ""}}, "投保金额不能为空！", "Tbje"},
        {Insurances, insurance, true, {{"Tbje", "九百"}}, "缴费金额格式不对！", "Tbje"},
        {Insurances, insurance, true, {{"Tbrq", "x"}, {"Dqrq", "y"}}, "投保日期格式不对！", ""},
    };
    // One saved fee gives the edit cases an id. The cases of other kinds use the same id, which
    // does no harm because they are refused before a record is written.
    add(Fees(), fee());
    const qint64 feeIid = lastIid("cl_gfglb");
    for (const Case& c : cases) {
        Texts t = c.texts();
        for (const auto& [col, text] : c.change) t[col] = QString::fromUtf8(text);
        SCOPED_TRACE(c.message);
        const auto r = c.adding ? AddRecord(c.kind(), t, QString()) : EditRecord(c.kind(), t, feeIid);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->message, QString::fromUtf8(c.message));
        EXPECT_EQ(r->column, QString::fromLatin1(c.focus));
    }
    // The one ledger row is that of the fee saved before the loop.
    EXPECT_EQ(rowCount("cl_xhmxb"), 1);
    EXPECT_EQ(rowCount("cl_wzjlb") + rowCount("cl_yjjlb") + rowCount("cl_bxjlb"), 0);
    EXPECT_EQ(rowsOf("cl_gfglb").str("Fymc"), "养路费");
}

TEST(FeeRules, NextPaymentDateIsThirtyDaysAMonth) {
    struct Case {
        QDate paid;
        int months;
        QDate next;
    };
    // Months are added as blocks of 30 days. From 2024-03-15, 12 of them are 360 days, five short
    // of the same date a year later. From 31 January one block ends on 1 March in 2024, when
    // February has 29 days, and on 2 March in 2023.
    const Case cases[] = {
        {{2024, 3, 15}, 12, {2025, 3, 10}},  // a year is 360 days
        {{2024, 1, 31}, 1, {2024, 3, 1}},    // over the end of a leap February
        {{2023, 1, 31}, 1, {2023, 3, 2}},
        {{2024, 12, 31}, 2, {2025, 3, 1}},
        {{2024, 5, 20}, 0, {2024, 5, 20}},
    };
    for (const Case& c : cases) EXPECT_EQ(NextFeeDate(c.paid, c.months), c.next) << c.paid.toString().toStdString();
}

TEST_F(ComplianceTest, FeePaidOnceHasNoDueRowAndAPeriodicFeeIsDueAfterItsPeriod) {
    add(Fees(), fee(kOnce, "1.5"));  // a fraction is no matter for a fee paid once
    EXPECT_EQ(rowCount("cl_gfdqb"), 0);
    EXPECT_EQ(rowsOf("cl_gfglb").num("Zqsl"), 1.5);

    Texts t = fee(kPeriodic, "");  // an empty period is 0: due on the payment date
    t["Jfrq"] = "2024-01-31";
    const QString djh = add(Fees(), t);
    Query due = rowsOf("cl_gfdqb");
    ASSERT_EQ(due.rowCount(), 1);
    EXPECT_EQ(due.str("djh"), djh);
    EXPECT_EQ(due.date("Xcjfrq"), QDate(2024, 1, 31));
    // The due date is stored in two columns, which start out equal.
    EXPECT_EQ(due.date("cxXcjfrq"), QDate(2024, 1, 31));
    EXPECT_EQ(due.num("Jfzq"), 0);
    EXPECT_EQ(due.str("Fymc"), "养路费");
    EXPECT_EQ(due.num("Fyje"), 1200);
    EXPECT_EQ(due.str("Jffs"), "周期付");
    EXPECT_EQ(due.date("jfrq"), QDate(2024, 1, 31));
}

TEST_F(ComplianceTest, FeeEditSwitchingThePaymentModeCreatesOrRemovesTheDueRow) {
    add(Fees(), fee(kOnce, "0"));
    const qint64 iid = lastIid("cl_gfglb");
    // Turning a single payment into a periodic one has to create the due row, as there is none to
    // update.
    edit(Fees(), fee(kPeriodic, "12"), iid);
    Query due = rowsOf("cl_gfdqb");
    ASSERT_EQ(due.rowCount(), 1);
    EXPECT_EQ(due.date("Xcjfrq"), QDate(2025, 3, 10));

    // Handled on the reminder screen, then edited: unhandled again with the new date.
    SetDueHandled(DueKind::Fee, due.integer("iid"), true);
    edit(Fees(), fee(kPeriodic, "1"), iid);
    due = rowsOf("cl_gfdqb");
    ASSERT_EQ(due.rowCount(), 1);
    EXPECT_EQ(due.str("Sfcl"), "否");
    // One month is 30 days: 2024-03-15 becomes 2024-04-14.
    EXPECT_EQ(due.date("Xcjfrq"), QDate(2024, 4, 14));
    EXPECT_EQ(due.date("cxXcjfrq"), QDate(2024, 4, 14));

    // Back to a single payment, the due row goes while the ledger row stays, since the money was
    // still spent.
    edit(Fees(), fee(kOnce, "1"), iid);
    EXPECT_EQ(rowCount("cl_gfdqb"), 0);
    EXPECT_EQ(rowCount("cl_xhmxb"), 1);
}

TEST_F(ComplianceTest, InspectionAndPolicyShareANumberButNotTheirLedgerRows) {
    const QString nj = add(Inspections(), inspection());
    const QString bx = add(Insurances(), insurance());
    // Both kinds arrive at the same number, so djh alone does not identify a ledger row. An edit
    // or delete that matched on it alone would hit the other kind's row as well.
    ASSERT_EQ(nj, bx);
    EXPECT_TRUE(nj.startsWith("N2"));
    EXPECT_TRUE(nj.endsWith("00001"));

    Texts t = inspection();
    t["Njfy"] = "333";
    edit(Inspections(), t, lastIid("cl_yjjlb"));
    // In iid order the inspection's row comes first, as it was added first.
    Query ledger = rowsOf("cl_xhmxb");
    ASSERT_EQ(ledger.rowCount(), 2);
    EXPECT_EQ(ledger.num("Je"), 333);  // the inspection's row
    ledger.next();
    EXPECT_EQ(ledger.num("Je"), 950);  // the policy's row untouched

    DeleteRecord(Insurances(), lastIid("cl_bxjlb"));
    ledger = rowsOf("cl_xhmxb");
    ASSERT_EQ(ledger.rowCount(), 1);
    EXPECT_EQ(ledger.str("Fylb"), "年检费用");
    EXPECT_EQ(rowCount("cl_njdqb"), 1);
    EXPECT_EQ(rowCount("cl_bxdqb"), 0);
}

TEST_F(ComplianceTest, InspectionNumberIsUniqueOnAddAndEdit) {
    add(Inspections(), inspection("NJ001"));
    add(Inspections(), inspection("NJ002"));
    const QString dup = "存在年检号相同记录，不能保存！";

    // The blanks around NJ001 do not make it another number, so the comparison works on trimmed
    // text.
    auto r = AddRecord(Inspections(), inspection(" NJ001 "), QString());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->message, dup);
    // The last record is NJ002, and giving it the number of the first is refused just like an add.
    // Its own number must still be found afterwards.
    r = EditRecord(Inspections(), inspection("NJ001"), lastIid("cl_yjjlb"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->message, dup);
    EXPECT_EQ(rowsOf("cl_yjjlb", "Njh", "NJ002").rowCount(), 1);

    // Saving a record under its own number is no duplicate.
    edit(Inspections(), inspection("NJ002"), lastIid("cl_yjjlb"));
    EXPECT_EQ(rowCount("cl_yjjlb"), 2);
    EXPECT_EQ(rowCount("cl_xhmxb"), 2);
}

TEST_F(ComplianceTest, EmptyOptionalNumbersSaveAsZero) {
    Texts v = violation();
    v["Kf"] = "";
    add(Violations(), v);
    EXPECT_EQ(rowsOf("cl_wzjlb").num("Kf"), 0);
    Texts n = inspection();
    n["Njfy"] = "";
    add(Inspections(), n);
    EXPECT_EQ(rowsOf("cl_yjjlb").num("Njfy"), 0);
    EXPECT_EQ(rowsOf("cl_njdqb").num("njje"), 0);
    // An amount of 0 still gets its ledger row.
    EXPECT_EQ(rowsOf("cl_xhmxb", "Fylb", "年检费用").num("Je"), 0);
}

TEST_F(ComplianceTest, PolicyKeepsItsPremiumTextAndItsAddingOperator) {
    add(Insurances(), insurance());
    Query rec = rowsOf("cl_bxjlb");
    EXPECT_EQ(rec.str("bxje"), "900元");
    EXPECT_EQ(rec.str("czy"), "op1");
    Query due = rowsOf("cl_bxdqb");
    // bxje means different things in the two tables: in the record it is the free text "900元", in
    // the due row the number from Tbje.
    EXPECT_EQ(due.num("bxje"), 950);  // the amount paid, not the premium
    EXPECT_EQ(due.str("Tbdh"), "P-1");
    EXPECT_EQ(due.str("Bxzl"), "交强险");
    EXPECT_EQ(due.str("Bxgs"), "人保");
    EXPECT_EQ(due.date("Dqrq"), QDate(2025, 3, 14));
    EXPECT_EQ(due.date("Cxdqrq"), QDate(2025, 3, 14));
    add(Insurances(), insurance());  // the policy number may repeat
    EXPECT_EQ(rowCount("cl_bxjlb"), 2);

    SessionUserCode = "op2";
    Texts t = insurance();
    t["bxje"] = "";
    // rec was opened before the second policy was added, so this id is that of the first one,
    // which is also the first row in the checks below.
    edit(Insurances(), t, rec.integer("iid"));
    rec = rowsOf("cl_bxjlb");
    // The policy keeps op1, who added it, while the ledger row of the same policy goes over to
    // op2.
    EXPECT_EQ(rec.str("czy"), "op1");
    EXPECT_EQ(rec.str("bxje"), "");
    EXPECT_EQ(rowsOf("cl_xhmxb").str("Czy"), "op2");

    // The inspection's operator column follows the last save.
    add(Inspections(), inspection());
    SessionUserCode = "op3";
    edit(Inspections(), inspection(), lastIid("cl_yjjlb"));
    EXPECT_EQ(rowsOf("cl_yjjlb").str("czy"), "op3");
}

TEST_F(ComplianceTest, APlateNotInTheArchiveSavesWithAnEmptyFleet) {
    Texts t = violation();
    t["Cphm"] = "无此车";
    add(Violations(), t);
    EXPECT_EQ(rowsOf("cl_wzjlb").str("sscd"), "");
    EXPECT_EQ(rowsOf("cl_xhmxb").str("sscd"), "");
    // The global is emptied too and does not keep the fleet of an earlier save.
    EXPECT_EQ(CurrentFleet, "");
}

TEST_F(ComplianceTest, TheRemindersFindTheDueRowsOfFeesInspectionsAndPolicies) {
    const QDate today = QDate::currentDate();
    Texts f = fee(kPeriodic, "1");
    f["Jfrq"] = Fmt::date(today.addDays(-25));  // due in five days
    add(Fees(), f);
    Texts n = inspection();
    n["Dqrq"] = Fmt::date(today.addDays(3));
    add(Inspections(), n);
    Texts b = insurance();
    b["Cphm"] = "甘B002";
    b["Dqrq"] = Fmt::date(today);
    add(Insurances(), b);
    Texts late = insurance();
    late["Dqrq"] = Fmt::date(today.addDays(30));  // beyond the look-ahead
    add(Insurances(), late);

    // With ten days to look ahead, the fee in 5 days, the inspection in 3 and the policy due today
    // count; the policy in 30 days does not.
    const QDate lastDay = DueCutOff(10, today);
    EXPECT_EQ(CountUnhandledDue(DueKind::Fee, lastDay), 1);
    EXPECT_EQ(CountUnhandledDue(DueKind::Inspection, lastDay), 1);
    EXPECT_EQ(CountUnhandledDue(DueKind::Insurance, lastDay), 1);

    Query list;
    OpenDueList(list, DueKind::Insurance, lastDay, kAllFleets, "否");
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.str("cphm"), "甘B002");
    // The inspection belongs to 甘A001 of 一车队, so asking for 二车队 finds nothing.
    OpenDueList(list, DueKind::Inspection, lastDay, "二车队", "");
    EXPECT_EQ(list.rowCount(), 0);

    // The policy that is due belongs to 甘B002 of the other fleet and drops out of the count, while
    // the fee of 甘A001 stays in.
    SessionFleet = "一车队";
    EXPECT_EQ(CountUnhandledDue(DueKind::Insurance, lastDay), 0);
    EXPECT_EQ(CountUnhandledDue(DueKind::Fee, lastDay), 1);
}

}  // namespace

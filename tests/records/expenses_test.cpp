// The expense summary and detail over one ledger fixture: groups, totals, the printed
// forms and the detail print's day and item rows.
#include "core/formats.h"
#include "core/ui/guard.h"
#include "core/ledger.h"
#include "core/ui/prompt.h"
#include "core/report/reportforms.h"
#include "core/report/ui/reports.h"
#include "core/report/reporttemplate.h"
#include "core/rights.h"
#include "core/session.h"
#include "records/expenses.h"
#include "records/expensewindows.h"
#include "support/drive.h"
#include "support/testenv.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>

using namespace drive;

namespace {

class ExpensesTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        SessionUserCode = "op1";
        SessionUserName = "王五";
        SessionFleet = kAllFleets;
        const QDate today = QDate::currentDate();
        auto at = [&](int daysAgo, int hour = 0) { return QDateTime(today.addDays(-daysAgo), QTime(hour, 0)); };
        post(Ledger::Row::expense("加油费", "甘A001", at(10), 80, "张三", "一车队", "Y1"));
        post(Ledger::Row::expense("加油费", "甘A001", at(10, 15), 12.5, "张三", "一车队", "Y2"));
        post(Ledger::Row::expense("规费费用", "甘A001", at(10), 100, "张三", "一车队", "GF1"));
        post(Ledger::Row::expense("违章罚款", "甘A001", at(6), 50, "张三", "一车队", "WZ1"));
        post(Ledger::Row::expense("加油费", "甘B002", at(3), 300, "李四", "二车队", "Y3"));
        post(Ledger::Row::income("运费", "甘A001", at(3), 5000, "张三", "一车队", "YD1"));
        Ledger::Row blank = Ledger::Row::expense("加油费", "甘A001", at(3), 7, "张三", "一车队", "X1");
        blank.srbz = "";
        post(blank);
        post(Ledger::Row::expense("加油费", "京Z999", at(500), 1, "", "一车队", "OLD"));
    }
    static void post(const Ledger::Row& r) {
        Transaction tx;
        Ledger::insert(r);
        tx.commit();
    }
};

TEST_F(ExpensesTest, SummaryGroupsInSqlAndItsTotalIsThePrintedTotal) {
    TFormfyhzcx w;
    w.show();
    // The last 360 days: expense rows only, per plate and category.
    EXPECT_EQ(column(w.list(), "cphm"), QStringList({"甘A001", "甘A001", "甘A001", "甘B002"}));
    EXPECT_EQ(w.countText(), "4");
    EXPECT_EQ(w.totalText(0), "542.5");

    // A fragment from the middle of the plate; the printed form's total is the status bar's.
    w.box(0)->setText("A0");
    click(&w, "bSearch");
    EXPECT_EQ(w.countText(), "3");
    EXPECT_EQ(w.totalText(0), "242.5");
    const ReportDocument doc = FixedForms::prepare(
        FixedForms::groupedSummary("费用分类汇总表", "fylb", "expr1001", "0.00", 1), w.list(), Reports::context());
    const QString text = doc.allText();
    EXPECT_TRUE(text.contains("242.50"));
    EXPECT_TRUE(text.contains("92.5"));   // the detail line as stored
    EXPECT_EQ(text.count("车牌号："), 1);

    // The category filter and an empty result.
    w.box(4)->setText("规费");
    click(&w, "bSearch");
    EXPECT_EQ(w.totalText(0), "100");
    w.box(0)->setText("无此车");
    click(&w, "bSearch");
    EXPECT_EQ(Prompt::lastText(), "没有查询到您需要的数据！");
    EXPECT_EQ(w.countText(), "0");
    EXPECT_EQ(w.totalText(0), "0");
}

TEST_F(ExpensesTest, DetailListsNothingUntilAskedThenTheRowsWithTheirTotal) {
    SessionFleet = "一车队";
    TFormclfymx w;
    w.show();
    EXPECT_EQ(w.countText(), "0");
    EXPECT_FALSE(w.combo(1)->isEnabled());
    click(&w, "bSearch");
    EXPECT_EQ(w.countText(), "4");   // the other fleet's vehicle is not listed
    EXPECT_EQ(w.totalText(0), "242.5");

    // The print asks first, naming the current row's plate.
    Prompt::setNextAnswer(false);
    click(&w, "BitBtn5");
    EXPECT_EQ(Prompt::lastText(), "您确定要打印车牌号为:甘A001的支出费用明细吗？");
}

TEST_F(ExpensesTest, DetailPrintHasOneDayRowPerDayAndSumsUnderTheAmount) {
    QDir().mkpath(ReportTemplates::folder());
    ASSERT_TRUE(QFile::copy(QStringLiteral(JY_REPORT_TEMPLATES "/105.json"), ReportTemplates::folder() + "/105.json"));
    const QDate today = QDate::currentDate();
    Expenses::FillDetailPrint("甘A001", "一车队", Fmt::date(today.addDays(-360)), Fmt::date(today));
    Query q(kLocalDb);
    q.sql("select * from customer").open();
    EXPECT_EQ(q.str("custno"), "甘A001");
    EXPECT_EQ(q.str("company"), "一车队");
    EXPECT_EQ(q.str("jsr"), "王五");
    q.sql("select * from orders order by iid").open();
    EXPECT_EQ(column(q, "orderno"), QStringList({Fmt::date(today.addDays(-10)), Fmt::date(today.addDays(-6))}));
    q.sql("select * from items order by ixh").open();
    EXPECT_EQ(column(q, "ixh"), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(column(q, "je"), QStringList({"80.00", "100.00", "12.50", "50.00"}));

    const ReportDocument doc = Reports::prepare("105");
    ASSERT_EQ(doc.pageCount(), 1);
    const ReportPage& page = doc.pages[0];
    auto left = [&](const QString& text) {
        for (const PageItem& i : page.items)
            if (i.text == text) return i.rect.left();
        ADD_FAILURE() << text.toStdString();
        return -1.0;
    };
    const double amount = left("金额");
    EXPECT_DOUBLE_EQ(left("192.50"), amount);   // the first day
    EXPECT_DOUBLE_EQ(left("242.50"), amount);   // the vehicle
    EXPECT_EQ(page.texts().count("100.00"), 1);   // each item printed once

    // A date that does not read stops the print before the buffer is touched.
    EXPECT_THROW(Expenses::FillDetailPrint("甘B002", "二车队", "2024-02-30", Fmt::date(today)), InputError);
    q.sql("select * from customer").open();
    EXPECT_EQ(q.str("custno"), "甘A001");
}

// Fuel and toll rows carry a time of day: a range ending today counts today's rows, in the
// lists and in the print; a "to" with a time counts up to that minute's end.
TEST_F(ExpensesTest, ARangeToADayCountsTheWholeDay) {
    const QDate today = QDate::currentDate();
    post(Ledger::Row::expense("加油费", "甘C003", QDateTime(today, QTime(14, 30)), 40, "赵六", "一车队", "Y4"));
    post(Ledger::Row::expense("过路费", "甘C003", QDateTime(today, QTime(23, 59, 59)), 5, "赵六", "一车队", "T1"));
    post(Ledger::Row::expense("加油费", "甘C003", today.addDays(1).startOfDay(), 1000, "赵六", "一车队", "Y5"));
    const struct {
        QString to;
        QString count;
        QString total;
    } cases[] = {
        {Fmt::date(today), "2", "45"},
        {Fmt::date(today) + " 14:30", "1", "40"},
        {Fmt::date(today) + " 14:29:59", "0", "0"},
        {Fmt::date(today.addDays(-1)), "0", "0"},
    };
    for (const auto& c : cases) {
        TFormclfymx w;
        w.show();
        w.box(0)->setText("甘C003");
        w.box(2)->setText(Fmt::date(today));
        w.box(3)->setText(c.to);
        click(&w, "bSearch");
        EXPECT_EQ(w.countText(), c.count) << c.to.toStdString();
        EXPECT_EQ(w.totalText(0), c.total) << c.to.toStdString();
    }
    TFormfyhzcx summary;
    summary.show();
    summary.box(0)->setText("甘C003");
    summary.box(2)->setText(Fmt::date(today));
    summary.box(3)->setText(Fmt::date(today));
    click(&summary, "bSearch");
    EXPECT_EQ(summary.totalText(0), "45");

    Expenses::FillDetailPrint("甘C003", "一车队", Fmt::date(today), Fmt::date(today));
    Query q(kLocalDb);
    q.sql("select * from items order by ixh").open();
    EXPECT_EQ(column(q, "je"), QStringList({"40.00", "5.00"}));
}

}  // namespace

/*
 * Checks that the company name and look-ahead days survive the way from the dialog to the single
 * table row and the settings, and that the report header reaches the settings file. Dialog tests
 * click the real buttons and read the outcome from the last scripted prompt, then from the stored
 * values, so a refusal must both show its message and leave the data alone.
 */
#include "system/company.h"
#include "system/company_windows.h"
#include "core/ui/prompt.h"
#include "core/query.h"
#include "core/settings.h"
#include "support/testenv.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class CompanyTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Starts without a row, so that the first save has to insert and later ones have to
        // update.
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
    // The second save must replace both fields and keep the count at one; the empty days text
    // overwrites the 7 instead of being skipped.
    SaveCompanyRow({"兰州运输", ""});
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(LoadCompanyRow().gsmc, "兰州运输");
    EXPECT_EQ(LoadCompanyRow().fzr, "");
}


TEST_F(CompanyTest, DialogOnAnEmptyTableCreatesTheRowAndSetsTheDays) {
    TFormsygsmc dlg;
    EXPECT_EQ(dlg.Edit1->text(), "");
    QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(Prompt::lastText(), "单位名称不能为空！");
    EXPECT_EQ(rowCount(), 0);

    dlg.Edit1->setText("甘肃捷垣运输");
    QTest::keyClicks(dlg.Edit2, "a1b5-");   // only digits get in
    EXPECT_EQ(dlg.Edit2->text(), "15");
    QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(Prompt::lastText(), "保存成功");
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(LoadCompanyRow().fzr, "15");
    EXPECT_EQ(settings().str_tqs, "15");

    // An empty days text is stored empty and counts as 0 days.
    dlg.Edit2->clear();
    QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(LoadCompanyRow().fzr, "");
    EXPECT_EQ(dlg.Edit2->text(), "0");
    EXPECT_EQ(settings().str_tqs, "0");
    // A second settings object reads the file anew, which shows that the 0 was written to disk and
    // not only held in memory.
    TGlobal reread(settings().path);
    EXPECT_EQ(reread.str_tqs, "0");

    TFormsygsmc again;
    EXPECT_EQ(again.Edit1->text(), "甘肃捷垣运输");
}

TEST_F(CompanyTest, LookAheadDaysOutsideWhatTheRemindersUseAreRefused) {
    SaveCompanyRow({"甘肃捷垣运输", "10"});
    settings().str_tqs = "10";
    TFormsygsmc dlg;
    // 3651 is one past the limit, 2147483648 one past the largest signed 32-bit integer, and
    // 99999999999 too large even for an unsigned one, so a number that wraps around cannot slip
    // through as valid.
    for (const char* days : {"99999999999", "3651", "2147483648"}) {
        dlg.Edit2->setText(days);
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
        EXPECT_EQ(Prompt::lastText(), "提前提醒天数必须是0到3650之间的整数！") << days;
        EXPECT_EQ(LoadCompanyRow().fzr, "10") << days;
        EXPECT_EQ(settings().str_tqs, "10") << days;
    }
    // Both ends of the range are accepted, so the limits are inclusive.
    for (const char* days : {"0", "3650"}) {
        dlg.Edit2->setText(days);
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
        EXPECT_EQ(Prompt::lastText(), "保存成功") << days;
        EXPECT_EQ(LoadCompanyRow().fzr, days);
    }
    EXPECT_EQ(CheckCompanyRow({QString(101, u'x'), "1"}), "单位名称不能超过100个字！");
}

TEST_F(CompanyTest, EscAfterASaveClosesWithoutAsking) {
    TFormsygsmc dlg;
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    // Typed, but the save refused: the typing is still at risk.
    dlg.Edit1->clear();
    QTest::keyClicks(dlg.Edit2, "7");
    QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(Prompt::lastText(), "单位名称不能为空！");
    // Answers the coming question with no, which must keep the dialog open with its typing.
    Prompt::setNextAnswer(false);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(Prompt::lastText(), "输入的内容还没有保存，确定要放弃吗？");
    ASSERT_TRUE(dlg.isVisible());
    // Typed and saved: Esc closes at once.
    QTest::keyClicks(dlg.Edit1, "Gansu Jieyuan");
    QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(Prompt::lastText(), "保存成功");
    QTest::keyClick(&dlg, Qt::Key_Escape);
    // The prompt text is still the one from the save, so Esc raised no question.
    EXPECT_EQ(Prompt::lastText(), "保存成功");
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(CompanyTest, ReportHeaderGoesToTheSettingsFile) {
    settings().s_gsmc = "旧名称";
    TFormgssz w;
    EXPECT_EQ(w.Edit1->text(), "旧名称");
    w.Edit1->setText("兰州运输");
    w.Edit2->setText("");
    w.Edit3->setText("0931-1234567");
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(Prompt::lastText(), "保存成功！");
    // Rereads the file to see what was stored, including the address saved as empty.
    TGlobal reread(settings().path);
    EXPECT_EQ(reread.s_gsmc, "兰州运输");
    EXPECT_EQ(reread.s_gsdz, "");
    EXPECT_EQ(reread.s_gsdh, "0931-1234567");
}

}  // namespace

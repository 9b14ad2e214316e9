/*
 * Checks the notices first through their functions for searching, checking, editing and deleting,
 * then through the list window and its two dialogs. Most cases add notices with set dates and read
 * the titles back in the order the query gives. The window cases depend on a shared position and
 * filter: a dialog edits the row its list stands on, and the list is queried again with its own
 * filter after a save. Searches narrow what is shown, while clearing deletes everything.
 */
#include "core/ui/childwindows.h"
#include "core/ui/datagrid.h"
#include "core/ui/guard.h"
#include "system/notice_windows.h"
#include "system/notices.h"
#include "core/ui/prompt.h"
#include "core/query.h"
#include "core/session.h"
#include "core/rights.h"
#include "support/fixtures.h"
#include "support/testenv.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

class NoticesTest : public DbTest {
protected:
    // AddNotice() takes no date, so the day is set afterwards by title. Titles within a test must
    // therefore differ, or one call would move the others too.
    static void add(const char* title, const char* sender, const QDate& drq) {
        AddNotice({QString::fromUtf8(title), QStringLiteral("内容"), QString::fromUtf8(sender)});
        Query().sql("update cl_gbb set drq= :d where bz1= :t").bind("d", drq).bind("t", QString::fromUtf8(title)).exec();
    }
    static QStringList titles(const NoticeFilter& f) {
        Query q;
        OpenNotices(q, f);
        QStringList out;
        for (q.first(); !q.eof(); q.next()) out << q.str("bz1");
        return out;
    }
};

TEST_F(NoticesTest, SearchByTitleAnywhereDatesAndSender) {
    const QDate today = QDate::currentDate();
    add("下午会议", "张三", today);
    add("会议通知", "李四", today.addDays(-3));
    add("放假安排", "张三", today.addDays(-40));
    struct Case {
        NoticeFilter f;
        QStringList expected;
    };
    const QString t = today.toString("yyyy-MM-dd");
    const QString y = today.addDays(-1).toString("yyyy-MM-dd");
    // An empty field does not narrow the search. From 30 days ago to today keeps the notices of 0
    // and 3 days and drops the one of 40; with only an end date of yesterday, today's goes and
    // both older ones stay.
    const Case cases[] = {
        {{"会议", "", "", ""}, {"下午会议", "会议通知"}},
        {{"", "", "", ""}, {"下午会议", "会议通知", "放假安排"}},
        {{"", today.addDays(-30).toString("yyyy-MM-dd"), t, ""}, {"下午会议", "会议通知"}},
        {{"", "", y, ""}, {"会议通知", "放假安排"}},
        {{"", "", "", "张三"}, {"下午会议", "放假安排"}},
        {{"会议", "", "", "李四"}, {"会议通知"}},
    };
    for (const Case& c : cases) EXPECT_EQ(titles(c.f), c.expected) << c.f.title.toStdString() << c.f.to.toStdString();
    Query q;
    // 30 February has the form of a date but does not exist, and is refused rather than moved into
    // March.
    EXPECT_THROW(OpenNotices(q, {"", "2024-02-30", "", ""}), InputError);
}

TEST_F(NoticesTest, RequiredFieldsInOrder) {
    // Each line fills one more field, so the message names the first one still empty.
    EXPECT_EQ(CheckNotice({"", "", ""}), "标题不能为空！");
    EXPECT_EQ(CheckNotice({"标题", "", ""}), "通知内容不能为空！");
    EXPECT_EQ(CheckNotice({"标题", "内容", ""}), "发件人不能为空！");
    EXPECT_EQ(CheckNotice({"标题", "内容", "王五"}), "");
}

TEST_F(NoticesTest, EditMovesDateAndTimeToNowAndClearAllDeletesEverything) {
    add("旧通知", "张三", QDate(2020, 1, 1));
    add("另一条", "张三", QDate(2020, 1, 1));
    // Gives both notices an old time and a filled bz2, so that what the edit changes can be told
    // from what it leaves.
    Query().sql("update cl_gbb set rq= :rq, bz2='x'").bind("rq", QDateTime(QDate(2020, 1, 1), QTime(9, 0))).exec();
    Query q;
    OpenAllNotices(q);
    // One second of slack, in case the stored time has lost its milliseconds.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    UpdateNotice(q.integer("iid"), {"新标题", "新内容\n第二行", "王五"});
    q.reopen();
    EXPECT_EQ(q.str("bz1"), "新标题");
    EXPECT_EQ(q.str("gbnr"), "新内容\n第二行");
    EXPECT_EQ(q.str("fjr"), "王五");
    EXPECT_EQ(q.str("bz2"), "");
    EXPECT_EQ(q.date("drq"), QDate::currentDate());
    EXPECT_GE(q.dateTime("rq"), before);
    // The other notice keeps its old day: the edit reached only the row whose iid it was given.
    q.next();
    EXPECT_EQ(q.date("drq"), QDate(2020, 1, 1));

    EXPECT_EQ(titles({"新", "", "", ""}), QStringList{"新标题"});
    DeleteAllNotices();
    OpenAllNotices(q);
    EXPECT_TRUE(q.isEmpty());
}


TEST_F(NoticesTest, WindowListsEverythingFirstAndCountsAfterEveryQuery) {
    AddEmployee("张三");
    add("下午会议", "张三", QDate::currentDate().addDays(-45));   // outside the initial dates
    add("会议通知", "李四", QDate::currentDate());
    add("放假安排", "张三", QDate::currentDate());
    auto* w = ChildWindows::open("TFormgbtzcx", [] { return new TFormgbtzcx; });
    // All three, although one is older than the dates shown: the first listing does not apply
    // them. The button further down does, and then 会议 finds one notice, not two.
    EXPECT_EQ(w->countLabel->text(), "3");
    EXPECT_EQ(w->DBGrid1->rowCount(), 3);
    EXPECT_EQ(w->ComboBox1->currentText(), "");
    EXPECT_GE(w->ComboBox1->findText("张三"), 0);

    w->Edit1->setText("会议");
    QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(w->countLabel->text(), "1");   // the dates keep the old one out

    // Add: checks in order, then the list follows with its filter and the dialog stays.
    {
        TFormxztz dlg(w);
        dlg.Edit1->setText("会议纪要");
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
        EXPECT_EQ(Prompt::lastText(), "通知内容不能为空！");
        dlg.Memo1->setPlainText("周五下午");
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
        EXPECT_EQ(Prompt::lastText(), "发件人不能为空！");
        dlg.ComboBox1->setCurrentText("王五");
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
        EXPECT_EQ(dlg.Edit1->text(), "");
        // The new notice has 会议 in its title and today's date, so it passes the list's filter and
        // the count goes from 1 to 2.
        EXPECT_EQ(w->countLabel->text(), "2");
    }

    // Edit the current notice.
    w->qgbtzcx.first();
    {
        // The dialog takes its text from the row the list stands on, so the list has to be on that
        // row before the dialog is made.
        TFormxgtz dlg(w);
        EXPECT_EQ(dlg.Edit1->text(), "会议通知");
        dlg.Edit1->setText("会议改期");
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
    }
    w->qgbtzcx.first();
    EXPECT_EQ(w->qgbtzcx.str("bz1"), "会议改期");

    // 清空 with a filtered list deletes every notice.
    Prompt::setNextAnswer(true);
    QTest::mouseClick(w->BitBtn6, Qt::LeftButton);
    EXPECT_EQ(Prompt::lastText(), "您确定要清空所有通知数据吗？");
    Query q;
    // Read without the window's filter, since a count of 0 in the list alone could also mean that
    // nothing matched.
    OpenAllNotices(q);
    EXPECT_TRUE(q.isEmpty());
    EXPECT_EQ(w->countLabel->text(), "0");
}

// Notices belong to no fleet: an operator of one fleet sees every one of them.
TEST_F(NoticesTest, AnOperatorOfOneFleetSeesEveryNotice) {
    add("会议通知", "李四", QDate::currentDate());
    add("放假安排", "张三", QDate::currentDate());
    SessionFleet = QStringLiteral("一车队");
    auto* w = ChildWindows::open("TFormgbtzcx", [] { return new TFormgbtzcx; });
    EXPECT_EQ(w->countLabel->text(), "2");
    // SessionFleet is shared by the whole program, so it is set back for the tests that follow.
    SessionFleet = kAllFleets;
}

}  // namespace

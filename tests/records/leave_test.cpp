// Leave: the vehicle's state through add, edit, delete and close-out; the dialogs' times;
// the statistics window's marking and its printed form.
#include "core/formats.h"
#include "core/login.h"
#include "core/ui/prompt.h"
#include "core/report/reportforms.h"
#include "core/report/ui/reports.h"
#include "core/rights.h"
#include "core/session.h"
#include "records/leave.h"
#include "records/leavewindows.h"
#include "support/drive.h"
#include "support/fixtures.h"
#include "support/testenv.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

using namespace drive;

namespace {

int rowsCount(const char* sql) { return int(Query().sql(QString::fromUtf8(sql)).open().integer("expr1000")); }

class LeaveTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        for (const char* plate : {"甘A001", "甘B002", "甘C003"}) AddVehicle(plate, "一车队");
        Query().sql("update cl_cldab set dqzt='可用'").exec();
        SessionUserCode = "op1";
        SessionFleet = kAllFleets;
    }
    static Master::Texts leave(const char* plate, const QDateTime& start, const QDateTime& end) {
        return {{"Jsrxm", "张三"},
                {"Cphm", plate},
                {"Sjmc", "病假"},
                {"Kssj", start.toString("yyyy-MM-dd HH:mm:ss")},
                {"Jssj", end.toString("yyyy-MM-dd HH:mm:ss")},
                {"bz", ""}};
    }
    static qint64 add(const char* plate, int endDays = 3) {
        const QDateTime now = QDateTime::currentDateTime();
        qint64 iid = 0;
        const auto r = Leave::Add(leave(plate, now.addDays(-5), now.addDays(endDays)), &iid);
        EXPECT_FALSE(r) << r->message.toStdString();
        return iid;
    }
    static QString state(const char* plate) {
        Query q;
        q.sql("select dqzt from cl_cldab where cphm= :c").bind("c", QString::fromUtf8(plate)).open();
        return q.str("dqzt");
    }
    static void setState(const char* plate, const char* s) {
        Query().sql("update cl_cldab set dqzt= :s where cphm= :c").bind("s", QString::fromUtf8(s)).bind("c", QString::fromUtf8(plate)).exec();
    }
};

TEST_F(LeaveTest, VehicleIsHeldWhileLeaveIsOpenAndFreedOnlyFromLeave) {
    const qint64 first = add("甘A001");
    EXPECT_EQ(state("甘A001"), "其它");
    Query row;
    row.sql("select * from cl_bsjb").open();
    EXPECT_EQ(row.str("wjbz"), "否");
    EXPECT_EQ(row.str("sscd"), "一车队");
    EXPECT_EQ(row.date("drq"), QDate::currentDate());

    // An edit to another plate frees the first vehicle and holds the second.
    const QDateTime now = QDateTime::currentDateTime();
    ASSERT_FALSE(Leave::Edit(leave("甘B002", now.addDays(-5), now.addDays(3)), first));
    EXPECT_EQ(state("甘A001"), "可用");
    EXPECT_EQ(state("甘B002"), "其它");

    // A second open leave keeps the vehicle held when the first goes.
    const qint64 second = add("甘B002");
    Leave::Delete(first);
    EXPECT_EQ(state("甘B002"), "其它");
    Leave::Delete(second);
    EXPECT_EQ(state("甘B002"), "可用");

    // A vehicle out on a trip meanwhile stays on its trip when its leave is deleted.
    const qint64 third = add("甘C003");
    setState("甘C003", "出车");
    Leave::Delete(third);
    EXPECT_EQ(state("甘C003"), "出车");
    EXPECT_EQ(rowCount("cl_bsjb"), 0);
}

TEST_F(LeaveTest, CloseOutFreesOnlyVehiclesNoOtherLeaveHolds) {
    add("甘A001", -1);   // ended yesterday
    add("甘A001", 3);    // still running
    add("甘B002", -1);
    add("甘C003", -1);
    setState("甘C003", "维修");
    CloseFinishedLeave();
    EXPECT_EQ(rowsCount("select count(*) as expr1000 from cl_bsjb where wjbz='是'"), 3);
    EXPECT_EQ(state("甘A001"), "其它");
    EXPECT_EQ(state("甘B002"), "可用");
    EXPECT_EQ(state("甘C003"), "维修");

    // A finished leave is deleted without touching its vehicle; editing it to end later
    // does not reopen it.
    Query q;
    q.sql("select iid from cl_bsjb where cphm='甘B002'").open();
    setState("甘B002", "其它");
    const QDateTime now = QDateTime::currentDateTime();
    ASSERT_FALSE(Leave::Edit(leave("甘B002", now, now.addDays(9)), q.integer("iid")));
    EXPECT_EQ(rowsCount("select count(*) as expr1000 from cl_bsjb where wjbz='是'"), 3);
    Leave::Delete(q.integer("iid"));
    EXPECT_EQ(state("甘B002"), "其它");
}

TEST_F(LeaveTest, DialogCombinesDatesWithTimesAndRefusesBadInput) {
    TFormbsjcx w;
    w.show();
    std::unique_ptr<MasterForm> f(w.desc().addForm(&w));
    f->setAfterSave([&w] { w.reloadTable(); });
    f->show();
    auto* form = static_cast<LeaveForm*>(f.get());
    EXPECT_EQ(f->text("Kssj"), Fmt::date(QDate::currentDate()));
    f->setText("Jsrxm", "张三");
    f->setText("Cphm", "甘A001");
    f->setText("Sjmc", "病假");
    f->setText("Kssj", "2024-03-01 11:00");   // the picker's time wins
    // A clerk clicks the hour of the time box and types the whole time over the one it shows.
    form->DateTimePicker1->setTime(QTime(22, 0));
    QApplication::setActiveWindow(f.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    QTest::mouseClick(form->DateTimePicker1, Qt::LeftButton, {}, QPoint(6, form->DateTimePicker1->height() / 2));
    QTest::keyClicks(form->DateTimePicker1, QStringLiteral("08:30:00"));
    EXPECT_EQ(form->DateTimePicker1->time(), QTime(8, 30));
    f->setText("Jssj", "2024-03-01");
    form->DateTimePicker2->setTime(QTime(8, 0));
    EXPECT_FALSE(f->save());
    EXPECT_EQ(Prompt::lastText(), "结束时间不能早于开始时间！");
    f->setText("Jssj", "");
    EXPECT_FALSE(f->save());
    EXPECT_EQ(Prompt::lastText(), "结束时间不能为空！");
    f->setText("Jssj", "2024-03-0x");
    EXPECT_FALSE(f->save());
    EXPECT_EQ(Prompt::lastText(), "结束时间格式不对！");
    EXPECT_EQ(rowCount("cl_bsjb"), 0);
    EXPECT_EQ(state("甘A001"), "可用");

    f->setText("Jssj", "2024-03-02");
    ASSERT_TRUE(f->save());
    EXPECT_EQ(f->text("Cphm"), "");
    EXPECT_EQ(w.countText(), "1");
    Query q;
    q.sql("select * from cl_bsjb").open();
    EXPECT_EQ(q.dateTime("Kssj"), QDateTime(QDate(2024, 3, 1), QTime(8, 30)));
    EXPECT_EQ(q.dateTime("Jssj"), QDateTime(QDate(2024, 3, 2), QTime(8, 0)));
    EXPECT_EQ(state("甘A001"), "其它");

    // The edit dialog splits the stored start and end into date and time again.
    std::unique_ptr<MasterForm> e(w.desc().editForm(&w));
    e->fill(w.list());
    auto* edit = static_cast<LeaveForm*>(e.get());
    EXPECT_EQ(e->text("Kssj"), "2024-03-01");
    EXPECT_EQ(edit->DateTimePicker1->time(), QTime(8, 30));
    EXPECT_EQ(e->text("Jssj"), "2024-03-02");
}

TEST_F(LeaveTest, BoardEntryRefusesAVehicleThatIsNotAvailable) {
    setState("甘B002", "出车");
    EXPECT_FALSE(AddLeaveForVehicle("甘B002", nullptr));
    EXPECT_EQ(Prompt::lastText(), "目前此车状态不能进行病事假登记！");

    QString shown;
    QTimer::singleShot(0, [&] {
        auto* f = qobject_cast<TFormxzbsj*>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        shown = f->text("Cphm");
        f->reject();
    });
    EXPECT_TRUE(AddLeaveForVehicle("甘A001", nullptr));
    EXPECT_EQ(shown, "甘A001");
}

TEST_F(LeaveTest, StatisticsMarkEndedLeaveOfTheRangeAndPrintTheList) {
    add("甘A001", -1);
    add("甘B002", -1);
    Query().sql("update cl_bsjb set drq= :d where cphm='甘B002'").bind("d", QDateTime(QDate::currentDate().addDays(-400), QTime())).exec();
    add("甘C003", 2);
    SessionFleet = "一车队";
    Query().sql("insert into cl_sscdb(sscd) values('一车队')").exec();
    TFormbsjtj w;
    w.show();
    EXPECT_FALSE(w.combo(1)->isEnabled());
    EXPECT_EQ(w.countText(), "2");   // 甘B002 was registered before the range
    EXPECT_EQ(column(w.list(), "wjbz"), QStringList({"是", "否"}));
    EXPECT_EQ(state("甘A001"), "可用");
    EXPECT_EQ(state("甘B002"), "其它");   // neither marked nor freed

    // A date that does not read ends 查询 before the marking; the rows stay.
    w.box(2)->setText("2024-13-01");
    click(&w, "bSearch");
    EXPECT_EQ(Prompt::lastText(), "“2024-13-01”不是正确的日期！");
    EXPECT_EQ(w.countText(), "2");

    const ReportDocument doc = FixedForms::prepare(FixedForms::leaveStatistics(), w.list(), Reports::context());
    EXPECT_TRUE(doc.allText().contains("病事假统计表"));
    EXPECT_EQ(doc.allText().count("张三"), 2);
}

}  // namespace

// The transport window, the trip editor on its line grid, the settlement dialog and the trip
// picker, driven as a clerk would.
#include "core/ui/datagrid.h"
#include "core/formats.h"
#include "core/ui/linegrid.h"
#include "core/ui/prompt.h"
#include "masterdata/lookupdialogs.h"
#include "support/drive.h"
#include "support/fixtures.h"
#include "support/modal.h"
#include "transport/tripdialogs.h"
#include "transport/tripeditor.h"
#include "transport/tripwindow.h"
#include "tripfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QToolTip>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace Trips;
using drive::click;
using drive::column;

namespace {

class TripWindowTest : public TripTest {
protected:
    void SetUp() override {
        TripTest::SetUp();
        SessionModifyRight = QStringLiteral("有");
        for (const char* fleet : {"一车队", "二车队"})
            Query().sql("insert into cl_sscdb (sscd) values (:sscd)").bind("sscd", QString::fromUtf8(fleet)).exec();
        AddVehicle(QStringLiteral("浙A12345"), QStringLiteral("一车队"));
        Query().sql("insert into x_hwmcb (spmc, xhgg, dw, pyzjh) values ('螺纹钢', 'Φ12', '吨', 'lwg')").exec();
    }

    // Types text as keys (Chinese characters as the input method hands them over).
    static void typeText(QWidget* w, const QString& text) {
        for (const QChar ch : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }

    static QString label(QWidget* w, const char* name) {
        auto* l = w->findChild<QLabel*>(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<none>");
    }

    // Fills the editor as a clerk enters a trip of two drivers and three goods lines (the
    // first through the product lookup, the third typed into an appended line).
    static void enterTrip(TFormxzys* d) {
        d->Edit3->setText(QStringLiteral("浙A"));
        d->pickVehicle();   // one vehicle matches: plate and fleet without a dialog
        d->Edit4->setText(QStringLiteral("张三|李四|"));
        d->Edit26->setText(QStringLiteral("宁波港务"));
        d->Edit8->setText(QStringLiteral("12.5"));
        d->Edit10->setText(QStringLiteral("30"));
        d->Edit20->setText(QStringLiteral("3"));
        LineGridModel* m = d->goods->model();
        m->setData(m->index(0, 0), QStringLiteral("钢"));
        WhenModal<LookupDialog>([](LookupDialog* p) { click(p, "BitBtn1"); });
        ASSERT_TRUE(d->goods->runLookup(0, 0));
        m->setData(m->index(0, 3), QStringLiteral("4"));
        m->setData(m->index(1, 0), QStringLiteral("盘条"));
        m->setData(m->index(1, 3), QStringLiteral("3.5"));
        const int row = m->appendLine();
        m->setData(m->index(row, 0), QStringLiteral("线材"));
        m->setData(m->index(row, 3), QStringLiteral("2.5"));
        emit d->goods->posted();   // a click in the grid: the quantity follows the lines
    }
};

TEST_F(TripWindowTest, EnterListEditSettleAndSeeThePay) {
    TFormclysgl w;
    w.show();
    EXPECT_EQ(w.Edit3->text(), Fmt::date(QDate::currentDate().addDays(-30)));
    ASSERT_EQ(w.pg1->count(), 11);
    EXPECT_EQ(w.pg1->widget(6)->objectName(), "TabSheet10");
    EXPECT_TRUE(w.tab("TabSheet3"));

    QString number;
    WhenModal<TFormxzys>([&](TFormxzys* d) {
        enterTrip(d);
        EXPECT_EQ(d->Edit7->text(), "10");
        EXPECT_EQ(d->Edit9->text(), "125");
        EXPECT_EQ(d->Edit11->text(), "37.5");
        EXPECT_EQ(d->Edit27->text(), "3.75");
        number = d->Edit2->text();
        click(d, "BitBtn1");
        // Ready for the next trip: a new number, ten blank lines, the fleet kept.
        EXPECT_NE(d->Edit2->text(), number);
        EXPECT_EQ(d->goods->model()->rowCount(), 10);
        EXPECT_EQ(d->Edit19->text(), "一车队");
        EXPECT_TRUE(d->Edit9->text().isEmpty());
        click(d, "BitBtn2");
    });
    click(&w, "BitBtn1");
    EXPECT_EQ(Prompt::texts(), QStringList{"新增成功！"});
    ASSERT_EQ(w.trips().rowCount(), 1);
    EXPECT_EQ(w.trips().str("djh"), number);
    EXPECT_EQ(label(&w, "sb1_1"), "10");
    EXPECT_EQ(label(&w, "sb1_3"), "125");
    EXPECT_EQ(label(&w, "sb1_5"), "38");
    Query goods;
    goods.sql("select * from x_hwmxb order by iid").open();
    EXPECT_EQ(column(goods, "spmc"), (QStringList{"螺纹钢", "盘条", "线材"}));
    EXPECT_EQ(column(goods, "djh"), QStringList(3, number));
    EXPECT_EQ(drive::rowCount("cl_jsygzb"), 2);

    // Edit: the stored goods come back; the save replaces the trip and closes the editor.
    WhenModal<TFormxzys>([&](TFormxzys* d) {
        EXPECT_TRUE(d->isEdit());
        EXPECT_EQ(d->goods->model()->rowCount(), 3);
        d->Edit16->setText(QStringLiteral("改过"));
        click(d, "BitBtn1");
    });
    click(&w, "BitBtn2");
    EXPECT_EQ(Prompt::texts().last(), "修改成功！");
    EXPECT_EQ(drive::rowCount("cl_ysb"), 1);
    EXPECT_EQ(drive::rowCount("x_hwmxb"), 3);
    EXPECT_EQ(drive::rowCount("cl_xhmxb"), 3);
    EXPECT_EQ(w.trips().str("bzsm"), "改过");

    // Settle it.
    WhenModal<TFormxgzt>([](TFormxgzt* d) {
        EXPECT_EQ(d->Edit1->text(), "浙A12345");
        EXPECT_EQ(d->ComboBox10->findText("所有"), -1);
        d->ComboBox10->setCurrentText(kSettled);
        click(d, "BitBtn1");
    });
    click(&w, "BitBtn57");
    EXPECT_EQ(w.trips().str("jszt"), kSettled);

    // The drivers' pay: selecting the tab runs the statistics.
    emit w.pg1->tabBar()->tabBarClicked(1);
    QStringList drivers = column(w.pay(), "jsyxm");
    drivers.sort();
    EXPECT_EQ(drivers, (QStringList{"张三", "李四"}));
    EXPECT_EQ(label(&w, "sb2_1"), "38");

    // The goods of the period on tab 9.
    click(&w, "BitBtn60");
    QStringList totals;
    Query& stats = w.goodsTotals();
    for (stats.first(); !stats.eof(); stats.next()) totals << stats.str("spmc") + "=" + stats.str("expr1001");
    totals.sort();
    EXPECT_EQ(totals, (QStringList{"盘条=3.5", "线材=2.5", "螺纹钢=4"}));
    EXPECT_EQ(label(&w, "sbhp_1"), "10");
}

TEST_F(TripWindowTest, AFailedSaveSaysSoAndKeepsWhatWasTyped) {
    // The pay rows can no longer be written.
    drive::exec("drop table cl_jsygzb");
    drive::exec("create table cl_jsygzb (djh varchar(16))");
    TFormxzys d;
    d.reset();
    enterTrip(&d);
    const QString number = d.Edit2->text();
    click(&d, "BitBtn1");
    ASSERT_EQ(Prompt::texts().size(), 1);
    EXPECT_NE(Prompt::texts().first(), "新增成功！");
    EXPECT_EQ(drive::rowCount("cl_ysb"), 0);
    EXPECT_EQ(drive::rowCount("cl_xhmxb"), 0);
    EXPECT_EQ(d.Edit2->text(), number);
    EXPECT_EQ(d.Edit3->text(), "浙A12345");
    EXPECT_EQ(d.goods->model()->rowCount(), 11);
    EXPECT_EQ(Buffer::TotalQuantity(), 10);
}

// Two workstations show the same number; the second to save takes the next one and says so.
TEST_F(TripWindowTest, ASaveThatTookAnotherNumberThanShownNamesTheNumberSaved) {
    TFormxzys d;
    d.reset();
    enterTrip(&d);
    const QString shown = d.Edit2->text();
    Query().sql("insert into cl_ysb (djh) values (:djh)").bind("djh", shown).exec();   // the other workstation
    click(&d, "BitBtn1");
    Query saved;
    saved.sql("select djh from cl_ysb where djh <> :djh").bind("djh", shown).open();
    ASSERT_EQ(saved.rowCount(), 1);
    const QString number = saved.str("djh");
    EXPECT_NE(number, shown);
    EXPECT_EQ(Prompt::lastText(),
              QStringLiteral("新增成功！\n单据号%1已被其他工作站使用，这次保存的单据号是%2。").arg(shown, number));
    // A number kept as shown is not mentioned.
    d.reset();
    enterTrip(&d);
    click(&d, "BitBtn1");
    EXPECT_EQ(Prompt::lastText(), "新增成功！");
}

TEST_F(TripWindowTest, PickersAndGoodsLinesTakeTheKeyboard) {
    for (const char* sql : {"insert into x_hwmcb (spmc, xhgg, dw, pyzjh) values ('槽钢', '10#', '吨', 'cg')",
                            "insert into x_hwmcb (spmc, xhgg, dw, pyzjh) values ('钢材', 'Φ8', '吨', 'gc')",
                            "insert into x_hwmcb (spmc, xhgg, dw, pyzjh) values ('钢材', 'Φ10', '吨', 'gc')"})
        drive::exec(sql);
    TFormxzys d;
    d.reset();
    d.show();
    QApplication::setActiveWindow(&d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    // The drivers' picker is reached from the keyboard: Tab from 驾驶员.
    d.Edit4->setFocus();
    QTest::keyClick(d.Edit4, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), d.BitBtn6);

    QTableView* view = d.goods->view();
    const auto clickCell = [&](int row) {
        const QRect cell = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    };
    // The first line is current when the editor opens: a click on it and the name typed at
    // once, well inside the double-click interval.
    clickCell(0);
    QWidget* typing = QApplication::focusWidget();
    ASSERT_TRUE(typing && view->viewport()->isAncestorOf(typing));
    typeText(typing, QStringLiteral("钢材"));
    int listed = -1;
    WhenModal<LookupDialog>([&](LookupDialog* p) {
        listed = p->findChild<QTableView*>()->model()->rowCount();
        click(p, "BitBtn1");
    });
    // Enter runs the lookup while it is handled, not after whatever the clerk does next.
    QTest::keyClick(typing, Qt::Key_Return);
    EXPECT_EQ(listed, 2);   // the two 钢材, not every product
    EXPECT_EQ(d.goods->model()->line(0).text("spmc"), "钢材");
    EXPECT_TRUE((QStringList{"Φ8", "Φ10"}).contains(d.goods->model()->line(0).text("xhgg")));
    EXPECT_EQ(view->currentIndex(), view->model()->index(0, 1));

    // A name no product has: the message, and nothing picked.
    QApplication::setActiveWindow(&d);   // back from the lookup (the offscreen screen has no window manager)
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    clickCell(1);
    clickCell(1);
    typing = QApplication::focusWidget();
    ASSERT_TRUE(typing && view->viewport()->isAncestorOf(typing));
    typeText(typing, QStringLiteral("铝锭"));
    QTest::keyClick(typing, Qt::Key_Return);
    EXPECT_EQ(Prompt::texts(), QStringList{"没有查询到您需要的记录！"});
    EXPECT_EQ(d.goods->model()->line(1).text("xhgg"), "");
    d.hide();
}

TEST_F(TripWindowTest, ScopedOperatorWithoutTheModifyRight) {
    AddVehicle(QStringLiteral("浙B99999"), QStringLiteral("二车队"));
    const QString today = Fmt::date(QDate::currentDate());
    Texts a = trip(QStringLiteral("YS1")), b = trip(QStringLiteral("YS2"));
    a["drq"] = b["drq"] = today;
    b["cphm"] = QStringLiteral("浙B99999");
    b["sscd"] = QStringLiteral("二车队");
    SaveTrip(a, {}, false);
    SaveTrip(b, {}, false);
    SessionFleet = QStringLiteral("二车队");
    SessionModifyRight = QStringLiteral("无");

    TFormclysgl w;
    w.show();
    EXPECT_FALSE(w.ComboBox3->isEnabled());
    EXPECT_EQ(w.ComboBox3->currentText(), "二车队");
    EXPECT_EQ(column(w.trips(), "cphm"), QStringList{"浙B99999"});
    // Even a fleet box that says every fleet keeps him in his own.
    w.ComboBox3->setCurrentText(kAllFleets);
    click(&w, "BitBtn8");
    EXPECT_EQ(w.trips().rowCount(), 1);

    click(&w, "BitBtn2");
    click(&w, "BitBtn57");
    EXPECT_EQ(Prompt::texts(), (QStringList{"您没有此权限！", "您没有此权限！"}));
    // A date that is no date is refused before the list changes.
    w.Edit3->setText(QStringLiteral("2024-13-01"));
    click(&w, "BitBtn8");
    EXPECT_EQ(Prompt::texts().size(), 3);
    EXPECT_EQ(w.trips().rowCount(), 1);
}

TEST_F(TripWindowTest, SettlementDialogShowsTheTripsOwnStateAndNothingForAnEmptyOne) {
    // 确定 without a choice leaves the trip as it was: an unsettled trip is not settled by it.
    for (const char* state : {"", "未结算", "已结算"}) {
        SCOPED_TRACE(state);
        drive::exec("delete from cl_ysb");
        Texts t = trip(QStringLiteral("YS1"));
        t["drq"] = Fmt::date(QDate::currentDate());
        t["jszt"] = QString::fromUtf8(state);
        SaveTrip(t, {}, false);
        TFormclysgl w;
        w.show();
        ASSERT_EQ(w.trips().rowCount(), 1);
        WhenModal<TFormxgzt>([&](TFormxgzt* d) {
            EXPECT_EQ(d->ComboBox10->currentText(), QString::fromUtf8(state));
            click(d, "BitBtn1");
        });
        click(&w, "BitBtn57");
        EXPECT_EQ(w.trips().str("jszt"), QString::fromUtf8(state));
    }
}

TEST_F(TripWindowTest, PickerFindsATripByPartOfItsNumberPlateOrDriver) {
    SaveTrip(trip(QStringLiteral("YS24030500100001")), {}, false);
    Texts recent = trip(QStringLiteral("YS24030500100002"));
    recent["drq"] = Fmt::date(QDate::currentDate());
    recent["jsy"] = QStringLiteral("赵六");
    SaveTrip(recent, {}, false);

    WhenModal<TFormdcwlxx>([](TFormdcwlxx* d) {
        EXPECT_EQ(d->dbgrid3->rowCount(), 1);   // the last 90 days
        d->Edit1->setText(QStringLiteral("赵"));
        d->Edit2->setText(QStringLiteral("2024-01-01"));
        click(d, "BitBtn3");
        EXPECT_EQ(d->dbgrid3->rowCount(), 1);
        click(d, "BitBtn1");
    });
    const auto picked = PickTrip(nullptr);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->text("djh"), "YS24030500100002");
    EXPECT_EQ(picked->text("je"), "125");

    WhenModal<TFormdcwlxx>([](TFormdcwlxx* d) { click(d, "BitBtn2"); });
    EXPECT_FALSE(PickTrip(nullptr));
}

}  // namespace

namespace {

// Fleet lists that could not be read when the window opened (the server was away) leave the
// boxes on the operator's scope, never blank, and fill at their next use.
// Opened or queried while the database fails, the window shows no figure of the trips: the
// trip list, the pay and the goods statistics blank their totals (neither 0 nor those of the
// read before) and say 查询失败 across their grids; the next read shows them again.
TEST_F(TripWindowTest, AQueryTheDatabaseFailsLeavesNoFigureOfTheTrips) {
    Texts today = trip();
    for (const char* date : {"drq", "fcrq"}) today.insert(QString::fromLatin1(date), Fmt::date(QDate::currentDate()));
    SaveTrip(today, goods({{"螺纹钢", "10"}}), false);
    const char* totals[] = {"sb1_1", "sb1_3", "sb1_5", "sb2_1", "sbhp_1"};
    const auto expectFailed = [&](TFormclysgl& w, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_FALSE(Prompt::texts().isEmpty());
        for (const char* total : {"sb1_1", "sb1_3", "sb1_5"}) EXPECT_EQ(label(&w, total), "") << total;
        EXPECT_EQ(w.dbgrid3->rowCount(), 0);
        EXPECT_TRUE(w.dbgrid3->readFailed());
    };
    {
        MainDatabaseDown down(mainParams(), settings());
        TFormclysgl w;
        w.show();
        expectFailed(w, "opened");
    }

    TFormclysgl w;
    w.show();
    click(&w, "BitBtn13");
    click(&w, "BitBtn60");
    QStringList shown;
    for (const char* total : totals) shown << label(&w, total);
    ASSERT_EQ(shown, (QStringList{"10", "125", "38", "38", "10"}));
    {
        MainDatabaseDown down(mainParams(), settings());
        Prompt::reset();
        for (const char* query : {"BitBtn8", "BitBtn13", "BitBtn60"}) click(&w, query);
        expectFailed(w, "queried");
        EXPECT_EQ(label(&w, "sb2_1"), "");
        EXPECT_EQ(label(&w, "sbhp_1"), "");
        for (DataGrid* grid : {w.DBGridEh1, w.DBGridEh5}) {
            EXPECT_EQ(grid->rowCount(), 0) << grid->objectName().toStdString();
            EXPECT_TRUE(grid->readFailed()) << grid->objectName().toStdString();
        }
    }
    for (const char* query : {"BitBtn8", "BitBtn13", "BitBtn60"}) click(&w, query);
    QStringList again;
    for (const char* total : totals) again << label(&w, total);
    EXPECT_EQ(again, shown);
    EXPECT_EQ(w.dbgrid3->rowCount(), 1);
    EXPECT_FALSE(w.dbgrid3->readFailed());
}

TEST_F(TripWindowTest, UnreadFleetBoxesShowTheScopeAndFillAtTheirNextUse) {
    Query().sql("alter table cl_sscdb rename to zz_moved").exec();
    TFormclysgl w;
    w.show();
    Query().sql("alter table zz_moved rename to cl_sscdb").exec();
    for (const char* name : {"ComboBox3", "ComboBox4"}) {
        auto* box = w.findChild<QComboBox*>(QString::fromLatin1(name));
        ASSERT_TRUE(box) << name;
        EXPECT_EQ(box->findText(QStringLiteral("一车队")), -1) << name;
        EXPECT_EQ(box->currentText(), QStringLiteral("管理所有车队")) << name;
        QTest::mouseClick(box, Qt::LeftButton);
        box->hidePopup();
        EXPECT_GE(box->findText(QStringLiteral("一车队")), 0) << name;
        EXPECT_EQ(box->currentText(), QStringLiteral("管理所有车队")) << name;
    }
}

}  // namespace

namespace {

// The editor's read-only 所属车队 cannot grow: a fleet name it cuts shows whole as its tooltip.
TEST_F(TripWindowTest, AReadOnlyFieldShowsACutValueWholeAsItsTooltip) {
    TFormxzys d;
    d.show();
    const QString fleet = QStringLiteral("石家庄第一运输车队长途干线冷链运输分队甲组");
    d.Edit19->setText(fleet);
    d.Edit19->setFixedWidth(d.Edit19->fontMetrics().horizontalAdvance(fleet) / 2);   // a narrow screen's room
    ASSERT_GT(d.Edit19->fontMetrics().horizontalAdvance(fleet), d.Edit19->width());
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), d.Edit19->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(d.Edit19, &help);
    EXPECT_EQ(QToolTip::text(), fleet);
    QToolTip::hideText();
    d.Edit19->setText(QStringLiteral("一车队"));   // a value that fits has no tooltip
    QApplication::sendEvent(d.Edit19, &help);
    EXPECT_NE(QToolTip::text(), QStringLiteral("一车队"));
}

}  // namespace

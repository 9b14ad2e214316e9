/*
 * Checks the lookup dialogs through which a window picks a partner unit, fuel card, product,
 * employee, code name, application or vehicle. Three entry points are used: the SearchFirst
 * functions, which may settle the pick without a dialog; Show, which works on a query the caller
 * has opened; and Pick, which lists the kind by itself. The dialog runs inside these calls, so its
 * handler is registered first. The result tells apart nothing found, one row taken, a row picked
 * and a cancelled dialog.
 */
#include "core/ui/prompt.h"
#include "core/session.h"
#include "masterdata/lookupdialogs.h"
#include "masterdata/masterwindows.h"
#include "support/modal.h"
#include "support/drive.h"
#include "support/testenv.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

using namespace drive;

using Lookups::Found;
using Lookups::Kind;

class LookupsTest : public DbTest {
protected:
    // Item views receive mouse events on their viewport, so the click goes there. The point (5, 5)
    // falls on the first row when there is one, and on blank space in an empty grid.
    static void doubleClickGrid(QDialog* d) {
        auto* view = d->findChild<DataGrid*>("DBGrid1")->view();
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    }
};

TEST_F(LookupsTest, SearchFirstTakesOneRowAtOnceAndShowsTheDialogForSeveral) {
    exec("insert into cl_wldwb(Gsmc,Pyzjh,Tell) values('杭州石化','hzsh','0571')");
    exec("insert into cl_wldwb(Gsmc,Pyzjh,Tell) values('宁波石化','nbsh','0574')");
    exec("insert into cl_ykxxb(ykbh,ykdw,Dqye) values('1001','杭州石化',500)");
    exec("insert into cl_ykxxb(ykbh,ykdw,Dqye) values('1002','杭州石化',20.5)");

    Lookups::PickedRow row;
    // None: the partner-unit callers say nothing; the fuel-card callers say so.
    EXPECT_EQ(Lookups::SearchFirstPartnerUnit(QStringLiteral("上海"), nullptr, &row), Found::None);
    // The caller decides what to say, so the unit search with no match must stay silent.
    EXPECT_TRUE(Prompt::texts().isEmpty());
    // Card 1002 contains a 2 but does not start with it, so nothing is found.
    EXPECT_EQ(Lookups::SearchFirstFuelCard(QStringLiteral("2"), nullptr, &row), Found::None);
    EXPECT_EQ(Prompt::texts(), QStringList{QStringLiteral("没有查询到您需要的记录!")});

    // One: taken without a dialog (anywhere in the name; the card number from its start).
    EXPECT_EQ(Lookups::SearchFirstPartnerUnit(QStringLiteral("宁波"), nullptr, &row), Found::One);
    EXPECT_EQ(row.text("gsmc"), QStringLiteral("宁波石化"));
    EXPECT_EQ(Lookups::SearchFirstFuelCard(QStringLiteral("1002"), nullptr, &row), Found::One);
    EXPECT_EQ(row.text("dqye"), QStringLiteral("20.5"));

    // Several: the dialog over the rows found; 选择 takes the current row, 返回 nothing.
    WhenDialog([&](QDialog* d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("TFormdcdwxx"));
        auto* grid = d->findChild<DataGrid*>("DBGrid1");
        EXPECT_EQ(grid->rowCount(), 2);
        // Row 1 is the second one. By name 杭州石化 sorts after 宁波石化 here, although it was inserted
        // first, so this also checks the order.
        grid->view()->selectRow(1);
        click(d, "BitBtn1");
    });
    EXPECT_EQ(Lookups::SearchFirstPartnerUnit(QStringLiteral("石化"), nullptr, &row), Found::Picked);
    EXPECT_EQ(row.text("gsmc"), QStringLiteral("杭州石化"));   // ordered by name
    WhenDialog([&](QDialog* d) { click(d, "BitBtn2"); });
    // Both cards start with 10, so the dialog opens and BitBtn2 turns the result into Cancelled.
    EXPECT_EQ(Lookups::SearchFirstFuelCard(QStringLiteral("10"), nullptr, &row), Found::Cancelled);

    // Products open the dialog even for one row; none shows the caller's message.
    exec("insert into x_hwmcb(spmc,xhgg,dw,pyzjh) values('轮胎','12R','条','lt')");
    // One product matches, yet the handler is needed, since the dialog opens all the same.
    WhenDialog([&](QDialog* d) { click(d, "BitBtn1"); });
    EXPECT_EQ(Lookups::SearchFirstProduct(QStringLiteral("轮"), nullptr, &row, {}), Found::Picked);
    EXPECT_EQ(row.text("dw"), QStringLiteral("条"));
    Prompt::reset();
    EXPECT_EQ(Lookups::SearchFirstProduct(QStringLiteral("钢"), nullptr, &row, QStringLiteral("没有查询到您需要的记录！")),
              Found::None);
    EXPECT_EQ(Prompt::texts(), QStringList{QStringLiteral("没有查询到您需要的记录！")});
}

TEST_F(LookupsTest, DialogSearchReplacesTheCallersRestriction) {
    exec("insert into cl_ygb(pyzjh,Ygxm) values('zs','张三')");
    exec("insert into cl_ygb(pyzjh,Ygxm) values('ls','李四')");
    exec("insert into cl_ygb(pyzjh,Ygxm) values('zsf','张三丰')");
    Query q;
    // The caller's restriction leaves 李四 alone. A search in the dialog drops it instead of adding
    // to it, or 张 would find nobody.
    q.sql(QStringLiteral("select * from cl_ygb where ygxm= :n")).bind("n", QStringLiteral("李四")).open();
    WhenDialog([&](QDialog* d) {
        auto* grid = d->findChild<DataGrid*>("DBGrid1");
        EXPECT_EQ(grid->rowCount(), 1);
        d->findChild<QLineEdit*>("Edit1")->setText(QStringLiteral("张"));
        click(d, "spSkinButton1");
        EXPECT_EQ(grid->rowCount(), 2);
        d->findChild<QLineEdit*>("Edit1")->setText(QStringLiteral("三"));   // prefix: no match in the middle
        click(d, "spSkinButton1");
        EXPECT_EQ(grid->rowCount(), 0);
        // The same field also searches pyzjh: zsf is the short code of 张三丰 and matches him alone,
        // while zs would match two.
        d->findChild<QLineEdit*>("Edit1")->setText(QStringLiteral("zsf"));
        click(d, "spSkinButton1");
        click(d, "BitBtn1");
    });
    ASSERT_TRUE(Lookups::Show(Kind::Employee, q, nullptr));
    // The pick is read from the caller's own query, which Show leaves on the chosen row with the
    // dialog's last search in effect.
    EXPECT_EQ(q.str("ygxm"), QStringLiteral("张三丰"));
}

TEST_F(LookupsTest, EmptyGridShortcutsFollowTheGuard) {
    // Code names are unguarded: a double click on an empty grid picks an empty name.
    WhenDialog([&](QDialog* d) { doubleClickGrid(d); });
    const auto picked = Lookups::Pick(Kind::CodeName, nullptr);
    // No code names exist, yet the pick has a value whose name is empty. A caller must therefore
    // test the text as well as the result.
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->text("bmmc"), QString());
    // Employees are guarded: the dialog stays open.
    WhenDialog([&](QDialog* d) {
        doubleClickGrid(d);
        EXPECT_TRUE(d->isVisible());
        click(d, "BitBtn2");
    });
    EXPECT_FALSE(Lookups::Pick(Kind::Employee, nullptr));
}

TEST_F(LookupsTest, PartnerUnitTypeFilterListsTheTypesAfreshAndEmptyMeansAll) {
    exec("insert into cl_wldwlxb(wldwlx) values('油气站')");
    exec("insert into cl_wldwlxb(wldwlx) values('车管所')");
    exec("insert into cl_wldwb(Gsmc,Pyzjh,Dwlx) values('杭州石化','hzsh','油气站')");
    exec("insert into cl_wldwb(Gsmc,Pyzjh,Dwlx) values('车管所一','cgs','车管所')");
    // The type is removed while a unit still uses it. The combo lists what the type table holds
    // now, so it offers one entry and not two.
    exec("delete from cl_wldwlxb where wldwlx='车管所'");
    WhenDialog([&](QDialog* d) {
        auto* combo = d->findChild<QComboBox*>("ComboBox1");
        EXPECT_EQ(combo->count(), 1);
        EXPECT_TRUE(combo->currentText().isEmpty());
        auto* grid = d->findChild<DataGrid*>("DBGrid1");
        // The type text is still empty, so both units are listed, including the one whose type was
        // deleted.
        click(d, "spSkinButton1");
        EXPECT_EQ(grid->rowCount(), 2);
        combo->setEditText(QStringLiteral("油气站"));
        click(d, "spSkinButton1");
        EXPECT_EQ(grid->rowCount(), 1);
        // The combo takes free text. A type that no unit has gives an empty list, not an
        // unfiltered one.
        combo->setEditText(QStringLiteral("保险公司"));
        click(d, "spSkinButton1");
        EXPECT_EQ(grid->rowCount(), 0);
        click(d, "BitBtn2");
    });
    EXPECT_FALSE(Lookups::Pick(Kind::PartnerUnit, nullptr));
}

TEST_F(LookupsTest, AddFromTheCodeNameLookupListsTheMatchesWithTheLastCurrent) {
    exec("insert into cl_xtbmb(pyzjh,bmmc) values('hs','黑色')");
    exec("insert into cl_xtbmb(pyzjh,bmmc) values('bs','白色')");
    WhenDialog([&](QDialog* d) {
        // The search text is set before adding and decides which of the new names appear
        // afterwards.
        d->findChild<QLineEdit*>("Edit1")->setText(QStringLiteral("h"));
        WhenDialog(
            [&](QDialog* add) {
                EXPECT_EQ(add->objectName(), QStringLiteral("TFormxzbm"));
                add->findChild<QLineEdit*>("Edit1")->setText(QStringLiteral("红色"));
                add->findChild<QLineEdit*>("Edit2")->setText(QStringLiteral("hs2"));
                // Saving keeps the add dialog open, so a second name can follow; BitBtn2 ends it.
                click(add, "BitBtn1");
                add->findChild<QLineEdit*>("Edit1")->setText(QStringLiteral("绿色"));
                add->findChild<QLineEdit*>("Edit2")->setText(QStringLiteral("ls"));
                click(add, "BitBtn1");
                click(add, "BitBtn2");
            },
            d);
        click(d, "BitBtn3");
        // The list is searched again with h: hs and hs2 match, ls does not.
        EXPECT_EQ(d->findChild<DataGrid*>("DBGrid1")->rowCount(), 2);   // 黑色, 红色; not 绿色
        // No row is selected by hand. The pick returns 红色 because the last match was made current
        // after the add.
        click(d, "BitBtn1");
    });
    const auto picked = Lookups::Pick(Kind::CodeName, nullptr);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->text("bmmc"), QStringLiteral("红色"));
}

TEST_F(LookupsTest, ApplicationPickerListsApprovedOpenApplications) {
    // SQ1 meets both conditions, 已审批 and not closed. SQ2 has another state and SQ3 is closed, so
    // the double click on the first row can hit nothing but SQ1.
    exec("insert into cl_ycsqb(sqdh,dqzt,sfgb,Ycsj) values('SQ1','已审批','否','2024-05-06 08:30:00')");
    exec("insert into cl_ycsqb(sqdh,dqzt,sfgb) values('SQ2','已出车','否')");
    exec("insert into cl_ycsqb(sqdh,dqzt,sfgb) values('SQ3','已审批','是')");
    WhenDialog([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("申请单信息"));
        // This kind of lookup has no search field; its list is fixed by state.
        EXPECT_FALSE(d->findChild<QLineEdit*>("Edit1"));
        doubleClickGrid(d);
    });
    const auto picked = Lookups::Pick(Kind::Application, nullptr);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->text("sqdh"), QStringLiteral("SQ1"));
    EXPECT_EQ(picked->value("ycsj").toDateTime(), QDateTime(QDate(2024, 5, 6), QTime(8, 30)));
}

}  // namespace

// Stands outside the unnamed namespace but can use LookupsTest and the drive helpers, because
// names in an unnamed namespace, its using-directive included, are visible to the code after it in
// the same file.
TEST_F(LookupsTest, VehicleLookupListsEveryVehicleAndSearchesThePlateWithinTheFleet) {
    exec("insert into cl_cldab(cphm,sscd,dqzt) values('甘A1001','一车队','可用')");
    exec("insert into cl_cldab(cphm,sscd,dqzt) values('甘A1002','二车队','可用')");
    exec("insert into cl_cldab(cphm,sscd,dqzt) values('甘B2001','一车队','维修')");
    SessionFleet = QStringLiteral("一车队");
    WhenDialog([&](QDialog* d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("TFormdcclxx"));
        EXPECT_EQ(d->windowTitle(), QStringLiteral("信息查询"));
        auto* grid = d->findChild<DataGrid*>("DBGrid1");
        EXPECT_EQ(grid->rowCount(), 3);   // the caller's listing: every vehicle
        // A10 occurs inside 甘A1001 and 甘A1002. The second belongs to 二车队, so the operator of 一车队
        // finds one row, though the opening list showed all three vehicles.
        d->findChild<QLineEdit*>("Edit1")->setText(QStringLiteral("A10"));
        click(d, "spSkinButton1");
        EXPECT_EQ(grid->rowCount(), 1);   // plate anywhere in it, the operator's fleet only
        click(d, "BitBtn1");
    });
    const auto picked = Lookups::Pick(Kind::Vehicle, nullptr);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->text("cphm"), QStringLiteral("甘A1001"));

    SessionFleet = QStringLiteral("管理所有车队");
    Query q;
    // Runs the vehicle search without the dialog. For an operator of all fleets the fleet
    // restriction falls away and both A10 plates are found.
    Master::BuildSearch(q, Lookups::SearchOf(Kind::Vehicle), {QStringLiteral("A10")});
    q.open();
    EXPECT_EQ(q.rowCount(), 2);
}

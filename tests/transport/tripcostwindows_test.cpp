/*
 * Drives the trip cost windows the way a clerk does, pressing named buttons and filling named
 * fields, then compares the screen with the database. The fixture stores a vehicle, a fuel card, a
 * toll card and a trip for the tests to build on. A click that opens a dialog does not return
 * until the dialog is gone, so the dialog's handler is registered first and the checks on the
 * dialog run inside it. Answers to questions are queued ahead of the click in the same way. The
 * session's rights and fleet are shared state that some tests change.
 */
#include "core/formats.h"
#include "core/ui/prompt.h"
#include "core/query.h"
#include "core/session.h"
#include "core/rights.h"
#include "support/drive.h"
#include "support/modal.h"
#include "support/painted.h"
#include "transport/tripcostdialogs.h"
#include "transport/tripcostinstall.h"
#include "transport/tripwindow.h"
#include "transport/tripcostpages.h"
#include "tripfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace TripCosts;
using drive::click;
using drive::exec;
using drive::rowCount;

namespace {

class TripCostWindowsTest : public TripTest {
protected:
    // The balances stored here are what the fuel and toll tests count from: card Y1 holds 500 and
    // card E1 holds 100.
    void SetUp() override {
        TripTest::SetUp();
        exec("insert into cl_cldab(Cphm,Sscd,Dqzt) values('浙A12345','一车队','可用')");
        exec("insert into cl_ykxxb(ykbh,Ykdw,Dqye) values('Y1','中石化',500)");
        exec("insert into x_etcb(etcbh,cphm,ye,djh,sscd) values('E1','浙A12345',100,'ET24030500100001','一车队')");
        // Saving through SaveTrip also writes the trip's ledger rows, the three that the fuel test
        // counts in cl_xhmxb; a bare insert into the trip table would lack them.
        Trips::SaveTrip(trip(QString::fromUtf8(kTripNo)), {}, false);
        // Repeats the number, goods, route, freight and plate of the trip just saved. The tabs are
        // handed this copy, so it has to agree with the stored row.
        m_trip = {QString::fromUtf8(kTripNo), QStringLiteral("钢材"), QStringLiteral("杭州"),
                  QStringLiteral("宁波"), QStringLiteral("125"), QStringLiteral("浙A12345")};
    }
    static constexpr const char* kTripNo = "YS24030500100001";
    // The statement passed in must name its result v, since that is the column read back.
    static double scalar(const char* sql) { return Query().sql(QString::fromUtf8(sql)).open().num("v"); }

    Trip m_trip;
};

// Follows the card through the whole life of a fill: 500 at the start, 200 after paying 300, a
// further 201 refused, and 500 again once the fill is deleted.
TEST_F(TripCostWindowsTest, FuelTabAddsAFillByCardListsItAndItsDeleteGivesTheCardBack) {
    CostTab tab(Kind::Fuel);
    tab.show();
    click(&tab, "btnAdd");   // no trip chosen yet
    EXPECT_EQ(Prompt::lastText(), QStringLiteral("物流单号不能为空！"));

    tab.setTrip(m_trip);
    WhenModal<TFormbtjygl>([&](TFormbtjygl* d) {
        EXPECT_EQ(d->text("cphm"), QStringLiteral("浙A12345"));
        EXPECT_EQ(d->text("jydrq"), Fmt::date(QDate::currentDate()));
        EXPECT_TRUE(d->text("djh").startsWith("JY"));
        d->setText("fkfs", kCard);
        d->setText("ykbh", "Y1");
        d->setText("dj", "7.5");
        d->setText("je", "300");
        // Needs price and amount in place first: 300 / 7.5 = 40 litres.
        click(d, "BitBtn7");   // 计算加油量
        EXPECT_EQ(d->text("jyl"), QStringLiteral("40"));
        click(d, "BitBtn5");
        // Saved without a word, ready for the next fill of the same vehicle.
        EXPECT_TRUE(Prompt::texts().isEmpty() || Prompt::lastText() == QStringLiteral("物流单号不能为空！"));
        EXPECT_EQ(d->text("je"), QString());
        EXPECT_EQ(d->text("cphm"), QStringLiteral("浙A12345"));
        EXPECT_EQ(tab.list().rowCount(), 1);   // the list behind follows the save at once
        EXPECT_EQ(tab.sumText(1), QStringLiteral("300"));
        d->setText("fkfs", kCard);
        d->setText("ykbh", "Y1");
        // One more than the 200 left on the card after the first fill, so this payment has to be
        // refused.
        d->setText("je", "201");
        click(d, "BitBtn5");
        EXPECT_EQ(Prompt::lastText(), QStringLiteral("油卡余额不够本次付款，请先充值"));
        // Closing the form drops the refused second fill and lets the click on btnAdd below
        // return.
        click(d, "BitBtn2");
    });
    click(&tab, "btnAdd");
    // Repeated with the dialog gone: the refused fill must have left neither a row, nor an amount,
    // nor a charge on the card.
    EXPECT_EQ(tab.list().rowCount(), 1);
    EXPECT_EQ(tab.sumText(1), QStringLiteral("300"));
    EXPECT_EQ(tab.sumText(2), QStringLiteral("1"));
    EXPECT_EQ(scalar("select dqye as v from cl_ykxxb"), 200);

    // The question appears and is answered within the click, so the answer has to be waiting
    // beforehand.
    Prompt::setNextAnswer(true);
    click(&tab, "btnDelete");
    EXPECT_EQ(Prompt::lastText(), QStringLiteral("您确定要删除浙A12345记录吗？"));
    // The 300 paid goes back onto the card: 200 + 300 = 500.
    EXPECT_EQ(scalar("select dqye as v from cl_ykxxb"), 500);
    EXPECT_EQ(tab.list().rowCount(), 0);
    // A ledger row left over from the deleted fill would show up as a fourth.
    EXPECT_EQ(rowCount("cl_xhmxb"), 3);   // the trip's own three

    // Without the modify right nothing is deleted.
    SessionModifyRight = QStringLiteral("无");
    // The list is empty by now, so the refusal does not depend on a row being selected.
    click(&tab, "btnDelete");
    EXPECT_EQ(Prompt::lastText(), QStringLiteral("您没有此权限！"));
}

// Litres computed from a typed amount and passed through leave the amount as typed (the
// card is charged 940.98, not 941); litres the clerk types rewrite it.
TEST_F(TripCostWindowsTest, FuelAmountFollowsOnlyLitresTheClerkChanged) {
    TFormbtjygl d(nullptr);
    d.show();
    auto* litres = d.findChild<QLineEdit*>("Edit14");
    ASSERT_TRUE(litres);
    // Sends the focus-out event straight to the field. The form's handling runs before the call
    // returns, whichever window is active.
    const auto leave = [&](const char* name) {
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(d.findChild<QLineEdit*>(QString::fromLatin1(name)), &out);
    };
    d.setText("dj", "7");
    d.setText("je", "940.98");
    // Leaving the amount works out the litres: 940.98 / 7 = 134.4257, shown as 134.43.
    leave("Edit13");
    EXPECT_EQ(d.text("jyl"), QStringLiteral("134.43"));
    // Nobody has typed litres yet. Multiplying back would give 134.43 × 7 = 941.01 and round the
    // amount to 941, so it must stay untouched.
    leave("Edit14");
    EXPECT_EQ(d.text("je"), QStringLiteral("940.98"));
    litres->selectAll();
    // Real key presses count as an edit by the user in a QLineEdit, which setText does not; that
    // difference is what lets the amount be rewritten.
    QTest::keyClicks(litres, "134.5");
    leave("Edit14");
    EXPECT_EQ(d.text("je"), QStringLiteral("942"));   // 941.5 to whole units, halves to even
}

// Pays one toll by card and one in cash on the same tab, so the list and the sum have to take in
// both kinds.
TEST_F(TripCostWindowsTest, TollTabPaysByCardAfterAskingBelowZeroAndInCash) {
    CostTab tab(Kind::Toll);
    tab.show();
    tab.setTrip(m_trip);
    WhenModal<TFormbtetcxh>([&](TFormbtetcxh* d) {
        // Registered inside the outer handler because the picker opens on top of the toll dialog,
        // during the click on BitBtn3.
        WhenModal<TFormdcetc>([](TFormdcetc* pick) { click(pick, "BitBtn1"); });
        // Part of the number is enough to find card E1; picking it brings its plate and balance
        // into the form.
        d->setText("etcbh", "E");
        click(d, "BitBtn3");   // the card search
        EXPECT_EQ(d->text("cphm"), QStringLiteral("浙A12345"));
        EXPECT_EQ(d->text("qye"), QStringLiteral("100"));
        d->setText("xhje", "130");
        // Agrees to take the card below zero: the toll of 130 is more than the 100 it holds. The
        // success message follows that question, so it is the last text.
        Prompt::setNextAnswer(true);
        click(d, "BitBtn1");
        EXPECT_EQ(Prompt::lastText(), QStringLiteral("消费成功！"));
        EXPECT_EQ(d->text("etcbh"), QString());   // the next toll needs its own search
        // The tab behind already lists it, with its sum.
        EXPECT_EQ(tab.list().rowCount(), 1);
        EXPECT_EQ(tab.sumText(), QStringLiteral("130"));
        click(d, "BitBtn2");
    });
    click(&tab, "btnAdd");
    // 100 - 130 = -30: the agreed overdraft is stored as a negative balance, not cut off at zero.
    EXPECT_EQ(scalar("select ye as v from x_etcb"), -30);
    WhenModal<TFormbtgsxj>([&](TFormbtgsxj* d) {
        // The trip's plate stands in the trip group; the toll's vehicle is looked up.
        EXPECT_EQ(d->findChild<QLineEdit*>("edCphm")->text(), QStringLiteral("浙A12345"));
        EXPECT_EQ(d->text("cphm"), QString());
        d->setText("xhje", "8");
        // Tried without a vehicle first: the plate in the trip group does not stand in for the
        // toll's own.
        click(d, "BitBtn1");
        EXPECT_EQ(Prompt::lastText(), QStringLiteral("车牌号码不能为空！"));
        // The 8 typed before the refusal is still in the form and is not entered again; the final
        // sum of 130 + 8 = 138 relies on it.
        d->setText("cphm", "浙A12345");
        click(d, "BitBtn1");
        EXPECT_EQ(Prompt::lastText(), QStringLiteral("消费成功！"));
        EXPECT_EQ(d->text("cphm"), QString());   // the next toll is looked up again
        EXPECT_EQ(tab.list().rowCount(), 2);
        click(d, "BitBtn2");
    });
    click(&tab, "btnAdd2");
    EXPECT_EQ(tab.list().rowCount(), 2);
    EXPECT_EQ(tab.sumText(), QStringLiteral("138"));
}

TEST_F(TripCostWindowsTest, CostDialogsOpenOnTheirFirstFieldAndTabReachesTheCardSearch) {
    struct Case {
        Kind kind;
        // Object name of the tab's button that opens the dialog.
        const char* button;
        const char* first;    // the field focused when the dialog opens
        const char* picker;   // reached by Tab from it (none: "")
    } cases[] = {
        {Kind::Toll, "btnAdd", "etcbh", "BitBtn3"},
        {Kind::Toll, "btnAdd2", "xhje", ""},
        {Kind::OtherFee, "btnAdd", "qtfymc", ""},
    };
    for (const Case& c : cases) {
        CostTab tab(c.kind);
        tab.show();
        tab.setTrip(m_trip);
        // Filled inside the handler but compared after the click, so they have to live outside it.
        QString focused, tabbed;
        WhenDialog([&](QDialog* dialog) {
            // The cast is unchecked: a button added to the table must open a dialog derived from
            // MasterForm.
            auto* d = static_cast<MasterForm*>(dialog);
            // Qt reports no focus widget while the application has no active window, so the focus
            // is read only after this wait.
            EXPECT_TRUE(QTest::qWaitForWindowActive(d));
            QWidget* at = QApplication::focusWidget();
            // Records the expected name when the focus is on that field's widget, otherwise the
            // name of whatever holds it, so that a failure tells where the focus went.
            focused = at == d->field(QString::fromLatin1(c.first)) ? QString::fromLatin1(c.first)
                      : at                                        ? at->objectName()
                                                                  : QStringLiteral("<none>");
            // An empty picker name means the Tab step does not apply to this dialog.
            if (at && *c.picker) {
                QTest::keyClick(at, Qt::Key_Tab);
                tabbed = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            }
            click(d, "BitBtn2");
        });
        click(&tab, c.button);
        EXPECT_EQ(focused, QString::fromLatin1(c.first)) << c.button;
        if (*c.picker) {
            EXPECT_EQ(tabbed, QString::fromLatin1(c.picker));
        }
    }
}

TEST_F(TripCostWindowsTest, BatchTicksLiveInTheDialogAndItsEditsGoBackToTheCatalogue) {
    // A false result means the fee name was saved. The amounts 50, 20 and 10 are the defaults that
    // the batch dialog offers and partly overwrites.
    ASSERT_FALSE(SaveFeeName(QStringLiteral("杂费"), QStringLiteral("装卸费"), {}, "50"));
    ASSERT_FALSE(SaveFeeName(QStringLiteral("杂费"), QStringLiteral("过磅费"), {}, "20"));
    ASSERT_FALSE(SaveFeeName(QStringLiteral("路桥"), QStringLiteral("停车费"), {}, "10"));
    CostTab tab(Kind::OtherFee);
    tab.show();
    tab.setTrip(m_trip);
    WhenModal<TFormbtqtfypl>([&](TFormbtqtfypl* d) {
        click(d, "BitBtn1");   // nothing chosen
        EXPECT_EQ(Prompt::lastText(), QStringLiteral("请先选择一个费用类别！"));
        d->showCategory(QStringLiteral("路桥"));
        // This tick is left behind on purpose: after the switch to the other category it must not
        // count, and the save is refused as if nothing were ticked.
        d->entries()->item(0, 0)->setCheckState(Qt::Checked);
        d->showCategory(QStringLiteral("杂费"));   // another category: only its ticks count
        click(d, "BitBtn1");
        EXPECT_EQ(Prompt::lastText(), QStringLiteral("请选择要添加的费用！"));
        d->entries()->item(0, 0)->setCheckState(Qt::Checked);
        // Column 0 carries the tick, column 2 the name and column 3 the amount. Row 0 is 装卸费,
        // whose default of 50 becomes 55.
        d->entries()->item(0, 3)->setText("55");
        d->entries()->item(1, 3)->setText("两元");   // does not read: the row is not written
        d->entries()->item(1, 2)->setText("地磅费");
        click(d, "BitBtn1");
        EXPECT_EQ(Prompt::lastText(), QStringLiteral("保存成功！"));
    });
    click(&tab, "btnAdd2");
    // One ticked row makes one cost of 55; row 1 was edited but never ticked.
    EXPECT_EQ(tab.list().rowCount(), 1);
    EXPECT_EQ(tab.sumText(), QStringLiteral("55"));
    // The edited amount and name are the catalogue's defaults from now on.
    EXPECT_EQ(scalar("select je as v from x_fymcb2 where fymc='装卸费'"), 55);
    // The unreadable amount holds back the whole row, so its new name is not stored either and the
    // old one is still there.
    EXPECT_EQ(scalar("select count(*) as v from x_fymcb2 where fymc='过磅费'"), 1);
    EXPECT_EQ(scalar("select count(*) as v from x_fymcb2 where fymc='地磅费'"), 0);
    EXPECT_EQ(scalar("select je as v from x_fymcb2 where fymc='停车费'"), 10);

    // The line's edit moves the amount of the line and of its ledger row.
    WhenModal<Tformxgyh>([&](Tformxgyh* d) {
        EXPECT_EQ(d->text("qtfymc"), QStringLiteral("装卸费"));
        d->setText("xhje", "80");
        click(d, "BitBtn1");
    });
    click(&tab, "btnEdit");
    EXPECT_EQ(tab.sumText(), QStringLiteral("80"));
    // The ledger keeps its own copy of the amount, so an edit that changed just the tab's line
    // would leave 55 here.
    EXPECT_EQ(scalar("select je as v from cl_xhmxb where fylb='其它收费'"), 80);
}

TEST_F(TripCostWindowsTest, CostPageAndSummaryShowWhatTheTripEarned) {
    // Books a toll of 20 and a wash of 5 on the trip, the two costs that the page and the summary
    // must both find.
    ASSERT_FALSE(SaveCashToll({m_trip, {}, {}, {}, m_trip.cphm, "20", "2024-03-05", {}, {}}));
    ASSERT_FALSE(SaveService(Kind::Wash, {m_trip, {}, m_trip.cphm, {}, "5", "2024-03-05", {}, {}}));
    Query trip;
    trip.sql("select * from cl_ysb").open();
    TripCostPage page;
    page.showTrip(Lookups::PickedRow(trip));
    EXPECT_EQ(page.value("Edit47"), QString::fromUtf8(kTripNo));
    EXPECT_EQ(page.value("Edit53"), QStringLiteral("125"));
    EXPECT_EQ(page.value("Edit56"), QStringLiteral("20"));
    EXPECT_EQ(page.value("Edit98"), QStringLiteral("5"));
    // An amount with nothing booked reads 0 rather than blank.
    EXPECT_EQ(page.value("Edit55"), QStringLiteral("0"));
    click(&page, "BitBtn56");   // 重填 keeps the amounts
    EXPECT_EQ(page.value("Edit47"), QString());
    EXPECT_EQ(page.value("Edit56"), QStringLiteral("20"));

    ProfitSummaryPage summary;
    summary.show();
    // A window that is not exposed gets no paint events, and the progress check below depends on
    // them.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&summary));
    // Starts the range before the trip's record date of 2024-03-05.
    summary.findChild<QLineEdit*>("Edit61")->setText("2024-03-01");
    auto* bar = summary.findChild<QProgressBar*>("pg2");
    ASSERT_TRUE(bar);
    // Has to watch the bar before the click, because the whole run takes place inside it.
    PaintedPositions painted(bar);
    click(&summary, "BitBtn44");
    // The bar shows the trips to come and all of them summed (to 80 %), then the summary read
    // and shown in the grid, and empties again only once the rows are on screen.
    EXPECT_EQ(painted.seen, (QStringList{"0/100", "80/100", "85/100", "95/100", "100/100", "0/100"}));
    ASSERT_EQ(summary.summary().rowCount(), 1);
    // Freight less drivers' pay, tax, toll and wash: 58.25. The pay of 37.5 enters as 38, in whole
    // units.
    EXPECT_DOUBLE_EQ(summary.summary().num("llje"), 125 - 38 - 3.75 - 20 - 5);
    EXPECT_DOUBLE_EQ(summary.grid()->sum("llje"), 125 - 38 - 3.75 - 20 - 5);
}

TEST_F(TripCostWindowsTest, FeeNameListFiltersByCategoryAndItsEditorReplacesTheSamePair) {
    ASSERT_FALSE(SaveFeeName(QStringLiteral("杂费"), QStringLiteral("装卸费"), {}, "50"));
    ASSERT_FALSE(SaveFeeName(QStringLiteral("路桥"), QStringLiteral("停车费"), {}, "10"));
    TFormfymcgl list;
    list.show();
    EXPECT_EQ(list.list().rowCount(), 2);
    // Combo 1 is the category filter. Its text is set directly, which also allows a category that
    // does not exist, as below.
    list.combo(1)->setEditText(QStringLiteral("路桥"));
    list.onSearch();
    EXPECT_EQ(list.list().rowCount(), 1);
    // An unknown category has to empty the list, not fall back to showing everything.
    list.combo(1)->setEditText(QStringLiteral("无此类别"));
    list.onSearch();
    EXPECT_EQ(list.list().rowCount(), 0);
    list.combo(1)->setEditText(QStringLiteral("路桥"));
    list.onSearch();
    // The filter has left one row, so the editor opens on 停车费.
    WhenModal<TFormxzfymc>([&](TFormxzfymc* d) {
        EXPECT_EQ(d->text("fymc"), QStringLiteral("停车费"));
        d->setText("je", "12");
        click(d, "BitBtn1");
        EXPECT_EQ(Prompt::lastText(), QStringLiteral("修改成功！"));
    });
    list.onEdit();
    // Still two names: saving the same category and name overwrote the amount instead of adding a
    // third row.
    EXPECT_EQ(rowCount("x_fymcb2"), 2);
    EXPECT_EQ(scalar("select je as v from x_fymcb2 where fymc='停车费'"), 12);
    EXPECT_EQ(list.list().rowCount(), 2);   // the editor leaves every fee name listed

    // 删除 runs 查询 again: the list follows its filter, not the editor's list of every name.
    ASSERT_TRUE(list.list().locate("fymc", QStringLiteral("停车费")));
    Prompt::setNextAnswer(true);
    list.onDelete();
    EXPECT_EQ(Prompt::lastText(), QStringLiteral("您确定要删除你选择的这条记录吗？"));
    EXPECT_EQ(rowCount("x_fymcb2"), 1);
    // 装卸费 is still stored, but the category box still says 路桥, and nothing in that category is
    // left.
    EXPECT_EQ(list.list().rowCount(), 0);
}

TEST_F(TripCostWindowsTest, TransportWindowCarriesTheTripToItsCostTabsAndEachTabKeepsItsOwnList) {
    const QString today = Fmt::date(QDate::currentDate());   // within the tabs' 30 days
    ASSERT_FALSE(SaveCashToll({m_trip, {}, {}, {}, m_trip.cphm, "20", today, {}, {}}));
    ASSERT_FALSE(SaveService(Kind::Wash, {m_trip, {}, m_trip.cphm, {}, "5", today, {}, {}}));
    TFormclysgl w;
    // The cost tabs looked up below are put into the window by this call, so it has to come before
    // them.
    InstallTripCostPages(&w);
    w.show();
    // The trip is dated 2024-03-05, so the query has to start earlier, whereas the costs above
    // carry today's date.
    w.Edit3->setText("2024-03-01");
    w.queryTrips();
    ASSERT_EQ(w.trips().rowCount(), 1);
    click(&w, "BitBtn24");   // 本趟过路费
    auto* tolls = w.tab("TabSheet4")->findChild<CostTab*>();
    ASSERT_TRUE(tolls);
    EXPECT_EQ(w.pg1->currentWidget(), w.tab("TabSheet4"));
    // The button must hand over the trip selected in the list, not just switch the page.
    EXPECT_EQ(tolls->tripBox()->trip().wydjh, QString::fromUtf8(kTripNo));
    EXPECT_EQ(tolls->sumText(), QStringLiteral("20"));
    click(&w, "BitBtn73");   // 本趟洗车费用
    auto* washes = w.tab("TabSheet11")->findChild<CostTab*>();
    EXPECT_EQ(washes->sumText(), QStringLiteral("5"));
    EXPECT_EQ(tolls->list().rowCount(), 1);   // the toll list stays its own
    click(&w, "BitBtn36");   // 本趟费用情况查询
    auto* page = w.tab("TabSheet7")->findChild<TripCostPage*>();
    // The page gathers the toll from the database itself; no trip was entered on it by hand.
    EXPECT_EQ(page->value("Edit56"), QStringLiteral("20"));
    // Going back from a cost tab returns to the sheet with the trip list.
    click(washes, "btnBack");
    EXPECT_EQ(w.pg1->currentWidget(), w.tab("TabSheet1"));
}

// Fee names belong to no fleet: after the editor an operator of one fleet sees them all.
TEST_F(TripCostWindowsTest, AnOperatorOfOneFleetSeesEveryFeeNameAfterTheEditor) {
    ASSERT_FALSE(SaveFeeName(QStringLiteral("杂费"), QStringLiteral("装卸费"), {}, "50"));
    ASSERT_FALSE(SaveFeeName(QStringLiteral("路桥"), QStringLiteral("停车费"), {}, "10"));
    // Limits the operator to one fleet, the condition under which a fleet filter could wrongly
    // hide fee names.
    SessionFleet = QStringLiteral("一车队");
    TFormfymcgl list;
    list.show();
    list.combo(1)->setEditText(QStringLiteral("路桥"));
    list.onSearch();
    ASSERT_EQ(list.list().rowCount(), 1);
    WhenModal<TFormxzfymc>([&](TFormxzfymc* d) {
        d->setText("je", "12");
        click(d, "BitBtn1");
    });
    list.onEdit();
    // Two rows although the category box still says 路桥: the list after editing ignores both that
    // filter and the fleet.
    EXPECT_EQ(list.list().rowCount(), 2);
    // The fleet is session state that outlives the window, so access to every fleet is put back.
    SessionFleet = kAllFleets;
}

}  // namespace

/*
 * Drives the ETC card and affiliation fee windows by control name against a real test database and
 * compares lists, totals, prompts and stored rows. SetUp signs a clerk in and stores one vehicle,
 * which the card and fee dialogs look up. A dialog handler is registered before the call that
 * opens the dialog; it fills the fields, clicks, and closes the dialog so that the opening call
 * can return. Answers to yes/no questions are queued ahead in the same way. The steps inside a
 * test build on each other: each expected balance is the previous one plus or minus the last step,
 * so they can't be reordered.
 */
#include "core/formats.h"
#include "core/ui/prompt.h"
#include "core/query.h"
#include "core/rights.h"
#include "core/session.h"
#include "masterdata/lookupdialogs.h"
#include "running/affiliationwindows.h"
#include "running/etcwindows.h"
#include "support/drive.h"
#include "support/modal.h"
#include "support/testenv.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>

using drive::click;
using drive::exec;

namespace {

class RunningWindowsTest : public DbTest {
protected:
    // The base SetUp runs first, as the insert needs its database. The row is 可用 and 挂靠, which the
    // fee dialog's vehicle lookup requires, and its owner and fleet are the texts that dialog is
    // expected to fill in.
    void SetUp() override {
        DbTest::SetUp();
        signInClerk(true);
        exec("insert into cl_cldab(Cphm,Sscd,Dqzt,Sscz,sfzh,yyfs) values('浙A11111','一车队','可用','赵车主','330101','挂靠')");
    }
    // Reads one number from the first row. The statement must name its result column v, as in
    // "select ye as v".
    static double scalar(const char* sql) { return Query().sql(QString::fromUtf8(sql)).open().num("v"); }
};

TEST_F(RunningWindowsTest, EtcWindowAddsACardTopsItUpAndDeletesTheTopUpWithTheRight) {
    TFormetcgl w;
    w.show();
    EXPECT_TRUE(w.PageControl1->isTabVisible(0));
    EXPECT_TRUE(w.PageControl1->isTabVisible(1));
    EXPECT_FALSE(w.PageControl1->isTabVisible(2));
    EXPECT_FALSE(w.PageControl1->isTabVisible(3));

    EtcPage* cards = w.page(EtcPage::Cards);
    // Has to be in place before onAdd, which returns after the dialog has closed.
    WhenModal<Tformxzetc>([](Tformxzetc* d) {
        EXPECT_EQ(d->text("drq"), Fmt::date(QDate::currentDate()));
        EXPECT_TRUE(d->text("djh").startsWith(QStringLiteral("ET")));
        d->setText("etcbh", "E9");
        d->setText("cphm", QStringLiteral("浙A11111"));
        d->setText("ye", "50");
        click(d, "BitBtn1");
        EXPECT_EQ(Prompt::lastText(), QStringLiteral("新增成功！"));
        // The emptied card number shows that the dialog stays open for another card after a save,
        // so BitBtn2 is needed to leave it.
        EXPECT_EQ(d->text("etcbh"), QString());
        click(d, "BitBtn2");
    });
    cards->onAdd();
    EXPECT_EQ(cards->countText(), QStringLiteral("1"));

    w.PageControl1->setCurrentIndex(EtcPage::TopUps);
    EtcPage* topUps = w.page(EtcPage::TopUps);
    WhenModal<TFormxzectcz>([](TFormxzectcz* d) {
        // A fragment is enough: the picker offers card E9 for "E", and accepting it fills in the
        // plate and the old balance of 50.
        d->setText("etcbh", "E");
        WhenModal<TFormdcetc>([](TFormdcetc* pick) { click(pick, "BitBtn1"); });
        d->pickButton("etcbh")->click();
        EXPECT_EQ(d->text("cphm"), QStringLiteral("浙A11111"));
        EXPECT_EQ(d->text("qye"), QStringLiteral("50"));
        d->setText("czje", "100");
        click(d, "BitBtn1");
        EXPECT_EQ(Prompt::lastText(), QStringLiteral("充值成功！"));
        click(d, "BitBtn2");
    });
    topUps->onAdd();
    EXPECT_EQ(topUps->sumText(), QStringLiteral("100"));
    // Each bar shows its own panels: the card tab its count, the top-up tab its total alone.
    const auto panels = [](QWidget* page) {
        // Labels are tested with isVisibleTo(page) rather than isVisible(), because a page on an
        // unselected tab is not visible on screen although its own panels are switched on.
        QStringList shown;
        for (QLabel* l : page->findChild<QStatusBar*>(QStringLiteral("sb1"))->findChildren<QLabel*>())
            if (l->isVisibleTo(page)) shown << l->text();
        return shown;
    };
    EXPECT_EQ(panels(cards), QStringList({QStringLiteral("总记录数"), QStringLiteral("1")}));
    EXPECT_EQ(panels(topUps), QStringList({QStringLiteral("总充值金额"), QStringLiteral("100")}));
    // The top-up was added to the card itself: 50 + 100 = 150.
    EXPECT_EQ(scalar("select ye as v from x_etcb"), 150);

    // The right is withdrawn while the window is already open, so the delete has to look it up at
    // the moment of the click. The balance stays 150.
    SessionModifyRight = QStringLiteral("无");
    topUps->onDelete();
    EXPECT_EQ(Prompt::lastText(), QStringLiteral("您没有此权限！"));
    EXPECT_EQ(scalar("select ye as v from x_etcb"), 150);
    SessionModifyRight = QStringLiteral("有");
    // Queued before onDelete, because the question is asked and answered inside that call.
    Prompt::setNextAnswer(true);
    topUps->onDelete();
    EXPECT_EQ(Prompt::lastText(), QStringLiteral("您确定要删除你选择的这条记录吗？"));
    EXPECT_EQ(topUps->sumText(), QStringLiteral("0"));
    // Deleting the top-up takes its amount back off the card: 150 − 100 = 50.
    EXPECT_EQ(scalar("select ye as v from x_etcb"), 50);

    // The card's edit corrects a balance typed wrong ...
    w.PageControl1->setCurrentIndex(EtcPage::Cards);
    WhenModal<Tformxzetc>([](Tformxzetc* d) {
        EXPECT_EQ(d->text("ye"), QStringLiteral("50"));
        EXPECT_FALSE(static_cast<QLineEdit*>(d->field("ye"))->isReadOnly());
        d->setText("etcbh", "E10");
        d->setText("ye", "65.5");
        click(d, "BitBtn1");
        EXPECT_EQ(Prompt::lastText(), QStringLiteral("修改成功！"));
    });
    cards->onEdit();
    cards->onSearch();
    EXPECT_EQ(cards->list().str("etcbh"), QStringLiteral("E10"));
    EXPECT_EQ(cards->list().num("ye"), 65.5);

    // ... but not over a top-up or payment saved by another workstation after it was opened.
    WhenModal<Tformxzetc>([](Tformxzetc* d) {
        // Changes the stored balance behind the open dialog: it still shows 65.5 while the table
        // holds 45.5. Typing 100 is then a balance change based on an outdated figure and is
        // refused.
        exec("update x_etcb set ye= ye - 20");
        d->setText("ye", "100");
        click(d, "BitBtn1");
        EXPECT_EQ(Prompt::lastText(),
                  QStringLiteral("打开此卡以后，它的余额已由充值或消费改为45.5元，当前余额没有修改。请返回后重新打开此卡再改。"));
        // Leaving the balance as shown saves the rest.
        d->setText("ye", "65.5");
        d->setText("etcbh", "E11");
        click(d, "BitBtn1");
        EXPECT_EQ(Prompt::lastText(), QStringLiteral("修改成功！"));
    });
    cards->onEdit();
    cards->onSearch();
    EXPECT_EQ(cards->list().str("etcbh"), QStringLiteral("E11"));
    // The 65.5 left in the dialog counted as unchanged, so the new number E11 was saved and the
    // payment of 20 survived: 65.5 − 20 = 45.5.
    EXPECT_EQ(cards->list().num("ye"), 45.5);

    // Opened from a list read before a payment, the edit shows the balance stored now.
    exec("update x_etcb set ye= ye - 5");
    WhenModal<Tformxzetc>([](Tformxzetc* d) {
        EXPECT_EQ(d->text("ye"), QStringLiteral("40.5"));
        // Accepted this time: the dialog opened with 40.5 and the table still holds 40.5 when it
        // saves.
        d->setText("ye", "50");
        click(d, "BitBtn1");
        EXPECT_EQ(Prompt::lastText(), QStringLiteral("修改成功！"));
    });
    cards->onEdit();
    // Read from the table, since the list has not been searched again after this edit.
    EXPECT_EQ(scalar("select ye as v from x_etcb"), 50);
}

TEST_F(RunningWindowsTest, HiddenPaymentTabsPayByCardAfterAskingAndInCashOutsideATrip) {
    exec("insert into x_etcb(etcbh,cphm,ye,djh,sscd) values('E1','浙A11111',20,'ET24030500100001','一车队')");
    TFormetcgl w;
    w.show();
    // The page is reached through page() without selecting its tab, which works for a hidden tab
    // too.
    EtcPage* byCard = w.page(EtcPage::CardPayments);
    WhenModal<TFormetcxh>([](TFormetcxh* d) {
        EXPECT_TRUE(d->findChild<QLineEdit*>("ezddjh")->text().startsWith(QStringLiteral("EX")));
        d->setText("etcbh", "E1");
        WhenModal<TFormdcetc>([](TFormdcetc* pick) { click(pick, "BitBtn1"); });
        click(d, "BitBtn3");
        EXPECT_EQ(d->findChild<QLineEdit*>("edjh")->text(), QStringLiteral("ET24030500100001"));
        d->setText("xhje", "30");
        Prompt::setNextAnswer(true);   // 20 − 30 is below zero: asked first
        click(d, "BitBtn1");
        EXPECT_EQ(Prompt::lastText(), QStringLiteral("消费成功！"));
        click(d, "BitBtn2");
    });
    byCard->onAdd();
    EXPECT_EQ(byCard->sumText(), QStringLiteral("30"));
    // The yes lets the card go below zero: 20 − 30 = −10.
    EXPECT_EQ(scalar("select ye as v from x_etcb"), -10);

    EtcPage* cash = w.page(EtcPage::CashPayments);
    WhenModal<TFormgsxj>([](TFormgsxj* d) {
        d->setText("cphm", QStringLiteral("浙A11111"));
        d->setText("xhje", "8");
        click(d, "BitBtn1");
        EXPECT_EQ(Prompt::lastText(), QStringLiteral("消费成功！"));
        click(d, "BitBtn2");
    });
    cash->onAdd();
    EXPECT_EQ(cash->sumText(), QStringLiteral("38"));   // 所有: both kinds
    // Neither payment carries a wydjh, whether paid by card or in cash.
    EXPECT_EQ(scalar("select count(*) as v from x_etcxhb where wydjh is null"), 2);
    Prompt::setNextAnswer(true);
    // The search reloads this page after the cash payment was added from the other one, so the
    // delete acts on a current list.
    byCard->onSearch();
    byCard->onDelete();
    // Proves that the card payment was the one deleted: −10 + 30 = 20. Deleting the cash payment
    // would have left −10.
    EXPECT_EQ(scalar("select ye as v from x_etcb"), 20);
    // The deleted payment's ledger row went with it; the row for the cash payment of 8 remains.
    EXPECT_EQ(scalar("select count(*) as v from cl_xhmxb"), 1);
}

TEST_F(RunningWindowsTest, AffiliationDialogProposesTheDueDateAndTheStatusBarTotalsEveryFee) {
    exec("insert into cl_gkxmmcb(xmmc) values('管理费')");
    // Neither self-operated nor unavailable vehicles are offered.
    exec("insert into cl_cldab(Cphm,Sscd,Dqzt,yyfs) values('浙A22222','一车队','可用','自营')");
    exec("insert into cl_cldab(Cphm,Sscd,Dqzt,yyfs) values('浙A33333','一车队','维修','挂靠')");
    TFormclgk w;
    w.show();
    MasterListWindow* fees = w.fees();
    const QDate today = QDate::currentDate();
    WhenModal<TFormxzgk>([&](TFormxzgk* d) {
        // The proposed term is one year including the first day: handled on 2025-03-10 gives
        // 2026-03-09.
        EXPECT_EQ(d->text("dqrq"), Fmt::date(today.addYears(1).addDays(-1)));
        auto* handled = static_cast<QLineEdit*>(d->field("drq"));
        handled->setText("2024-02-");   // half typed: no message yet, the due date stays
        EXPECT_EQ(d->text("dqrq"), Fmt::date(today.addYears(1).addDays(-1)));
        // The date is checked when the field loses focus, so the event is sent by hand instead of
        // relying on the window system to move the focus.
        QFocusEvent left(QEvent::FocusOut);
        QApplication::sendEvent(handled, &left);
        EXPECT_EQ(Prompt::lastText(), QStringLiteral("办理日期格式不对！"));
        handled->setText(Fmt::date(today));
        WhenDialog(
            [](QDialog* pick) {
                EXPECT_EQ(pick->objectName(), QStringLiteral("TFormdcclxx"));
                // Three vehicles are stored, but 浙A22222 is 自营 and 浙A33333 is 维修, which leaves
                // 浙A11111.
                EXPECT_EQ(static_cast<LookupDialog*>(pick)->query().rowCount(), 1);
                pick->accept();
            },
            d);
        d->pick("cphm");
        EXPECT_EQ(d->text("czxm"), QStringLiteral("赵车主"));
        EXPECT_EQ(d->text("sscd"), QStringLiteral("一车队"));
        d->setText("xmmc", QStringLiteral("管理费"));
        d->setText("je", "1200");
        d->setText("sfsr", QStringLiteral("收入"));
        d->setText("bzsm", QStringLiteral("二〇二五年度管理费"));
        click(d, "BitBtn1");
        EXPECT_EQ(Prompt::lastText(), QStringLiteral("新增成功"));
        // Ready for the next fee: the vehicle and amount go, the remark stays.
        EXPECT_EQ(d->text("cphm"), QString());
        EXPECT_EQ(d->text("je"), QString());
        EXPECT_EQ(d->text("bzsm"), QStringLiteral("二〇二五年度管理费"));
        click(d, "BitBtn2");
    });
    fees->onAdd();
    EXPECT_EQ(fees->countText(), QStringLiteral("1"));
    EXPECT_EQ(fees->totalText(0), QStringLiteral("1200"));
    // Saving the fee also wrote a due-date entry, which starts as not handled (否).
    EXPECT_EQ(scalar("select count(*) as v from cl_gkdqb where sfcl='否'"), 1);

    WhenModal<TFormxzgk>([&](TFormxzgk* d) {
        EXPECT_EQ(d->text("xmmc"), QStringLiteral("管理费"));
        d->setText("sfsr", QStringLiteral("支出"));
        click(d, "BitBtn1");
        EXPECT_EQ(Prompt::lastText(), QStringLiteral("修改成功！"));
    });
    fees->onEdit();
    EXPECT_EQ(fees->totalText(0), QStringLiteral("1200"));   // income and expense alike
    // The direction is kept as text in srbz and the amount stays positive, which is why the total
    // did not change sign.
    EXPECT_EQ(Query().sql("select srbz from cl_xhmxb").open().str("srbz"), QStringLiteral("支出"));
}

// Affiliation project names belong to no fleet: an operator of one fleet sees them all.
TEST_F(RunningWindowsTest, AnOperatorOfOneFleetSeesEveryAffiliationProjectName) {
    exec("insert into cl_gkxmmcb(xmmc) values('管理费')");
    exec("insert into cl_gkxmmcb(xmmc) values('保险费')");
    // Set before the window is built, so that any loading it does already runs under the one-fleet
    // limit.
    SessionFleet = QStringLiteral("一车队");
    TFormclgk w;
    w.show();
    w.projects()->loadAll();
    EXPECT_EQ(w.projects()->list().rowCount(), 2);
    // Lifts the limit again so that it does not outlast this test.
    SessionFleet = kAllFleets;
}

}  // namespace

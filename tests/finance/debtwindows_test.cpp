/*
 * Drives the debt list, its entry and repayment dialogs and the balance window through their
 * buttons, and checks both what they show and what they store. A modal dialog holds up the click
 * that opens it, so WhenModal is given the dialog's script first and the click follows; answers to
 * confirmations are likewise set before the click that asks. List and detail are cursors, and the
 * buttons act on their current row, which is why tests locate a row before clicking.
 */
#include "core/ui/childwindows.h"
#include "core/formats.h"
#include "core/ui/prompt.h"
#include "core/rights.h"
#include "core/session.h"
#include "finance/debtwindows.h"
#include "support/drive.h"
#include "support/modal.h"
#include "support/testenv.h"

#include <QPushButton>
#include <QRadioButton>

namespace {

using drive::click;
using drive::rowCount;

class DebtWindowsTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        SessionUserCode = QStringLiteral("op1");
        SessionFleet = kAllFleets;
    }
    void TearDown() override {
        // Closed before the base class tears down what the windows were opened on.
        ChildWindows::closeAll();
        DbTest::TearDown();
    }
    // Leaves the phone alone so a test can see what the dialog keeps, and does not close the
    // dialog: the caller can fill in another debt or leave with BitBtn2.
    static void fillDebt(TFormqkdj* d, const QString& name, const QString& amount) {
        d->setText("khmc", name);
        d->setText("qkje", amount);
        d->setText("yghrq", Fmt::date(QDate::currentDate().addDays(30)));
        click(d, "BitBtn1");
    }
    // One repayment of the list's current debt through 新增还款.
    static void repay(TFormkhqkcx* w, const QString& amount, const QString& shownRepaid) {
        // Only registered here; the script runs inside the click on BitBtn7 below. It expects a
        // debt of 100, and shownRepaid is the total before this repayment: empty for the first,
        // "30" for the second.
        WhenModal<TFormxzhk>([=](TFormxzhk* d) {
            EXPECT_EQ(d->text("qkje"), "100");
            EXPECT_EQ(d->text("yhkje"), shownRepaid);
            EXPECT_TRUE(d->text("djh").startsWith("HK"));
            d->setText("hkje", amount);
            click(d, "BitBtn1");
        });
        click(w, "BitBtn7");
    }
};

TEST_F(DebtWindowsTest, DebtsTakeRepaymentsRefuseEditsThenAndDeleteWithThem) {
    auto* w = static_cast<TFormkhqkcx*>(ChildWindows::open("TFormkhqkcx", [] { return new TFormkhqkcx; }));
    EXPECT_EQ(w->box(1)->text(), Fmt::date(QDate::currentDate().addDays(-180)));

    WhenModal<TFormqkdj>([&](TFormqkdj* d) {
        const QString first = d->text("djh");
        EXPECT_TRUE(first.startsWith("QK"));
        d->setText("lxdh", "13800000000");
        fillDebt(d, "张三", "0");
        EXPECT_EQ(Prompt::lastText(), "欠款金额不能为零！");
        fillDebt(d, "张三", "100");
        EXPECT_NE(d->text("djh"), first);                // the next debt's number
        EXPECT_EQ(d->text("khmc"), "");
        EXPECT_EQ(d->text("lxdh"), "13800000000");       // the phone stays
        fillDebt(d, "李四", "-20");                       // a negative debt is taken (and paid)
        click(d, "BitBtn2");
    });
    click(w, "BitBtn2");
    // Two rows from three attempts, since the zero amount was refused. The click returns only once
    // the dialog is closed, so the list can be checked straight away.
    ASSERT_EQ(w->grid()->rowCount(), 2);
    EXPECT_EQ(rowCount("x_khqkmxb"), 2);

    // The repayment goes to the list's current debt, so the cursor must be on 张三 first.
    ASSERT_TRUE(w->list().locate("khmc", "张三"));
    repay(w, "30", "");
    EXPECT_EQ(Prompt::lastText(), "还款保存成功！");
    repay(w, "20", "30");
    EXPECT_EQ(w->list().str("khmc"), "张三");               // still on the debt repaid
    EXPECT_DOUBLE_EQ(w->list().num("yhkje"), 50);
    EXPECT_DOUBLE_EQ(w->list().num("whkje"), 50);
    EXPECT_EQ(w->detailGrid()->rowCount(), 2);

    // No dialog script is needed: with repayments present the click ends in a prompt.
    click(w, "BitBtn3");
    EXPECT_EQ(Prompt::lastText(), "存在还款记录了，不能修改了！");

    ASSERT_TRUE(w->detail().locate("hkje", 30));
    // Taken before the delete, as the row is gone when the prompt text is compared.
    const QString repayment = w->detail().str("zddh");
    Prompt::setNextAnswer(true);
    click(w, "BitBtn8");
    EXPECT_TRUE(Prompt::texts().contains("您确定要删除自动单号为：" + repayment + "记录吗？"));
    // 30 + 20 - 30 = 20 repaid, which leaves 80 of the 100 owed.
    EXPECT_DOUBLE_EQ(w->list().num("yhkje"), 20);
    EXPECT_DOUBLE_EQ(w->list().num("whkje"), 80);
    EXPECT_EQ(w->detailGrid()->rowCount(), 1);

    // The filters: 未付清 lists 张三 only; 已付清 the negative debt of 李四.
    w->findChild<QRadioButton*>("RadioButton3")->setChecked(true);
    click(w, "BitBtn1");
    EXPECT_EQ(w->grid()->rowCount(), 1);
    EXPECT_EQ(w->list().str("khmc"), "张三");
    w->findChild<QRadioButton*>("RadioButton2")->setChecked(true);
    click(w, "BitBtn1");
    EXPECT_EQ(w->grid()->rowCount(), 1);
    EXPECT_EQ(w->list().str("khmc"), "李四");

    // Back to the unfiltered list; under the last filter 张三 is not there to be located.
    w->findChild<QRadioButton*>("RadioButton1")->setChecked(true);
    click(w, "BitBtn1");
    ASSERT_TRUE(w->list().locate("khmc", "张三"));
    Prompt::setNextAnswer(true);
    click(w, "BitBtn4");
    // The remaining repayment of 20 goes with its debt, while the debt of 李四 stays.
    EXPECT_EQ(rowCount("x_hkb"), 0);
    EXPECT_EQ(rowCount("x_khqkmxb"), 1);
}

TEST_F(DebtWindowsTest, DebtEditKeepsItsNumberAndRow) {
    auto* w = static_cast<TFormkhqkcx*>(ChildWindows::open("TFormkhqkcx", [] { return new TFormkhqkcx; }));
    WhenModal<TFormqkdj>([&](TFormqkdj* d) {
        fillDebt(d, "张三", "100");
        click(d, "BitBtn2");
    });
    click(w, "BitBtn2");
    ASSERT_EQ(w->grid()->rowCount(), 1);
    // Noted before the edit, to prove afterwards that the same row was changed rather than a new
    // one added.
    const qint64 iid = w->list().integer("iid");
    const QString number = w->list().str("zddh");
    WhenModal<TFormqkdj>([&](TFormqkdj* d) {
        // An edit shows the stored number, where a new entry would draw the next one.
        EXPECT_EQ(d->text("djh"), number);
        EXPECT_EQ(d->text("qkje"), "100");
        d->setText("qkje", "120");
        click(d, "BitBtn1");
    });
    click(w, "BitBtn3");
    EXPECT_EQ(Prompt::lastText(), "修改成功！");
    EXPECT_EQ(w->list().integer("iid"), iid);
    EXPECT_EQ(w->list().str("zddh"), number);
    EXPECT_DOUBLE_EQ(w->list().num("whkje"), 120);
}

TEST_F(DebtWindowsTest, BalancesListPerNameAndPhoneWithCountAndTotal) {
    // Writes the row directly, with nothing repaid and name plus phone as its number. That is how
    // the repayment below can refer to '张三222'. Today's date keeps both within the window's
    // initial range.
    auto debt = [&](const char* name, const char* phone, double amount) {
        Query().sql("insert into x_khqkmxb (zddh, khmc, lxdh, qkje, whkje, djrq) values (:n, :k, :l, :q, :w, :d)")
            .bind("n", QString::fromUtf8(name) + phone).bind("k", name).bind("l", phone).bind("q", amount)
            .bind("w", amount).bind("d", QDateTime(QDate::currentDate(), QTime(0, 0))).exec();
    };
    debt("张三", "111", 100);
    debt("张三", "222", 50);
    Query().sql("insert into x_hkb (zddh, qkdh, khmc, lxdh, hkje, djrq) values ('HK1', '张三222', '张三', '222', 30, :d)")
        .bind("d", QDateTime(QDate::currentDate(), QTime(0, 0))).exec();
    auto* w = static_cast<TFormqktj*>(ChildWindows::open("TFormqktj", [] { return new TFormqktj; }));
    EXPECT_EQ(w->countText(), "2");
    // 100 for phone 111 and 20 for phone 222. The window fills itself on opening, without a click
    // on the search button.
    EXPECT_EQ(w->sumText(), "120");
    w->list().locate("lxdh", "222");
    // 50 - 30 = 20, although whkje in the debt row still says 50: the direct insert did not update
    // it, so the balance is worked out from the repayment rows.
    EXPECT_DOUBLE_EQ(w->list().num("yqkje"), 20);
    // A date that does not read leaves the previous result shown.
    w->box(1)->setText("20x");
    click(w, "BitBtn1");
    EXPECT_EQ(w->grid()->rowCount(), 2);
    EXPECT_EQ(w->countText(), "2");
}

}  // namespace

/*
 * Drives the cash book window and its entry dialogs the way a user does, by filling fields and
 * clicking buttons, then compares the grid, the panels, the prompts and the table. The window
 * lists receipts and payments on two tabs, while the total panels cover both kinds for the range
 * in use. A modal dialog holds up the click that opens it, so its steps are handed to WhenModal
 * before that click. Answers to a prompt are likewise set in advance.
 */
#include "core/ui/childwindows.h"
#include "core/ui/datagrid.h"
#include "core/formats.h"
#include "core/ui/prompt.h"
#include "core/session.h"
#include "finance/cashwindows.h"
#include "finance/memopicker.h"
#include "support/drive.h"
#include "support/modal.h"
#include "support/testenv.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

namespace {

class CashWindowsTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        SessionUserCode = QStringLiteral("op1");
        w = ChildWindows::open("TFormcwszgl", [] { return new TFormcwszgl; });
    }
    // The windows close before the database goes, as their lists are queries on it.
    void TearDown() override {
        ChildWindows::closeAll();
        DbTest::TearDown();
    }
    QString panel(const char* name) const { return w->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
    // Fills and saves one entry in an open dialog.
    static void enter(CashEntryDialog* d, const QString& memo, const QString& amount, const QString& date = {}) {
        d->Edit1->setText(memo);
        d->Edit2->setText(amount);
        // Without a date, the one the dialog proposes stays.
        if (!date.isEmpty()) d->Edit3->setText(date);
        drive::click(d, "BitBtn1");
    }
    TFormcwszgl* w = nullptr;
};

TEST_F(CashWindowsTest, EntriesOfBothKindsGiveTotalsAndBalance) {
    const QDate today = QDate::currentDate();
    auto& receipts = w->tab(Cashbook::Kind::Receipt);
    EXPECT_EQ(receipts.from->text(), Fmt::date(QDate(today.year(), today.month(), 1)));
    // The first of next month less one day gives the right end for months of any length: 1 March
    // 2024 less a day is 29 February.
    EXPECT_EQ(receipts.to->text(), Fmt::date(QDate(today.year(), today.month(), 1).addMonths(1).addDays(-1)));
    EXPECT_TRUE(receipts.list.isOpen());
    EXPECT_EQ(panel("sbBalance"), "0");

    WhenModal<TFormxzsr>([&](TFormxzsr* d) {
        EXPECT_EQ(d->windowTitle(), "新增收入");
        EXPECT_TRUE(d->edjh->text().startsWith("CW"));
        EXPECT_EQ(d->Edit3->text(), Fmt::date(today));
        EXPECT_EQ(d->ComboBox5->currentText(), "现金");
        enter(d, "", "5");
        EXPECT_EQ(Prompt::lastText(), "摘要不能为空！");
        // The refused entry left the dialog open; its number is kept to see that a successful save
        // brings a new one.
        const QString first = d->edjh->text();
        d->ComboBox5->setEditText("转账");
        enter(d, "运费", "100.5");
        EXPECT_EQ(Prompt::lastText(), "数据保存成功！");
        EXPECT_NE(d->edjh->text(), first);                 // prepared for the next entry
        EXPECT_EQ(d->Edit1->text(), "");
        EXPECT_EQ(d->ComboBox5->currentText(), "现金");
        EXPECT_EQ(d->ComboBox5->findText("转账"), 0);      // the typed method joined the list
        EXPECT_EQ(receipts.grid->rowCount(), 1);           // the list behind was re-run
        EXPECT_EQ(panel("sbReceipts"), "100.5");            // with its totals
        enter(d, "运费", "50", Fmt::date(today.addYears(-1)));   // outside the month
        drive::click(d, "BitBtn2");
    });
    drive::click(w, "BitBtn2");
    EXPECT_EQ(receipts.grid->rowCount(), 1);
    EXPECT_EQ(panel("sbReceipts"), "100.5");

    w->pages()->setCurrentIndex(1);   // the payments tab queries itself and closes the receipts
    auto& payments = w->tab(Cashbook::Kind::Payment);
    EXPECT_FALSE(receipts.list.isOpen());
    WhenModal<TFormxzzc>([&](TFormxzzc* d) {
        enter(d, "油费", "");
        EXPECT_EQ(Prompt::lastText(), "支出金额不能为空！");
        enter(d, "油费", "200");
        drive::click(d, "BitBtn2");
    });
    drive::click(w, "BitBtn12");
    EXPECT_EQ(payments.grid->rowCount(), 1);
    EXPECT_EQ(panel("sbReceipts"), "100.5");
    EXPECT_EQ(panel("sbPayments"), "200");
    // 100.5 - 200 = -99.5: the balance takes in the receipts though the payments tab is shown.
    EXPECT_EQ(panel("sbBalance"), "-99.5");

    // 按年 widens the range only at the next 查询统计.
    QTest::mouseClick(payments.year, Qt::LeftButton);
    EXPECT_EQ(payments.from->text(), Fmt::date(QDate(today.year(), 1, 1)));
    EXPECT_EQ(payments.to->text(), Fmt::date(QDate(today.year(), 12, 31)));

    // Delete asks first; 否 keeps the row.
    Prompt::setNextAnswer(false);
    drive::click(w, "BitBtn13");
    // Three rows: the 100.5, last year's 50 and the 200.
    EXPECT_EQ(drive::rowCount("dd_hkb"), 3);
    Prompt::setNextAnswer(true);
    drive::click(w, "BitBtn13");
    EXPECT_EQ(Prompt::texts().last(), "您确定要删除你选择的这条记录吗？");
    EXPECT_EQ(payments.grid->rowCount(), 0);
    // Last year's 50 lies outside the month and the year range alike, so 100.5 is what remains.
    EXPECT_EQ(panel("sbBalance"), "100.5");
    drive::click(w, "BitBtn13");   // an empty list: nothing happens
    EXPECT_EQ(drive::rowCount("dd_hkb"), 2);

    // A filter date that does not read: the list stays closed, the panels keep their texts.
    payments.from->setText("2024-02-30");
    drive::click(w, "BitBtn11");
    EXPECT_FALSE(payments.list.isOpen());
    EXPECT_EQ(panel("sbBalance"), "100.5");
}

// A 查询统计 the database fails leaves no figure of the read before: the totals are blank and
// the list says 查询失败; the next 查询统计 that reads shows them again.
TEST_F(CashWindowsTest, AQueryTheDatabaseFailsLeavesNoTotalsOfTheReadBefore) {
    // Inserted past the dialogs, so the click on BitBtn1 is needed to show it: the list was
    // already read when the window opened.
    Query()
        .sql("insert into dd_hkb(zddh, khmc, zy, hkje, bz, djrq) values('CW01', '宁波港务', '运费', 250, '应收款', :djrq)")
        .bind("djrq", QDateTime(QDate::currentDate(), QTime(9, 0)))
        .exec();
    auto& receipts = w->tab(Cashbook::Kind::Receipt);
    drive::click(w, "BitBtn1");
    const QStringList panels = {"sbReceipts", "sbPayments", "sbBalance"};
    const auto shown = [&] {
        QStringList texts;
        for (const QString& p : panels) texts << panel(p.toLatin1().constData());
        return texts;
    };
    ASSERT_EQ(shown(), (QStringList{"250", "0", "250"}));
    ASSERT_EQ(receipts.grid->rowCount(), 1);
    {
        // The database is down for this block; leaving it ends the failure, and the click after it
        // reads again.
        MainDatabaseDown down(mainParams(), settings());
        // Clears earlier prompts, so that the count below proves one message for the whole failed
        // query.
        Prompt::reset();
        drive::click(w, "BitBtn1");
        EXPECT_EQ(Prompt::texts().size(), 1);
        EXPECT_EQ(shown(), (QStringList{"", "", ""}));
        EXPECT_EQ(receipts.grid->rowCount(), 0);
        // An empty grid alone could mean that there are no entries; readFailed() tells the two
        // apart.
        EXPECT_TRUE(receipts.grid->readFailed());
    }
    drive::click(w, "BitBtn1");
    EXPECT_EQ(shown(), (QStringList{"250", "0", "250"}));
    EXPECT_EQ(receipts.grid->rowCount(), 1);
    EXPECT_FALSE(receipts.grid->readFailed());
}

// A refused value is named and gets the focus; nothing is written.
TEST_F(CashWindowsTest, DialogPutsTheFocusOnTheFieldItRefuses) {
    TFormxzsr d(w);
    d.show();
    d.ini->click();
    d.Edit1->setText("运费");
    struct Case {
        QLineEdit* field;
        const char* typed;
        const char* message;
    };
    // The amount is just past the upper limit of 99999999999.9999, and 30 February does not exist.
    for (const Case& c : {Case{d.Edit2, "100000000000", "收入金额必须在-99999999999.9999到99999999999.9999之间！"},
                          Case{d.Edit3, "2026-02-30", "“2026-02-30”不是有效的日期。"}}) {
        const QString before = c.field->text();
        c.field->setText(c.typed);
        // The date case needs a valid amount, or the prompt could be about that field instead.
        if (c.field != d.Edit2) d.Edit2->setText("250");
        // Qt reports a focus widget just for the active window, so the dialog must be active
        // before the focus is compared.
        QApplication::setActiveWindow(&d);
        Prompt::reset();
        drive::click(&d, "BitBtn1");
        EXPECT_EQ(Prompt::lastText(), QString::fromUtf8(c.message));
        EXPECT_EQ(QApplication::focusWidget(), c.field) << c.field->objectName().toStdString();
        // Restored so that the next case has one bad field.
        c.field->setText(before);
    }
    EXPECT_EQ(drive::rowCount("dd_hkb"), 0);
}

// Goes through the dialog's memo and partner lookups and its method list. The rows are inserted
// first, so that they exist when the dialog loads its method box and when the lookups run.
TEST_F(CashWindowsTest, DialogPicksMemoPartnerAndDeletesMethods) {
    drive::exec("insert into cl_wldwb (Gsmc, Pyzjh, Tell) values ('甘肃物流公司', 'gswlgs', '0931-1')");
    drive::exec("insert into dd_fzb (bz, nr) values ('付款方式', '支票')");
    drive::exec("insert into x_zyb (zymc) values ('代收运费')");
    TFormxzsr d(w);
    d.ini->click();
    EXPECT_EQ(d.ComboBox5->count(), 1);
    d.Edit1->setText("运费");
    drive::click(&d, "BitBtn3");    // contains: the only text fills in
    EXPECT_EQ(d.Edit1->text(), "代收运费");
    d.Edit4->setText("物流");
    // The one match for 物流 fills in both the partner's full name and the telephone number.
    drive::click(&d, "BitBtn6");
    EXPECT_EQ(d.Edit4->text(), "甘肃物流公司");
    EXPECT_EQ(d.Edit7->text(), "0931-1");

    d.ComboBox5->setEditText("");
    drive::click(&d, "BitBtn4");
    EXPECT_EQ(Prompt::lastText(), "结算方式不能为空！");
    d.ComboBox5->setEditText("支票");
    Prompt::setNextAnswer(true);
    drive::click(&d, "BitBtn4");
    EXPECT_EQ(Prompt::lastText(), "您确定要删除你选择的结算方式吗？");
    // The stored method is gone from the box; 现金 comes back as its default text without being an
    // item.
    EXPECT_EQ(d.ComboBox5->count(), 0);
    EXPECT_EQ(d.ComboBox5->currentText(), "现金");
}

}  // namespace

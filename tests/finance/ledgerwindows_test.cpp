/*
 * Drives the finance list windows and their dialogs as a user would, by setting fields and
 * clicking buttons, and compares what they show with what the database holds. A test opens a
 * window by name, registers a handler for the modal dialog it expects and then clicks the button
 * that brings the dialog up; the handler runs while that click is still in progress. Messages are
 * read back through Prompt, and answers to questions are set there before the click that asks.
 * Dates are counted back from today because the windows preset their periods relative to the
 * current day.
 */
#include "core/ui/childwindows.h"
#include "core/formats.h"
#include "core/ledger.h"
#include "core/ui/prompt.h"
#include "core/report/reportforms.h"
#include "core/report/ui/reports.h"
#include "core/rights.h"
#include "core/session.h"
#include "finance/cashwindows.h"
#include "finance/ledgerwindows.h"
#include "finance/vehiclestats.h"
#include "financefixtures.h"
#include "support/drive.h"
#include "support/fixtures.h"
#include "support/modal.h"
#include "support/testenv.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

using drive::click;
using drive::rowCount;

// Midnight of the day n days before today, so the rows keep their place inside or outside a preset
// period whenever the tests run.
QDateTime daysAgo(int n) { return QDateTime(QDate::currentDate().addDays(-n), QTime(0, 0)); }

class LedgerWindowsTest : public DbTest {
protected:
    // The session values are globals that the windows read, so they have to be set before a window
    // is opened.
    void SetUp() override {
        DbTest::SetUp();
        SessionUserCode = QStringLiteral("op1");
        SessionFleet = kAllFleets;
        CompanyName = QStringLiteral("捷垣运输");
    }
    // The windows go first because their lists are queries on the test's database, which belongs
    // to the base fixture.
    void TearDown() override {
        ChildWindows::closeAll();
        DbTest::TearDown();
    }
    // The cast is unchecked: the name must be the one under which a window of type W is opened.
    template <class W>
    static W* open(const char* name) {
        return static_cast<W*>(ChildWindows::open(QString::fromLatin1(name), [] { return new W; }));
    }
    // Item and amount are passed as column names because the windows' queries name them
    // differently, such as expr1001 and je. The result is sorted and so does not depend on the
    // query's order. The query is left past its last record, so a caller that needs a current
    // record must move it again.
    static QStringList rows(Query& q, const char* item, const char* amount) {
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.str("cphm") + "|" + q.str(item) + "|" + Fmt::number(q.num(QString::fromLatin1(amount)));
        out.sort();
        return out;
    }
    // The total that the printed form shows on its last page.
    static QString printedTotal(const ReportTemplate& form, const Query& q) {
        // The page's texts come as a flat list in which the total directly follows its label. The
        // label is matched whole, leading spaces included, so a change to it in the form must be
        // repeated here.
        const QStringList t = FixedForms::prepare(form, q, Reports::context()).pages.last().texts();
        return t.value(int(t.indexOf(QStringLiteral("  总金额："))) + 1);
    }
};

TEST_F(LedgerWindowsTest, InvoiceDialogComputesAsTypedAndTheListAddsEditsAndDeletes) {
    auto* w = open<TFormfpgl>("TFormfpgl");
    const QString today = Fmt::date(QDate::currentDate());
    EXPECT_EQ(w->box(1)->text(), Fmt::date(QDate::currentDate().addDays(-30)));
    EXPECT_EQ(w->combo(3)->currentText(), "所有");

    // The handler is registered before the click on BitBtn2 further down, since that click returns
    // only after the dialog has closed.
    WhenModal<TFormxzfp>([&](TFormxzfp* d) {
        EXPECT_TRUE(d->edjh->text().startsWith("FP"));
        EXPECT_EQ(d->Edit2->text(), today);
        // Every setText triggers the computation at once: 1000 × 0.13 = 130 and 1000 + 130 = 1130,
        // with no save in between.
        d->Edit5->setText("1000");
        d->Edit6->setText("0.13");
        EXPECT_EQ(d->Edit7->text(), "130");
        EXPECT_EQ(d->Edit8->text(), "1130");
        d->Edit7->setText("5");                  // a typed tax yields to amount × rate
        EXPECT_EQ(d->Edit7->text(), "130");
        // The unit is still empty, so the save is refused and the dialog stays open with its
        // figures; filling in the unit is then enough to save.
        click(d, "BitBtn1");
        EXPECT_EQ(Prompt::lastText(), "单位名称不能为空！");
        d->Edit1->setText("甘肃物流");
        // The number is noted before saving because a successful save puts a new one into the
        // field and clears the figures, while the date goes back to today.
        const QString first = d->edjh->text();
        click(d, "BitBtn1");
        EXPECT_EQ(Prompt::lastText(), "新增保存成功！");
        EXPECT_NE(d->edjh->text(), first);       // ready for the next invoice
        EXPECT_EQ(d->Edit5->text(), "");
        EXPECT_EQ(d->Edit8->text(), "");
        EXPECT_EQ(d->Edit2->text(), today);
        d->Edit1->setText("乙公司");
        d->Edit5->setText("100");
        d->Edit6->setText("0");                  // no rate: the tax is typed, the total follows
        d->Edit7->setText("6");
        EXPECT_EQ(d->Edit8->text(), "106");
        click(d, "BitBtn1");
        click(d, "BitBtn2");
    });
    click(w, "BitBtn2");
    ASSERT_EQ(w->grid()->rowCount(), 2);

    // The list's current record is moved here by code and not by a click in the grid, so the test
    // sets SelectedRecordId to match it.
    w->list().first();
    const qint64 iid = w->list().integer("iid");
    SelectedRecordId = iid;
    WhenModal<TFormxzfp>([&](TFormxzfp* d) {
        EXPECT_FALSE(d->BitBtn3->isVisible());   // no 重填 while editing
        EXPECT_EQ(d->Edit8->text(), "1130");
        // The stored rate 0.13 still applies while editing: 2000 + 260 = 2260.
        d->Edit5->setText("2000");
        EXPECT_EQ(d->Edit8->text(), "2260");
        click(d, "BitBtn1");
    });
    click(w, "BitBtn3");
    EXPECT_EQ(Prompt::lastText(), "修改成功！");
    EXPECT_EQ(rowCount("cl_fpb"), 2);
    EXPECT_EQ(w->list().integer("iid"), iid);    // the same row, still current
    EXPECT_DOUBLE_EQ(w->list().num("jshj"), 2260);

    // The answer must be waiting before the click, because the question is asked and answered
    // inside it. Only the current record goes, so one of the two invoices remains.
    Prompt::setNextAnswer(true);
    click(w, "BitBtn4");
    EXPECT_EQ(Prompt::lastText(), "您确定要删除你选择的这条记录吗？");
    EXPECT_EQ(rowCount("cl_fpb"), 1);
    EXPECT_EQ(w->grid()->rowCount(), 1);
}

// A refused figure is named by its label and the focus goes into its field.
TEST_F(LedgerWindowsTest, InvoiceDialogPutsTheFocusOnARefusedFigure) {
    auto* w = open<TFormfpgl>("TFormfpgl");
    WhenModal<TFormxzfp>([&](TFormxzfp* d) {
        d->Edit1->setText("甘肃物流");
        d->Edit5->setText("100");
        struct Case {
            QLineEdit* field;
            const char* typed;
            QString message;
        };
        // The first amount lies just 0.0001 above the upper limit of 99999999999.9999; the second
        // case is a well-formed date that the calendar does not have.
        for (const Case& c :
             {Case{d->Edit5, "100000000000", "不含税金额必须在-99999999999.9999到99999999999.9999之间！"},
              Case{d->Edit2, "2026-02-30", "“2026-02-30”不是有效的日期。"}}) {
            // The earlier text is put back at the end of the round, so the next case is refused
            // for its own field alone.
            const QString before = c.field->text();
            c.field->setText(c.typed);
            // Qt reports a focus widget only for an active window. The focus is first put on the
            // button, so finding it in the field afterwards shows that the refusal moved it there.
            QApplication::setActiveWindow(d);
            d->findChild<QPushButton*>("BitBtn1")->setFocus();
            click(d, "BitBtn1");
            EXPECT_EQ(Prompt::lastText(), c.message);
            EXPECT_EQ(QApplication::focusWidget(), c.field) << c.field->objectName().toStdString();
            c.field->setText(before);
        }
        click(d, "BitBtn2");
    });
    click(w, "BitBtn2");
    EXPECT_EQ(rowCount("cl_fpb"), 0);
}

// The dialog shows the tax and total as the register keeps them, and a number typed with
// more decimals than kept is shown as kept and confirmed before it is written.
TEST_F(LedgerWindowsTest, InvoiceDialogShowsWhatTheRegisterKeeps) {
    auto* w = open<TFormfpgl>("TFormfpgl");
    WhenModal<TFormxzfp>([&](TFormxzfp* d) {
        d->Edit1->setText("甘肃物流");
        d->Edit5->setText("1234.567");
        d->Edit6->setText("0.13");
        EXPECT_EQ(d->Edit7->text(), "160.4937");
        EXPECT_EQ(d->Edit8->text(), "1395.0607");
        click(d, "BitBtn1");
        EXPECT_EQ(Prompt::lastText(), "新增保存成功！");

        // The unit has to be typed again, as the save before emptied the form.
        d->Edit1->setText("乙公司");
        // 100.12346 is kept as 100.1235, and 0.1 of that is 10.01235, kept as 10.0124. Computed
        // from the amount as typed, the tax would have been 10.0123, so the expected values tell
        // the two ways apart.
        d->Edit5->setText("100.12346");
        d->Edit6->setText("0.1");
        Prompt::setNextAnswer(false);
        click(d, "BitBtn1");                     // asked; 否 writes nothing
        EXPECT_EQ(Prompt::lastText(), "金额和税率只保存4位小数，框中已是将要保存的数值，确定保存吗？");
        EXPECT_EQ(d->Edit5->text(), "100.1235");
        EXPECT_EQ(d->Edit7->text(), "10.0124");  // follows the amount as kept
        EXPECT_EQ(d->Edit8->text(), "110.1359");
        EXPECT_EQ(rowCount("cl_fpb"), 1);
        // Reset drops the texts recorded so far, which lets the next check demand that the success
        // message is the only one shown.
        Prompt::reset();
        click(d, "BitBtn1");                     // nothing more to round: saved without asking
        EXPECT_EQ(Prompt::texts(), QStringList{"新增保存成功！"});
        click(d, "BitBtn2");
    });
    click(w, "BitBtn2");
    ASSERT_EQ(rowCount("cl_fpb"), 2);
    Query q;
    // Sorted by amount, the invoice entered second comes first.
    q.sql("select bhsje, se, jshj from cl_fpb order by bhsje").open();
    QStringList kept;
    for (q.first(); !q.eof(); q.next())
        kept << Fmt::number(q.num("bhsje")) + "|" + Fmt::number(q.num("se")) + "|" + Fmt::number(q.num("jshj"));
    EXPECT_EQ(kept, (QStringList{"100.1235|10.0124|110.1359", "1234.567|160.4937|1395.0607"}));
}

// A receipt and its row in the ledger table cl_xhmxb are linked by riid. Editing or deleting in
// the window has to carry through to both, and a missing ledger row must not stop the receipt from
// being saved.
TEST_F(LedgerWindowsTest, IncomeListEditsItsLedgerRowReportsAMissAndDeletesBoth) {
    AddVehicle("甘A001", "一车队");
    const qint64 kept = AddIncome("甘A001", "运费", daysAgo(5), 500, "甘肃物流", "一车队");
    AddIncome("甘A001", "运费", daysAgo(400), 70, "甘肃物流", "一车队");   // before the window
    auto* w = open<TFormsrcx>("TFormsrcx");
    // The count is there as soon as the window opens and leaves out the receipt of 400 days ago,
    // which lies before the preset period.
    EXPECT_EQ(w->countText(), "1");
    EXPECT_EQ(w->sumText(), "");                 // the total waits for 查询
    click(w, "BitBtn1");
    EXPECT_EQ(w->sumText(), "500");

    WhenModal<TFormxgsr>([&](TFormxgsr* d) {
        EXPECT_EQ(d->text("cphm"), "甘A001");
        EXPECT_EQ(d->text("skje"), "500");
        d->setText("skje", "650");
        d->setText("jsr", "赵六");
        click(d, "BitBtn1");
    });
    click(w, "BitBtn3");
    EXPECT_EQ(Prompt::lastText(), "修改成功！");
    // There must be exactly one ledger row: the edit changes the existing one and adds no second.
    // The total shown follows too, without another 查询.
    Query ledger = LedgerOf(kept);
    ASSERT_EQ(ledger.rowCount(), 1);
    EXPECT_DOUBLE_EQ(ledger.num("Je"), 650);
    EXPECT_EQ(ledger.str("Jsrxm"), "赵六");
    EXPECT_EQ(w->sumText(), "650");

    // A record whose ledger row is gone is saved, and the miss is said.
    Query().sql("delete from cl_xhmxb where riid= :r").bind("r", kept).exec();
    WhenModal<TFormxgsr>([&](TFormxgsr* d) {
        d->setText("skje", "700");
        click(d, "BitBtn1");
    });
    click(w, "BitBtn3");
    EXPECT_TRUE(Prompt::lastText().contains("没有找到")) << Prompt::lastText().toStdString();
    EXPECT_DOUBLE_EQ(w->list().num("skje"), 700);

    const qint64 other = AddIncome("甘A001", "装卸费", daysAgo(1), 30, "乙", "一车队");
    // The list has to be queried again before the new receipt can be located. Locating it makes it
    // the current record, the one that BitBtn4 deletes.
    click(w, "BitBtn1");
    ASSERT_TRUE(w->list().locateId(other));
    Prompt::setNextAnswer(true);
    click(w, "BitBtn4");
    EXPECT_EQ(Prompt::lastText(), "您确定要删除甘A001记录吗？");
    EXPECT_EQ(LedgerOf(other).rowCount(), 0);
    EXPECT_EQ(w->countText(), "1");

    // 新增 records a receipt, which this list does not show.
    WhenModal<TFormxzsr>([&](TFormxzsr* d) { click(d, "BitBtn2"); });
    click(w, "BitBtn2");
    EXPECT_EQ(w->countText(), "1");
}

TEST_F(LedgerWindowsTest, StatisticsWindowsListFilterAndPrintTheirTotals) {
    AddVehicle("甘A001", "一车队");
    // Every row is built as income and then gets its real direction, so amounts are entered as
    // positive numbers for expenses as well.
    auto put = [](const char* plate, const char* item, const QString& dir, double amount, int ago, const char* fleet) {
        Ledger::Row r = Ledger::Row::income(item, plate, daysAgo(ago), amount, "", fleet, "X");
        r.srbz = dir;
        Ledger::insert(r);
    };
    put("甘A001", "运费", Ledger::kIncome, 5000, 10, "一车队");
    put("甘A001", "加油费", Ledger::kExpense, 1200, 9, "一车队");
    put("甘A001", "过路费ETC", Ledger::kExpense, 300, 8, "一车队");
    put("甘B002", "运费", Ledger::kIncome, 800.25, 7, "二车队");
    put("甘B002", "调整", QStringLiteral("其它"), 99, 7, "二车队");   // counts nowhere
    put("甘B002", "运费", Ledger::kIncome, 1, 500, "二车队");         // before the preset dates

    // The fleet must be in the table before the window opens, because the test then picks it from
    // the window's list of fleets.
    Query().sql("insert into cl_sscdb (sscd) values ('二车队')").exec();
    auto* income = open<TFormsrtj>("TFormsrtj");
    // Of the six rows only two count here, the income inside the preset period: 5000 + 800.25 =
    // 5800.25. The printed form has to arrive at the same total as the window.
    EXPECT_EQ(rows(income->list(), "fylb", "expr1001"), (QStringList{"甘A001|运费|5000", "甘B002|运费|800.25"}));
    EXPECT_EQ(income->sumText(), "5800.25");
    EXPECT_EQ(printedTotal(VehicleStats::IncomeForm(), income->list()), income->sumText());
    EXPECT_EQ(income->combo(3)->currentText(), kAllFleets);
    income->combo(3)->setCurrentIndex(income->combo(3)->findText("二车队"));
    click(income, "BitBtn1");
    EXPECT_EQ(income->countText(), "1");
    EXPECT_EQ(income->sumText(), "800.25");
    income->close();

    auto* profit = open<TFormsrlrtj>("TFormsrlrtj");
    EXPECT_FALSE(profit->list().isOpen());       // empty until 查询
    click(profit, "BitBtn4");                    // nothing to print yet: nothing happens
    click(profit, "BitBtn1");
    // The profit list shows expenses as negative amounts, so its total is a plain sum: 5000 +
    // 800.25 - 1200 - 300 = 4300.25.
    EXPECT_EQ(rows(profit->list(), "fylb", "je"),
              (QStringList{"甘A001|加油费|-1200", "甘A001|过路费ETC|-300", "甘A001|运费|5000", "甘B002|运费|800.25"}));
    EXPECT_EQ(profit->sumText(), "4300.25");
    EXPECT_EQ(printedTotal(VehicleStats::ProfitForm(), profit->list()), "4300.25");
    // A date that does not read leaves the previous result shown.
    profit->box(1)->setText("2024-13-01");
    click(profit, "BitBtn1");
    EXPECT_EQ(profit->list().rowCount(), 4);
    EXPECT_EQ(profit->grid()->rowCount(), 4);
    // The bad date is cleared first, otherwise the next search would stop at it again.
    profit->box(1)->clear();
    profit->box(0)->setText("新");
    click(profit, "BitBtn1");
    EXPECT_EQ(Prompt::lastText(), "没有您需要查询的数据！");
    EXPECT_EQ(profit->countText(), "0");
}

}  // namespace

// The repair order dialog driven as a clerk would.
#include "core/ui/datagrid.h"
#include "core/formats.h"
#include "core/ui/prompt.h"
#include "core/query.h"
#include "masterdata/lookupdialogs.h"
#include "repairfixture.h"
#include "running/repairorder.h"
#include "running/repairwindows.h"
#include "support/modal.h"

#include <QApplication>
#include <QDate>
#include "core/numbering.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using drive::click;
using drive::rowCount;

namespace {

class RepairWindowTest : public RunningTest {
protected:
    // Keystrokes make QLineEdit report an edit by the user, which setText does not, so figures
    // that are computed while typing follow as they do for a clerk.
    static void typeKeys(QLineEdit* e, const char* text) {
        e->clear();
        QTest::keyClicks(e, QString::fromUtf8(text));
    }
};

TEST_F(RepairWindowTest, LinesAreTypedAddedTotalledAndTheOrderSavedWhole) {
    // The one part in the table, so the lookup has a single row to pick.
    drive::exec("insert into cl_pjb(pjbm,Pjmc,Xhgg,Jldw,Dj) values('P01','刹车片','前轮','副',150)");
    TFormqcgl d;
    d.show();
    QApplication::setActiveWindow(&d);
    // A dialog built directly is set up by this click; it comes before any field is used. The
    // dialogs opened from the list further down are ready without it.
    d.ini->click();
    d.Edit1->setText(QStringLiteral("浙A12345"));
    EXPECT_TRUE(d.Edit20->text().startsWith(QStringLiteral("WB")));
    EXPECT_EQ(d.Edit3->text(), Fmt::date(QDate::currentDate()));
    EXPECT_EQ(d.Edit5->text(), QStringLiteral("0"));

    // The part lookup fills the line; the quantity gives material and subtotal.
    d.Edit9->setText(QStringLiteral("换刹车片"));
    // Must be registered before the button is pressed, because that click returns only once the
    // lookup has closed.
    WhenModal<LookupDialog>([](LookupDialog* p) { click(p, "BitBtn1"); });
    d.BitBtn14->click();
    EXPECT_EQ(d.Edit11->text(), QStringLiteral("刹车片"));
    EXPECT_EQ(d.Edit14->text(), QStringLiteral("150"));
    // 150 × 2 = 300 for material; with the labour of 30 the subtotal becomes 330.
    typeKeys(d.Edit15, "2");
    typeKeys(d.Edit17, "30");
    EXPECT_EQ(d.Edit16->text(), QStringLiteral("300"));
    EXPECT_EQ(d.Edit18->text(), QStringLiteral("330"));

    // Enter in 小计金额 goes on to 输入完一行确定; it saves nothing.
    QApplication::setActiveWindow(&d);
    d.Edit18->setFocus();
    QTest::keyClick(d.Edit18, Qt::Key_Return);
    EXPECT_TRUE(Prompt::texts().isEmpty());
    EXPECT_EQ(d.DBGrid1->rowCount(), 0);
    // The focus on the button lets a second Enter or a click add the line, so a line is not added
    // before the clerk confirms it.
    EXPECT_EQ(QApplication::focusWidget(), d.BitBtn1);
    d.BitBtn1->click();
    EXPECT_EQ(d.DBGrid1->rowCount(), 1);
    // Adding a line writes the sum of the lines into the total field and the status text.
    EXPECT_EQ(d.Edit4->text(), QStringLiteral("330"));
    EXPECT_EQ(d.sbTotal->text(), QStringLiteral("330"));
    EXPECT_TRUE(d.Edit9->text().isEmpty());
    EXPECT_EQ(d.Edit17->text(), QStringLiteral("30"));   // the labour stays for the next line

    // A second line with only a subtotal; the operator then types his own total.
    d.Edit9->setText(QStringLiteral("洗车"));
    d.Edit11->setText(QStringLiteral("无"));
    // The labour of 30 was kept from the line before and does not belong to this one.
    d.Edit17->clear();
    d.Edit18->setText(QStringLiteral("20"));
    d.BitBtn1->click();
    EXPECT_EQ(d.Edit4->text(), QStringLiteral("350"));
    // The lines add up to 350. The order is stored with the 340 typed here, so a save must not
    // compute the total again.
    d.Edit4->setText(QStringLiteral("340"));
    // Forgets earlier messages, so that an empty list means that this save was silent.
    Prompt::reset();
    d.BitBtn5->click();
    EXPECT_TRUE(Prompt::texts().isEmpty()) << Prompt::texts().join(u'\n').toStdString();   // saved without a message
    EXPECT_EQ(rowCount("cl_wbpjb"), 2);
    EXPECT_EQ(Query().sql("select wbfy from cl_wbjlb").open().num("wbfy"), 340);
    EXPECT_EQ(d.DBGrid1->rowCount(), 2);   // the lines stay with the saved order

    // A line picked from the grid, changed and saved; the order saved again keeps both.
    d.DBGrid1->view()->setCurrentIndex(d.DBGrid1->view()->model()->index(1, 0));
    // The row comes from the current index set above, not from the signal's argument: 0 is sent,
    // yet the second line is loaded.
    emit d.DBGrid1->rowClicked(0);
    EXPECT_EQ(d.Edit9->text(), QStringLiteral("洗车"));
    d.Edit18->setText(QStringLiteral("25"));
    d.BitBtn2->click();
    // 330 + 25 = 355. Changing a line computes the total anew and thereby replaces the 340 typed
    // before.
    EXPECT_EQ(d.Edit4->text(), QStringLiteral("355"));
    d.BitBtn5->click();
    // The second save replaces the rows of the first: still two lines and one header.
    EXPECT_EQ(rowCount("cl_wbpjb"), 2);
    EXPECT_EQ(rowCount("cl_wbjlb"), 1);

    // The pick-up: the vehicle is available again.
    d.Edit2->setText(QStringLiteral("小修"));
    d.BitBtn9->click();
    EXPECT_EQ(Prompt::lastText(), QStringLiteral("取车信息保存成功，如有配件信息也请输入后，点“配件保存”按钮"));
    // The fixture puts this vehicle under repair, so the state has really changed.
    EXPECT_EQ(Query().sql("select Dqzt from cl_cldab where Cphm='浙A12345'").open().str("Dqzt"), QStringLiteral("可用"));

    // A new order starts empty with another number.
    const QString first = d.Edit20->text();
    d.BitBtn7->click();
    EXPECT_EQ(d.DBGrid1->rowCount(), 0);
    EXPECT_NE(d.Edit20->text(), first);
    EXPECT_EQ(d.sbTotal->text(), QStringLiteral("0"));
    // The save button may be pressed on an empty order; the single header is the one saved before.
    d.BitBtn5->click();   // no line: nothing written
    EXPECT_EQ(rowCount("cl_wbjlb"), 1);
}

// Keyboard and mouse are used as such here, since the order of focus and the selection inside a
// field are what is tested.
TEST_F(RepairWindowTest, TabReachesEveryPickerAndTypingReplacesTheFiguresTheOrderProposes) {
    TFormqcgl d;
    d.show();
    QApplication::setActiveWindow(&d);
    // Focus changes arrive only in an active window, and activation may take the window system a
    // moment.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.ini->click();
    // Each field with the button that opens its lookup. Tab has to stop there, or the lookup could
    // not be reached without a mouse.
    for (const auto& [field, picker] : {std::pair{d.Edit1, d.BitBtn10}, std::pair{d.Edit2, d.BitBtn11},
                                        std::pair{d.Edit19, d.BitBtn12}, std::pair{d.Edit9, d.BitBtn13},
                                        std::pair{d.Edit10, d.BitBtn14}}) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), picker) << picker->objectName().toStdString();
    }

    // The seeded 工时费 "0" is replaced by a click and the figure typed, not added to.
    d.Edit17->setText(QStringLiteral("0"));
    // The click has to select the whole text. With a mere cursor in the field the keys would give
    // 026 or 260.
    QTest::mouseClick(d.Edit17, Qt::LeftButton);
    QTest::keyClicks(d.Edit17, QStringLiteral("26"));
    EXPECT_EQ(d.Edit17->text(), QStringLiteral("26"));

    // Enter from 数量 into the computed 材料费: what is typed replaces it.
    typeKeys(d.Edit14, "276");
    typeKeys(d.Edit15, "2");
    // 276 × 2 = 552, a computed figure that the clerk may overrule.
    EXPECT_EQ(d.Edit16->text(), QStringLiteral("552"));
    d.Edit15->setFocus();
    QTest::keyClick(d.Edit15, Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), d.Edit16);
    // Typed without clearing the field first: arriving by Enter has to select the 552, otherwise
    // 25 would be added to its digits.
    QTest::keyClicks(d.Edit16, QStringLiteral("25"));
    EXPECT_EQ(d.Edit16->text(), QStringLiteral("25"));
}

// For each refusal two things are checked: the message begins with the label of the field, and the
// focus ends in that field, so the clerk can correct it at once.
TEST_F(RepairWindowTest, ARefusedFigureIsNamedByItsLabelAndGetsTheFocus) {
    TFormqcgl d;
    d.show();
    QApplication::setActiveWindow(&d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.ini->click();
    d.Edit1->setText(QStringLiteral("浙A12345"));
    const QString range = QStringLiteral("必须在-99999999999.9999到99999999999.9999之间！");
    // The fields and buttons belong to the dialog above and are only pointed to here, so the cases
    // must not outlive it.
    struct Case {
        QLineEdit* field;
        const char* typed;
        QPushButton* button;
        QString message;
    };
    // One good line, so that the order reaches its checks.
    d.Edit9->setText(QStringLiteral("洗车"));
    d.Edit11->setText(QStringLiteral("无"));
    d.Edit18->setText(QStringLiteral("10"));
    d.BitBtn1->click();
    // An order without lines is not written at all and would not reach the checks of total and
    // date.
    ASSERT_EQ(d.DBGrid1->rowCount(), 1);
    // Item and part are filled in for a second line, so that its figures are the only reason to
    // refuse it.
    d.Edit9->setText(QStringLiteral("换刹车片"));
    d.Edit11->setText(QStringLiteral("刹车片"));
    for (const Case& c : {Case{d.Edit14, "123456789012345678", d.BitBtn1, QStringLiteral("单价") + range},
                          Case{d.Edit18, "12x", d.BitBtn1, QStringLiteral("小计金额格式不对！")},
                          Case{d.Edit4, "123456789012345678", d.BitBtn5, QStringLiteral("维保总费用") + range},
                          Case{d.Edit3, "2026-13-45", d.BitBtn5, QStringLiteral("登记日期格式不对！")}}) {
        // The old text is put back at the end of the round, which leaves one wrong field at a
        // time.
        const QString before = c.field->text();
        c.field->setText(QString::fromUtf8(c.typed));
        Prompt::reset();
        QApplication::setActiveWindow(&d);
        // The focus starts on the button, so finding it in the field afterwards proves that the
        // refusal moved it.
        c.button->setFocus();
        c.button->click();
        EXPECT_EQ(Prompt::lastText(), c.message);
        EXPECT_EQ(QApplication::focusWidget(), c.field) << c.field->objectName().toStdString();
        c.field->setText(before);
    }
    // Neither refused line was added and no refused order was stored.
    EXPECT_EQ(d.DBGrid1->rowCount(), 1);
    EXPECT_EQ(rowCount("cl_wbjlb"), 0);
}

TEST_F(RepairWindowTest, TheWholeOrderDeleteAsksAndTakesEveryRow) {
    TFormqcgl d;
    d.ini->click();
    d.Edit1->setText(QStringLiteral("浙A12345"));
    d.Edit9->setText(QStringLiteral("保养"));
    d.Edit11->setText(QStringLiteral("机油"));
    d.Edit18->setText(QStringLiteral("60"));
    d.BitBtn1->click();
    // The next date is what makes the save write a due row, so that all four tables have something
    // to delete.
    d.Edit8->setText(QStringLiteral("2030-01-01"));
    d.BitBtn5->click();
    ASSERT_EQ(rowCount("cl_bydqb"), 1);
    // First the answer no: the question is asked and the order stays.
    Prompt::setNextAnswer(false);
    d.BitBtn6->click();
    EXPECT_EQ(Prompt::lastText(), QStringLiteral("您确定要删除整张维修记录吗？"));
    EXPECT_EQ(rowCount("cl_wbjlb"), 1);
    Prompt::setNextAnswer(true);
    d.BitBtn6->click();
    for (const char* t : {"cl_wbjlb", "cl_wbpjb", "cl_xhmxb", "cl_bydqb"}) EXPECT_EQ(rowCount(t), 0) << t;
    // The lines on the screen go with the stored ones, so the deleted order cannot be saved again
    // by mistake.
    EXPECT_EQ(d.DBGrid1->rowCount(), 0);
}

TEST_F(RepairWindowTest, TheListBehindFollowsEachSaveOfANewOrder) {
    TFormwbcx w;
    w.show();
    ASSERT_EQ(w.list().rowCount(), 0);
    // Starting at -1 shows whether the callback ran at all; 0 would look like the expected result
    // of the delete.
    int listedAfterSave = -1, listedAfterDelete = -1;
    QString listedNumber;
    WhenModal<TFormqcgl>([&](TFormqcgl* d) {
        d->Edit1->setText(QStringLiteral("浙A12345"));
        d->Edit9->setText(QStringLiteral("保养"));
        d->Edit11->setText(QStringLiteral("机油"));
        d->Edit18->setText(QStringLiteral("60"));
        d->BitBtn1->click();
        d->BitBtn5->click();
        // Read while the dialog is still open: the list has to follow the save itself, not the
        // closing of the dialog.
        listedAfterSave = w.list().rowCount();
        listedNumber = w.list().str("djh");
        EXPECT_EQ(listedNumber, d->Edit20->text());
        Prompt::setNextAnswer(true);
        d->BitBtn6->click();
        listedAfterDelete = w.list().rowCount();
        // Closes the dialog; until then the click that opened it does not return.
        d->BitBtn8->click();
    });
    click(&w, "BitBtn2");
    EXPECT_EQ(listedAfterSave, 1);
    EXPECT_FALSE(listedNumber.isEmpty());
    EXPECT_EQ(listedAfterDelete, 0);
}

TEST_F(RepairWindowTest, TheListReopensAnOrderForEditingAndShowsItsLines) {
    using namespace Repairs;
    // Stores an order without the dialog and returns its number. The lines carry only a subtotal.
    const auto saveOrder = [](const char* plate, std::initializer_list<const char*> subtotals) {
        const QString number = NewRepairNo();
        for (const char* hjje : subtotals)
            AddLine(QString::fromUtf8(plate), number,
                    {QStringLiteral("保养"), QStringLiteral("P01"), QStringLiteral("机油"), QStringLiteral("5W-30"),
                     QStringLiteral("桶"), {QString(), QString(), QString(), QString(), QString::fromUtf8(hjje)}});
        Order o;
        o.cphm = QString::fromUtf8(plate);
        o.djh = number;
        o.drq = Fmt::date(QDate::currentDate());
        // Deliberately different from the sum of the lines, so that the checks can tell the stored
        // total from the computed cost.
        o.wbfy = QStringLiteral("1");
        SaveOrder(o, false);
        LineBuffer().clear();
        return number;
    };
    const QString first = saveOrder("浙A12345", {"100", "20"});
    saveOrder("浙B67890", {"7"});
    // Set before the window is built, because the list is filled on opening.
    SessionFleet = QStringLiteral("一车队");   // the operator of one fleet sees its orders only

    TFormwbcx w;
    w.show();
    EXPECT_EQ(w.list().rowCount(), 1);
    // The detail shows the lines of the current order at once, without a click in the list.
    EXPECT_EQ(w.detail().rowCount(), 2);
    EXPECT_EQ(w.countText(), QStringLiteral("1"));   // on opening: the number of orders
    click(&w, "BitBtn1");                             // a query: the cost of the current order
    // 100 + 20 from the lines, not the 1 stored as the order's total.
    EXPECT_EQ(w.countText(), QStringLiteral("120"));

    WhenModal<TFormqcgl>([&](TFormqcgl* d) {
        EXPECT_EQ(d->Edit20->text(), first);
        // Reopening shows the stored total and does not replace it by the sum of the lines; only
        // the line added below does that.
        EXPECT_EQ(d->Edit4->text(), QStringLiteral("1"));
        EXPECT_EQ(d->DBGrid1->rowCount(), 2);
        d->Edit9->setText(QStringLiteral("补胎"));
        d->Edit11->setText(QStringLiteral("胶片"));
        d->Edit18->setText(QStringLiteral("15"));
        d->BitBtn1->click();
        d->BitBtn5->click();
        // The list behind follows the save while the dialog is still open.
        EXPECT_EQ(w.list().str("djh"), first);
        // 100 + 20 + 15 = 135, the new sum, which the save has written to the header.
        EXPECT_EQ(w.list().num("wbfy"), 135);
        d->BitBtn8->click();
    });
    click(&w, "BitBtn3");
    // After the dialog has closed the list still stands on the edited order.
    EXPECT_EQ(w.list().str("djh"), first);
    EXPECT_EQ(w.list().num("wbfy"), 135);
    EXPECT_EQ(w.detail().rowCount(), 3);
    EXPECT_EQ(w.countText(), QStringLiteral("135"));

    SessionModifyRight = QStringLiteral("无");
    // Refused before a dialog opens, so no callback is registered for this click.
    click(&w, "BitBtn3");
    EXPECT_EQ(Prompt::lastText(), QStringLiteral("您没有此权限！"));
}

TEST_F(RepairWindowTest, PartsStatisticsAddUpLinesPerVehicleAndPartOverTheLineDates) {
    using namespace Repairs;
    // Stores an order with one line dated daysAgo days back.
    const auto add = [](const char* plate, const char* part, const char* model, const char* sl, const char* hjje,
                        int daysAgo) {
        const QString number = NewRepairNo();
        AddLine(QString::fromUtf8(plate), number,
                {QStringLiteral("换件"), QStringLiteral("P1"), QString::fromUtf8(part), QString::fromUtf8(model),
                 QStringLiteral("个"), {QString(), QString::fromUtf8(sl), QString(), QString(), QString::fromUtf8(hjje)}});
        // AddLine dates the line with today, so the date is changed in the local buffer before
        // SaveOrder copies it. There is no where clause: the buffer holds just this line, because
        // it is cleared after each order.
        Query(kLocalDb)
            .sql("update cl_wbpjb set djrq= :d")
            .bind("d", QDate::currentDate().addDays(-daysAgo).startOfDay())
            .exec();
        Order o;
        o.cphm = QString::fromUtf8(plate);
        o.djh = number;
        // Far outside the range for every order. The rows are found all the same, which shows that
        // the line dates decide and not the order's date.
        o.drq = QStringLiteral("2024-01-01");
        SaveOrder(o, false);
        LineBuffer().clear();
    };
    add("浙A12345", "刹车片", "前", "2", "300", 0);
    add("浙A12345", "刹车片", "前", "1", "150", 30);   // the first day of the range
    add("浙A12345", "刹车片", "后", "1", "120", 3);    // another model: its own row
    add("浙A12345", "刹车片", "前", "9", "999", 31);   // before the range
    add("浙B67890", "滤芯", "", "4", "80", 1);

    TFormpjtj w;
    w.show();
    // The statistics do no work until the query button is pressed.
    EXPECT_FALSE(w.list().isOpen());
    click(&w, "BitBtn1");
    // Walks the result from its first row and sorts the texts, so the test does not depend on the
    // order in which the groups come.
    const auto rows = [&w] {
        QStringList out;
        Query& q = w.list();
        for (q.first(); !q.eof(); q.next())
            out << QStringLiteral("%1 %2 %3 %4 %5").arg(q.str("cphm"), q.str("pjmc"), q.str("xhgg"),
                                                        Fmt::number(q.num("sl")), Fmt::number(q.num("hjje")));
        out.sort();
        return out;
    };
    // Vehicle, part and model together make a group: 2 + 1 = 3 pieces and 300 + 150 = 450, while
    // the line of 31 days ago with its 999 is left out. The part without a model shows as two
    // blanks in a row.
    QStringList expected{QStringLiteral("浙A12345 刹车片 前 3 450"), QStringLiteral("浙A12345 刹车片 后 1 120"),
                         QStringLiteral("浙B67890 滤芯  4 80")};
    expected.sort();
    EXPECT_EQ(rows(), expected);
    // Part of the name is enough to find the part.
    w.Edit2->setText(QStringLiteral("滤"));
    w.Edit3->clear();
    click(&w, "BitBtn1");
    EXPECT_EQ(rows(), QStringList{QStringLiteral("浙B67890 滤芯  4 80")});
}

}  // namespace

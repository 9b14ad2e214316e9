/*
 * Drives the list window TFormqtgl and the entry dialog TFormxzqt through their named controls, as
 * a user would, and then checks the controls, the recorded prompts and the tables x_qttxb and
 * x_qtdqb. A dialog is put to work by startNew(), followed by fill() when an existing list row is
 * to be edited. Saving reaches the list through the callback given to setAfterSave, which runs the
 * search again. Handlers for nested modal dialogs are registered before the click that opens them,
 * because that click does not return until the dialog closes.
 */
#include "system/otheritem_windows.h"
#include "core/ui/childwindows.h"
#include "core/ui/datagrid.h"
#include "core/formats.h"
#include "core/ui/prompt.h"
#include "core/query.h"
#include "core/session.h"
#include "masterdata/lookupdialogs.h"
#include "support/drive.h"
#include "support/fixtures.h"
#include "support/modal.h"
#include "support/testenv.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

class OtherItemWindowsTest : public DbTest {
protected:
    // The base SetUp runs first because the vehicle is stored in the test database. The session
    // user name set here is what the dialog later shows as handler in Edit7.
    void SetUp() override {
        DbTest::SetUp();
        AddVehicle("甘A001", "一车队");
        SessionUserName = "李四";
    }
    static int rows(const char* table) { return drive::rowCount(table); }
    // A control of a window by its object name (the kit names every control it makes).
    template <class T = QLineEdit>
    static T* named(QWidget* w, const char* name) {
        // findChild matches on type as well as name, so a combo box, button or label needs its T
        // spelled out; the default finds line edits only.
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(c) << name;
        return c;
    }
    static QString count(QWidget* list) { return named<QLabel>(list, "countLabel")->text(); }
};

TEST_F(OtherItemWindowsTest, DialogProposesTheDueDateAndSavesOneItemAfterAnother) {
    auto* list = ChildWindows::open("TFormqtgl", [] { return new TFormqtgl; });
    EXPECT_EQ(named(list, "Edit2")->text(), Fmt::date(QDate::currentDate().addDays(-360)));
    EXPECT_EQ(count(list), "0");

    TFormxzqt dlg(list);
    // The list must repeat its search after a save; the count checked further down depends on this
    // callback.
    dlg.setAfterSave([list] { list->onSearch(); });
    dlg.startNew();
    const QString first = named(&dlg, "edjh")->text();
    EXPECT_TRUE(first.startsWith("QT"));
    EXPECT_EQ(named(&dlg, "Edit3")->text(), Fmt::date(QDate::currentDate()));

    named<QComboBox>(&dlg, "ComboBox1")->setCurrentText("二级维护");
    // The due date follows every change of the done date: 2009-01-10 plus 120 days is 2009-05-10,
    // and 2009-02-01 plus 120 days is 2009-06-01.
    named(&dlg, "Edit3")->setText("2009-01-10");
    EXPECT_EQ(named(&dlg, "Edit2")->text(), "2009-05-10");
    named(&dlg, "Edit3")->setText("2009-02-01");
    EXPECT_EQ(named(&dlg, "Edit2")->text(), "2009-06-01");
    named<QComboBox>(&dlg, "ComboBox1")->setCurrentText("年审");   // no interval: the due date stays
    EXPECT_EQ(named(&dlg, "Edit2")->text(), "2009-06-01");
    // The list opened with a date 360 days back in its own Edit2. A done date two days ago lies
    // after it, while the 2009 dates used above do not, so the saved item can show up in the
    // count.
    named(&dlg, "Edit3")->setText(Fmt::date(QDate::currentDate().addDays(-2)));

    // The plate is still empty, so the save is refused with a prompt and x_qttxb stays without a
    // row.
    QTest::mouseClick(named<QPushButton>(&dlg, "BitBtn1"), Qt::LeftButton);
    EXPECT_EQ(Prompt::lastText(), "车牌号码不能为空！");
    EXPECT_EQ(rows("x_qttxb"), 0);

    named(&dlg, "Edit1")->setText("甘A001");
    QTest::mouseClick(named<QPushButton>(&dlg, "BitBtn1"), Qt::LeftButton);
    EXPECT_EQ(Prompt::lastText(), "新增保存成功");
    EXPECT_EQ(rows("x_qttxb"), 1);
    // The due date 2009-06-01 was still in Edit2, so the item also gets its row in x_qtdqb.
    EXPECT_EQ(rows("x_qtdqb"), 1);
    EXPECT_EQ(count(list), "1");
    // Reset for the next item, with a new number.
    EXPECT_EQ(named(&dlg, "Edit1")->text(), "");
    EXPECT_NE(named(&dlg, "edjh")->text(), first);
    EXPECT_TRUE(named(&dlg, "edjh")->text().startsWith("QT"));
}

TEST_F(OtherItemWindowsTest, EditAndDeleteFromTheList) {
    auto* list = ChildWindows::open("TFormqtgl", [] { return new TFormqtgl; });
    {
        // The inner scope destroys this first dialog before the list is used. It has no after-save
        // callback, which is why the search is run by hand afterwards.
        TFormxzqt dlg(list);
        dlg.startNew();
        named(&dlg, "Edit1")->setText("甘A001");
        named<QComboBox>(&dlg, "ComboBox1")->setCurrentText("罐体检测");
        named(&dlg, "Edit9")->setText("旧");
        dlg.save();
    }
    list->onSearch();
    ASSERT_EQ(count(list), "1");
    const qint64 iid = list->list().integer("iid");
    // A new row already starts as 否. Marking it 是 here makes the later check prove that the edit
    // itself sets it back.
    Query().sql("update x_qtdqb set sfcl='是'").exec();

    TFormxzqt dlg(list);
    dlg.setAfterSave([list] { list->onSearch(); });
    dlg.startNew();
    // fill() comes after startNew() and loads the list's current row, which turns the next save
    // into an edit: the prompt reads 修改成功 and the iid stays the same.
    dlg.fill(list->list());
    EXPECT_EQ(named(&dlg, "Edit7")->text(), "李四");
    // startNew() proposed today as the done date, and 罐体检测 has an interval of 365 days.
    EXPECT_EQ(named(&dlg, "Edit2")->text(), Fmt::date(QDate::currentDate().addDays(365)));
    named(&dlg, "Edit9")->setText("新");
    QTest::mouseClick(named<QPushButton>(&dlg, "BitBtn1"), Qt::LeftButton);
    EXPECT_EQ(Prompt::lastText(), "修改成功");
    EXPECT_EQ(list->list().integer("iid"), iid);
    EXPECT_EQ(list->list().str("bzsm"), "新");
    Query due;
    due.sql("select * from x_qtdqb").open();
    EXPECT_EQ(due.str("sfcl"), "否");   // an edited item is unhandled again

    // The answer has to be set before the click, since the question is asked and answered while
    // the click is being handled. A refusal must leave the item in place.
    Prompt::setNextAnswer(false);
    QTest::mouseClick(list->button(ListWindowSpec::Delete), Qt::LeftButton);
    EXPECT_EQ(Prompt::lastText(), "您确定要删除甘A001记录吗？");
    EXPECT_EQ(rows("x_qttxb"), 1);
    Prompt::setNextAnswer(true);
    QTest::mouseClick(list->button(ListWindowSpec::Delete), Qt::LeftButton);
    EXPECT_EQ(rows("x_qttxb"), 0);
    EXPECT_EQ(rows("x_qtdqb"), 0);
    EXPECT_EQ(count(list), "0");
}


TEST_F(OtherItemWindowsTest, HandlerComesFromTheEmployeeLookup) {
    AddEmployee("王五");
    AddEmployee("赵六");
    TFormxzqt dlg;
    dlg.startNew();
    dlg.show();
    // Registered before the click on BitBtn5, which blocks while the lookup is open. Rows count
    // from 0, so row 1 is the second employee added.
    WhenModal<LookupDialog>([](LookupDialog* d) {
        d->query().setRow(1);
        d->grid()->showQueryRow();
        QTest::mouseClick(d->findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
    });
    QTest::mouseClick(named<QPushButton>(&dlg, "BitBtn5"), Qt::LeftButton);
    EXPECT_EQ(named(&dlg, "Edit7")->text(), "赵六");
    // focusWidget() of the dialog names the child that last took the focus, even if the window
    // system has not made the window active.
    EXPECT_EQ(dlg.focusWidget(), named(&dlg, "Edit2"));
}

}  // namespace

TEST_F(OtherItemWindowsTest, VehiclePickerFillsThePlate) {
    AddVehicle("甘A002", "二车队");
    TFormxzqt dlg(nullptr);
    dlg.startNew();
    WhenDialog([](QDialog* d) {
        EXPECT_EQ(d->objectName(), "TFormdcclxx");
        auto* grid = d->findChild<DataGrid*>("DBGrid1");
        // One vehicle comes from SetUp and one from this test; row 1 is the second, 甘A002.
        ASSERT_EQ(grid->rowCount(), 2);
        grid->view()->selectRow(1);
        d->findChild<QPushButton*>("BitBtn1")->click();
    });
    QTest::mouseClick(named<QPushButton>(&dlg, "BitBtn6"), Qt::LeftButton);
    EXPECT_EQ(named(&dlg, "Edit1")->text(), "甘A002");
}


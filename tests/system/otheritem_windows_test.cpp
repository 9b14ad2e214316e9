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
    void SetUp() override {
        DbTest::SetUp();
        AddVehicle("甘A001", "一车队");
        SessionUserName = "李四";
    }
    static int rows(const char* table) { return drive::rowCount(table); }
};

TEST_F(OtherItemWindowsTest, DialogProposesTheDueDateAndSavesOneItemAfterAnother) {
    auto* list = ChildWindows::open("TFormqtgl", [] { return new TFormqtgl; });
    EXPECT_EQ(list->Edit2->text(), Fmt::date(QDate::currentDate().addDays(-360)));
    EXPECT_EQ(list->countLabel->text(), "0");

    TFormxzqt dlg(list);
    dlg.onSaved = [list] { list->runQuery(); };
    dlg.reset();
    const QString first = dlg.edjh->text();
    EXPECT_TRUE(first.startsWith("QT"));
    EXPECT_EQ(dlg.Edit3->text(), Fmt::date(QDate::currentDate()));

    dlg.ComboBox1->setCurrentText("二级维护");
    dlg.Edit3->setText("2009-01-10");
    EXPECT_EQ(dlg.Edit2->text(), "2009-05-10");
    dlg.Edit3->setText("2009-02-01");
    EXPECT_EQ(dlg.Edit2->text(), "2009-06-01");
    dlg.ComboBox1->setCurrentText("年审");   // no interval: the due date stays
    EXPECT_EQ(dlg.Edit2->text(), "2009-06-01");
    dlg.Edit3->setText(Fmt::date(QDate::currentDate().addDays(-2)));

    QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(Prompt::lastText(), "车牌号码不能为空！");
    EXPECT_EQ(rows("x_qttxb"), 0);

    dlg.Edit1->setText("甘A001");
    QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(Prompt::lastText(), "新增保存成功");
    EXPECT_EQ(rows("x_qttxb"), 1);
    EXPECT_EQ(rows("x_qtdqb"), 1);
    EXPECT_EQ(list->countLabel->text(), "1");
    // Reset for the next item, with a new number.
    EXPECT_EQ(dlg.Edit1->text(), "");
    EXPECT_NE(dlg.edjh->text(), first);
    EXPECT_TRUE(dlg.edjh->text().startsWith("QT"));
}

TEST_F(OtherItemWindowsTest, EditAndDeleteFromTheList) {
    auto* list = ChildWindows::open("TFormqtgl", [] { return new TFormqtgl; });
    {
        TFormxzqt dlg(list);
        dlg.reset();
        dlg.Edit1->setText("甘A001");
        dlg.ComboBox1->setCurrentText("罐体检测");
        dlg.Edit9->setText("旧");
        dlg.save();
    }
    list->runQuery();
    ASSERT_EQ(list->countLabel->text(), "1");
    const qint64 iid = list->qtcx.integer("iid");
    Query().sql("update x_qtdqb set sfcl='是'").exec();

    TFormxzqt dlg(list);
    dlg.onSaved = [list] { list->runQuery(); };
    dlg.reset();
    dlg.fillFrom(list->qtcx);
    EXPECT_EQ(dlg.Edit7->text(), "李四");
    EXPECT_EQ(dlg.Edit2->text(), Fmt::date(QDate::currentDate().addDays(365)));
    dlg.Edit9->setText("新");
    QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(Prompt::lastText(), "修改成功");
    EXPECT_EQ(list->qtcx.integer("iid"), iid);
    EXPECT_EQ(list->qtcx.str("bzsm"), "新");
    Query due;
    due.sql("select * from x_qtdqb").open();
    EXPECT_EQ(due.str("sfcl"), "否");   // an edited item is unhandled again

    Prompt::setNextAnswer(false);
    QTest::mouseClick(list->BitBtn6, Qt::LeftButton);
    EXPECT_EQ(Prompt::lastText(), "您确定要删除甘A001记录吗？");
    EXPECT_EQ(rows("x_qttxb"), 1);
    Prompt::setNextAnswer(true);
    QTest::mouseClick(list->BitBtn6, Qt::LeftButton);
    EXPECT_EQ(rows("x_qttxb"), 0);
    EXPECT_EQ(rows("x_qtdqb"), 0);
    EXPECT_EQ(list->countLabel->text(), "0");
}


TEST_F(OtherItemWindowsTest, HandlerComesFromTheEmployeeLookup) {
    AddEmployee("王五");
    AddEmployee("赵六");
    TFormxzqt dlg;
    dlg.reset();
    dlg.show();
    WhenModal<LookupDialog>([](LookupDialog* d) {
        d->query().setRow(1);
        d->grid()->showQueryRow();
        QTest::mouseClick(d->findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
    });
    QTest::mouseClick(dlg.BitBtn5, Qt::LeftButton);
    EXPECT_EQ(dlg.Edit7->text(), "赵六");
    EXPECT_EQ(dlg.focusWidget(), dlg.Edit2);
}

}  // namespace

TEST_F(OtherItemWindowsTest, VehiclePickerFillsThePlate) {
    AddVehicle("甘A002", "二车队");
    TFormxzqt dlg(nullptr);
    dlg.reset();
    WhenDialog([](QDialog* d) {
        EXPECT_EQ(d->objectName(), "TFormdcclxx");
        auto* grid = d->findChild<DataGrid*>("DBGrid1");
        ASSERT_EQ(grid->rowCount(), 2);
        grid->view()->selectRow(1);
        d->findChild<QPushButton*>("BitBtn1")->click();
    });
    QTest::mouseClick(dlg.BitBtn6, Qt::LeftButton);
    EXPECT_EQ(dlg.Edit1->text(), "甘A002");
}


#include "core/ui/datagrid.h"
#include "finance/memopicker.h"
#include "finance/memotexts.h"
#include "support/drive.h"
#include "support/modal.h"
#include "support/testenv.h"

#include <QLineEdit>
#include <QTableView>
#include <QTest>

namespace {

class MemoPickerTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        MemoTexts::store("运费");
        MemoTexts::store("运费补差");
    }
    QWidget owner;
    QLineEdit field{&owner};
};

TEST_F(MemoPickerTest, OneMatchFillsTheFieldAndNoneLeavesIt) {
    field.setText("运费补");
    LookUpMemo(&field, Master::Match::Prefix, &owner);
    EXPECT_EQ(field.text(), "运费补差");
    field.setText("补");
    LookUpMemo(&field, Master::Match::Prefix, &owner);   // debt dialogs: the beginning only
    EXPECT_EQ(field.text(), "补");
    LookUpMemo(&field, Master::Match::Contains, &owner);  // receipt dialogs: any part
    EXPECT_EQ(field.text(), "运费补差");
}

TEST_F(MemoPickerTest, SeveralMatchesShowThePickerWhichSearchesDeletesAndPicks) {
    field.setText("运");
    WhenModal<TFormdczyxx>([](TFormdczyxx* d) {
        EXPECT_EQ(d->windowTitle(), "摘要信息查询");
        EXPECT_EQ(d->grid()->rowCount(), 2);
        drive::type(d, "Edit1", "运费补");
        drive::click(d, "BitBtn1");
        EXPECT_EQ(d->grid()->rowCount(), 1);
        QTest::keyClick(d->grid()->view(), Qt::Key_Return);   // Enter on a row picks it
    });
    LookUpMemo(&field, Master::Match::Prefix, &owner);
    EXPECT_EQ(field.text(), "运费补差");

    // Deleting removes the text at once; 选择 on the emptied list gives the empty text, and
    // Enter on it does nothing.
    field.setText("运");
    WhenModal<TFormdczyxx>([](TFormdczyxx* d) {
        drive::click(d, "BitBtn4");
        drive::click(d, "BitBtn4");
        EXPECT_EQ(d->grid()->rowCount(), 0);
        QTest::keyClick(d->grid()->view(), Qt::Key_Return);
        EXPECT_TRUE(d->isVisible());
        drive::click(d, "BitBtn2");
    });
    LookUpMemo(&field, Master::Match::Prefix, &owner);
    EXPECT_EQ(field.text(), "");
    EXPECT_EQ(drive::rowCount("x_zyb"), 0);

    // 返回 leaves the field as it was.
    MemoTexts::store("装卸费");
    MemoTexts::store("装车费");
    field.setText("装");
    WhenModal<TFormdczyxx>([](TFormdczyxx* d) { drive::click(d, "BitBtn3"); });
    LookUpMemo(&field, Master::Match::Prefix, &owner);
    EXPECT_EQ(field.text(), "装");
}

}  // namespace

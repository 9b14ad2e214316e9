/*
 * Opens the windows for fleets, code names, products, parts and goods types against a test
 * database and works them through their buttons and fields. The tests insert their rows before the
 * window is shown, then compare the list, the count text, the prompts and the stored rows. A
 * button that opens a dialog does not return until the dialog is done, so its WhenDialog handler
 * is registered before the click. A yes/no answer is likewise queued with Prompt::setNextAnswer
 * before the delete.
 */
#include "core/ui/prompt.h"
#include "core/session.h"
#include "masterdata/basicwindows.h"
#include "masterdata/goodswindows.h"
#include "masterdata/partwindows.h"
#include "support/modal.h"
#include "support/drive.h"
#include "support/testenv.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace drive;

class DeparturesTest : public DbTest {
protected:
};

TEST_F(DeparturesTest, FleetListRefusesTheAllFleetsRowAndDeletesOthersByRow) {
    // The name goes in twice on purpose: a delete that matched by name would take both rows.
    exec("insert into cl_sscdb(sscd) values('一车队')");
    exec("insert into cl_sscdb(sscd) values('一车队')");
    TFormsscdcx w;
    w.show();
    EXPECT_FALSE(w.findChild<QPushButton*>("bSearch"));
    // Two rows come from the test, the third is the 管理所有车队 row, which must be first for the
    // refused delete below.
    ASSERT_EQ(w.list().rowCount(), 3);
    EXPECT_EQ(w.list().str("sscd"), QStringLiteral("管理所有车队"));
    click(&w, "bDelete");
    EXPECT_EQ(Prompt::texts(), QStringList{QStringLiteral("系统默认数值，不能删除！")});
    // Rows count from 0, so this is the first of the two equal names.
    w.list().setRow(1);
    Prompt::setNextAnswer(true);
    click(&w, "bDelete");
    EXPECT_EQ(column(w.list(), "sscd"), (QStringList{QStringLiteral("管理所有车队"), QStringLiteral("一车队")}));

    // The add form takes at most 50 characters and accepts a name that exists.
    WhenDialog([&](QDialog* d) {
        auto* e = d->findChild<QLineEdit*>("Edit1");
        EXPECT_EQ(e->maxLength(), 50);
        // The name is still empty here, which gives the one prompt checked after the click on
        // bAdd.
        click(d, "BitBtn1");
        e->setText(QStringLiteral("一车队"));
        click(d, "BitBtn1");
        click(d, "BitBtn2");
    });
    Prompt::reset();
    click(&w, "bAdd");
    EXPECT_EQ(Prompt::texts(), QStringList{QStringLiteral("所属车队不能为空")});
    // Two rows were left after the delete, and the repeated name makes three.
    EXPECT_EQ(w.list().rowCount(), 3);
}

TEST_F(DeparturesTest, CodeNameSearchWithoutRowsSaysSoAndEmptiesTheCount) {
    exec("insert into cl_xtbmb(pyzjh,bmmc) values('hs','黑色')");
    exec("insert into cl_xtbmb(pyzjh,bmmc) values('hs','黑色')");
    TFormbmmc w;
    w.show();
    EXPECT_EQ(w.countText(), QStringLiteral("2"));
    EXPECT_FALSE(w.findChild<QPushButton*>("bEdit"));
    type(&w, "Edit2", QStringLiteral("白"));
    click(&w, "bSearch");
    EXPECT_EQ(Prompt::texts(), QStringList{QStringLiteral("没有您需要查询的记录！")});
    // A search without a match leaves the count text empty, not "0".
    EXPECT_EQ(w.countText(), QString());
    // Two rows of one name: deleting one leaves the other.
    type(&w, "Edit2", QString());
    // The failed search left no row to delete; an empty field brings both back.
    click(&w, "bSearch");
    Prompt::setNextAnswer(true);
    click(&w, "bDelete");
    EXPECT_EQ(w.countText(), QStringLiteral("1"));
}

TEST_F(DeparturesTest, ProductAddKeepsTheListSearchAndEmptiesTheFieldsOnADuplicate) {
    exec("insert into x_hwmcb(spmc,xhgg,dw,pyzjh) values('钢管','20','根','gg')");
    TFormspxxcx w;
    w.show();
    EXPECT_EQ(w.countText(), QStringLiteral("1"));
    // This filter has to survive the add dialog, as the last two checks of the test show.
    type(&w, "Edit1", QStringLiteral("钢"));
    click(&w, "bSearch");
    WhenDialog([&](QDialog* d) {
        type(d, "Edit2", QStringLiteral("钢管"));
        type(d, "Edit6", QStringLiteral("20"));
        // 钢管 with 20 is already stored, so this save is refused and the name must be typed again.
        click(d, "BitBtn1");
        EXPECT_TRUE(d->findChild<QLineEdit*>("Edit2")->text().isEmpty());
        type(d, "Edit2", QStringLiteral("钢板"));
        type(d, "Edit3", QStringLiteral("张"));
        click(d, "BitBtn1");
        type(d, "Edit2", QStringLiteral("水泥"));
        click(d, "BitBtn1");
        click(d, "BitBtn2");
    });
    click(&w, "bAdd");
    EXPECT_EQ(Prompt::texts(), (QStringList{QStringLiteral("存在相同记录！"), QStringLiteral("数据保存成功！"),
                                            QStringLiteral("数据保存成功！")}));
    // Three products are stored by now, but 水泥 does not contain 钢, so the kept search lists two.
    EXPECT_EQ(column(w.list(), "spmc"), (QStringList{QStringLiteral("钢板"), QStringLiteral("钢管")}));
    EXPECT_EQ(w.countText(), QStringLiteral("2"));
}

TEST_F(DeparturesTest, PartEditAndDeleteAddressTheRowNotTheCode) {
    // Both parts carry the code A01, so an edit or delete addressed by code would hit the two of
    // them.
    exec("insert into cl_pjb(pjbm,Pjmc,Pyzjh,Dj,sfty) values('A01','机油','jy',10,'否')");
    exec("insert into cl_pjb(pjbm,Pjmc,Pyzjh,Dj,sfty) values('A01','机滤','jl',20,'是')");
    SessionUserCode = QStringLiteral("op1");
    TFormpjcx w;
    w.show();
    w.list().setRow(1);
    WhenDialog([&](QDialog* d) {
        EXPECT_TRUE(d->findChild<QLineEdit*>("Edit1")->isReadOnly());
        EXPECT_EQ(d->findChild<QLineEdit*>("Edit6")->text(), QStringLiteral("20"));
        type(d, "Edit6", QStringLiteral("abc"));
        click(d, "BitBtn1");   // a price that is no number writes nothing
        type(d, "Edit6", QString());
        click(d, "BitBtn1");
    });
    click(&w, "bEdit");
    Query q;
    q.sql(QStringLiteral("select * from cl_pjb order by iid")).open();
    // The emptied price is stored as 0, turning 10 and 20 into 10 and 0. The untouched 10, and the
    // empty czy of the first row, show that the edit reached one row.
    EXPECT_EQ(column(q, "Dj"), (QStringList{QStringLiteral("10"), QStringLiteral("0")}));
    EXPECT_EQ(column(q, "czy"), (QStringList{QString(), QStringLiteral("op1")}));
    EXPECT_EQ(column(q, "sfty"), (QStringList{QStringLiteral("否"), QStringLiteral("是")}));
    w.list().first();
    Prompt::reset();
    Prompt::setNextAnswer(true);
    click(&w, "bDelete");
    EXPECT_EQ(Prompt::texts().first(), QStringLiteral("您确定要删除机油记录吗？"));
    // Runs the same select again, since the open query still holds the rows from before the
    // delete.
    q.reopen();
    EXPECT_EQ(column(q, "Pjmc"), QStringList{QStringLiteral("机滤")});
}

TEST_F(DeparturesTest, GoodsTypeDialogReplacesAndRefillsTheUnits) {
    exec("insert into y_hwmcb(hwmc,dw) values('钢材','吨')");
    TFormhwmcgl d;
    d.show();
    auto* unit = d.findChild<QComboBox*>("ComboBox1");
    EXPECT_EQ(unit->count(), 1);
    type(&d, "Edit1", QStringLiteral("钢材"));
    unit->setEditText(QStringLiteral("件"));
    click(&d, "BitBtn1");
    // The type exists with 吨. Saving it with 件 overwrites that row, so the unit list is still one
    // long and 吨 is gone from it.
    EXPECT_EQ(unit->count(), 1);
    EXPECT_EQ(unit->itemText(0), QStringLiteral("件"));
    ASSERT_EQ(d.list().rowCount(), 1);
    EXPECT_EQ(d.list().str("dw"), QStringLiteral("件"));
}

}  // namespace

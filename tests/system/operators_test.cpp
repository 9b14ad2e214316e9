/*
 * Works the operator window, its password, fleet and right dialogs, and the support window's
 * repair of rights. A row is entered with addNew() or by selecting one and pressing the edit
 * button; saving then checks the fields and opens the password dialog. That dialog holds up the
 * click, so what to do in it is arranged beforehand with WhenModal. The current operator is the
 * global SessionUserCode, which the cases change to see who is refused. Results are read from
 * userk, from the rights and from the exact prompts shown.
 */
#include "system/operators.h"
#include "system/operators_window.h"
#include "core/passwords.h"
#include "core/ui/prompt.h"
#include "core/query.h"
#include "core/rights.h"
#include "core/session.h"
#include "system/support_window.h"
#include "support/modal.h"
#include "support/testenv.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

QString passwordOf(const QString& dm) {
    Query q;
    q.sql(QStringLiteral("select pd from userk where dm= :dm")).bind("dm", dm).open();
    // The marker tells an operator who does not exist from one whose password is empty.
    return q.isEmpty() ? QStringLiteral("<none>") : q.str("pd");
}

int operators() { return Operators::count(); }

class OperatorWindowTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Added before the window is made, so that the fleet is there when the window fills its
        // box.
        Query().sql(QStringLiteral("insert into cl_sscdb (sscd) values (:s)")).bind("s", QStringLiteral("一车队")).exec();
        SessionUserCode = QStringLiteral("admin");
        w = std::make_unique<Tuserfm>();
        w->show();
    }
    void TearDown() override {
        // The window goes before the base class takes down the database it works on.
        w.reset();
        DbTest::TearDown();
    }
    // Fills the pending row and presses 保存; the password dialog gets `password` and is
    // closed with 确定 (or 取消 when `ok` is false).
    void fill(const QString& dm, const QString& name, const QString& id) {
        w->DBEdit1->setText(dm);
        w->DBEdit2->setText(name);
        w->DBEdit3->setText(id);
        w->ComboBox1->setCurrentText(QStringLiteral("一车队"));
        w->cbqx->setCurrentText(QStringLiteral("无"));
    }
    void saveRow(const QString& dm, const QString& name, const QString& id, const QString& password, bool ok = true) {
        fill(dm, name, id);
        // Has to come before the click below, which does not return until the dialog is closed.
        // The values are copied into the function because it runs later, from inside the dialog.
        WhenModal<TDialogfm>([=](TDialogfm* d) {
            EXPECT_EQ(d->Label2->text(), QStringLiteral("用户代号：") + dm);
            d->Edit1->setText(password);
            QTest::mouseClick(ok ? d->BitBtn1 : d->BitBtn2, Qt::LeftButton);
        });
        QTest::mouseClick(w->spSkinButton5, Qt::LeftButton);
    }
    // Looks for the code in the first column. For an unknown code it gives -1, which click() would
    // turn into an invalid index, so click() is for operators already in the grid.
    int rowOf(const QString& dm) {
        for (int r = 0; r < w->DBGrid1->model()->rowCount(); ++r)
            if (w->DBGrid1->model()->index(r, 0).data().toString() == dm) return r;
        return -1;
    }
    void click(const QString& dm) {
        const QModelIndex i = w->DBGrid1->model()->index(rowOf(dm), 0);
        w->DBGrid1->setCurrentIndex(i);
        // The grid's click handler is called directly, as setting the current index is not a mouse
        // click.
        w->gridClicked(i.row());
    }
    std::unique_ptr<Tuserfm> w;
};

TEST_F(OperatorWindowTest, NewOperatorChecksAndSave) {
    // Each line has just one thing wrong. The last is complete, but the ID 001 already belongs to
    // the operator present from the start.
    const struct {
        const char* dm;
        const char* name;
        const char* id;
        const char* message;
    } refused[] = {
        {"", "张三", "002", "请输入用户代号!"},
        {"zhang", "", "002", "请输入用户姓名!"},
        {"zhang", "张三", "", "请输入用户ID号!"},
        {"zhang", "张三", "01", "输入用户ID号长度应为3位!"},
        {"zhang", "张三", "001", "用户ID不能重复！"},
    };
    for (const auto& c : refused) {
        // Forgets the prompts of the pass before, so that the list compared below holds this
        // message alone.
        Prompt::reset();
        w->addNew();
        w->DBEdit1->setText(QString::fromUtf8(c.dm));
        w->DBEdit2->setText(QString::fromUtf8(c.name));
        w->DBEdit3->setText(QString::fromUtf8(c.id));
        w->ComboBox1->setCurrentText(QStringLiteral("一车队"));
        w->cbqx->setCurrentText(QStringLiteral("有"));
        QTest::mouseClick(w->spSkinButton5, Qt::LeftButton);
        EXPECT_EQ(Prompt::texts(), QStringList{QString::fromUtf8(c.message)}) << c.dm << c.id;
    }
    EXPECT_EQ(operators(), 1);

    // 取消 in the password dialog saves nothing.
    w->addNew();
    saveRow(QStringLiteral("zhang"), QStringLiteral("张三"), QStringLiteral("002"), QStringLiteral("55"), false);
    EXPECT_EQ(operators(), 1);

    // No addNew() in between: after 取消 the new row is still pending and can be saved with the same
    // button.
    saveRow(QStringLiteral("zhang"), QStringLiteral("张三"), QStringLiteral("002"), QStringLiteral("55"));
    EXPECT_EQ(operators(), 2);
    // The stored text is checked with verify() and not compared with "55", as it need not be the
    // password itself.
    EXPECT_TRUE(Passwords::verify(QStringLiteral("55"), passwordOf(QStringLiteral("zhang"))));
    EXPECT_EQ(w->DBGrid1->model()->rowCount(), 2);
    EXPECT_EQ(w->DBGrid1->model()->index(rowOf("zhang"), 4).data().toString(), QStringLiteral("无"));

    // A code that is taken is refused by the unique key.
    Prompt::reset();
    w->addNew();
    // The ID 003 is free, so only the code can clash. That is found when the row is written, after
    // the password dialog has been answered.
    saveRow(QStringLiteral("zhang"), QStringLiteral("张四"), QStringLiteral("003"), QStringLiteral("1"));
    EXPECT_EQ(Prompt::texts(), QStringList{QStringLiteral("用户重复，请重新输入!")});
    EXPECT_EQ(operators(), 2);
}

TEST_F(OperatorWindowTest, EditKeepsThePasswordAndTheIdStaysUnique) {
    w->addNew();
    saveRow(QStringLiteral("zhang"), QStringLiteral("张三"), QStringLiteral("002"), QStringLiteral("55"));
    // Kept to show later that an edit with an empty password leaves exactly this stored text.
    const QString stored = passwordOf(QStringLiteral("zhang"));

    click(QStringLiteral("zhang"));
    QTest::mouseClick(w->spSkinButton2, Qt::LeftButton);
    Prompt::reset();
    fill(QStringLiteral("zhang"), QStringLiteral("张三"), QStringLiteral("001"));
    // Pressed directly instead of through saveRow(): a taken ID is refused before the password
    // dialog opens, so there is no dialog to answer.
    QTest::mouseClick(w->spSkinButton5, Qt::LeftButton);
    EXPECT_EQ(Prompt::texts(), QStringList{QStringLiteral("用户ID不能重复！")});

    // The row is still being edited after the refusal. The empty password means that the old one
    // stays, while name and ID are saved.
    saveRow(QStringLiteral("zhang"), QStringLiteral("张三丰"), QStringLiteral("005"), QString());
    Query q;
    q.sql(QStringLiteral("select * from userk where dm='zhang'")).open();
    EXPECT_EQ(q.str("loginuser"), QStringLiteral("张三丰"));
    EXPECT_EQ(q.str("userid"), QStringLiteral("005"));
    EXPECT_EQ(q.str("pd"), stored);

    // A new password replaces the old one; a new code takes the rights along.
    Rights::grant(QStringLiteral("zhang"), QStringLiteral("s_czygl"), QStringLiteral("操作员管理"));
    click(QStringLiteral("zhang"));
    QTest::mouseClick(w->spSkinButton2, Qt::LeftButton);
    // The code changes from zhang to zsf. The rights are kept by code, so they have to move with
    // it, or the operator would lose them and they would remain under zhang.
    saveRow(QStringLiteral("zsf"), QStringLiteral("张三丰"), QStringLiteral("005"), QStringLiteral("66"));
    EXPECT_TRUE(Passwords::verify(QStringLiteral("66"), passwordOf(QStringLiteral("zsf"))));
    EXPECT_EQ(Rights::grantedNames(QStringLiteral("zsf")), QStringList{QStringLiteral("s_czygl")});
    EXPECT_TRUE(Rights::grantedNames(QStringLiteral("zhang")).isEmpty());
}

TEST_F(OperatorWindowTest, AdministratorRowAndDeleteRules) {
    click(QStringLiteral("admin"));
    EXPECT_TRUE(w->DBEdit1->isReadOnly());
    QTest::mouseClick(w->spSkinButton2, Qt::LeftButton);
    // With a single operator the refusal comes at once, without the question; the list below has
    // no 您确定要删除该记录吗？! in it.
    QTest::mouseClick(w->spSkinButton3, Qt::LeftButton);   // the only operator
    EXPECT_EQ(Prompt::texts(), (QStringList{"超级用户不能修改！", "系统至少要有一条用户登录记录!"}));

    w->addNew();
    saveRow(QStringLiteral("zhang"), QStringLiteral("张三"), QStringLiteral("002"), QStringLiteral("55"));
    Rights::grant(QStringLiteral("zhang"), QStringLiteral("s_czygl"), QStringLiteral("操作员管理"));

    Prompt::reset();
    click(QStringLiteral("admin"));
    // Now there are two operators, so the question is asked first, and the administrator's row is
    // refused only after a yes.
    Prompt::setNextAnswer(true);
    QTest::mouseClick(w->spSkinButton3, Qt::LeftButton);
    EXPECT_EQ(Prompt::texts(), (QStringList{"您确定要删除该记录吗？!", "超级用户，不能删除!"}));

    click(QStringLiteral("zhang"));
    Prompt::setNextAnswer(false);
    QTest::mouseClick(w->spSkinButton3, Qt::LeftButton);
    EXPECT_EQ(operators(), 2);
    Prompt::setNextAnswer(true);
    QTest::mouseClick(w->spSkinButton3, Qt::LeftButton);
    EXPECT_EQ(operators(), 1);
    // Deleting an operator takes the rights along, so a later operator with the same code would
    // not inherit them.
    EXPECT_TRUE(Rights::grantedNames(QStringLiteral("zhang")).isEmpty());
}

TEST_F(OperatorWindowTest, OnlyTheAdministratorSavesDeletesAndChangesFleetOrRight) {
    w->addNew();
    saveRow(QStringLiteral("zhang"), QStringLiteral("张三"), QStringLiteral("002"), QStringLiteral("55"));
    click(QStringLiteral("zhang"));

    // The answers for the dialog are set up first, as pressing the button below waits in it.
    WhenModal<TFormxgcd>([](TFormxgcd* d) {
        d->ComboBox1->setCurrentText(QStringLiteral("管理所有车队"));
        QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
    });
    QTest::mouseClick(w->spSkinButton8, Qt::LeftButton);
    click(QStringLiteral("zhang"));
    WhenModal<TFormxgqx>([](TFormxgqx* d) {
        EXPECT_EQ(d->Edit1->text(), QStringLiteral("张三"));
        EXPECT_EQ(d->cbqx->currentText(), QStringLiteral("无"));
        d->cbqx->setCurrentText(QStringLiteral("有"));
        QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
    });
    QTest::mouseClick(w->spSkinButton9, Qt::LeftButton);
    Query q;
    q.sql(QStringLiteral("select * from userk where dm='zhang'")).open();
    EXPECT_EQ(q.str("grant1"), QStringLiteral("管理所有车队"));
    EXPECT_EQ(q.str("qxsm"), QStringLiteral("有"));

    // The window was opened by admin and stays open, so this shows that the handlers look at the
    // operator when pressed.
    SessionUserCode = QStringLiteral("zhang");
    Prompt::reset();
    click(QStringLiteral("zhang"));
    for (QPushButton* b : {w->spSkinButton5, w->spSkinButton3, w->spSkinButton8, w->spSkinButton9})
        QTest::mouseClick(b, Qt::LeftButton);
    // Four buttons, four equal refusals and nothing else: no question or dialog comes before the
    // check.
    EXPECT_EQ(Prompt::texts(), QStringList(4, QStringLiteral("您不是admin操作员，没有此功能！")));
    EXPECT_EQ(operators(), 2);
}

// A long fleet name shows whole: the grid's column is as wide as it, and the fleet box's
// drop-down as wide as its longest item.
TEST_F(OperatorWindowTest, ALongFleetNameIsNotCut) {
    const QString fleet = QStringLiteral("石家庄第一运输车队长途干线冷链运输分队甲组");
    Query().sql(QStringLiteral("insert into cl_sscdb (sscd) values (:s)")).bind("s", fleet).exec();
    Query().sql(QStringLiteral("update userk set grant1= :s")).bind("s", fleet).exec();
    // The window of the set-up was made before the long name existed; a new one reads the fleets
    // and fits its widths to them.
    w = std::make_unique<Tuserfm>();
    w->show();
    const int whole = w->DBGrid1->fontMetrics().horizontalAdvance(fleet);
    EXPECT_GE(w->DBGrid1->columnWidth(3), whole);
    // Opens the drop-down, so that its list is shown and has its real width when it is measured.
    QTest::mouseClick(w->ComboBox1, Qt::LeftButton);
    ASSERT_GE(w->ComboBox1->findText(fleet), 0);
    EXPECT_GE(w->ComboBox1->view()->width(), w->ComboBox1->view()->fontMetrics().horizontalAdvance(fleet));
    w->ComboBox1->hidePopup();
}

TEST_F(OperatorWindowTest, PasswordChange) {
    click(QStringLiteral("admin"));
    const QString before = passwordOf(QStringLiteral("admin"));
    // Answers the password dialog with the old password and the new one twice, or closes it
    // without entering anything when quit is true.
    auto change = [&](const QString& oldPw, const QString& newPw, bool quit) {
        WhenModal<Tmmlr1_fm>([=](Tmmlr1_fm* d) {
            if (quit) return d->reject();
            d->Edit1->setText(oldPw);
            d->Edit2->setText(newPw);
            d->Edit3->setText(newPw);
            QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
        });
        QTest::mouseClick(w->spSkinButton6, Qt::LeftButton);
    };
    change(QStringLiteral("9"), QStringLiteral("22"), false);
    EXPECT_EQ(Prompt::texts(), QStringList{QStringLiteral("原密码输入不对！")});
    EXPECT_EQ(passwordOf(QStringLiteral("admin")), before);
    // "1" is the password the administrator has from the set-up, so this attempt gets through
    // where "9" did not.
    change(QStringLiteral("1"), QStringLiteral("22"), false);
    EXPECT_EQ(Prompt::lastText(), QStringLiteral("密码成功更改！"));
    EXPECT_TRUE(Passwords::verify(QStringLiteral("22"), passwordOf(QStringLiteral("admin"))));
    const QString changed = passwordOf(QStringLiteral("admin"));
    change({}, {}, true);
    // Leaving the dialog without an answer stores nothing, not even an empty password.
    EXPECT_EQ(passwordOf(QStringLiteral("admin")), changed);
}

TEST(PasswordDialogs, ChecksAndKeyFilter) {
    // No database fixture here, so the test itself switches Prompt to scripted answers and clears
    // it.
    Prompt::setScripted(true);
    Prompt::reset();
    Tmmlr1_fm d;
    d.show();
    const struct {
        const char* oldPw;
        const char* newPw;
        const char* confirm;
        const char* message;
    } cases[] = {
        {"", "2", "2", "请重输新密码！"},
        {"1", "", "2", "请输入新确认密码！"},
        {"1", "2", "", "请重输确认密码！"},
        {"1", "2", "3", "新密码与确认密码不相符,请重输！"},
    };
    // The boxes are checked from top to bottom and the two new passwords compared last. After each
    // refusal the dialog stays open, so the one object serves all the cases.
    for (const auto& c : cases) {
        Prompt::reset();
        d.Edit1->setText(QString::fromUtf8(c.oldPw));
        d.Edit2->setText(QString::fromUtf8(c.newPw));
        d.Edit3->setText(QString::fromUtf8(c.confirm));
        QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
        EXPECT_EQ(Prompt::texts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_TRUE(d.isVisible());
    }

    TDialogfm p;
    p.show();
    Prompt::reset();
    QTest::keyClicks(p.Edit1, QStringLiteral("1a2"));
    // The letter is dropped and reported once, while the digits on both sides stay.
    EXPECT_EQ(p.Edit1->text(), QStringLiteral("12"));
    EXPECT_EQ(Prompt::texts(), QStringList{QStringLiteral("密码为数字，且最长为7位！")});
    // Seven digits more after "12" would make nine; the box stops at seven and drops the 8 and the
    // 9.
    QTest::keyClicks(p.Edit1, QStringLiteral("3456789"));
    EXPECT_EQ(p.Edit1->text(), QStringLiteral("1234567"));
    QTest::keyClick(p.Edit1, Qt::Key_Return);
    // Still only the message about the letter: digits beyond the limit are left out silently.
    EXPECT_EQ(Prompt::texts().size(), 1);
    EXPECT_EQ(p.result(), QDialog::Accepted);
}

class SupportWindowTest : public DbTest {};

TEST_F(SupportWindowTest, UpgradeIsHonestAndRepairNeedsTheAdministratorPassword) {
    TFormzxbz w;
    w.show();
    EXPECT_FALSE(w.BitBtn4->isVisible());
    QTest::mouseClick(w.BitBtn6, Qt::LeftButton);
    EXPECT_FALSE(Prompt::lastText().contains(QStringLiteral("完成")));
    // Nothing is checked, so nothing is claimed about a newer version.
    EXPECT_FALSE(Prompt::lastText().contains(QStringLiteral("没有可用的升级")));
    EXPECT_TRUE(Prompt::lastText().contains(QStringLiteral("没有在线升级功能")));
    EXPECT_TRUE(Prompt::lastText().contains(QStringLiteral("覆盖安装")));

    // Takes the administrator's rights away, so that whatever is there later was put back by the
    // repair.
    Rights::revokeAll(QStringLiteral("admin"));
    SessionUserCode = QStringLiteral("zhang");
    Prompt::reset();
    w.repairRights();
    // Refused without asking for a password: no answer for a dialog has been set up here.
    EXPECT_EQ(Prompt::texts(), QStringList{QStringLiteral("您不是admin操作员，没有些功能！")});

    // Capital letters still count as the administrator's code.
    SessionUserCode = QStringLiteral("ADMIN");
    auto repair = [&](const QString& password) {
        Prompt::reset();
        WhenModal<TFormmmts>([=](TFormmmts* d) {
            d->Edit1->setText(password);
            QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
        });
        w.repairRights();
    };
    repair(QStringLiteral("2"));
    EXPECT_EQ(Prompt::texts(), QStringList{QStringLiteral("密码不对！")});
    // A wrong password gives no right back.
    EXPECT_TRUE(Rights::grantedNames(QStringLiteral("admin")).isEmpty());
    repair(QStringLiteral("1"));
    EXPECT_EQ(Prompt::texts(), QStringList{QStringLiteral("设置成功，请退出软件，再进入！")});
    EXPECT_EQ(Rights::grantedNames(QStringLiteral("admin")), (QStringList{"m_xtwh", "s_czygl", "s_sqgl"}));
    // A second repair succeeds too and adds nothing twice: there are still three rights.
    repair(QStringLiteral("1"));
    EXPECT_EQ(Prompt::texts(), QStringList{QStringLiteral("设置成功，请退出软件，再进入！")});
    EXPECT_EQ(Rights::grantedNames(QStringLiteral("admin")).size(), 3);
}

}  // namespace

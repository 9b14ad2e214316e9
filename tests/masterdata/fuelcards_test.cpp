/*
 * Checks that the balance in cl_ykxxb and the history in cl_ykczb stay in step while cards are
 * added, topped up, edited and deleted. Windows are driven through their buttons, and
 * FuelCards::SaveTopUp is also called directly to play a second workstation. The balance is read
 * fresh from the table after each stage, because windows may still show an older figure. The
 * remaining tests cover refusals, simultaneous top-ups, the list search with its sum, and an
 * operator without the modify right.
 */
#include "core/formats.h"
#include "core/ui/prompt.h"
#include "core/session.h"
#include "masterdata/fuelcards.h"
#include "masterdata/fuelcardwindows.h"
#include "support/concurrent.h"
#include "support/drive.h"
#include "support/modal.h"
#include "support/testenv.h"

#include <QLineEdit>
#include <QTest>

namespace {

using namespace drive;

class FuelCardsTest : public DbTest {
protected:
    // The user code turns up as jsr in the opening row of a new card. The right 有 lets edits and
    // deletes through; the last test switches it to 无.
    void SetUp() override {
        DbTest::SetUp();
        SessionUserCode = QStringLiteral("admin");
        SessionModifyRight = QStringLiteral("有");
    }
    // Queries the stored balance of exactly this card on every call, so nothing a window has
    // cached can slip into a comparison.
    static double balance(const char* card) {
        return Query().sql("select dqye from cl_ykxxb where ykbh= :k").bind("k", QString::fromUtf8(card)).open().num("dqye");
    }
    // Adds a card through the new-card dialog of the card list.
    static void addCard(TFormykxx& list, const char* card, const char* opening) {
        // The handler copies the two pointers, which the callers fill with string literals.
        // BitBtn2 follows the save because the dialog stays open, after a refusal as well as after
        // a success.
        WhenModal<TFormxzyk>([=](TFormxzyk* f) {
            f->setText("ykbh", QString::fromUtf8(card));
            f->setText("Fkrq", QStringLiteral("2024-01-05"));
            f->setText("Ykdw", QStringLiteral("中石化"));
            f->setText("Dqye", QString::fromUtf8(opening));
            click(f, "BitBtn1");
            click(f, "BitBtn2");
        });
        click(&list, "bAdd");
    }
};

// Card 1001 runs through 500 opening, +100 and +200 for 800, +50 during the edit for 850, then
// -200 for 650 and -500 for 150. Card 10012 goes from 80 to 100.5 and must come through the
// deletes of 1001 untouched.
TEST_F(FuelCardsTest, BalanceThroughNewCardTopUpsDeletesAndAnEdit) {
    TFormykxx cards;
    cards.show();
    // The blanks are trimmed on saving; otherwise the second add of 1001 would not be refused.
    addCard(cards, " 1001 ", "500");
    addCard(cards, "1001", "80");   // refused: the number exists
    EXPECT_EQ(Prompt::lastText(), QStringLiteral("存在相同的油卡编号，不能保存！"));
    addCard(cards, "10012", "80");  // one that merely begins alike is a card of its own
    EXPECT_EQ(column(cards.list(), "ykbh"), (QStringList{"1001", "10012"}));
    EXPECT_EQ(balance("1001"), 500);
    Query rows;
    rows.sql("select * from cl_ykczb where ykbh='1001'").open();
    ASSERT_EQ(rows.rowCount(), 1);
    // A new card writes its opening amount as a first history row, 0 + 500 = 500, so the history
    // adds up to the balance from the start.
    EXPECT_EQ(rows.num("czqje"), 0);
    EXPECT_EQ(rows.num("czje"), 500);
    EXPECT_EQ(rows.num("czhje"), 500);
    EXPECT_EQ(rows.str("fkfs"), QStringLiteral("新卡金额"));
    EXPECT_EQ(rows.str("jsr"), QStringLiteral("admin"));
    // The stored time is midnight of the current day, so the date carries no time of day.
    EXPECT_EQ(rows.dateTime("drq"), QDate::currentDate().startOfDay());

    TFormykczcx topUps;
    topUps.show();
    EXPECT_EQ(topUps.countText(), QStringLiteral("2"));
    EXPECT_EQ(topUps.sumText(), QStringLiteral("580"));
    WhenModal<TFormykcz>([&](TFormykcz* d) {
        // The first digits and Enter: several cards match, the lookup offers them.
        WhenDialog([](QDialog* pick) { click(pick, "BitBtn1"); }, d);
        // Both 1001 and 10012 begin with 100, so Enter opens the lookup, and its handler must
        // already be registered.
        type(d, "Edit1", QStringLiteral("100"));
        QTest::keyClick(d->findChild<QLineEdit*>("Edit1"), Qt::Key_Return);
        EXPECT_EQ(d->findChild<QLineEdit*>("Edit1")->text(), QStringLiteral("1001"));
        EXPECT_EQ(d->findChild<QLineEdit*>("Edit3")->text(), QStringLiteral("500"));
        EXPECT_EQ(d->findChild<QLineEdit*>("Edit2")->text(), QStringLiteral("中石化"));
        // Meanwhile another workstation tops the card up: the value shown is not written back.
        ASSERT_FALSE(FuelCards::SaveTopUp({"1001", "中石化", "100", ""}));
        type(d, "Edit4", QStringLiteral("200"));
        type(d, "Edit5", QStringLiteral("现金"));
        QTest::keyClick(d->findChild<QLineEdit*>("Edit5"), Qt::Key_Return);
        // The dialog still shows 500 while the table holds 600 after the other top-up. 600 + 200
        // gives 800; reckoning from the shown figure would give 700 and lose the 100.
        EXPECT_EQ(Prompt::lastText(), QStringLiteral("充值成功\n当前余额为：800"));
        EXPECT_TRUE(d->findChild<QLineEdit*>("Edit1")->text().isEmpty());
        // Exactly one card: taken without a dialog.
        type(d, "Edit1", QStringLiteral("10012"));
        click(d, "BitBtn3");
        EXPECT_EQ(d->findChild<QLineEdit*>("Edit3")->text(), QStringLiteral("80"));
        type(d, "Edit4", QStringLiteral("20.5"));
        click(d, "BitBtn1");
        EXPECT_EQ(Prompt::lastText(), QStringLiteral("充值成功\n当前余额为：100.5"));
        click(d, "BitBtn2");
    });
    click(&topUps, "bAdd");
    EXPECT_EQ(balance("1001"), 800);
    // Two opening rows and three top-ups. The sum is 580 + 100 + 200 + 20.5 = 900.5.
    EXPECT_EQ(topUps.countText(), QStringLiteral("5"));
    EXPECT_EQ(topUps.sumText(), QStringLiteral("900.5"));
    rows.sql("select * from cl_ykczb where ykbh='1001' order by iid").open();
    // Rows count from 0, so this is the third in order of iid, behind the opening row and the 100
    // from the other workstation.
    rows.setRow(2);
    EXPECT_EQ(rows.num("czqje"), 600);
    EXPECT_EQ(rows.num("czje"), 200);
    EXPECT_EQ(rows.num("czhje"), 800);
    EXPECT_EQ(rows.str("fkfs"), QStringLiteral("充值金额"));
    EXPECT_EQ(rows.str("bz"), QStringLiteral("现金"));

    // An edit of the card writes its other fields, never the balance it showed (here the
    // list's, read before the top-ups).
    WhenModal<TFormxgykxx>([&](TFormxgykxx* f) {
        EXPECT_TRUE(f->findChild<QLineEdit*>("Edit5")->isReadOnly());
        // The card list has not been read again, so the form opens with 500 although 800 is
        // stored. The check pins that stale value down, since the test is about not writing it
        // back.
        EXPECT_EQ(f->text("Dqye"), QStringLiteral("500"));
        // Moves the stored balance from 800 to 850 while the edit dialog is open.
        ASSERT_FALSE(FuelCards::SaveTopUp({"1001", "", "50", ""}));
        f->setText("Jsr", QStringLiteral("王五"));
        click(f, "BitBtn1");
    });
    cards.list().first();
    cards.onEdit();
    EXPECT_EQ(Prompt::lastText(), QStringLiteral("修改成功！"));
    EXPECT_EQ(balance("1001"), 850);
    EXPECT_EQ(Query().sql("select jsr from cl_ykxxb where ykbh='1001'").open().str("jsr"), QStringLiteral("王五"));

    // Deleting the 200 top-up, then the opening row, takes their amounts off.
    topUps.runSearch();
    // The row is found by its amount, as the list may place it anywhere. The runSearch before it
    // brings in the 50 saved during the edit.
    topUps.list().locate("czje", 200.0);
    Prompt::setNextAnswer(true);
    click(&topUps, "bDelete");
    EXPECT_EQ(Prompt::shown().last().text, QStringLiteral("您确定要删除你选择的这条记录吗？"));
    EXPECT_EQ(balance("1001"), 650);
    topUps.list().locate("czje", 500.0);
    Prompt::setNextAnswer(true);
    click(&topUps, "bDelete");
    // The opening row counts like any top-up: 650 - 500 leaves 150, the 100 and the 50 that
    // remain.
    EXPECT_EQ(balance("1001"), 150);

    // Deleting the card takes every row of its number.
    cards.reopenList();
    cards.list().first();
    Prompt::setNextAnswer(true);
    click(&cards, "bDelete");
    EXPECT_EQ(Prompt::shown().last().text, QStringLiteral("您确定要删除1001记录吗？"));
    EXPECT_EQ(Query().sql("select count(*) as n from cl_ykczb where ykbh='1001'").open().integer("n"), 0);
    // The card left is 10012, so the delete matched the whole number and not its beginning.
    EXPECT_EQ(rowCount("cl_ykxxb"), 1);
}

TEST_F(FuelCardsTest, EscAfterATopUpClosesWithoutAsking) {
    TFormykxx cards;
    cards.show();
    addCard(cards, "1001", "500");
    TFormykczcx topUps;
    topUps.show();
    bool closedByEsc = false;
    WhenModal<TFormykcz>([&](TFormykcz* d) {
        // Typed with key events, so the fields count as edited by the user; the successful save
        // has to clear that state before Esc.
        QTest::keyClicks(d->findChild<QLineEdit*>("Edit1"), "1001");
        QTest::keyClick(d->findChild<QLineEdit*>("Edit1"), Qt::Key_Return);
        QTest::keyClicks(d->findChild<QLineEdit*>("Edit4"), "200");
        click(d, "BitBtn1");
        EXPECT_EQ(Prompt::lastText(), QStringLiteral("充值成功\n当前余额为：700"));
        QTest::keyClick(d, Qt::Key_Escape);
        closedByEsc = !d->isVisible();
        // If Esc did not close the dialog, this does, so the test ends with a failed check instead
        // of hanging in the modal loop.
        if (!closedByEsc) click(d, "BitBtn2");
    });
    click(&topUps, "bAdd");
    EXPECT_TRUE(closedByEsc);
    EXPECT_FALSE(Prompt::texts().contains(QStringLiteral("输入的内容还没有保存，确定要放弃吗？")));
    // The list behind shows the top-up.
    EXPECT_EQ(topUps.countText(), QStringLiteral("2"));
}

TEST_F(FuelCardsTest, TopUpRefusalsWriteNothing) {
    exec("insert into cl_ykxxb(ykbh,ykdw,Dqye) values('1001','中石化',500)");
    // A bare 0 gets its own message, while 0.00 and -50 share the one for amounts not above zero.
    // 5O ends in a letter and is no number. The last case has a valid amount but only the start of
    // 1001, which is not enough for a direct save.
    const struct {
        FuelCards::TopUp t;
        const char* message;
        const char* focus;
    } cases[] = {
        {{"", "", "100", ""}, "油卡编号不能为空！", "Edit1"},
        {{"1001", "", "", ""}, "本次充值金额不能为空！", "Edit4"},
        {{"1001", "", "0", ""}, "本次充值金额不能0！", "Edit4"},
        {{"1001", "", "0.00", ""}, "本次充值金额必须大于0！", "Edit4"},
        {{"1001", "", "-50", ""}, "本次充值金额必须大于0！", "Edit4"},
        {{"1001", "", "5O", ""}, "本次充值金额格式不对！", "Edit4"},
        {{"100", "", "50", ""}, "没有这张油卡，请重新输入油卡编号！", "Edit1"},   // the number exactly
    };
    for (const auto& c : cases) {
        // SaveTopUp returns nothing on success; a refusal carries the message and the name of the
        // field to go back to.
        const auto r = FuelCards::SaveTopUp(c.t);
        ASSERT_TRUE(r) << c.message;
        EXPECT_EQ(r->message, QString::fromUtf8(c.message));
        EXPECT_EQ(r->column, QString::fromLatin1(c.focus));
    }
    EXPECT_EQ(balance("1001"), 500);
    EXPECT_EQ(rowCount("cl_ykczb"), 0);
}

TEST_F(FuelCardsTest, TwoWorkstationsToppingUpOneCardAtOnceBothCount) {
    exec("insert into cl_ykxxb(ykbh,ykdw,Dqye) values('1001','中石化',500)");
    QString refused;
    // Worker 0 adds 1 and worker 1 adds 2, forty times each, over a connection of its own.
    const auto errors = RunOnConnections(mainParams(), 2, [&](const QString& conn, int i) {
        for (int n = 0; n < 40; ++n)
            if (const auto r = FuelCards::SaveTopUp({"1001", "", QString::number(i + 1), ""}, nullptr, conn))
                refused = r->message;
    });
    EXPECT_EQ(errors, (std::vector<QString>{{}, {}}));
    EXPECT_TRUE(refused.isEmpty()) << refused.toStdString();
    // 500 + 40 + 80 = 620. If one worker overwrote the other's balance, the total would fall
    // short.
    EXPECT_EQ(balance("1001"), 500 + 40 * 1 + 40 * 2);
    // Every row carries the balance it found: they chain from 500 to the final balance.
    Query q;
    // The amounts are positive, so the balance grows with every top-up and sorting by it restores
    // the order of saving, whichever worker came first.
    q.sql("select * from cl_ykczb order by czhje").open();
    double before = 500;
    for (q.first(); !q.eof(); q.next()) {
        // Two top-ups that started from the same balance would break the chain here, even if the
        // totals happened to agree.
        EXPECT_EQ(q.num("czqje"), before);
        EXPECT_EQ(q.num("czhje"), q.num("czqje") + q.num("czje"));
        before = q.num("czhje");
    }
    EXPECT_EQ(before, 620);
}

TEST_F(FuelCardsTest, TopUpListSearchesCardOrUnitAndTheDateRangeWithTheirSum) {
    exec("insert into cl_ykczb(ykbh,ykdw,czje,drq) values('1001','中石化',100,'2024-01-05 00:00:00')");
    exec("insert into cl_ykczb(ykbh,ykdw,czje,drq) values('1002','中石油',200,'2024-02-05 00:00:00')");
    exec("insert into cl_ykczb(ykbh,ykdw,czje,drq) values('2001','中石化',400,'2024-03-05 00:00:00')");
    TFormykczcx list;
    list.show();
    // The text matches the start of the card number or the unit: 100 finds 1001 and 1002 for 300,
    // 中石化 finds 100 + 400. The end date is included, so up to 2024-02-05 gives 300. No match shows
    // 0 in both texts, unlike an empty field.
    const struct {
        const char* text;
        const char* from;
        const char* to;
        const char* count;
        const char* sum;
    } cases[] = {
        {"", "", "", "3", "700"},         {"100", "", "", "2", "300"},          {"中石化", "", "", "2", "500"},
        {"", "", "2024-02-05", "2", "300"}, {"", "2024-02-01", "2024-03-04", "1", "200"},
        {"9", "", "", "0", "0"},
    };
    for (const auto& c : cases) {
        type(&list, "Edit1", QString::fromUtf8(c.text));
        type(&list, "Edit2", QString::fromUtf8(c.from));
        type(&list, "Edit3", QString::fromUtf8(c.to));
        click(&list, "bSearch");
        EXPECT_EQ(list.countText(), QString::fromLatin1(c.count)) << c.text << c.from << c.to;
        EXPECT_EQ(list.sumText(), QString::fromLatin1(c.sum)) << c.text << c.from << c.to;
    }
    // February has no 30th, so the search must answer with a prompt.
    type(&list, "Edit3", QStringLiteral("2024-02-30"));
    click(&list, "bSearch");
    EXPECT_FALSE(Prompt::lastText().isEmpty());
}

TEST_F(FuelCardsTest, WithoutTheModifyRightCardsAndTopUpsStayAsTheyAre) {
    exec("insert into cl_ykxxb(ykbh,Dqye) values('1001',500)");
    exec("insert into cl_ykczb(ykbh,czje) values('1001',500)");
    SessionModifyRight = QStringLiteral("无");
    TFormykxx cards;
    cards.show();
    TFormykczcx topUps;
    topUps.show();
    // No dialog handler or answer is prepared, because the refusal has to come before any dialog
    // or question opens.
    const struct {
        QWidget* window;
        const char* button;
    } cases[] = {{&cards, "bEdit"}, {&cards, "bDelete"}, {&topUps, "bDelete"}};
    for (const auto& c : cases) {
        Prompt::reset();
        click(c.window, c.button);
        EXPECT_EQ(Prompt::texts(), QStringList{QStringLiteral("您没有此权限！")}) << c.button;
    }
    EXPECT_EQ(rowCount("cl_ykxxb"), 1);
    EXPECT_EQ(rowCount("cl_ykczb"), 1);
    EXPECT_EQ(balance("1001"), 500);
}

}  // namespace

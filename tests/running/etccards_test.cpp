/*
 * Checks that an ETC card's balance follows its top-ups and payments, through edits, deletes and
 * two connections writing at once. The number returned by newCard() ties top-ups and payments to
 * the card, and their rows keep the balance before and after in qye and xye. A payment also writes
 * a cost row to cl_xhmxb, found by the payment's own number, while a top-up writes none. The
 * remaining tests cover list totals, refused input and the rule for deleting cards. The save
 * functions return nothing on success and a refusal otherwise.
 */
#include "core/formats.h"
#include "core/query.h"
#include "core/rights.h"
#include "core/session.h"
#include "running/etccards.h"
#include "support/concurrent.h"
#include "support/drive.h"
#include "support/testenv.h"

#include <algorithm>

using drive::column;
using drive::exec;
using drive::rowCount;
using Costs::Toll;

namespace {

class EtcCardsTest : public DbTest {
protected:
    // The session may see all fleets, so lists are unfiltered unless a test narrows them. The two
    // vehicles belong to different fleets, which lets tests tell a fleet filter or a changed plate
    // apart.
    void SetUp() override {
        DbTest::SetUp();
        SessionUserCode = QStringLiteral("op1");
        SessionFleet = kAllFleets;
        exec("insert into cl_cldab(Cphm,Sscd,Dqzt) values('浙A11111','一车队','可用')");
        exec("insert into cl_cldab(Cphm,Sscd,Dqzt) values('浙B22222','二车队','可用')");
    }

    // A new card through the card dialog's row; returns its own number.
    static QString newCard(const QString& etcbh, const QString& plate, const QString& opening) {
        // Filled in by InsertRecord(): djh goes in empty and the card gets its number on saving.
        QString number;
        const auto r = Master::InsertRecord(EtcCards::CardRecord(false),
                                            {{"etcbh", etcbh}, {"cphm", plate}, {"drq", "2024-03-05"},
                                             {"jsr", QStringLiteral("张三")}, {"ye", opening}, {"djh", QString()}},
                                            nullptr, &number);
        // EXPECT and not ASSERT, because ASSERT macros return without a value and so do not
        // compile in a function that returns one.
        EXPECT_FALSE(r) << (r ? r->message.toStdString() : "");
        return number;
    }
    // The result is dereferenced unchecked, so the card has to exist.
    static double balance(const QString& card) { return *Costs::EtcBalance(card); }
    // etcbh has to be the number of the given card, or the save is refused; a test whose card is
    // not E1 passes its own.
    static EtcCards::TopUp topUp(const QString& card, const QString& amount, const QString& etcbh = QStringLiteral("E1")) {
        return {card, etcbh, QStringLiteral("浙A11111"), amount, QStringLiteral("2024-03-06"),
                QStringLiteral("张三"), QStringLiteral("备注")};
    }
    // Serves card and cash tolls alike; a cash toll is built with an empty card number.
    static Toll pay(const QString& card, const QString& amount, const QString& etcbh = QStringLiteral("E1")) {
        Toll t;
        t.etcDjh = card;
        t.etcbh = etcbh;
        t.cphm = QStringLiteral("浙A11111");
        t.xhje = amount;
        t.drq = QStringLiteral("2024-03-07");
        t.jsr = QStringLiteral("张三");
        return t;
    }
    // Table and column names cannot be bound as parameters, so they are put into the text, while
    // the value is bound. With several matches the first row's iid is returned.
    static qint64 idOf(const char* table, const char* column, const QString& value) {
        return Query()
            .sql(QStringLiteral("select iid from %1 where %2= :v").arg(QString::fromLatin1(table), QString::fromLatin1(column)))
            .bind("v", value)
            .open()
            .integer("iid");
    }
    // The list of a search and the sum of one column over its rows.
    static double listedSum(Query& q, const char* field) {
        // Starts from the first row whatever the query's position, and leaves it at the end.
        double sum = 0;
        for (q.first(); !q.eof(); q.next()) sum += q.num(QString::fromLatin1(field));
        return sum;
    }
};

// The balance runs 50 + 100 = 150, - 30 = 120, - 45.5 = 74.5. Deleting the top-up gives 74.5 - 100
// = -25.5, and deleting the first payment -25.5 + 30 = 4.5.
TEST_F(EtcCardsTest, BalanceMovesRelativelyThroughTopUpsPaymentsAndTheirDeletes) {
    const QString card = newCard("E1", "浙A11111", "50");
    EXPECT_EQ(balance(card), 50);
    // newCard() passes no fleet; it is taken from the vehicle with that plate.
    EXPECT_EQ(Query().sql("select sscd from x_etcb").open().str("sscd"), QStringLiteral("一车队"));

    double after = 0;
    ASSERT_FALSE(EtcCards::SaveTopUp(topUp(card, "100"), &after));
    EXPECT_EQ(after, 150);
    Query row;
    row.sql("select * from x_etcczb").open();
    // djh in a top-up row is the card's number, which is how the delete below finds the row.
    EXPECT_EQ(QStringList({Fmt::number(row.num("qye")), Fmt::number(row.num("czje")), Fmt::number(row.num("xye")),
                           row.str("djh"), row.str("sscd")}),
              QStringList({"50", "100", "150", card, QStringLiteral("一车队")}));
    EXPECT_EQ(rowCount("cl_xhmxb"), 0);   // a top-up is no cost

    // Two payments outside a trip: no trip columns, one ledger row each.
    Costs::Saved first, second;
    // The returned number finds the payment in both tables: as zddjh in x_etcxhb and as djh in
    // cl_xhmxb.
    ASSERT_FALSE(Costs::SaveEtcToll(pay(card, "30"), false, &first));
    ASSERT_FALSE(Costs::SaveEtcToll(pay(card, "45.5"), false, &second));
    EXPECT_EQ(balance(card), 74.5);
    Query paid;
    paid.sql("select * from x_etcxhb where zddjh= :n").bind("n", second.number).open();
    // The second payment starts from 120, what the first one left of 150.
    EXPECT_EQ(paid.num("qye"), 120);
    EXPECT_EQ(paid.num("xye"), 74.5);
    EXPECT_TRUE(paid.value("wydjh").isNull());
    EXPECT_TRUE(paid.value("ysje").isNull());
    Query ledger;
    ledger.sql("select * from cl_xhmxb where djh= :n").bind("n", first.number).open();
    EXPECT_EQ(QStringList({ledger.str("fylb"), ledger.str("srbz"), Fmt::number(ledger.num("je"))}),
              QStringList({QStringLiteral("过路费ETC"), QStringLiteral("支出"), "30"}));

    // An edit rewrites the card but not its balance.
    const qint64 cardId = idOf("x_etcb", "djh", card);
    // 9999 is passed as balance to show that an edit ignores it. The fleet does change, since it
    // follows the new plate.
    ASSERT_FALSE(Master::UpdateRecord(EtcCards::CardRecord(true),
                                      {{"etcbh", "E1-新"}, {"cphm", "浙B22222"}, {"drq", "2024-04-01"}, {"jsr", "李四"},
                                       {"ye", "9999"}},
                                      cardId));
    EXPECT_EQ(balance(card), 74.5);
    EXPECT_EQ(Query().sql("select sscd from x_etcb").open().str("sscd"), QStringLiteral("二车队"));

    // The deletes reverse from whatever the balance is now.
    EtcCards::DeleteTopUp(idOf("x_etcczb", "djh", card));
    // The amount is taken off the current balance instead of restoring the stored 50, so the later
    // payments still count and the balance may fall below zero.
    EXPECT_EQ(balance(card), -25.5);
    // Deleting a payment gives its 30 back to the card and removes its ledger row; the second
    // payment stays.
    Costs::DeleteLine(Costs::Kind::Toll, idOf("x_etcxhb", "zddjh", first.number));
    EXPECT_EQ(balance(card), 4.5);
    EXPECT_EQ(Query().sql("select count(*) as n from cl_xhmxb where djh= :n").bind("n", first.number).open().integer("n"), 0);
    EXPECT_EQ(rowCount("x_etcczb"), 0);
    EXPECT_EQ(rowCount("x_etcxhb"), 1);
}

// The card numbers 1200 and 3400 are chosen so that 12 and 34 match a number but no plate. Top-ups
// of 100 and 250.5 make 350.5; a card payment of 30 and a cash toll of 12 make 42.
TEST_F(EtcCardsTest, TabTotalsEqualTheSumsOfTheRowsListed) {
    const QString a = newCard("1200", "浙A11111", "0");
    const QString b = newCard("3400", "浙B22222", "0");
    ASSERT_FALSE(EtcCards::SaveTopUp(topUp(a, "100", "1200")));
    EtcCards::TopUp later = topUp(b, "250.5", "3400");
    later.drq = QStringLiteral("2024-05-01");
    later.cphm = QStringLiteral("浙B22222");
    ASSERT_FALSE(EtcCards::SaveTopUp(later));
    ASSERT_FALSE(Costs::SaveEtcToll(pay(a, "30", "1200"), false));
    Toll cash = pay(QString(), "12");
    cash.cphm = QStringLiteral("浙B22222");
    ASSERT_FALSE(Costs::SaveCashToll(cash));

    const struct {
        const char* what;
        QStringList boxes;  // text, from, to, fleet
        int rows;
        double sum;
    } topUps[] = {
        {"everything", {"", "", "", kAllFleets}, 2, 350.5},
        {"number begins with 12", {"12", "", "", kAllFleets}, 1, 100},
        {"plate holds B2", {"B2", "", "", kAllFleets}, 1, 250.5},
        {"dates", {"", "2024-04-01", "2024-05-31", kAllFleets}, 1, 250.5},
        {"fleet box", {"", "", "", QStringLiteral("一车队")}, 1, 100},
    };
    for (const auto& c : topUps) {
        Query q;
        Search::Build(q, EtcCards::TopUpSearch(), c.boxes);
        q.open();
        EXPECT_EQ(q.rowCount(), c.rows) << c.what;
        // Compared exactly, which works because these amounts are whole or halves and have no
        // rounding error as doubles.
        EXPECT_EQ(listedSum(q, "czje"), c.sum) << c.what;
    }

    Query cards;
    Search::Build(cards, EtcCards::CardSearch(), {"34", kAllFleets});
    EXPECT_EQ(column(cards.open(), "etcbh"), QStringList({"3400"}));
    // An operator of one fleet sees his own, whatever the box says.
    SessionFleet = QStringLiteral("二车队");
    // The box asks for all fleets, yet just the card of 二车队 is listed: the session's fleet limits
    // the search.
    Search::Build(cards, EtcCards::CardSearch(), {"", kAllFleets});
    EXPECT_EQ(column(cards.open(), "etcbh"), QStringList({"3400"}));
    // Set back because the payment cases below expect rows of both fleets.
    SessionFleet = kAllFleets;

    const struct {
        const char* what;
        QStringList boxes;  // text, from, to, kind, fleet
        // With plateOnly the text is compared with plates alone: 12 finds the payment of card 1200
        // without it and nothing with it.
        bool plateOnly;
        int rows;
        double sum;
    } payments[] = {
        {"every payment", {"", "", "", QStringLiteral("所有"), kAllFleets}, false, 2, 42},
        {"card payments", {"", "", "", QStringLiteral("过路费ETC"), kAllFleets}, false, 1, 30},
        {"cash tab, cash only", {"", "", "", QStringLiteral("过路费现金"), kAllFleets}, true, 1, 12},
        {"the card number finds card payments", {"12", "", "", QStringLiteral("所有"), kAllFleets}, false, 1, 30},
        {"the cash tab searches plates alone", {"12", "", "", QStringLiteral("所有"), kAllFleets}, true, 0, 0},
    };
    for (const auto& c : payments) {
        Query q;
        // Runs the query itself, unlike Search::Build(), after which the caller opens it.
        EtcCards::OpenPayments(q, c.boxes, c.plateOnly);
        EXPECT_EQ(q.rowCount(), c.rows) << c.what;
        EXPECT_EQ(listedSum(q, "xhje"), c.sum) << c.what;
    }
}

TEST_F(EtcCardsTest, CashTollTouchesNoCardAndAmountsMustBePositive) {
    const QString card = newCard("E1", "浙A11111", "80");
    Costs::Saved cash;
    // Neither a card nor a card number is given, so the stored row has 0 for the balance before
    // and after.
    Toll t = pay(QString(), "20");
    t.etcbh.clear();
    ASSERT_FALSE(Costs::SaveCashToll(t, &cash));
    Query row;
    row.sql("select * from x_etcxhb").open();
    EXPECT_EQ(QStringList({row.str("etcbh"), row.str("djh"), Fmt::number(row.num("qye")), Fmt::number(row.num("xye")),
                           row.str("fylb")}),
              QStringList({"", "", "0", "0", QStringLiteral("过路费现金")}));
    Costs::DeleteLine(Costs::Kind::Toll, row.integer("iid"));
    // Deleting a cash toll must not pay its 20 into a card.
    EXPECT_EQ(balance(card), 80);
    EXPECT_EQ(rowCount("cl_xhmxb"), 0);

    const struct {
        const char* what;
        // The saves are stored as functions and run in the loop below. They capture card by
        // reference, which holds because the loop runs in the same scope.
        std::function<std::optional<Master::Refusal>()> save;
        const char* message;
    } refused[] = {
        {"top-up of 0", [&] { return EtcCards::SaveTopUp(topUp(card, "0")); }, "本次充值金额必须大于0！"},
        {"negative top-up", [&] { return EtcCards::SaveTopUp(topUp(card, "-5")); }, "本次充值金额必须大于0！"},
        {"top-up no number", [&] { return EtcCards::SaveTopUp(topUp(card, "5元")); }, "本次充值金额格式不对！"},
        {"top-up empty", [&] { return EtcCards::SaveTopUp(topUp(card, "")); }, "本次充值金额不能为空！"},
        {"no card picked", [&] { return EtcCards::SaveTopUp(topUp(QString(), "5")); }, "车牌号码不能为空！"},
        {"a card gone", [&] { return EtcCards::SaveTopUp(topUp("ET000", "5")); }, "没有这张ETC卡，请重新查找ETC编号！"},
        {"top-up number typed over", [&] { return EtcCards::SaveTopUp(topUp(card, "5", "E7")); },
         "ETC编号“E7”不是查找到的ETC卡（E1），请点“>>>”重新查找ETC卡！"},
        {"payment number typed over", [&] { return Costs::SaveEtcToll(pay(card, "5", "E7"), true); },
         "ETC编号“E7”不是查找到的ETC卡（E1），请点“>>>”重新查找ETC卡！"},
        {"bad date", [&] {
             EtcCards::TopUp u = topUp(card, "5");
             u.drq = QStringLiteral("2024-13-01");
             return EtcCards::SaveTopUp(u);
         }, "充值日期格式不对！"},
        {"payment of 0", [&] { return Costs::SaveEtcToll(pay(card, "0"), true); }, "本次消费金额必须大于0！"},
        {"negative cash", [&] { return Costs::SaveCashToll(pay(QString(), "-3")); }, "本次消费金额必须大于0！"},
    };
    // The typed ETC number is checked against the picked card: E7 typed over E1 is refused instead
    // of charging either card. Zero and negative amounts share one message, while empty text and
    // text that is no number have their own.
    for (const auto& c : refused) {
        const auto r = c.save();
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->message, QString::fromUtf8(c.message)) << c.what;
    }
    // Not one of the refused saves may have moved the balance or left a row behind.
    EXPECT_EQ(balance(card), 80);
    EXPECT_EQ(rowCount("x_etcczb") + rowCount("x_etcxhb") + rowCount("cl_xhmxb"), 0);
}

TEST_F(EtcCardsTest, ACardWithTopUpsOrPaymentsCannotBeDeleted) {
    const QString used = newCard("E1", "浙A11111", "0");
    // Opened with 50 and never topped up, so its refusal can come from the payment alone.
    const QString paidOnly = newCard("E2", "浙A11111", "50");
    const QString unused = newCard("E3", "浙A11111", "0");
    ASSERT_FALSE(EtcCards::SaveTopUp(topUp(used, "10")));
    ASSERT_FALSE(Costs::SaveEtcToll(pay(paidOnly, "10", "E2"), false));
    for (const QString& card : {used, paidOnly}) {
        const auto r = EtcCards::DeleteCard(idOf("x_etcb", "djh", card));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->message, QStringLiteral("这张ETC卡已有充值或消费记录，不能删除！"));
    }
    // A card without top-ups or payments can be deleted, and the two refused ones must still be
    // there.
    EXPECT_FALSE(EtcCards::DeleteCard(idOf("x_etcb", "djh", unused)));
    Query left;
    left.sql("select etcbh from x_etcb order by etcbh").open();
    EXPECT_EQ(column(left, "etcbh"), QStringList({"E1", "E2"}));
}

TEST_F(EtcCardsTest, TwoWorkstationsPayingAndToppingUpOneCardAtOnceLoseNothing) {
    const QString card = newCard("E1", "浙A11111", "100");
    // Each worker uses its own connection, passed on as conn: worker 0 pays 1 ten times while
    // worker 1 tops up 5 ten times. A save that read the balance and wrote back a sum of its own
    // could overwrite the other's change.
    const auto errors = RunOnConnections(mainParams(), 2, [&](const QString& conn, int i) {
        for (int n = 0; n < 10; ++n) {
            const auto r = i == 0 ? Costs::SaveEtcToll(pay(card, "1"), false, nullptr, conn)
                                  : EtcCards::SaveTopUp(topUp(card, "5"), nullptr, conn);
            EXPECT_FALSE(r) << (r ? r->message.toStdString() : "");
        }
    });
    // One entry per worker; an empty string means that it ended without an error.
    EXPECT_EQ(errors, (std::vector<QString>{{}, {}}));
    EXPECT_EQ(balance(card), 100 - 10 + 50);
    // Every row saw the balance the one before it left.
    Query q;
    q.sql("select qye, xye from x_etcczb union all select qye, xye from x_etcxhb").open();
    QList<double> befores, afters;
    for (q.first(); !q.eof(); q.next()) {
        befores << q.num("qye");
        afters << q.num("xye");
    }
    // The union has no order in time, so both lists are sorted before they are compared.
    std::sort(befores.begin(), befores.end());
    std::sort(afters.begin(), afters.end());
    // In an unbroken chain each balance after is the next row's balance before, except the opening
    // 100 and the final 140. For 100 to 99 to 104 the lists are {100, 99} and {99, 104}; without
    // the two ends both are {99}. removeOne() takes out a single value, so a balance that comes up
    // again on the way stays in both lists.
    befores.removeOne(100);
    afters.removeOne(140);
    EXPECT_EQ(befores, afters);
}

}  // namespace

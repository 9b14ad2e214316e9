/*
 * Saves, edits and deletes customer debts and their repayments against the test database, then
 * checks the rows left in x_khqkmxb, x_hkb and x_zyb. The two amounts followed are yhkje, repaid
 * so far, and whkje, still owed; adding or deleting a repayment has to move both. A broken
 * business rule comes back as a refusal with a message, while text that cannot be read arrives as
 * InputError. A Query shows the row as it was when opened, so tests read the debt again after a
 * change.
 */
#include "core/formats.h"
#include "core/ui/guard.h"
#include "core/numbering.h"
#include "core/session.h"
#include "finance/debts.h"
#include "support/concurrent.h"
#include "support/drive.h"
#include "support/testenv.h"

#include <QThread>

namespace {

using drive::rowCount;

class DebtsTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // No save here is given a user, yet the debt's czy is later expected to be op1, so the
        // session is where the operator comes from.
        SessionUserCode = QStringLiteral("op1");
    }
    // A registration that passes the checks as long as name and amount do, so a test can spoil one
    // field and know that this field caused the refusal.
    static Master::Texts debtFields(const QString& name, const QString& amount, const QString& phone = "139",
                                    const QString& date = "2024-03-01") {
        return {{"sddh", "S1"}, {"khmc", name}, {"lxdh", phone}, {"sfzh", "620"}, {"zy", "借款"},
                {"qkje", amount}, {"yghrq", "2024-06-30"}, {"djrq", date}};
    }
    static QString addDebt(const Master::Texts& f) {
        QString no;
        // nullopt in place of a row id makes this an insert; the edits below pass the debt's iid
        // instead. Callers go on with the number handed back through no.
        const auto refusal = Debts::SaveDebt(f, NewDebtNo(), std::nullopt, &no);
        // The streamed message is evaluated only when the expectation fails, which is when refusal
        // holds a value, so an empty one is not dereferenced.
        EXPECT_FALSE(refusal) << refusal->message.toStdString();
        return no;
    }
    static Query debt(const QString& no) {
        Query q;
        q.sql("select * from x_khqkmxb where zddh= :n").bind("n", no).open();
        return q;
    }
    // The repayment dialog's fields as it fills them from the debt.
    static Master::Texts repayment(const QString& debtNo, const QString& amount, const QString& date = "2024-03-10") {
        // The debt must already be stored, since name, phone and sfzh are copied from its row.
        const Query d = debt(debtNo);
        return {{"qkdh", debtNo}, {"khmc", d.str("khmc")}, {"lxdh", d.str("lxdh")}, {"sfzh", d.str("sfzh")},
                {"zy", "还款"},    {"hkje", amount},         {"djrq", date}};
    }
    static QString repay(const QString& debtNo, const QString& amount, const QString& date = "2024-03-10") {
        QString no;
        EXPECT_FALSE(Debts::SaveRepayment(repayment(debtNo, amount, date), NewRepaymentNo(), &no));
        return no;
    }
    static QStringList listed(Debts::State state) {
        Query q;
        // The three empty texts set no limit, so the state alone decides what is listed.
        Debts::OpenDebts(q, {"", "", "", state});
        return drive::column(q, "zddh");
    }
};

TEST_F(DebtsTest, RegistrationChecksInOrderAndWritesNothingOnRefusal) {
    const struct {
        const char* column;
        const char* text;
        const char* message;   // empty: InputError
    } cases[] = {
        {"khmc", "", "客户名称不能为空！"}, {"qkje", "", "欠款金额不能为空！"}, {"yghrq", "", "应归还日期不能为空！"},
        {"qkje", "0", "欠款金额不能为零！"}, {"qkje", "-0.0", "欠款金额不能为零！"}, {"qkje", "abc", ""},
        {"yghrq", "2024-02-30", ""},        {"djrq", "", ""},
    };
    // Each case spoils one field. "-0.0" is refused like "0", so the value counts and not its
    // spelling; "2024-02-30" is well formed but no calendar day. An empty yghrq is a refusal, an
    // empty djrq an InputError.
    for (const auto& c : cases) {
        Master::Texts f = debtFields("张三", "100");
        f[c.column] = QString::fromUtf8(c.text);
        try {
            const auto refusal = Debts::SaveDebt(f, NewDebtNo());
            // Fatal, because the next line dereferences the refusal; it also catches an InputError
            // case that returns normally.
            ASSERT_TRUE(refusal) << c.column;
            EXPECT_EQ(refusal->message, QString::fromUtf8(c.message));
        } catch (const InputError&) {
            EXPECT_STREQ(c.message, "") << c.column;
        }
    }
    // Counted once after the loop: the cases share the tables, so a row left by one of them would
    // still show here. The memo must not be stored either.
    EXPECT_EQ(rowCount("x_khqkmxb"), 0);
    EXPECT_EQ(rowCount("x_zyb"), 0);
}

TEST_F(DebtsTest, RepaymentsKeepRepaidAndOwedAmountsThroughAddsAndDeletes) {
    const QString no = addDebt(debtFields("张三", "100"));
    Query d = debt(no);
    EXPECT_EQ(no.left(2), "QK");
    // A debt without repayments has a null repaid amount, not 0.
    EXPECT_TRUE(d.isNull("yhkje"));
    EXPECT_DOUBLE_EQ(d.num("whkje"), 100);
    EXPECT_EQ(d.str("czy"), "op1");
    EXPECT_EQ(listed(Debts::State::Unpaid), QStringList{no});
    EXPECT_TRUE(listed(Debts::State::Paid).isEmpty());

    const QString r30 = repay(no, "30");
    repay(no, "20");
    d = debt(no);
    EXPECT_DOUBLE_EQ(d.num("yhkje"), 50);
    EXPECT_DOUBLE_EQ(d.num("whkje"), 50);
    EXPECT_DOUBLE_EQ(Debts::RepaidSum(no), 50);
    Query r;
    Debts::OpenRepayments(r, no);
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.str("qkdh"), no);
    EXPECT_EQ(r.str("khmc"), "张三");
    EXPECT_EQ(r.str("sfzh"), "620");

    // A debt with repayments is not edited.
    const auto refusal = Debts::SaveDebt(debtFields("张三", "80"), no, d.integer("iid"));
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->message, "存在还款记录了，不能修改了！");
    // Read afresh, because d was opened before the refused save and would show 100 either way.
    EXPECT_DOUBLE_EQ(debt(no).num("qkje"), 100);

    Debts::DeleteRepayment(r30);
    d = debt(no);
    // 50 repaid less the deleted 30 leaves 20, and 100 - 20 = 80 is owed again.
    EXPECT_DOUBLE_EQ(d.num("yhkje"), 20);
    EXPECT_DOUBLE_EQ(d.num("whkje"), 80);
    // Reopened so that r stands on the one repayment left, the 20 whose number was not kept.
    Debts::OpenRepayments(r, no);
    Debts::DeleteRepayment(r.str("zddh"));
    d = debt(no);
    // With its last repayment gone the debt has 0 repaid, not the null it started with.
    EXPECT_FALSE(d.isNull("yhkje"));
    EXPECT_DOUBLE_EQ(d.num("yhkje"), 0);
    EXPECT_DOUBLE_EQ(d.num("whkje"), 100);

    // Repaid exactly, then overpaid: listed as paid.
    repay(no, "100");
    EXPECT_EQ(listed(Debts::State::Paid), QStringList{no});
    repay(no, "0");   // a repayment of 0 is stored
    repay(no, "15");
    // Repaid is 100 + 0 + 15 = 115, so 100 - 115 = -15: the owed amount is not held at zero, and
    // Paid covers zero and below.
    EXPECT_DOUBLE_EQ(debt(no).num("whkje"), -15);
    EXPECT_EQ(listed(Debts::State::Paid), QStringList{no});
    EXPECT_EQ(rowCount("x_hkb"), 3);

    // Deleting the debt deletes its repayments, and no other debt's.
    const QString other = addDebt(debtFields("李四", "60"));
    repay(other, "10");
    // Repayments refer to their debt by its number in qkdh. Of the four stored, three belong to
    // this debt and one to the other.
    Debts::DeleteDebt(debt(no).integer("iid"), no);
    EXPECT_EQ(rowCount("x_khqkmxb"), 1);
    EXPECT_EQ(rowCount("x_hkb"), 1);
}

TEST_F(DebtsTest, EditKeepsNumberAndRowAndANegativeDebtIsPaid) {
    const QString no = addDebt(debtFields("张三", "100"));
    const QString second = addDebt(debtFields("张三", "-30"));
    // The last five characters are a counter, and this is the second debt registered.
    EXPECT_EQ(second.right(5), "00002");
    const qint64 iid = debt(no).integer("iid");
    Master::Texts f = debtFields("张三丰", "120", "138");
    EXPECT_FALSE(Debts::SaveDebt(f, no, iid));
    Query d = debt(no);
    EXPECT_EQ(d.integer("iid"), iid);
    EXPECT_EQ(d.str("khmc"), "张三丰");
    EXPECT_DOUBLE_EQ(d.num("whkje"), 120);
    EXPECT_EQ(rowCount("x_khqkmxb"), 2);
    // The -30 debt counts as paid without a single repayment.
    EXPECT_EQ(listed(Debts::State::Paid), QStringList{second});
    EXPECT_EQ(rowCount("x_zyb"), 1);   // the memo stored once
}

TEST_F(DebtsTest, RepaymentRefusalsWriteNothing) {
    const QString no = addDebt(debtFields("张三", "100"));
    // Valid as it stands; each case starts from a fresh copy, so earlier spoiled fields do not
    // carry over.
    const Master::Texts base{{"qkdh", no}, {"khmc", "张三"}, {"hkje", "10"}, {"djrq", "2024-03-10"}};
    Master::Texts f = base;
    f["qkdh"] = "";
    EXPECT_EQ(Debts::SaveRepayment(f, NewRepaymentNo())->message, "欠款单号不能为空！");
    f = base;
    f["khmc"] = "";
    EXPECT_EQ(Debts::SaveRepayment(f, NewRepaymentNo())->message, "客户名称单号不能为空！");
    f = base;
    f["hkje"] = "";
    EXPECT_THROW(Debts::SaveRepayment(f, NewRepaymentNo()), InputError);
    f = base;
    f["qkdh"] = "QK999";   // the debt was deleted meanwhile
    // The fields themselves pass the checks, so the failure comes as DbError and not as a refusal.
    EXPECT_THROW(Debts::SaveRepayment(f, NewRepaymentNo()), DbError);
    EXPECT_EQ(rowCount("x_hkb"), 0);
    // Still null, so the failed save did not touch the existing debt.
    EXPECT_TRUE(debt(no).isNull("yhkje"));
}

// Two workstations repaying the same debt at the same time: the second one's save runs while
// the first one's transaction is still open, and both repayments count.
TEST_F(DebtsTest, RepaymentsSavedAtOnceBothCount) {
    const QString no = addDebt(debtFields("张三", "1000"));
    // Both sets of fields are read before either save, so neither knows of the other's amount.
    const Master::Texts first = repayment(no, "1");
    const Master::Texts second = repayment(no, "2");
    const QString base = NewRepaymentNo().left(11);   // two workstations, two numbers
    // Each callback gets the connection name its save must run on. What goes wrong in the second
    // save is returned as text.
    const QString error = RunSecondWhileFirstOpen(
        mainParams(), [&](const QString& ws) { ASSERT_FALSE(Debts::SaveRepayment(first, base + "00001", nullptr, ws)); },
        [&](const QString& ws) { Debts::SaveRepayment(second, base + "00002", nullptr, ws); });
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(rowCount("x_hkb"), 2);
    const Query d = debt(no);
    // 1 + 2 = 3. A save that worked from a total read before the other's commit would leave only
    // its own 1 or 2.
    EXPECT_DOUBLE_EQ(d.num("yhkje"), 3);
    EXPECT_DOUBLE_EQ(d.num("whkje"), 997);
}

TEST_F(DebtsTest, BalancesSubtractEachNameAndPhoneOwnRepaymentsInTheRange) {
    const QString a1 = addDebt(debtFields("张三", "100", "139"));
    addDebt(debtFields("张三", "50", "139"));
    const QString a3 = addDebt(debtFields("张三", "70", "138"));   // the same name, another phone
    const QString b = addDebt(debtFields("李四", "40", "137"));
    const QString c = addDebt(debtFields("王五", "90", "136", "2024-01-01"));   // before the range
    repay(a1, "30");
    repay(a1, "20");
    repay(a3, "5");
    repay(b, "40");
    repay(b, "8", "2024-05-01");   // after the range: does not count
    repay(c, "9");                 // in the range, but the debt is not: not listed
    Query q;
    Debts::OpenBalances(q, {"", "2024-03-01", "2024-03-31"});
    QStringList got;
    for (q.first(); !q.eof(); q.next()) got << q.str("khmc") + "|" + q.str("lxdh") + "|" + Fmt::number(q.num("yqkje"));
    got.sort();   // the order of names follows the database's collation
    // 张三 with 139 owes 100 + 50 - 30 - 20 = 100, with 138 it is 70 - 5 = 65. 李四 comes to 40 - 40 =
    // 0 and is listed all the same.
    EXPECT_EQ(got, (QStringList{"张三|138|65", "张三|139|100", "李四|137|0"}));
    EXPECT_DOUBLE_EQ(Finance::SumOf(q, "yqkje"), 165);

    Debts::OpenBalances(q, {"张", "", ""});
    EXPECT_EQ(q.rowCount(), 2);
    // Without a start date the January debt of 王五 joins the three groups above.
    Debts::OpenBalances(q, {"", "", "2024-03-31"});
    EXPECT_EQ(q.rowCount(), 4);
    EXPECT_THROW(Debts::OpenBalances(q, {"", "2024-3-", ""}), InputError);
    // The date is rejected before the query is replaced, so the four rows stay.
    EXPECT_EQ(q.rowCount(), 4);
}

}  // namespace

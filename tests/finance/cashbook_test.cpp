/*
 * Runs the cash book against a test database: entries go in through Cashbook::Save and are checked
 * through raw queries, the filtered list and the totals. A save can end in three ways, which the
 * tests keep apart: no refusal and a row written, a refusal with a message for a missing field, or
 * a thrown InputError for a value that does not read or fit. Saving also feeds two side lists, the
 * payment methods and the memo texts, so a refused entry must leave those untouched as well.
 */
#include "core/ui/guard.h"
#include "core/numbering.h"
#include "core/session.h"
#include "finance/cashbook.h"
#include "finance/memotexts.h"
#include "support/drive.h"
#include "support/testenv.h"

namespace {

using drive::rowCount;

class CashbookTest : public DbTest {
protected:
    // The base set-up runs first; the user code set after it is the one the saved rows carry in
    // czy.
    void SetUp() override {
        DbTest::SetUp();
        SessionUserCode = QStringLiteral("op1");
        SessionUserId = QStringLiteral("001");
    }
    // Saves an entry that is expected to pass and returns the number it was stored under, which
    // may differ from the one proposed. The fixed sgdh and lxdh let a test check that these fields
    // reach the row.
    static QString save(Cashbook::Kind kind, const QString& memo, const QString& amount, const QString& date,
                        const QString& name = {}, const QString& method = QStringLiteral("现金")) {
        QString number;
        const auto refusal = Cashbook::Save(kind,
                                            {{"zy", memo}, {"hkje", amount}, {"djrq", date}, {"khmc", name},
                                             {"skfs", method}, {"sgdh", "S1"}, {"lxdh", "139"}},
                                            NewFinanceNo(), &number);
        // The message is read just when the check fails, so an empty refusal is not dereferenced.
        EXPECT_FALSE(refusal) << refusal->message.toStdString();
        return number;
    }
};

TEST_F(CashbookTest, SaveRefusesMissingFieldsAndUnreadableValuesWritingNothing) {
    struct Case {
        Cashbook::Kind kind;
        QString memo, amount, date;
        QString message;   // empty: an InputError is expected
    };
    const Case cases[] = {
        {Cashbook::Kind::Receipt, "", "10", "2024-03-01", "摘要不能为空！"},
        {Cashbook::Kind::Receipt, "运费", "10", " ", "登记日期不能为空！"},
        {Cashbook::Kind::Receipt, "运费", "", "2024-03-01", "收入金额不能为空！"},
        {Cashbook::Kind::Payment, "油费", "", "2024-03-01", "支出金额不能为空！"},
        {Cashbook::Kind::Payment, "油费", "1.2.3", "2024-03-01", ""},
        {Cashbook::Kind::Payment, "油费", "5", "2024-02-30", ""},
    };
    for (const Case& c : cases) {
        bool inputError = false;
        try {
            // The method 新方式 is new to the list, so a case that stored it before being turned down
            // would show up in dd_fzb below.
            const auto refusal =
                Cashbook::Save(c.kind, {{"zy", c.memo}, {"hkje", c.amount}, {"djrq", c.date}, {"skfs", "新方式"}},
                               NewFinanceNo());
            ASSERT_TRUE(refusal);
            EXPECT_EQ(refusal->message, c.message);
        } catch (const InputError&) {
            inputError = true;
        }
        // Missing fields come back as refusals, while 1.2.3 and 30 February throw; a case that
        // ends the other way fails here.
        EXPECT_EQ(inputError, c.message.isEmpty()) << c.amount.toStdString();
    }
    // Texts longer than their columns are refused on both databases alike.
    try {
        Cashbook::Save(Cashbook::Kind::Receipt,
                       {{"zy", QString(256, QChar(0x8fd0))}, {"hkje", "1"}, {"djrq", "2024-03-01"}}, NewFinanceNo());
        ADD_FAILURE();
    } catch (const InputError& e) {
        EXPECT_EQ(e.message, "摘要不能超过255个字！");
    }
    EXPECT_EQ(rowCount("dd_hkb"), 0);
    EXPECT_EQ(rowCount("dd_fzb"), 0);
    EXPECT_EQ(rowCount("x_zyb"), 0);
}

// Follows four entries through the row, the list and the totals. For March the receipts are 100 +
// 50.5 = 150.5 and the payments 30, so the balance is 120.5; the 7 of 1 April stays out.
TEST_F(CashbookTest, RowsCarryTheirKindAndTotalsFollowAddAndDelete) {
    const QString first = save(Cashbook::Kind::Receipt, "运费", "100", "2024-03-01", "甘肃物流");
    save(Cashbook::Kind::Receipt, "运费", "50.5", "2024-03-31", "");
    save(Cashbook::Kind::Receipt, "运费", "7", "2024-04-01", "甘肃物流");   // after the range
    save(Cashbook::Kind::Payment, "油费", "30", "2024-03-15", "张三");

    Query row;
    row.sql("select * from dd_hkb where zddh= :n").bind("n", first).open();
    EXPECT_EQ(first.left(2), "CW");
    EXPECT_EQ(row.str("bz"), "应收款");
    EXPECT_EQ(row.str("khbh"), "甘肃物流");
    EXPECT_EQ(row.str("czy"), "op1");
    EXPECT_EQ(row.str("sgdh"), "S1");
    EXPECT_EQ(row.str("lxdh"), "139");
    // Null and empty text are checked apart: qkdh must hold an empty text.
    EXPECT_FALSE(row.isNull("qkdh"));
    EXPECT_EQ(row.str("qkdh"), "");
    EXPECT_EQ(row.str("bzsm"), "");
    EXPECT_EQ(row.date("djrq"), QDate(2024, 3, 1));

    // The last day of the range is included; an empty name includes rows without one.
    const Cashbook::Filter march{"", "2024-03-01", "2024-03-31"};
    Cashbook::Totals t = Cashbook::TotalsOf(march);
    EXPECT_DOUBLE_EQ(t.receipts, 150.5);
    EXPECT_DOUBLE_EQ(t.payments, 30);
    EXPECT_DOUBLE_EQ(t.balance(), 120.5);
    Query list;
    Cashbook::OpenList(list, Cashbook::Kind::Receipt, march);
    EXPECT_EQ(list.rowCount(), 2);
    Cashbook::OpenList(list, Cashbook::Kind::Payment, {"", "", ""});   // open range: every date
    EXPECT_EQ(drive::column(list, "khmc"), QStringList{"张三"});
    // The name matches any part of it.
    EXPECT_DOUBLE_EQ(Cashbook::TotalsOf({"物流", "", ""}).receipts, 107);

    // The list was last opened on the payments, so the row deleted here is the 30.
    list.first();
    Cashbook::Delete(list.integer("iid"));
    t = Cashbook::TotalsOf(march);
    EXPECT_DOUBLE_EQ(t.payments, 0);
    EXPECT_DOUBLE_EQ(t.balance(), 150.5);
    // Payments above the receipts give a negative balance; no rows give 0.
    save(Cashbook::Kind::Payment, "油费", "200.25", "2024-03-02");
    EXPECT_DOUBLE_EQ(Cashbook::TotalsOf(march).balance(), -49.75);
    EXPECT_DOUBLE_EQ(Cashbook::TotalsOf({"无此客户", "", ""}).balance(), 0);
}

// The filter dates must be read before the open list is given up: the throw leaves the row of the
// first OpenList in place.
TEST_F(CashbookTest, BadFilterDateKeepsTheShownList) {
    save(Cashbook::Kind::Receipt, "运费", "100", "2024-03-01");
    Query list;
    Cashbook::OpenList(list, Cashbook::Kind::Receipt, {"", "", ""});
    EXPECT_THROW(Cashbook::OpenList(list, Cashbook::Kind::Receipt, {"", "2024-13-01", ""}), InputError);
    EXPECT_EQ(list.rowCount(), 1);
}

// Both kinds share one memo list and one method list: 运费 and 转账 are used by a receipt and a
// payment yet stored once. An empty method saves the row but adds nothing to the list.
TEST_F(CashbookTest, MethodsAndMemosAreRememberedOnce) {
    save(Cashbook::Kind::Receipt, "运费", "1", "2024-03-01", "", "转账");
    save(Cashbook::Kind::Payment, "运费", "2", "2024-03-01", "", "转账");
    save(Cashbook::Kind::Receipt, "装卸费", "3", "2024-03-01", "", "");
    EXPECT_TRUE(Cashbook::Save(Cashbook::Kind::Receipt, {{"zy", ""}, {"hkje", "4"}, {"djrq", "2024-03-01"},
                                                         {"skfs", "支票"}},
                               NewFinanceNo()));   // refused: no memo, no method stored
    EXPECT_EQ(Cashbook::Methods(), (QStringList{"转账"}));
    Query q;
    q.sql("select zymc from x_zyb order by zymc").open();
    EXPECT_EQ(drive::column(q, "zymc"), (QStringList{"装卸费", "运费"}));
    q.sql("select skfs from dd_hkb where hkje= 3").open();
    EXPECT_FALSE(q.isNull("skfs"));
    EXPECT_EQ(q.str("skfs"), "");

    Cashbook::DeleteMethod("支票");   // not in the list: nothing happens
    EXPECT_EQ(Cashbook::Methods().size(), 1);
    Cashbook::DeleteMethod("转账");
    EXPECT_TRUE(Cashbook::Methods().isEmpty());
}

// Both entries propose the same number; the first save takes it, the second gets another and both
// rows are kept. A caller must therefore go by the number handed back, not the one it proposed.
TEST_F(CashbookTest, NumberTakenMeanwhileIsReplacedByTheNextFreeOne) {
    const QString shown = NewFinanceNo();
    QString other, mine;
    Cashbook::Save(Cashbook::Kind::Receipt, {{"zy", "a"}, {"hkje", "1"}, {"djrq", "2024-03-01"}}, shown, &other);
    Cashbook::Save(Cashbook::Kind::Receipt, {{"zy", "b"}, {"hkje", "2"}, {"djrq", "2024-03-01"}}, shown, &mine);
    EXPECT_EQ(other, shown);
    EXPECT_NE(mine, shown);
    EXPECT_EQ(rowCount("dd_hkb"), 2);
}

// The memo lookup: the debt dialogs match the beginning, the receipt dialogs any part.
TEST_F(CashbookTest, MemoLookupMatchesByPrefixOrContains) {
    // Four calls leave two rows: the repeated 运费 and the empty text add nothing.
    MemoTexts::store("运费");
    MemoTexts::store("运费补差");
    MemoTexts::store("运费");
    MemoTexts::store("");
    EXPECT_EQ(rowCount("x_zyb"), 2);
    struct Case {
        QString text;
        Master::Match match;
        QStringList found;
    };
    // 补 tells the modes apart: it stands inside 运费补差, so Contains finds it and Prefix does not. An
    // empty text lists both memos.
    const Case cases[] = {
        {"运", Master::Match::Prefix, {"运费", "运费补差"}},
        {"运费补", Master::Match::Prefix, {"运费补差"}},
        {"补", Master::Match::Prefix, {}},
        {"补", Master::Match::Contains, {"运费补差"}},
        {"", Master::Match::Prefix, {"运费", "运费补差"}},
    };
    Query qzy;
    for (const Case& c : cases) {
        MemoTexts::find(qzy, c.text, c.match);
        EXPECT_EQ(drive::column(qzy, "zymc"), c.found) << c.text.toStdString();
    }
    MemoTexts::find(qzy, "运费补", Master::Match::Prefix);
    // The query stands on its first row after find, so iid belongs to 运费补差, the sole match.
    MemoTexts::remove(qzy.integer("iid"));
    MemoTexts::find(qzy, "运", Master::Match::Prefix);
    EXPECT_EQ(drive::column(qzy, "zymc"), QStringList{"运费"});
}

}  // namespace

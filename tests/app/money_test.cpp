// Money stays exact at its scale through the sequences clerks run every day, on both
// databases: each ends in an exact stored value and the text the windows show for it.
#include "core/documents.h"
#include "core/formats.h"
#include "core/inputerror.h"
#include "core/money.h"
#include "core/numbering.h"
#include "core/query.h"
#include "core/rights.h"
#include "core/session.h"
#include "core/tablewrite.h"
#include "finance/cashbook.h"
#include "finance/debts.h"
#include "finance/invoices.h"
#include "masterdata/fuelcards.h"
#include "running/etccards.h"
#include "running/fuelimport.h"
#include "support/drive.h"
#include "support/testenv.h"
#include "transport/tripcosts.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <xlsxwriter.h>

namespace {

using drive::exec;

// The tests run money through saves, debits and top-ups, then compare what the database holds with
// an exact literal or an exact refusal message. SetUp supplies the session and the one vehicle the
// tolls name, and the static helpers build the repeated calls. The first test takes a table of
// sequences, runs each and reads one stored row back. The second test starts from balances close
// to the limit and checks that refused saves change nothing. Within a test, cases share one
// database and run in table order, so each has to use its own keys or allow for earlier rows.
class MoneySequences : public DbTest {
protected:
    // The base SetUp goes first because exec needs the database it prepares. The plate 浙A12345
    // inserted here is the one toll() and the ETC cards refer to, so changing it means changing
    // them too.
    void SetUp() override {
        DbTest::SetUp();
        SessionUserCode = QStringLiteral("admin");
        SessionModifyRight = QStringLiteral("有");
        exec("insert into cl_cldab(Cphm,Sscd,Dqzt) values('浙A12345','一车队','可用')");
    }
    // Expects the debit to be accepted and prints the refusal text if it is not. EXPECT does not
    // stop the run, so a long loop of debits goes on and the stored balance is still compared at
    // the end.
    static void debit(const char* card, double amount) {
        const auto refused = FuelCards::DebitCard(QString::fromUtf8(card), amount, nullptr);
        EXPECT_FALSE(refused) << card << " " << amount << ": " << refused.value_or(QString()).toStdString();
    }
    // The amount stays text, as typed, so no binary rounding enters before the save reads it. With
    // an empty trip number the trip member keeps its default and the toll belongs to no trip.
    static TripCosts::Toll toll(const char* amount, const char* trip = "") {
        TripCosts::Toll t;
        t.cphm = QStringLiteral("浙A12345");
        t.xhje = QString::fromUtf8(amount);
        t.drq = QStringLiteral("2024-03-05");
        t.jsr = QStringLiteral("老李");
        if (*trip) t.trip = {QString::fromUtf8(trip), QStringLiteral("钢材"), QStringLiteral("杭州"), QStringLiteral("宁波"),
                             QStringLiteral("10.3"), QStringLiteral("浙A12345")};
        return t;
    }
    // Passing false leaves an overdraft unconfirmed: a toll larger than the balance then comes
    // back as a refusal whose column is kNegativeBalance, and an affordable one returns no
    // refusal.
    static std::optional<TripCosts::Refusal> etcToll(const char* amount) {
        TripCosts::Toll t = toll(amount);
        t.etcbh = QStringLiteral("E1");
        t.etcDjh = QStringLiteral("ET24030500100001");
        return TripCosts::SaveEtcToll(t, false);
    }
};

TEST_F(MoneySequences, EachEndsInTheExactStoredValueAndItsText) {
    const struct {
        const char* what;
        std::function<void()> run;
        const char* connection;   // main or local
        const char* table;
        const char* column;
        const char* where;
        // Pasted unquoted into the SQL, so the database compares numbers and not text.
        const char* stored;       // the exact value, as an SQL literal
        const char* shown;
    } cases[] = {
        {"a fuel card of 1000 pays 940.98, then the 59.02 it shows",
         [] {
             exec("insert into cl_ykxxb(ykbh,Ykdw,Dqye) values('F1','中石化',1000)");
             // In plain doubles 1000 - 940.98 gives 59.01999999999998, which is less than 59.02. A
             // check on such a raw difference would refuse the last debit of this case.
             debit("F1", 940.98);
             EXPECT_EQ(Query().sql("select dqye from cl_ykxxb where ykbh= 'F1'").open().str("dqye"), "59.02");
             // One unit of the scale more is refused, the amount shown passes.
             EXPECT_EQ(FuelCards::DebitCard(QStringLiteral("F1"), 59.0201, nullptr),
                       std::optional<QString>(QStringLiteral("油卡余额不够本次付款，请先充值")));
             debit("F1", 59.02);
         },
         "main", "cl_ykxxb", "dqye", "ykbh= 'F1'", "0", "0"},
        {"an ETC card of 1000 pays 940.98, then 59.02 without the question of a negative balance",
         [] {
             exec("insert into x_etcb(etcbh,cphm,ye,djh,sscd) values('E1','浙A12345',1000,'ET24030500100001','一车队')");
             EXPECT_FALSE(etcToll("940.98"));
             EXPECT_EQ(Fmt::number(*TripCosts::EtcBalance(QStringLiteral("ET24030500100001"))), "59.02");
             // From a balance of 59.02 this toll would leave -0.01, so it must raise the question.
             // It must also store nothing, or the toll of 59.02 below would not end at 0.
             const auto more = etcToll("59.03");
             // ASSERT leaves only this lambda, which is enough to keep the next line from
             // dereferencing an empty optional.
             ASSERT_TRUE(more);
             EXPECT_EQ(more->column, TripCosts::kNegativeBalance);
             EXPECT_FALSE(etcToll("59.02"));
         },
         "main", "x_etcb", "ye", "etcbh= 'E1'", "0", "0"},
        {"a card topped up 0.1 + 0.2 and paid 0.1 + 0.2",
         [] {
             exec("insert into cl_ykxxb(ykbh,Ykdw,Dqye) values('F2','中石化',0)");
             // Added as doubles, 0.1 + 0.2 is 0.30000000000000004, and taking 0.1 and 0.2 off
             // again leaves a tiny remainder instead of 0. The top-ups go in as text and the
             // debits as doubles, so both routes must land on the same scale.
             for (const char* a : {"0.1", "0.2"})
                 EXPECT_FALSE(FuelCards::SaveTopUp({"F2", "中石化", QString::fromUtf8(a), ""}, nullptr));
             debit("F2", 0.1);
             debit("F2", 0.2);
         },
         "main", "cl_ykxxb", "dqye", "ykbh= 'F2'", "0", "0"},
        {"a card of 100000 after 800 fills of 12.34",
         [] {
             exec("insert into cl_ykxxb(ykbh,Ykdw,Dqye) values('F3','中石化',100000)");
             // 800 x 12.34 = 9872, and 100000 - 9872 = 90128. The many steps would let a small
             // error per debit add up until it shows.
             for (int i = 0; i < 800; ++i) debit("F3", 12.34);
         },
         "main", "cl_ykxxb", "dqye", "ykbh= 'F3'", "90128", "90128"},
        {"a debt of 100 repaid 3 x 33.33",
         [] {
             // SaveDebt fills in the number of the new debt, and the repayments below need it to
             // find that debt.
             QString no;
             ASSERT_FALSE(Debts::SaveDebt({{"khmc", "张三"}, {"qkje", "100"}, {"yghrq", "2024-06-30"}, {"djrq", "2024-03-01"}},
                                          NewDebtNo(), std::nullopt, &no));
             // 3 x 33.33 = 99.99, so 0.01 of the 100 must remain unpaid.
             for (int i = 0; i < 3; ++i)
                 ASSERT_FALSE(Debts::SaveRepayment({{"qkdh", no}, {"khmc", "张三"}, {"hkje", "33.33"}, {"djrq", "2024-03-10"}},
                                                   NewRepaymentNo()));
         },
         "main", "x_khqkmxb", "whkje", "khmc= '张三'", "0.01", "0.01"},
        {"a trip that breaks even: freight 10.3, fuel 10.1, cash toll 0.2",
         [] {
             // The trip's wage and fine columns are 0, so the result is 10.3 - 10.1 - 0.2 = 0. In
             // doubles 10.3 - 10.1 is slightly more than 0.2, which would show a profit on a trip
             // that has none.
             exec("insert into cl_ysb(djh,cphm,jsy,drq,je,jsygz,fpje,sscd) "
                  "values('YS1','浙A12345','张','2024-03-05 00:00:00',10.3,0,0,'一车队')");
             // The fuel row and the toll below carry the trip's number YS1, which ties both costs
             // to the trip.
             exec("insert into cl_jyjlb(wydjh,cphm,je) values('YS1','浙A12345',10.1)");
             ASSERT_FALSE(TripCosts::SaveCashToll(toll("0.2", "YS1")));
             // The summary must run after all three amounts are stored. The outer check then reads
             // its row from the local database, not the main one.
             EXPECT_EQ(TripCosts::FillSummary({{}, {}, {}, {}, {}, {}, kAllFleets}), 1);
         },
         "local", "cl_ysjeb", "llje", "wydjh= 'YS1'", "0", "0"},
        {"the receipts total after 10,000 receipts",
         [] {
             // One recursive statement makes the rows SK1 to SK10000: 9999 x 2552.60 + 2563.87 =
             // 25526011.27. The odd last amount puts cents in the total that a drifting sum would
             // get wrong.
             exec("insert into dd_hkb(zddh,khmc,zy,hkje,djrq,bz) "
                  "with recursive n(i) as (select 1 union all select i + 1 from n where i < 10000) "
                  "select 'SK' || i, '客户', '收款', case when i = 10000 then 2563.87 else 2552.60 end, "
                  "'2024-03-05 00:00:00', '应收款' from n");
             const Cashbook::Totals t = Cashbook::TotalsOf({});
             EXPECT_EQ(Fmt::number(t.receipts), "25526011.27");
             // The balance equals the receipts only while no payment is in the table, so an
             // earlier case that added cash book rows would break both totals.
             EXPECT_EQ(Fmt::number(t.balance()), "25526011.27");
         },
         "main", "dd_hkb", "hkje", "zddh= 'SK10000'", "2563.87", "2563.87"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
        const QString conn = QString::fromLatin1(c.connection) == "local" ? kLocalDb : kMainDb;
        Query q(conn);
        // For the first case this asks for dqye of card F1 and counts the rows where ykbh= 'F1'
        // and dqye = 0. Comparing inside the database catches a stored remainder that formatting
        // would round away. The four texts go in through one arg call, so a percent sign in one of
        // them is not replaced again.
        q.sql(QStringLiteral("select %1 as v, (select count(*) from %2 where %3 and %1 = %4) as exact from %2 where %3")
                  .arg(QString::fromLatin1(c.column), QString::fromLatin1(c.table), QString::fromUtf8(c.where),
                       QString::fromLatin1(c.stored)))
            .open();
        // The where text must pick exactly one row, since the values below are read from a single
        // record.
        ASSERT_EQ(q.rowCount(), 1);
        EXPECT_EQ(q.integer("exact"), 1) << "stored " << q.str("v").toStdString();
        EXPECT_EQ(q.str("v"), QString::fromLatin1(c.shown));
        // The text straight from the database and the formatted number must agree, as windows may
        // take either route.
        EXPECT_EQ(Fmt::number(q.num("v")), QString::fromLatin1(c.shown));
    }
}

// One range of money on every save path, alike on both databases: a number outside it is
// refused before anything is written, with one message naming the field (the value itself
// where no field is known), and what was stored stays as it was.
TEST_F(MoneySequences, ANumberOutsideTheRangeOfMoneyIsRefusedOnEverySavePath) {
    // Both cards start 1000.9999 below the upper limit, so a top-up of 1000 still fits, while the
    // stored value plus 1000 is 100000000000 and does not.
    exec("insert into cl_ykxxb(ykbh,Ykdw,Dqye) values('F1','中石化',99999999000)");
    exec("insert into x_etcb(etcbh,cphm,ye,djh,sscd) values('E1','浙A12345',99999999000,'ET1','一车队')");
    exec("insert into x_khqkmxb(zddh,khmc,qkje,yhkje,whkje,djrq) "
         "values('QK1','客户',90000000000,0,90000000000,'2024-03-01 00:00:00')");
    exec("insert into x_hkb(zddh,qkdh,khmc,hkje,djrq) values('HK0','QK1','客户',60000000000,'2024-03-01 00:00:00')");
    // Brings the debt into line with repayment HK0: 90000000000 owed, 60000000000 repaid,
    // 30000000000 open. A further 50000000000 is a valid amount by itself but takes the repaid sum
    // to 110000000000.
    exec("update x_khqkmxb set yhkje= 60000000000, whkje= 30000000000 where zddh= 'QK1'");
    QTemporaryDir dir;
    const QString statement = dir.filePath("statement.xlsx");
    {
        lxw_workbook* wb = workbook_new(QFile::encodeName(statement).constData());
        lxw_worksheet* ws = workbook_add_worksheet(wb, "明细");
        for (int c = 0; c < 14; ++c) worksheet_write_string(ws, 0, c, "列", nullptr);
        worksheet_write_string(ws, 1, 0, "T1", nullptr);
        worksheet_write_string(ws, 1, 1, "F1", nullptr);
        // libxlsxwriter counts rows and columns from 0, so row 1, column 5 is what the expected
        // message calls 第2行第6列.
        worksheet_write_number(ws, 1, 5, 12345678901234567, nullptr);
        worksheet_write_string(ws, 1, 9, "2024-03-01", nullptr);
        worksheet_write_number(ws, 1, 13, 40, nullptr);
        // Closing is what writes the file to disk, so it must succeed before the import case opens
        // the workbook.
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    const QString range = QStringLiteral("必须在-99999999999.9999到99999999999.9999之间！");
    // Save paths report a bad number either by returning a refusal or by throwing InputError. This
    // turns both into the message text, and an empty string means the save was accepted.
    const auto said = [](const std::function<std::optional<Master::Refusal>()>& save) {
        try {
            const auto r = save();
            return r ? r->message : QString();
        } catch (const InputError& e) {
            return e.message;
        }
    };
    const auto cash = [](Cashbook::Kind kind, const char* amount) {
        return Cashbook::Save(kind, {{"zy", "运费"}, {"hkje", QString::fromLatin1(amount)}, {"djrq", "2024-03-01"}},
                              NewFinanceNo());
    };
    const auto fuelTopUp = [](const char* amount) {
        return FuelCards::SaveTopUp({QStringLiteral("F1"), QStringLiteral("中石化"), QString::fromLatin1(amount), {}});
    };
    const auto etcTopUp = [](const char* amount) {
        return EtcCards::SaveTopUp({QStringLiteral("ET1"), QStringLiteral("E1"), QStringLiteral("浙A12345"),
                                    QString::fromLatin1(amount), QStringLiteral("2024-03-01"), QStringLiteral("老李"), {}});
    };
    const auto repay = [](const char* amount) {
        return Debts::SaveRepayment({{"qkdh", "QK1"}, {"khmc", "客户"}, {"hkje", QString::fromLatin1(amount)},
                                     {"djrq", "2024-03-02"}},
                                    NewRepaymentNo());
    };
    const struct {
        const char* what;
        std::function<std::optional<Master::Refusal>()> save;
        QString message;
    } cases[] = {
        {"财务收支 收入金额 1e17", [&] { return cash(Cashbook::Kind::Receipt, "100000000000000000"); },
         QStringLiteral("收入金额") + range},
        {"财务收支 支出金额 -1e11", [&] { return cash(Cashbook::Kind::Payment, "-100000000000"); },
         QStringLiteral("支出金额") + range},
        {"财务收支 收入金额 1e308", [&] { return cash(Cashbook::Kind::Receipt, "1e308"); },
         QStringLiteral("收入金额") + range},
        {"欠款金额",
         [] {
             return Debts::SaveDebt({{"khmc", "客户"}, {"qkje", "12345678901234567"}, {"yghrq", "2024-04-01"},
                                     {"djrq", "2024-03-01"}},
                                    NewDebtNo());
         },
         QStringLiteral("欠款金额") + range},
        {"还款金额", [&] { return repay("100000000000"); }, QStringLiteral("还款金额") + range},
        {"repayments adding up beyond the range", [&] { return repay("50000000000"); },
         QStringLiteral("已还款金额") + range},
        {"发票 税额",
         [] {
             // The net amount of 100 is in range, so the message can only be about the tax field.
             return Invoices::Save({{"dwmc", "客户"}, {"kprq", "2024-03-01"}, {"bhsje", "100"}, {"se", "1e15"}},
                                   NewInvoiceNo(), std::nullopt);
         },
         QStringLiteral("税额") + range},
        {"油卡充值 本次充值金额", [&] { return fuelTopUp("1e17"); }, QStringLiteral("本次充值金额") + range},
        {"油卡充值 beyond the range of the balance", [&] { return fuelTopUp("1000"); },
         QStringLiteral("油卡余额") + range},
        {"ETC充值 本次充值金额 (a record's number column)", [&] { return etcTopUp("1e17"); },
         QStringLiteral("本次充值金额") + range},
        {"ETC充值 beyond the range of the balance", [&] { return etcTopUp("1000"); },
         QStringLiteral("ETC卡余额") + range},
        {"a line's number cell",
         [] {
             // The result is dropped because the case expects a throw. If nothing is thrown, the
             // empty optional gives an empty message and the comparison fails.
             Documents::NumberCell(QStringLiteral("1e12"), QStringLiteral("运费"));
             return std::optional<Master::Refusal>();
         },
         QStringLiteral("运费") + range},
        {"the fuel-card statement import",
         [&] {
             FuelImport::Run(FuelImport::Kind::Fuel, statement);
             return std::optional<Master::Refusal>();
         },
         QStringLiteral("第2行第6列（") + QStringLiteral("加油金额") + QStringLiteral("）") + range + u'\n' +
             QStringLiteral("没有导入任何记录，请改正后再导入。")},
        {"any write whose field is not known",
         [] {
             // The amount goes in as a double with no field label, so the message has to quote the
             // value itself, written as 1e+17.
             InsertRow(QStringLiteral("dd_hkb"), {{QStringLiteral("zddh"), QStringLiteral("X")},
                                                  {QStringLiteral("hkje"), 1e17}});
             return std::optional<Master::Refusal>();
         },
         QStringLiteral("数值“1e+17”") + range},
    };
    // Joins row counts and running balances into one text, so a single comparison notices a record
    // written without its balance or a balance moved without its record. The three single-value
    // lookups must find their rows, because a null part makes the whole text null. A new save path
    // in the table above needs its tables added here.
    const QString fingerprint =
        "select (select count(*) from dd_hkb) || '/' || (select count(*) from x_khqkmxb) || '/' || "
        "(select count(*) from x_hkb) || '/' || (select count(*) from cl_fpb) || '/' || "
        "(select count(*) from cl_ykczb) || '/' || (select count(*) from x_etcczb) || '/' || "
        "(select count(*) from cl_jyjlb) || '/' || (select count(*) from cl_xhmxb) || '/' || "
        "(select dqye from cl_ykxxb where ykbh= 'F1') || '/' || (select ye from x_etcb where djh= 'ET1') || '/' || "
        "(select yhkje from x_khqkmxb where zddh= 'QK1') as v";
    // Taken once, after the setup rows and before the first case. No case may write, so the same
    // text holds for all of them.
    const QString before = Query().sql(fingerprint).open().str("v");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(said(c.save), c.message);
        EXPECT_EQ(Query().sql(fingerprint).open().str("v"), before);
    }
    // The largest amount inside the range is kept as it is on both databases.
    EXPECT_EQ(said([&] { return cash(Cashbook::Kind::Receipt, "99999999999.9999"); }), QString());
    // The lookup needs no number because the refused receipts left no rows, so this is the only
    // receipt stored. The amount has 15 significant digits, which a double can still carry to text
    // and back unchanged.
    EXPECT_EQ(Query().sql("select hkje from dd_hkb where bz= '应收款'").open().str("hkje"), "99999999999.9999");
}

}  // namespace

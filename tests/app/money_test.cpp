// Money stays exact at its scale through the sequences clerks run every day, on both
// databases: each ends in an exact stored value and the text the windows show for it.
#include "core/formats.h"
#include "core/money.h"
#include "core/numbering.h"
#include "core/query.h"
#include "core/rights.h"
#include "core/session.h"
#include "finance/cashbook.h"
#include "finance/debts.h"
#include "masterdata/fuelcards.h"
#include "support/drive.h"
#include "support/testenv.h"
#include "transport/tripcosts.h"

#include <functional>

namespace {

using drive::exec;

class MoneySequences : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        SessionUserCode = QStringLiteral("admin");
        SessionModifyRight = QStringLiteral("有");
        exec("insert into cl_cldab(Cphm,Sscd,Dqzt) values('浙A12345','一车队','可用')");
    }
    static void debit(const char* card, double amount) {
        const auto refused = FuelCards::DebitCard(QString::fromUtf8(card), amount, nullptr);
        EXPECT_FALSE(refused) << card << " " << amount << ": " << refused.value_or(QString()).toStdString();
    }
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
        const char* stored;       // the exact value, as an SQL literal
        const char* shown;
    } cases[] = {
        {"a fuel card of 1000 pays 940.98, then the 59.02 it shows",
         [] {
             exec("insert into cl_ykxxb(ykbh,Ykdw,Dqye) values('F1','中石化',1000)");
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
             const auto more = etcToll("59.03");
             ASSERT_TRUE(more);
             EXPECT_EQ(more->column, TripCosts::kNegativeBalance);
             EXPECT_FALSE(etcToll("59.02"));
         },
         "main", "x_etcb", "ye", "etcbh= 'E1'", "0", "0"},
        {"a card topped up 0.1 + 0.2 and paid 0.1 + 0.2",
         [] {
             exec("insert into cl_ykxxb(ykbh,Ykdw,Dqye) values('F2','中石化',0)");
             for (const char* a : {"0.1", "0.2"})
                 EXPECT_FALSE(FuelCards::SaveTopUp({"F2", "中石化", QString::fromUtf8(a), ""}, nullptr));
             debit("F2", 0.1);
             debit("F2", 0.2);
         },
         "main", "cl_ykxxb", "dqye", "ykbh= 'F2'", "0", "0"},
        {"a card of 100000 after 800 fills of 12.34",
         [] {
             exec("insert into cl_ykxxb(ykbh,Ykdw,Dqye) values('F3','中石化',100000)");
             for (int i = 0; i < 800; ++i) debit("F3", 12.34);
         },
         "main", "cl_ykxxb", "dqye", "ykbh= 'F3'", "90128", "90128"},
        {"a debt of 100 repaid 3 x 33.33",
         [] {
             QString no;
             ASSERT_FALSE(Debts::SaveDebt({{"khmc", "张三"}, {"qkje", "100"}, {"yghrq", "2024-06-30"}, {"djrq", "2024-03-01"}},
                                          NewDebtNo(), std::nullopt, &no));
             for (int i = 0; i < 3; ++i)
                 ASSERT_FALSE(Debts::SaveRepayment({{"qkdh", no}, {"khmc", "张三"}, {"hkje", "33.33"}, {"djrq", "2024-03-10"}},
                                                   NewRepaymentNo()));
         },
         "main", "x_khqkmxb", "whkje", "khmc= '张三'", "0.01", "0.01"},
        {"a trip that breaks even: freight 10.3, fuel 10.1, cash toll 0.2",
         [] {
             exec("insert into cl_ysb(djh,cphm,jsy,drq,je,jsygz,fpje,sscd) "
                  "values('YS1','浙A12345','张','2024-03-05 00:00:00',10.3,0,0,'一车队')");
             exec("insert into cl_jyjlb(wydjh,cphm,je) values('YS1','浙A12345',10.1)");
             ASSERT_FALSE(TripCosts::SaveCashToll(toll("0.2", "YS1")));
             EXPECT_EQ(TripCosts::FillSummary({{}, {}, {}, {}, {}, {}, kAllFleets}), 1);
         },
         "local", "cl_ysjeb", "llje", "wydjh= 'YS1'", "0", "0"},
        {"the receipts total after 10,000 receipts",
         [] {
             exec("insert into dd_hkb(zddh,khmc,zy,hkje,djrq,bz) "
                  "with recursive n(i) as (select 1 union all select i + 1 from n where i < 10000) "
                  "select 'SK' || i, '客户', '收款', case when i = 10000 then 2563.87 else 2552.60 end, "
                  "'2024-03-05 00:00:00', '应收款' from n");
             const Cashbook::Totals t = Cashbook::TotalsOf({});
             EXPECT_EQ(Fmt::number(t.receipts), "25526011.27");
             EXPECT_EQ(Fmt::number(t.balance()), "25526011.27");
         },
         "main", "dd_hkb", "hkje", "zddh= 'SK10000'", "2563.87", "2563.87"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
        const QString conn = QString::fromLatin1(c.connection) == "local" ? kLocalDb : kMainDb;
        Query q(conn);
        q.sql(QStringLiteral("select %1 as v, (select count(*) from %2 where %3 and %1 = %4) as exact from %2 where %3")
                  .arg(QString::fromLatin1(c.column), QString::fromLatin1(c.table), QString::fromUtf8(c.where),
                       QString::fromLatin1(c.stored)))
            .open();
        ASSERT_EQ(q.rowCount(), 1);
        EXPECT_EQ(q.integer("exact"), 1) << "stored " << q.str("v").toStdString();
        EXPECT_EQ(q.str("v"), QString::fromLatin1(c.shown));
        EXPECT_EQ(Fmt::number(q.num("v")), QString::fromLatin1(c.shown));
    }
}

}  // namespace

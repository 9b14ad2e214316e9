/*
 * Checks income records together with their ledger rows, and the vehicle statistics drawn from the
 * ledger. A record in cl_srgl is mirrored in cl_xhmxb, tied to it by riid and item, so an edit or
 * a delete has to carry both tables. StatsTest builds on IncomeTest but writes ledger rows only,
 * where the direction in srbz tells income from expense. SessionFleet limits what the listings
 * return; tests change it midway, and SetUp sets it again for the next one.
 */
#include "core/formats.h"
#include "core/ui/guard.h"
#include "core/ledger.h"
#include "core/report/reportforms.h"
#include "core/report/ui/reports.h"
#include "core/rights.h"
#include "core/session.h"
#include "finance/income.h"
#include "finance/vehiclestats.h"
#include "financefixtures.h"
#include "support/drive.h"
#include "support/fixtures.h"
#include "support/testenv.h"

namespace {

using drive::rowCount;

// The year is fixed to match the 2024 dates that the tests write as text.
QDateTime day(int m, int d) { return QDateTime(QDate(2024, m, d), QTime(0, 0)); }

class IncomeTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        SessionUserCode = QStringLiteral("op1");
        SessionFleet = kAllFleets;
    }
    static qint64 addIncome(const QString& plate, const QString& item, const QDateTime& when, double amount,
                            const QString& payer, const QString& fleet) {
        return AddIncome(plate, item, when, amount, payer, fleet);
    }
    static Query ledgerOf(qint64 riid) { return LedgerOf(riid); }
    // Date, receiver and note differ from what addIncome stores, so a field that is not carried
    // over shows. Fleet and operator are not among the fields, which is why an edit leaves them
    // alone in the record.
    static Master::Texts edit(const QString& plate, const QString& item, const QString& amount) {
        return {{"cphm", plate}, {"srxm", item}, {"skrq", "2024-05-06"}, {"skje", amount},
                {"fkr", "甘肃物流"}, {"jsr", "赵六"}, {"bz", "改"}};
    }
};

TEST_F(IncomeTest, EditRewritesTheLedgerRowFoundByRowIdAndItemBefore) {
    // The archive puts this plate in 一车队 while the record below is stored under 二车队, so the fleet
    // found later tells where it was taken from.
    AddVehicle("甘A001", "一车队");
    const qint64 iid = addIncome("甘B001", "运费", day(3, 1), 500, "甘肃物流", "二车队");
    // Same plate and day as the first record, so only the row id and item tell their ledger rows
    // apart.
    const qint64 other = addIncome("甘B001", "装卸费", day(3, 1), 50, "", "二车队");

    // A third operator, next to op0 in the stored record and op1 from SetUp, shows whose code each
    // table receives.
    SessionUserCode = QStringLiteral("op2");
    Income::Ledger ledger{};
    EXPECT_FALSE(Income::Update(iid, edit("甘A001", "补贴", "650.5"), &ledger));
    EXPECT_EQ(ledger, Income::Ledger::Rewritten);
    Query rec;
    rec.sql("select * from cl_srgl where iid= :i").bind("i", iid).open();
    EXPECT_EQ(rec.str("srxm"), "补贴");
    EXPECT_EQ(rec.str("sscd"), "二车队");   // the record keeps its fleet and operator
    EXPECT_EQ(rec.str("czy"), "op0");
    Query l = ledgerOf(iid);
    // Still one row: the edit must not add a second one beside the old.
    ASSERT_EQ(l.rowCount(), 1);
    EXPECT_EQ(l.str("Cphm"), "甘A001");
    EXPECT_EQ(l.str("Fylb"), "补贴");      // the ledger row follows the item, so the next edit finds it
    EXPECT_EQ(l.date("Fsrq"), QDate(2024, 5, 6));
    EXPECT_DOUBLE_EQ(l.num("Je"), 650.5);
    EXPECT_EQ(l.str("Jsrxm"), "赵六");
    EXPECT_EQ(l.str("Czy"), "op2");
    // Looked up for the new plate in the vehicle archive, not copied from the record.
    EXPECT_EQ(l.str("sscd"), "一车队");
    EXPECT_EQ(l.str("srbz"), "收入");

    // A plate outside the vehicle archive gives the ledger row an empty fleet.
    EXPECT_FALSE(Income::Update(iid, edit("新A999", "补贴", "10"), &ledger));
    EXPECT_EQ(ledger, Income::Ledger::Rewritten);
    EXPECT_EQ(ledgerOf(iid).str("sscd"), "");
    EXPECT_EQ(ledgerOf(other).str("Cphm"), "甘B001");   // the other record's row is untouched

    // Delete takes the ledger row with it.
    Income::Delete(iid);
    EXPECT_EQ(ledgerOf(iid).rowCount(), 0);
    // What is left in both tables is the other record and its row.
    EXPECT_EQ(rowCount("cl_xhmxb"), 1);
    EXPECT_EQ(rowCount("cl_srgl"), 1);
}

TEST_F(IncomeTest, EditWithoutItsLedgerRowSavesTheRecordAndSaysSo) {
    const qint64 iid = addIncome("甘B001", "运费", day(3, 1), 500, "", "");
    // Clears the whole ledger, which here holds just this record's row.
    Query().sql("delete from cl_xhmxb").exec();
    Income::Ledger ledger{};
    EXPECT_FALSE(Income::Update(iid, edit("甘B001", "运费", "600"), &ledger));
    // Reported through the out parameter and not as a refusal, since the record is saved all the
    // same. The missing row is not created again.
    EXPECT_EQ(ledger, Income::Ledger::Missing);
    EXPECT_EQ(rowCount("cl_xhmxb"), 0);
    Query rec;
    rec.sql("select skje from cl_srgl").open();
    EXPECT_DOUBLE_EQ(rec.num("skje"), 600);
}

TEST_F(IncomeTest, EditChecksAndReadsBeforeWriting) {
    const qint64 iid = addIncome("甘B001", "运费", day(3, 1), 500, "", "");
    const struct {
        const char* column;
        const char* text;
        const char* message;   // empty: InputError
    } cases[] = {
        {"cphm", "", "车牌号码不能为空！"}, {"srxm", "", "收入项目不能为空！"}, {"skrq", "", "收款日期不能为空！"},
        {"skrq", "2024-5", "收款日期格式不对！"}, {"skje", "", ""}, {"skje", "12a", ""},
    };
    // Each case spoils one field of an otherwise good edit. An incomplete date such as "2024-5"
    // has its own refusal message here, while an empty or unreadable amount throws InputError.
    for (const auto& c : cases) {
        Master::Texts f = edit("甘A001", "补贴", "9");
        f[c.column] = QString::fromUtf8(c.text);
        try {
            const auto refusal = Income::Update(iid, f);
            ASSERT_TRUE(refusal) << c.column;
            EXPECT_EQ(refusal->message, QString::fromUtf8(c.message));
        } catch (const InputError&) {
            EXPECT_STREQ(c.message, "") << c.column;
        }
    }
    // The edits would have written 补贴 and 9, so the old item and amount show that no case got as
    // far as the ledger.
    EXPECT_EQ(ledgerOf(iid).str("Fylb"), "运费");
    EXPECT_DOUBLE_EQ(ledgerOf(iid).num("Je"), 500);
}

TEST_F(IncomeTest, ListFiltersByPlateAndPayerFromTheStartInTheFleetScope) {
    addIncome("甘A001", "运费", day(3, 1), 100, "甘肃物流", "一车队");
    addIncome("甘A002", "运费", day(3, 2), 200, "", "一车队");
    // Plate and payer both contain the texts searched below, but not at the start, so the prefix
    // filters must pass this row over.
    addIncome("新甘A003", "运费", day(3, 3), 400, "兰州甘肃", "二车队");
    struct Case {
        Income::Filter f;
        QStringList plates;
        double total;
    };
    // The filter fields are plate, from, to and payer. In the last case both end days count: 200
    // of 2 March and 400 of 3 March make 600.
    const Case cases[] = {
        {{"", "", "", ""}, {"甘A001", "甘A002", "新甘A003"}, 700},
        {{"甘A", "", "", ""}, {"甘A001", "甘A002"}, 300},
        {{"", "", "", "甘肃"}, {"甘A001"}, 100},
        {{"", "2024-03-02", "2024-03-03", ""}, {"甘A002", "新甘A003"}, 600},
    };
    Query q;
    for (const Case& c : cases) {
        Income::OpenList(q, c.f);
        EXPECT_EQ(drive::column(q, "cphm"), c.plates);
        // The total takes the filter and not the open query, so it has to agree with the list on
        // its own.
        EXPECT_DOUBLE_EQ(Income::Total(c.f), c.total);
    }
    SessionFleet = QStringLiteral("二车队");
    // Even an empty filter stays within the session's fleet.
    Income::OpenList(q, {});
    EXPECT_EQ(drive::column(q, "cphm"), QStringList{"新甘A003"});
}

// One ledger fixture for both statistics.
class StatsTest : public IncomeTest {
protected:
    void SetUp() override {
        IncomeTest::SetUp();
        CompanyName = QStringLiteral("捷垣运输");
        // Builds an income row and then overwrites its direction. Amounts stay positive for
        // expenses too; the statistics supply the minus sign.
        auto put = [](const char* plate, const char* item, const QString& dir, double amount, int d, const char* fleet) {
            Ledger::Row r = Ledger::Row::income(item, plate, day(3, d), amount, "", fleet, "X");
            r.srbz = dir;
            Ledger::insert(r);
        };
        // Up to 10 March 甘A001 has 3000 + 2000 = 5000 of income and 1200 + 300 + 100 = 1600 of
        // expenses; the tests below build on these sums.
        put("甘A001", "运费", Ledger::kIncome, 3000, 1, "一车队");
        put("甘A001", "运费", Ledger::kIncome, 2000, 9, "一车队");
        put("甘A001", "加油费", Ledger::kExpense, 1200, 2, "一车队");
        put("甘A001", "过路费ETC", Ledger::kExpense, 300, 3, "一车队");
        put("甘A001", "运费", Ledger::kExpense, 100, 4, "一车队");      // same name, other direction
        put("甘A001", "调整", QStringLiteral("其它"), 999, 4, "一车队");  // counts nowhere
        put("甘A002", "运费", Ledger::kIncome, 800.25, 5, "二车队");
        put("甘A002", "维保费", Ledger::kExpense, 50, 31, "二车队");
        put("新A003", "运费", Ledger::kIncome, 70, 6, "一车队");
        put("甘A001", "运费", Ledger::kIncome, 4000, 20, "一车队");      // outside the range below
    }
    // The amount column is a parameter because the income list calls it expr1001 and the profit
    // list je. Reading starts from the first row wherever the cursor stands.
    static QStringList rows(Query& q, const char* amount) {
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.str("cphm") + "|" + q.str("fylb") + "|" + Fmt::number(q.num(QString::fromLatin1(amount)));
        return out;
    }
    // The total that the printed form shows on its last page.
    static QString printedTotal(const ReportTemplate& form, const Query& q) {
        const ReportDocument doc = FixedForms::prepare(form, q, Reports::context());
        const QStringList t = doc.pages.last().texts();
        // The value is the text right after its label. Without the label indexOf gives -1, and the
        // page's first text is returned; past the end value() gives an empty string.
        return t.value(int(t.indexOf(QStringLiteral("  总金额："))) + 1);
    }
};

TEST_F(StatsTest, IncomeGroupsIncomeRowsByPlateAndItem) {
    Query q;
    VehicleStats::OpenIncome(q, {"", kAllFleets, "2024-03-01", "2024-03-10"});
    QStringList got = rows(q, "expr1001");
    got.sort();   // the order of plates follows the database's collation
    EXPECT_EQ(got, (QStringList{"新A003|运费|70", "甘A001|运费|5000", "甘A002|运费|800.25"}));
    // 5000 + 800.25 + 70; the 4000 of 20 March lies outside the range.
    EXPECT_DOUBLE_EQ(Finance::SumOf(q, "expr1001"), 5870.25);
    EXPECT_EQ(printedTotal(VehicleStats::IncomeForm(), q), "5870.25");

    VehicleStats::OpenIncome(q, {"甘A", "一车队", "", ""});   // plate prefix and fleet, every date
    // With no dates the 4000 counts as well: 3000 + 2000 + 4000 = 9000. 新A003 is in the same fleet
    // but fails the plate prefix.
    EXPECT_EQ(rows(q, "expr1001"), QStringList{"甘A001|运费|9000"});
    // An operator of one fleet sees his fleet whatever the box shows.
    SessionFleet = QStringLiteral("二车队");
    VehicleStats::OpenIncome(q, {"", kAllFleets, "", ""});
    EXPECT_EQ(rows(q, "expr1001"), QStringList{"甘A002|运费|800.25"});
    // A bad date leaves the list as it was.
    EXPECT_THROW(VehicleStats::OpenIncome(q, {"", kAllFleets, "2024-03-1x", ""}), InputError);
    // The one row of the previous query, still there after the exception.
    EXPECT_EQ(q.rowCount(), 1);
}

TEST_F(StatsTest, ProfitSetsExpensesAgainstIncomePerPlate) {
    Query q;
    VehicleStats::OpenProfit(q, {"甘A001", kAllFleets, "2024-03-01", "2024-03-10"});
    const QStringList got = rows(q, "je");
    // The size is checked besides the set, since a set would hide a repeated row. 运费 stands twice
    // because income and expense of one item are not netted: 5000 and -100.
    EXPECT_EQ(got.size(), 4);
    EXPECT_EQ(QSet<QString>(got.begin(), got.end()),
              (QSet<QString>{"甘A001|加油费|-1200", "甘A001|过路费ETC|-300", "甘A001|运费|-100", "甘A001|运费|5000"}));
    // 5000 - 1200 - 300 - 100; the 999 with direction 其它 is left out.
    EXPECT_DOUBLE_EQ(Finance::SumOf(q, "je"), 3400);

    VehicleStats::OpenProfit(q, {"", kAllFleets, "2024-03-01", "2024-03-31"});
    // The expense of 50 is dated 31 March, so the last day of the range is included.
    EXPECT_DOUBLE_EQ(Finance::SumOf(q, "je"), 3400 + 4000 + 800.25 - 50 + 70);
    EXPECT_EQ(printedTotal(VehicleStats::ProfitForm(), q), "8220.25");
    VehicleStats::OpenProfit(q, {"", "二车队", "", ""});
    EXPECT_EQ(rows(q, "je"), (QStringList{"甘A002|维保费|-50", "甘A002|运费|800.25"}));
    VehicleStats::OpenProfit(q, {"无", kAllFleets, "", ""});
    EXPECT_TRUE(q.isEmpty());
}

}  // namespace

/*
 * Checks the invoice register in two layers: first the pure arithmetic that turns typed amount,
 * rate and tax into tax and total, then saving, deleting and filtering rows of cl_fpb in a test
 * database. The arithmetic tests work on texts alone and need no database. The database tests
 * build a full set of field texts, change a few of them and pass them to Save, whose result is
 * either a refusal with a message, an InputError or a stored row. Rows are read back by query, so
 * the stored values are checked and not just the reported outcome.
 */
#include "core/ui/guard.h"
#include "core/numbering.h"
#include "core/session.h"
#include "finance/invoices.h"
#include "support/drive.h"
#include "support/testenv.h"

namespace {

using drive::rowCount;

// Each case gives the four texts as they stand before a change and the tax and total expected
// after it. The computation has three ways out: a rate present gives tax = amount × rate, a
// missing or zero rate leaves the typed tax and adds it to the amount, and an empty, zero or
// unreadable figure leaves both texts alone.
TEST(InvoiceRecompute, TaxAndTotalFollowAmountRateAndTax) {
    struct Case {
        QString amount, rate, tax, total;   // as typed before the change
        QString wantTax, wantTotal;
    };
    // Tax is rounded first and the total is built on the rounded tax: 33.33 × 0.0333333 =
    // 1.110999, kept as 1.111, and 33.33 + 1.111 = 34.441. An unreadable rate or tax stops the
    // computation just as an unreadable amount does, so the old total 50 stays.
    const Case cases[] = {
        {"1000", "0.13", "", "", "130", "1130"},
        {"100", "0.06", "", "", "6", "106"},
        {"100", "0.06", "9", "", "6", "106"},          // a tax typed over a computed one is replaced
        {"100", "", "5", "", "5", "105"},               // no rate: the tax is typed, the total follows
        {"100", "0", "5", "77", "5", "105"},
        {"100", "0", "0", "77", "0", "77"},             // tax "0": the total stays as typed
        {"100", "", "", "", "", ""},
        {"0", "0.13", "4", "50", "4", "50"},            // amount "0": nothing is computed
        {"1.2.3", "0.13", "4", "50", "4", "50"},        // no number: the computation stops
        {"100", "0.1x", "4", "50", "4", "50"},
        {"100", "", "4x", "50", "4x", "50"},
        {"33.33", "0.0333333", "", "", "1.111", "34.441"},   // the four decimals the register keeps
        {"1234.567", "0.13", "", "", "160.4937", "1395.0607"},
    };
    for (const Case& c : cases) {
        const Invoices::TaxAndTotal r = Invoices::Recompute(c.amount, c.rate, c.tax, c.total);
        EXPECT_EQ(r.tax, c.wantTax) << c.amount.toStdString() << " " << c.rate.toStdString();
        EXPECT_EQ(r.total, c.wantTotal) << c.amount.toStdString() << " " << c.rate.toStdString();
    }
}

// The text is rounded to four decimals and trailing zeros go, so -3.00004 becomes -3. A text that
// is not a number comes back unchanged, which leaves it to the saving code to refuse it.
TEST(InvoiceRecompute, KeptTextIsTheNumberAsStored) {
    const std::pair<QString, QString> cases[] = {
        {"1234.567", "1234.567"}, {"1234.56789", "1234.5679"}, {"0.12345", "0.1235"}, {"-3.00004", "-3"},
        {"", ""},                 {"1.2.3", "1.2.3"},          {"7", "7"},
    };
    for (const auto& [typed, kept] : cases) EXPECT_EQ(Invoices::KeptText(typed), kept) << typed.toStdString();
}

class InvoicesTest : public DbTest {
protected:
    // The keys are column names of cl_fpb. Rate, tax and total start empty, so a test that needs
    // them sets them afterwards.
    static Master::Texts fields(const QString& unit, const QString& code, const QString& no, const QString& amount) {
        return {{"fplb", "进项"}, {"fplx", "专票"}, {"dwmc", unit}, {"kprq", "2024-03-05"}, {"fpdm", code},
                {"fphm", no},     {"bhsje", amount}, {"sl", ""},     {"se", ""},          {"jshj", ""}};
    }
    // No record id is passed, which makes Save insert a row; a false result means that nothing was
    // refused. The returned number is the one Save reports as stored.
    static QString add(const Master::Texts& f) {
        QString number;
        Invoices::Saved outcome{};
        EXPECT_FALSE(Invoices::Save(f, NewInvoiceNo(), std::nullopt, &outcome, &number));
        EXPECT_EQ(outcome, Invoices::Saved::Added);
        return number;
    }
};

TEST_F(InvoicesTest, SaveChecksAndReadsBeforeWriting) {
    // The first three rows expect a refusal carrying the given message, the last three a thrown
    // InputError: a day 32, a rate of letters and a number with a thousands comma.
    const struct {
        const char* column;
        const char* text;
        const char* message;   // empty: InputError
    } cases[] = {
        {"dwmc", "", "单位名称不能为空！"}, {"kprq", "", "开票日期不能为空！"}, {"bhsje", "", "不含税金额不能为空！"},
        {"kprq", "2024-3-32", ""},           {"sl", "abc", ""},                  {"jshj", "1,000", ""},
    };
    for (const auto& c : cases) {
        Master::Texts f = fields("甘肃物流", "1", "2", "100");
        f[c.column] = QString::fromUtf8(c.text);
        try {
            const auto refusal = Invoices::Save(f, NewInvoiceNo(), std::nullopt);
            ASSERT_TRUE(refusal) << c.column;
            EXPECT_EQ(refusal->message, QString::fromUtf8(c.message));
        } catch (const InputError&) {
            // An InputError in a row that expects a refusal fails here, because its message is not
            // empty.
            EXPECT_STREQ(c.message, "") << c.column;
        }
    }
    // The count is taken after all the cases, so a row written by any of them before its error
    // would show.
    EXPECT_EQ(rowCount("cl_fpb"), 0);
}

TEST_F(InvoicesTest, EditUpdatesItsOwnRowAndAGoneRowIsAddedAgain) {
    Master::Texts f = fields("甘肃物流", "4400", "0001", "1000");
    const QString first = add(f);
    const QString second = add(fields("兰州货运", "4400", "0002", "500"));
    Query q;
    q.sql("select * from cl_fpb where djh= :d").bind("d", first).open();
    // The id must be read before the edit, since it is what tells Save to update this row and not
    // to insert one.
    const qint64 iid = q.integer("iid");
    EXPECT_DOUBLE_EQ(q.num("sl"), 0);   // empty rate, tax and total are stored as 0
    EXPECT_DOUBLE_EQ(q.num("jshj"), 0);
    EXPECT_EQ(q.str("fplb"), "进项");

    // The new figures agree with one another: 1200 × 0.13 = 156 and 1200 + 156 = 1356.
    f["bhsje"] = "1200";
    f["sl"] = "0.13";
    f["se"] = "156";
    f["jshj"] = "1356";
    Invoices::Saved outcome{};
    QString saved;
    EXPECT_FALSE(Invoices::Save(f, first, iid, &outcome, &saved));
    EXPECT_EQ(outcome, Invoices::Saved::Edited);
    EXPECT_EQ(saved, first);
    // Sorting by djh puts the edited invoice first only if the number handed out second sorts
    // after the first one.
    q.sql("select * from cl_fpb order by djh").open();
    ASSERT_EQ(q.rowCount(), 2);
    EXPECT_EQ(q.integer("iid"), iid);   // the row keeps its id and number
    EXPECT_DOUBLE_EQ(q.num("jshj"), 1356);
    q.next();
    EXPECT_EQ(q.str("djh"), second);
    EXPECT_DOUBLE_EQ(q.num("bhsje"), 500);   // the other invoice is untouched

    // Deleted at another workstation meanwhile: saved again as a new invoice under its number.
    Invoices::Delete(iid);
    // The old id is still passed although its row is gone, so the outcome has to change from
    // Edited to Added.
    EXPECT_FALSE(Invoices::Save(f, first, iid, &outcome, &saved));
    EXPECT_EQ(outcome, Invoices::Saved::Added);
    EXPECT_EQ(saved, first);
    EXPECT_EQ(rowCount("cl_fpb"), 2);
}

TEST_F(InvoicesTest, FiltersMatchUnitAnywhereAndCodeOrNumberFromTheStart) {
    add(fields("甘肃物流", "6200", "0011", "1"));
    add(fields("兰州物流", "4400", "6201", "2"));
    Master::Texts other = fields("天水运输", "3300", "0099", "3");
    other["fplx"] = "普票";
    other["kprq"] = "2024-02-01";
    add(other);
    struct Case {
        Invoices::Filter f;
        QStringList units;
    };
    // The filter texts are unit, first date, last date, kind and code or number. An empty text
    // sets no limit, and 所有 stands for every kind. Both dates are inclusive: the invoices of
    // 2024-03-05 are found with that day as the end, and the one of 2024-02-01 likewise.
    const Case cases[] = {
        {{"物流", "", "", "所有", ""}, {"甘肃物流", "兰州物流"}},
        {{"", "", "", "所有", "62"}, {"甘肃物流", "兰州物流"}},   // code 6200 or number 6201
        {{"", "", "", "所有", "20"}, {}},                          // only contained
        {{"", "", "", "普票", ""}, {"天水运输"}},
        {{"", "2024-03-01", "2024-03-05", "所有", ""}, {"甘肃物流", "兰州物流"}},
        {{"", "2024-01-01", "2024-02-01", "所有", ""}, {"天水运输"}},
    };
    Query q;
    for (const Case& c : cases) {
        Invoices::OpenList(q, c.f);
        QStringList units = drive::column(q, "dwmc");
        // The lists are compared unsorted, so the order in which OpenList returns the rows is
        // checked too.
        EXPECT_EQ(units, c.units) << c.f.unit.toStdString() << c.f.codeOrNumber.toStdString();
    }
}

}  // namespace

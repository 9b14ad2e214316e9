/*
 * Checks how affiliation fees are saved, edited, refused, deleted and listed, against a test
 * database. Saving a fee writes its record to cl_gkglb, a ledger row to cl_xhmxb and a due row to
 * cl_gkdqb; the ledger and due rows are found by the fee's number in djh, and deleting the fee
 * removes all three. The tests call the Affiliation functions directly and read the tables back.
 * SaveFee() and SaveProjectName() return nothing on success and a refusal with a message
 * otherwise, so ASSERT_FALSE means that the save went through.
 */
#include "app/reminders.h"
#include "core/formats.h"
#include "core/query.h"
#include "core/rights.h"
#include "core/session.h"
#include "running/affiliation.h"
#include "support/drive.h"
#include "support/testenv.h"

using drive::column;
using drive::exec;
using drive::rowCount;

namespace {

// The year is added first and the day taken off after: 2024-02-29 goes to 2025-02-28 and then to
// 2025-02-27. The other order would give 2025-02-28, and would turn 2023-03-01 into 2024-02-28
// instead of 2024-02-29.
TEST(AffiliationDueDate, OneYearLessOneDayOverMonthEndsAndLeapYears) {
    const struct {
        const char* handled;
        const char* due;
    } cases[] = {
        {"2024-05-10", "2025-05-09"}, {"2024-02-29", "2025-02-27"}, {"2023-03-01", "2024-02-29"},
        {"2023-02-28", "2024-02-27"}, {"2024-02-28", "2025-02-27"}, {"2024-03-01", "2025-02-28"},
        {"2024-01-01", "2024-12-31"}, {"2024-12-31", "2025-12-30"}, {"2027-03-01", "2028-02-29"},
        {"2099-02-28", "2100-02-27"}, {"2100-03-01", "2101-02-28"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Fmt::date(Affiliation::NextDueDate(Fmt::requireDate(c.handled))), QString::fromLatin1(c.due))
            << c.handled;
}

class AffiliationTest : public DbTest {
protected:
    // The base class sets up first because the sign-in and the insert need its database. The
    // vehicle row carries the same plate, owner and fleet that fee() fills in.
    void SetUp() override {
        DbTest::SetUp();
        signInClerk();
        exec("insert into cl_cldab(Cphm,Sscd,Dqzt,Sscz,sfzh,yyfs) values('浙A11111','一车队','可用','赵车主','330101','挂靠')");
    }
    // A valid fee in the order of the struct's members, starting with an empty number because a
    // new fee gets its own on saving. Amounts and dates are text as typed, so checking and
    // converting them is left to SaveFee().
    static Affiliation::Fee fee(const char* project, const char* amount, const char* income) {
        return {QString(), QStringLiteral("浙A11111"), QStringLiteral("赵车主"), QStringLiteral("330101"),
                QStringLiteral("一车队"), QStringLiteral("2024-05-10"), QString::fromUtf8(project),
                QString::fromUtf8(amount), QStringLiteral("2025-05-09"), QString::fromUtf8(income),
                QStringLiteral("首年")};
    }
    // Returned already open, so callers read the row directly. A later save does not show in it;
    // the tests query again or call reopen().
    static Query ledgerOf(const QString& djh) {
        Query q;
        q.sql("select * from cl_xhmxb where djh= :d").bind("d", djh).open();
        return q;
    }
    static Query dueOf(const QString& djh) {
        Query q;
        q.sql("select * from cl_gkdqb where djh= :d").bind("d", djh).open();
        return q;
    }
};

TEST_F(AffiliationTest, FeeWritesItsLedgerRowAsIncomeOrExpenseAndItsDueRow) {
    QString number;
    ASSERT_FALSE(Affiliation::SaveFee(fee("管理费", "1200", "收入"), false, &number));
    EXPECT_TRUE(number.startsWith(QStringLiteral("GK")));
    Query record;
    record.sql("select * from cl_gkglb").open();
    // czy holds the operator's name here, while the ledger row below holds the code op1 in a
    // column of the same name.
    EXPECT_EQ(QStringList({record.str("czy"), record.str("sscd"), record.str("sjhm"), Fmt::date(record.date("dqrq"))}),
              QStringList({QStringLiteral("王会计"), QStringLiteral("一车队"), "", "2025-05-09"}));
    Query l = ledgerOf(number);
    ASSERT_EQ(l.rowCount(), 1);
    EXPECT_EQ(QStringList({l.str("fylb"), Fmt::number(l.num("je")), l.str("srbz"), l.str("czy"), l.str("sscd"),
                           Fmt::date(l.date("fsrq"))}),
              QStringList({QStringLiteral("管理费"), "1200", QStringLiteral("收入"), "op1", QStringLiteral("一车队"),
                           "2024-05-10"}));
    // A new due row starts unhandled, with sfcl 否, and takes its date, project and note from the
    // fee.
    Query d = dueOf(number);
    EXPECT_EQ(QStringList({d.str("sfcl"), Fmt::date(d.date("dqrq")), d.str("xmmc"), d.str("bz"), d.str("czxm")}),
              QStringList({QStringLiteral("否"), "2025-05-09", QStringLiteral("管理费"), QStringLiteral("首年"),
                           QStringLiteral("赵车主")}));

    // The edit turns it into an expense of another project; fleet and operator stay.
    SessionUserName = QStringLiteral("别人");
    // Marks the due row as handled, to see whether an edit keeps or resets the mark.
    exec("update cl_gkdqb set sfcl='是'");
    Affiliation::Fee edited = fee("保险代办", "800", "支出");
    edited.djh = number;
    // The edit passes another fleet on purpose; the record must keep 一车队.
    edited.sscd = QStringLiteral("二车队");
    ASSERT_FALSE(Affiliation::SaveFee(edited, true));
    l = ledgerOf(number);
    EXPECT_EQ(QStringList({l.str("fylb"), Fmt::number(l.num("je")), l.str("srbz")}),
              QStringList({QStringLiteral("保险代办"), "800", QStringLiteral("支出")}));
    // record still holds the row as read before the edit, so it is run again.
    record.reopen();
    EXPECT_EQ(QStringList({record.str("sfsr"), record.str("czy"), record.str("sscd")}),
              QStringList({QStringLiteral("支出"), QStringLiteral("王会计"), QStringLiteral("一车队")}));
    // Same due date: the reminder stays handled; a new due date is a new obligation.
    EXPECT_EQ(dueOf(number).str("sfcl"), QStringLiteral("是"));
    // A changed due date sets sfcl back to 否, where the edit before, with the date unchanged, left
    // it at 是.
    edited.dqrq = QStringLiteral("2025-06-30");
    ASSERT_FALSE(Affiliation::SaveFee(edited, true));
    d = dueOf(number);
    EXPECT_EQ(QStringList({d.str("sfcl"), Fmt::date(d.date("dqrq")), d.str("xmmc")}),
              QStringList({QStringLiteral("否"), "2025-06-30", QStringLiteral("保险代办")}));

    // The reminders count it while it is due within their days, until it is deleted.
    EXPECT_EQ(CountUnhandledDue(DueKind::Affiliation, QDate(2025, 6, 30)), 1);
    // The limit day itself counts: a fee due on 2025-06-30 is found when asking up to the 30th and
    // not up to the 29th.
    EXPECT_EQ(CountUnhandledDue(DueKind::Affiliation, QDate(2025, 6, 29)), 0);
    // Deleting goes by the record's iid, not by the fee number, and takes the ledger and due rows
    // along.
    Affiliation::DeleteFee(record.integer("iid"));
    EXPECT_EQ(rowCount("cl_gkglb") + rowCount("cl_gkdqb") + rowCount("cl_xhmxb"), 0);
    EXPECT_EQ(CountUnhandledDue(DueKind::Affiliation, QDate(2025, 6, 30)), 0);
}

// Each case breaks one field of a fee that is otherwise valid, so the message must name that
// field. A project of blanks counts as empty, 2024-02-30 looks like a date but is no day, and
// 1,200 fails for its comma.
TEST_F(AffiliationTest, RefusedFeesWriteNothing) {
    const struct {
        const char* what;
        std::function<void(Affiliation::Fee&)> change;
        const char* message;
    } cases[] = {
        {"plate", [](Affiliation::Fee& f) { f.cphm.clear(); }, "车牌号，不能为空！"},
        {"date", [](Affiliation::Fee& f) { f.drq.clear(); }, "办理日期不能为空"},
        {"due date", [](Affiliation::Fee& f) { f.dqrq.clear(); }, "下次到期日期不能为空"},
        {"direction", [](Affiliation::Fee& f) { f.sfsr.clear(); }, "是否收入不能为空"},
        {"project", [](Affiliation::Fee& f) { f.xmmc = QStringLiteral("  "); }, "办理项目名称不能为空！"},
        {"date no date", [](Affiliation::Fee& f) { f.drq = QStringLiteral("2024-02-30"); }, "办理日期格式不对！"},
        {"amount no number", [](Affiliation::Fee& f) { f.je = QStringLiteral("1,200"); }, "办理金额格式不对！"},
        {"direction other", [](Affiliation::Fee& f) { f.sfsr = QStringLiteral("其它"); },
         "是否收入只能是“收入”或“支出”！"},
    };
    for (const auto& c : cases) {
        Affiliation::Fee f = fee("管理费", "1200", "收入");
        c.change(f);
        const auto r = Affiliation::SaveFee(f, false);
        // Stops the test if the fee was accepted, since the next line reads the message out of the
        // refusal.
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->message, QString::fromUtf8(c.message)) << c.what;
    }
    // An edit of a fee deleted meanwhile.
    Affiliation::Fee gone = fee("管理费", "1200", "收入");
    // A number without a record is refused and not turned into a new fee, so the three tables are
    // still empty.
    gone.djh = QStringLiteral("GK24051000100001");
    ASSERT_TRUE(Affiliation::SaveFee(gone, true));
    EXPECT_EQ(rowCount("cl_gkglb") + rowCount("cl_gkdqb") + rowCount("cl_xhmxb"), 0);

    // A typed plate without the lookup: empty owner and fleet; a blank amount is 0.
    Affiliation::Fee typed{QString(), QStringLiteral("浙Z99999"), {}, {}, {}, QStringLiteral("2024-05-10"),
                           QStringLiteral("管理费"), {}, QStringLiteral("2025-05-09"), QStringLiteral("支出"), {}};
    // The plate is not in the vehicle table; saving must still work and leave sscd empty in both
    // rows.
    QString number;
    ASSERT_FALSE(Affiliation::SaveFee(typed, false, &number));
    EXPECT_EQ(ledgerOf(number).str("sscd"), QString());
    EXPECT_EQ(ledgerOf(number).num("je"), 0);
    EXPECT_EQ(dueOf(number).str("sscd"), QString());
}

TEST_F(AffiliationTest, ProjectNamesAreKeptOnceAndTheListFiltersAndTotalsItsFees) {
    ASSERT_FALSE(Affiliation::SaveProjectName(QStringLiteral("管理费")));
    // Blanks around the name are dropped, so this save succeeds without adding a second entry.
    ASSERT_FALSE(Affiliation::SaveProjectName(QStringLiteral(" 管理费 ")));
    ASSERT_FALSE(Affiliation::SaveProjectName(QStringLiteral("保险代办")));
    EXPECT_EQ(Affiliation::SaveProjectName(QStringLiteral(" "))->message, QStringLiteral("挂靠项目名称不能为空！"));
    // The order is not that of saving: 保险代办 was saved last and comes first.
    EXPECT_EQ(Affiliation::ProjectNames(), QStringList({QStringLiteral("保险代办"), QStringLiteral("管理费")}));

    ASSERT_FALSE(Affiliation::SaveFee(fee("管理费", "1200", "收入"), false));
    Affiliation::Fee later = fee("管理费", "300", "支出");
    // The dates deliberately differ from the order of entry, so the two sort orders can be told
    // apart: by entry 1200, 300, 50, by date 50, 1200, 300.
    later.drq = QStringLiteral("2024-06-01");
    ASSERT_FALSE(Affiliation::SaveFee(later, false));
    Affiliation::Fee old = fee("保险代办", "50", "收入");
    old.drq = QStringLiteral("2023-01-01");
    ASSERT_FALSE(Affiliation::SaveFee(old, false));
    // Deleting a project name leaves the fees as they are.
    Affiliation::DeleteProjectName(Query().sql("select iid from cl_gkxmmcb where xmmc='管理费'").open().integer("iid"));
    // Fees hold the project's name as text of their own, so they outlast its entry in the list.
    EXPECT_EQ(rowCount("cl_gkglb"), 3);

    const struct {
        const char* what;
        QStringList boxes;  // plate, from, to, owner, fleet, order
        QStringList amounts;
        QStringList incomeOrExpense;
    } cases[] = {
        {"all, by entry", {"A1", "", "", "", kAllFleets, QStringLiteral("按输入顺序")}, {"1200", "300", "50"}, {"收入", "支出", "收入"}},
        {"by date", {"", "", "", "", kAllFleets, QStringLiteral("按日期")}, {"50", "1200", "300"}, {"收入", "收入", "支出"}},
        {"dates", {"", "2024-01-01", "2024-12-31", "", kAllFleets, {}}, {"1200", "300"}, {"收入", "支出"}},
        {"owner begins with", {"", "", "", QStringLiteral("赵"), kAllFleets, {}}, {"1200", "300", "50"}, {"收入", "支出", "收入"}},
        {"other owner", {"", "", "", QStringLiteral("车主"), kAllFleets, {}}, {}, {}},
        {"other fleet", {"", "", "", "", QStringLiteral("二车队"), {}}, {}, {}},
    };
    // An empty box does not filter. The plate is matched anywhere, so A1 finds 浙A11111, but the
    // owner from the start: 赵 finds 赵车主 and 车主 finds nothing.
    for (const auto& c : cases) {
        Query q;
        Search::Build(q, Affiliation::FeeSearch(), c.boxes);
        q.open();
        // Collected in row order, so comparing the lists checks the sorting as well as the filter.
        QStringList amounts, incomeOrExpense;
        for (q.first(); !q.eof(); q.next()) {
            amounts << Fmt::number(q.num("je"));
            incomeOrExpense << q.str("sfsr");
        }
        EXPECT_EQ(amounts, c.amounts) << c.what;
        EXPECT_EQ(incomeOrExpense, c.incomeOrExpense) << c.what;
    }
}

}  // namespace

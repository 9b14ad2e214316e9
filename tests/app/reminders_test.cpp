/*
 * Puts due rows with fixed dates into the test database, then checks how they are counted,
 * announced, listed and marked as handled. Tests loop over DueKinds() where the kinds must behave
 * alike, and name a kind where its table, text or column default differs. The count and the
 * reminder run are given no fleet: they depend on the global SessionFleet, and the run also on
 * settings().str_tqs, so a test sets these before the call. The list takes its fleet and handled
 * filter as arguments.
 */
#include "app/reminders.h"
#include "core/query.h"
#include "core/session.h"
#include "core/settings.h"
#include "support/testenv.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

// Passed in as the current day, so the literal dates below hold whenever the tests run; five days
// ahead of it is 2024-03-15.
const QDate kToday(2024, 3, 10);

// The plate column of a kind's table (the licence rows name the driver instead).
QString plateColumn(DueKind k) { return k == DueKind::Licence ? QStringLiteral("Jsybh") : QStringLiteral("cphm"); }

// One due row; a null `flag` leaves sfcl out of the insert (the column default applies).
void addDue(DueKind kind, const QString& plate, const QDateTime& due, const QVariant& flag, const QString& fleet) {
    const DueKindInfo& k = dueKindInfo(kind);
    // What counts is validity, not nullness: QVariant() is invalid and drops the column, while
    // kNull is a valid variant holding a null string and is inserted as an explicit null.
    const bool withFlag = flag.isValid();
    Query q;
    // The ordering copy of the due date, where the table has one, holds the same value.
    const bool copy = k.orderColumn != k.dueColumn;
    // Column list and value list take their optional parts under the same two conditions, so they
    // stay the same length. With a separate ordering column and a flag the values read (:p, :d,
    // :d2, :s, :f); with neither they read (:p, :d, :f).
    q.sql(QStringLiteral("insert into %1 (%2, %3, %4%5sscd) values (:p, :d, %6%7:f)")
              .arg(k.table, plateColumn(kind), k.dueColumn, copy ? k.orderColumn + ", " : QString(),
                   withFlag ? QStringLiteral("sfcl, ") : QString(), copy ? QStringLiteral(":d2, ") : QString(),
                   withFlag ? QStringLiteral(":s, ") : QString()))
        .bind("p", plate)
        .bind("d", due)
        .bind("d2", due)
        .bind("f", fleet);
    if (withFlag) q.bind("s", flag);
    q.exec();
}

// A moment in March 2024: day(15, 18, 30) is 2024-03-15 18:30, and day(15) is midnight at the
// start of that day.
QDateTime day(int d, int h = 0, int m = 0) { return QDateTime(QDate(2024, 3, d), QTime(h, m)); }

const QVariant kNo = QStringLiteral("否");
const QVariant kYes = QStringLiteral("是");
const QVariant kNull = QVariant(QMetaType::fromType<QString>());

// Leaves SessionFleet changed, so a later call in the same test that depends on it must set it
// again.
int countAs(DueKind kind, const QDate& lastDay, const QString& fleet) {
    SessionFleet = fleet;
    return CountUnhandledDue(kind, lastDay);
}

class RemindersTest : public DbTest {
protected:
    // Around the last day of a five-day look-ahead (2024-03-15), for one kind.
    void addBoundaryRows(DueKind k) {
        addDue(k, "A-last", day(15), kNo, "一车队");          // counted
        addDue(k, "A-evening", day(15, 18, 30), kNo, "一车队");  // counted: same day
        addDue(k, "A-overdue", day(1), kNo, "一车队");        // counted: no lower bound
        addDue(k, "A-next", day(16), kNo, "一车队");          // not: one day too late
        addDue(k, "A-handled", day(12), kYes, "一车队");      // not: handled
        addDue(k, "A-null", day(12), kNull, "一车队");        // not: flag neither
        addDue(k, "B-last", day(14), kNo, "二车队");          // another fleet
    }
};

TEST_F(RemindersTest, SlideInCountsAroundTheLookAheadBoundary) {
    for (const DueKindInfo& k : DueKinds()) addBoundaryRows(k.kind);
    // Five days after 2024-03-10. Of the unhandled rows up to then, three belong to the first
    // fleet and one to the second, which gives the 4, 3 and 1 below.
    const QDate lastDay = DueCutOff(5, kToday);
    ASSERT_EQ(lastDay, QDate(2024, 3, 15));
    for (const DueKindInfo& k : DueKinds()) {
        SCOPED_TRACE(k.table.toStdString());
        EXPECT_EQ(countAs(k.kind, lastDay, kAllFleets), 4);
        EXPECT_EQ(countAs(k.kind, lastDay, "一车队"), 3);
        EXPECT_EQ(countAs(k.kind, lastDay, "二车队"), 1);
        // With no look-ahead the last day is 2024-03-10 itself, and of the unhandled rows just
        // A-overdue, due on the 1st, is that early.
        EXPECT_EQ(countAs(k.kind, DueCutOff(0, kToday), kAllFleets), 1);  // only the overdue row
    }
}

// Neither row names sfcl, so the column default decides: for second maintenance it counts as
// unhandled, for affiliation it does not. Both rows fall on the last day asked for, so the date
// cannot explain the difference.
TEST_F(RemindersTest, SecondMaintenanceRecordsAreUnhandledByDefault) {
    addDue(DueKind::SecondMaintenance, "E1", day(11), QVariant(), "一车队");
    addDue(DueKind::Affiliation, "G1", day(11), QVariant(), "一车队");
    EXPECT_EQ(countAs(DueKind::SecondMaintenance, kToday.addDays(1), kAllFleets), 1);
    EXPECT_EQ(countAs(DueKind::Affiliation, kToday.addDays(1), kAllFleets), 0);
}

TEST_F(RemindersTest, RunShowsOneSlideInPerKindWithRowsInOrder) {
    settings().str_tqs = "5";
    addDue(DueKind::Insurance, "A1", day(15), kNo, "一车队");
    addDue(DueKind::Insurance, "A2", day(9), kNo, "一车队");
    addDue(DueKind::Insurance, "B1", day(9), kNo, "二车队");
    addDue(DueKind::Affiliation, "A3", day(13), kNo, "一车队");
    addDue(DueKind::Other, "A4", day(13), kNo, "一车队");  // other items have no slide-in
    addDue(DueKind::Fee, "A5", day(16), kNo, "一车队");    // too late

    std::vector<DueNotice> shown;
    SessionFleet = "一车队";
    // For this fleet two insurance rows and one affiliation row fall by the 15th. Insurance is
    // announced first although its row A2 and the affiliation row were not added in that order of
    // dates: notices go by kind.
    RunDueReminders(settings(), kToday, [&](const DueNotice& n) { shown.push_back(n); });
    // An assertion that stops the test, because the lines below index into the vector.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].name, "MSNPopUp");
    EXPECT_EQ(shown[0].title, "到期提示(有保险到期)");
    EXPECT_EQ(shown[0].text, "到期提示:有保险到期2条记录未处理请点击进入\r\n\r\n");
    EXPECT_EQ(shown[1].name, "msn9");
    EXPECT_EQ(shown[1].title, "挂靠到期数据提醒");
    EXPECT_EQ(shown[1].text, "有挂靠到期数据1条\r\n\r\n");

    shown.clear();
    SessionFleet = kAllFleets;
    RunDueReminders(settings(), kToday, [&](const DueNotice& n) { shown.push_back(n); });
    ASSERT_EQ(shown.size(), 2u);
    // B1 of the second fleet now joins A1 and A2; the number of notices stays at two, since it
    // adds no new kind.
    EXPECT_EQ(shown[0].count, 3);
}

// Zero days means up to the end of today: the row at 23:59 on the 10th is counted and the one at
// midnight on the 11th is not, hence one record in the text. The corrected "0" is also written
// back to the settings.
TEST_F(RemindersTest, LookAheadThatIsNotAWholeNumberBecomesZero) {
    addDue(DueKind::Maintenance, "A1", day(10, 23, 59), kNo, "一车队");
    addDue(DueKind::Maintenance, "A2", day(11), kNo, "一车队");
    for (const QString& text : {QString(""), QString("abc"), QString("1.5")}) {
        SCOPED_TRACE(text.toStdString());
        settings().str_tqs = text;
        std::vector<DueNotice> shown;
        SessionFleet = kAllFleets;
        RunDueReminders(settings(), kToday, [&](const DueNotice& n) { shown.push_back(n); });
        EXPECT_EQ(settings().str_tqs, "0");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "到期提示:有保养到期1条\r\n\r\n");
    }
}

TEST_F(RemindersTest, DatabaseErrorEndsTheRunAfterTheSlideInsShown) {
    settings().str_tqs = "5";
    addDue(DueKind::Insurance, "A1", day(11), kNo, "一车队");
    // Makes the query on this table fail partway through the run, after the insurance notice has
    // gone to the callback. The error reaches the caller, and what was already shown stays shown.
    Query().sql("drop table cl_gfdqb").exec();
    std::vector<QString> shown;
    SessionFleet = kAllFleets;
    EXPECT_THROW(RunDueReminders(settings(), kToday, [&](const DueNotice& n) { shown.push_back(n.name); }),
                 DbError);
    EXPECT_EQ(shown, std::vector<QString>{"MSNPopUp"});
}

TEST_F(RemindersTest, TabListFiltersByFleetAndHandledBox) {
    addBoundaryRows(DueKind::Inspection);
    const QDate lastDay = DueCutOff(5, kToday);
    // Opens a fresh list per call and returns its plates in row order, so the comparisons check
    // the sorting as well as the filter.
    auto plates = [&](const QString& fleet, const QString& handled) {
        Query q;
        OpenDueList(q, DueKind::Inspection, lastDay, fleet, handled);
        QStringList out;
        for (q.first(); !q.eof(); q.next()) out << q.str("cphm");
        return out;
    };
    // By due moment: the 1st, the 14th, the 15th at midnight, the 15th at 18:30.
    EXPECT_EQ(plates(kAllFleets, "否"), (QStringList{"A-overdue", "B-last", "A-last", "A-evening"}));
    EXPECT_EQ(plates("一车队", "否"), (QStringList{"A-overdue", "A-last", "A-evening"}));
    EXPECT_EQ(plates("一车队", "是"), (QStringList{"A-handled"}));
    // An empty handled text drops that filter, so the handled row and the one with a null flag
    // appear too. Both are due on the 12th and are expected in the order they were added.
    EXPECT_EQ(plates("一车队", ""), (QStringList{"A-overdue", "A-handled", "A-null", "A-last", "A-evening"}));
    EXPECT_TRUE(plates("三车队", "").isEmpty());
}

// The two date columns disagree on purpose: by Dqrq X (5th) would come before Y (6th), by Cxdqrq Y
// (1st) comes before X (20th). Both Dqrq values lie before the cut-off of the 10th.
TEST_F(RemindersTest, TabListIsOrderedByTheCopyOfTheDueDate) {
    Query().sql("insert into cl_bxdqb (cphm, Dqrq, Cxdqrq, sfcl, sscd) values ('X', :d, :c, '否', 'A')")
        .bind("d", day(5)).bind("c", day(20)).exec();
    Query().sql("insert into cl_bxdqb (cphm, Dqrq, Cxdqrq, sfcl, sscd) values ('Y', :d, :c, '否', 'A')")
        .bind("d", day(6)).bind("c", day(1)).exec();
    Query q;
    OpenDueList(q, DueKind::Insurance, kToday, kAllFleets, "否");
    EXPECT_EQ(q.str("cphm"), "Y");
}

TEST_F(RemindersTest, HandlingChangesOnlyTheFlagOfThatRow) {
    for (const DueKindInfo& k : DueKinds()) {
        SCOPED_TRACE(k.table.toStdString());
        addDue(k.kind, "P1", day(11), kNo, "一车队");
        addDue(k.kind, "P2", day(12), kNo, "一车队");
        // Copies the whole table, names and values, in iid order, so a change to a column nobody
        // expected also shows up.
        auto snapshot = [&] {
            Query q;
            q.sql(QStringLiteral("select * from %1 order by iid").arg(k.table)).open();
            QList<QVariantList> rows;
            for (q.first(); !q.eof(); q.next()) {
                QVariantList r;
                for (const QString& f : q.fieldNames()) r << q.value(f);
                rows << r;
            }
            return std::make_pair(q.fieldNames(), rows);
        };
        const auto before = snapshot();
        Query list;
        OpenDueList(list, k.kind, kToday.addDays(5), kAllFleets, "否");
        ASSERT_EQ(list.rowCount(), 2);
        // Row 1 of the list is P2, due a day after P1. It is row 1 of the snapshot as well, having
        // been inserted second, and the comparison below relies on that match.
        list.setRow(1);
        const qint64 iid = list.integer("iid");

        SetDueHandled(k.kind, iid, true);
        auto after = snapshot();
        // Matched without regard to case, because the name comes back as the database spells it.
        const int flag = after.first.indexOf(QRegularExpression("^sfcl$", QRegularExpression::CaseInsensitiveOption));
        ASSERT_GE(flag, 0);
        for (int r = 0; r < 2; ++r) {
            for (int c = 0; c < after.first.size(); ++c) {
                const bool target = r == 1 && c == flag;
                if (target) EXPECT_EQ(after.second[r][c].toString(), "是");
                else EXPECT_EQ(after.second[r][c], before.second[r][c]) << after.first[c].toStdString();
            }
        }
        // The same query run again: P2 no longer passes the unhandled filter, which leaves P1.
        list.reopen();
        EXPECT_EQ(list.rowCount(), 1);
        EXPECT_EQ(countAs(k.kind, kToday.addDays(5), kAllFleets), 1);

        // Taking the mark back must restore the flag to its former text, so that the full snapshot
        // equals the first one.
        SetDueHandled(k.kind, iid, false);
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(RemindersTest, HandleQuestionNamesTheRowByItsKind) {
    struct Case {
        DueKind kind;
        const char* expected;
    };
    const Case cases[] = {
        {DueKind::Insurance, "您确定要处理到期日期为：2024-03-11记录吗？"},
        {DueKind::Maintenance, "您确定要处理下次保养日期为：2024-03-11记录吗？"},
        {DueKind::Fee, "您确定要处理车牌号为：甘A1记录吗？"},
        {DueKind::Licence, "您确定要处理驾驶员姓名为：张三记录吗？"},
        {DueKind::SecondMaintenance, "您确定要处理车牌号为：甘A1记录吗？"},
        {DueKind::Other, "您确定要处理到期日期为：2024-03-11记录吗？"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        addDue(c.kind, c.kind == DueKind::Licence ? "J1" : "甘A1", day(11), kNo, "一车队");
        // addDue fills the licence table's Jsybh, but the question quotes the driver's name, so
        // Jsyxm has to be set separately.
        if (c.kind == DueKind::Licence) Query().sql("update cl_jzdqb set Jsyxm='张三'").exec();
        Query q;
        OpenDueList(q, c.kind, kToday.addDays(1), kAllFleets, "");
        EXPECT_EQ(DueHandleQuestion(c.kind, q), QString::fromUtf8(c.expected));
    }
    // The row added for this kind in the loop is still there; the third argument turns the
    // question into the one for cancelling.
    Query q;
    OpenDueList(q, DueKind::Other, kToday.addDays(1), kAllFleets, "");
    EXPECT_EQ(DueHandleQuestion(DueKind::Other, q, true), "您确定要取消处理到期日期为：2024-03-11记录吗？");
}

}  // namespace

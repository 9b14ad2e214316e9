/*
 * Checks how document numbers are formed, counted and claimed, with rows in a real table. A number
 * is a two-letter prefix, the date as yyMMdd, the three-character operator id from SessionUserId
 * and a five-digit counter; all before the counter is its base. Saving takes the number a form
 * showed, or none, and returns the one the row was written under. SessionUserId is shared state,
 * so tests that expect fixed numbers set it first.
 */
#include "core/numbering.h"
#include "core/query.h"
#include "core/schema.h"
#include "core/session.h"
#include "support/testenv.h"

#include <QThread>
#include <set>

// The transport orders (cl_ysb, with the unique index of its number) serve as the numbered
// table.
class NumberingTest : public DbTest {
protected:
    // The racing threads pass their own connection, since a Qt database connection belongs to the
    // thread that opened it.
    static void put(const QString& djh, const QString& conn = kMainDb) {
        Query(conn).sql("insert into cl_ysb (djh) values (:djh)").bind("djh", djh).exec();
    }
};

TEST_F(NumberingTest, CountsWithinTodaysBaseOnly) {
    const QDate day(2024, 3, 5);
    SessionUserId = "007";
    EXPECT_EQ(NextDocumentNo(DocKind::Transport, day), "YS24030500700001");
    put("YS24030500700041");
    put("YS24030500800077");  // another operator
    put("YS24030400700099");  // another day
    // Only 00041 shares the base YS240305007, so 00042 follows; the higher 00077 and 00099 belong
    // to other bases.
    EXPECT_EQ(NextDocumentNo(DocKind::Transport, day), "YS24030500700042");
    SessionUserId = "001";
    EXPECT_EQ(NextDocumentNo(DocKind::Transport, day), "YS24030500100001");
    EXPECT_EQ(NewTransportNo().left(8), "YS" + QDate::currentDate().toString("yyMMdd"));
}

TEST_F(NumberingTest, FullBaseGivesAMessageNotAMalformedNumber) {
    SessionUserId = "009";
    // 99999 is the last value five digits can hold; one more would lengthen the number.
    put("YS24030500999999");
    try {
        NextDocumentNo(DocKind::Transport, QDate(2024, 3, 5));
        FAIL();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("99999")) << e.message().toStdString();
    }
}

TEST_F(NumberingTest, TableHasEveryGenerator) {
    std::set<std::string> names;
    for (int k = 0; k <= int(DocKind::Dispatch); ++k) {
        const DocSeries& s = docSeries(DocKind(k));
        EXPECT_EQ(int(s.kind), k);
        EXPECT_EQ(strlen(s.prefix), 2u);
        // The set keeps a repeated generator name once, so a duplicate lowers the count checked
        // below.
        names.insert(s.generator);
    }
    EXPECT_EQ(names.size(), 23u);
    EXPECT_STREQ(docSeries(DocKind::InspectionSerial).column, "njh");
    EXPECT_STREQ(docSeries(DocKind::Dispatch).table, "cl_ccdjb");
}

TEST_F(NumberingTest, StaleNumberIsReplacedByTheNextFreeOne) {
    const QString shown = NewTransportNo();   // a form shows this number...
    put(shown);                               // ...and another workstation saves it first
    const QString saved = SaveWithDocumentNo(DocKind::Transport, [](const QString& no) { put(no); }, shown);
    EXPECT_NE(saved, shown);
    EXPECT_EQ(saved.right(5), "00002");
}

TEST_F(NumberingTest, TwoConnectionsRacingGetDistinctNumbers) {
    const ConnParams params = mainParams();
    QStringList saved[2];
    QString errors[2];
    auto worker = [&](int i) {
        const QString conn = QStringLiteral("race%1").arg(i);
        QString error;
        if (!Schema::openMigrated(conn, params, &error)) { errors[i] = error; return; }
        try {
            for (int n = 0; n < 15; ++n)
                saved[i] << SaveWithDocumentNo(DocKind::Transport, [&](const QString& no) { put(no, conn); }, {}, conn);
        } catch (const DbError& e) {
            // Errors are noted here and asserted after both threads have ended; an exception
            // leaving the thread's function would end the program.
            errors[i] = e.message();
        }
        Database::close(conn);
    };
    QThread* t0 = QThread::create(worker, 0);
    QThread* t1 = QThread::create(worker, 1);
    t0->start();
    t1->start();
    t0->wait();
    t1->wait();
    delete t0;
    delete t1;
    ASSERT_TRUE(errors[0].isEmpty()) << errors[0].toStdString();
    ASSERT_TRUE(errors[1].isEmpty()) << errors[1].toStdString();
    std::set<QString> all;
    for (const auto& list : saved) for (const auto& s : list) all.insert(s);
    // Two threads with 15 saves each: 30 distinct numbers mean none was handed out twice.
    EXPECT_EQ(all.size(), 30u);
    Query q;
    q.sql("select count(*) as expr1000 from cl_ysb").open();
    EXPECT_EQ(q.integer("expr1000"), 30);
}

/*
 * Tests repair orders below the windows, from the arithmetic of one line to the rows of a whole
 * order. Lines are collected in a buffer, and SaveOrder writes them with the order's header and,
 * where the order calls for them, a ledger row and a due row, all under one number. OpenOrder
 * brings stored lines back into the buffer for a further save, and a pick-up changes the last
 * order of a vehicle. The buffer outlives a save, so a test that starts another order clears it
 * first. Refused input is expected as InputError before anything is written, a database failure as
 * DbError with nothing kept.
 */
#include "app/reminders.h"
#include "core/formats.h"
#include "core/inputerror.h"
#include "core/numbering.h"
#include "core/tablewrite.h"
#include "core/query.h"
#include "repairfixture.h"
#include "running/repairs.h"

#include <QDate>

using namespace Repairs;
using drive::column;
using drive::exec;
using drive::rowCount;

namespace {

// ---------------------------------------------------------------- line arithmetic

TEST(RepairLineArithmetic, AmountsFollowTheFieldThatChanged) {
    // Price or quantity need each other: then material = price × quantity, as in 3 × 2 = 6, and
    // the subtotal adds the labour, 6 + 20 = 26, replacing the old 1 and 21. Material or labour
    // typed directly need only a material figure for the subtotal. Where a needed figure is empty
    // or no number, every text stays, even a subtotal such as 9 that no longer fits. The last row
    // guards against the 0.30000000000000004 that 0.1 × 3 gives in binary.
    const struct {
        const char* what;
        Changed changed;
        Amounts in;
        Amounts out;   // 单价 数量 材料费 工时费 小计金额
    } cases[] = {
        {"price × quantity, then the subtotal", Changed::Price, {"12.5", "4", "", "", ""}, {"12.5", "4", "50", "0", "50"}},
        {"quantity with labour given", Changed::Quantity, {"3", "2", "1", "20", "21"}, {"3", "2", "6", "20", "26"}},
        {"price without quantity: nothing", Changed::Price, {"3", "", "7", "", ""}, {"3", "", "7", "", ""}},
        {"material typed: empty labour becomes 0", Changed::Material, {"", "", "80", "", ""}, {"", "", "80", "0", "80"}},
        {"labour added to material", Changed::Labour, {"", "", "80", "35.5", ""}, {"", "", "80", "35.5", "115.5"}},
        {"labour without material: nothing", Changed::Labour, {"", "", "", "35", "9"}, {"", "", "", "35", "9"}},
        {"material cleared: nothing", Changed::Material, {"", "", "", "10", "9"}, {"", "", "", "10", "9"}},
        {"a price that is no number: nothing", Changed::Price, {"1-", "2", "5", "0", "5"}, {"1-", "2", "5", "0", "5"}},
        {"no binary noise in the texts", Changed::Price, {"0.1", "3", "", "0.2", ""}, {"0.1", "3", "0.3", "0.2", "0.5"}},
    };
    for (const auto& c : cases) {
        // Recompute changes its argument in place, so it gets a copy and the table stays as it is.
        Amounts a = c.in;
        Recompute(a, c.changed);
        // All five texts are compared, so a field that should have been left alone is checked as
        // well.
        EXPECT_EQ(QStringList({a.dj, a.sl, a.clf, a.gsf, a.hjje}),
                  QStringList({c.out.dj, c.out.sl, c.out.clf, c.out.gsf, c.out.hjje}))
            << c.what;
    }
}

// ---------------------------------------------------------------- the fixture

class RepairTest : public RunningTest {
protected:
    // Only item, part and amounts matter to the tests; code, model and unit are the same for every
    // line.
    static LineTexts line(const char* item, const char* part, Amounts amounts) {
        return {QString::fromUtf8(item), QStringLiteral("P01"), QString::fromUtf8(part), QStringLiteral("205/55"),
                QStringLiteral("个"), amounts};
    }
    // Without a total and a next date the order is one that needs neither ledger nor due row; the
    // tests add these where they want the rows.
    Order order(const QString& number, const char* total = "", const char* next = "") const {
        Order o;
        o.cphm = QStringLiteral("浙A12345");
        o.djh = number;
        o.xlcmc = QStringLiteral("小修");
        o.drq = QStringLiteral("2024-03-05");
        o.wbfy = QString::fromUtf8(total);
        o.wblc = QStringLiteral("12000");
        o.bz = QStringLiteral("换刹车片");
        o.xcbyrq = QString::fromUtf8(next);
        o.jsr = QStringLiteral("李师傅");
        return o;
    }
    // Pads n to five digits: number(1) is WB240305op100001. Fixed width makes sorting by number
    // the same as sorting by n.
    static QString number(int n) { return QStringLiteral("WB240305op1%1").arg(n, 5, 10, QLatin1Char('0')); }
    // The statement must name its count expr1000 and contain :djh.
    static int count(const QString& sql, const QString& number) {
        Query q;
        q.sql(sql).bind(QStringLiteral("djh"), number).open();
        return int(q.integer(QStringLiteral("expr1000")));
    }
    // Rows of the order's number in header, lines, ledger and due tables.
    static QList<int> rowsOf(const QString& number) {
        // The order of the four counts is fixed, so {1, 2, 1, 1} reads as one header, two lines,
        // one ledger row and one due row. Table names cannot be bound as values and are put into
        // the text instead.
        QList<int> out;
        for (const char* t : {"cl_wbjlb", "cl_wbpjb", "cl_xhmxb", "cl_bydqb"})
            out << count(QStringLiteral("select count(*) as expr1000 from %1 where djh= :djh").arg(QLatin1String(t)), number);
        return out;
    }
};

// Follows the buffer alone, without saving an order: what it refuses, what it keeps and how its
// total moves.
TEST_F(RepairTest, LinesAreCheckedAndKeepTypedAmounts) {
    const struct {
        LineTexts line;
        const char* refusal;
    } refused[] = {
        {line("", "刹车片", {}), "维修项目不能为空！"},
        {line("换刹车片", " ", {}), "配件名称不能为空！"},
        {line("换刹车片", "刹车片", {"abc", "1", "", "", ""}), "单价格式不对！"},
    };
    // A line that is accepted must fail the test too, hence the ADD_FAILURE after the call. The
    // second case has a blank as part name, which counts as empty.
    for (const auto& r : refused) {
        try {
            AddLine(QStringLiteral("浙A12345"), number(1), r.line);
            ADD_FAILURE() << r.refusal;
        } catch (const InputError& e) {
            EXPECT_EQ(e.message, QString::fromUtf8(r.refusal));
        }
    }
    // A refused line leaves nothing behind in the buffer.
    EXPECT_FALSE(HasLines());

    // Material typed without price and quantity, a subtotal typed alone: both kept.
    AddLine(QStringLiteral("浙A12345"), number(1), line("换刹车片", "刹车片", {"", "", "80", "20", "100"}));
    // The returned id is what UpdateLine needs to find the line again. The total adds the
    // subtotals as typed: 100 + 45 = 145, and 155 after the change to 55.
    const qint64 second = AddLine(QStringLiteral("浙A12345"), number(1), line("工时", "人工", {"", "", "", "", "45"}));
    EXPECT_EQ(LinesTotal(), 145);
    UpdateLine(second, QStringLiteral("浙A12345"), line("工时", "人工", {"", "", "", "", "55"}));
    EXPECT_EQ(LinesTotal(), 155);
    // A copy of the lines, so the id of the first can still be read from it for the removal.
    const auto lines = LineBuffer().lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].number("Clf"), 80);
    // The price left empty reads as 0; it is not worked back from the material.
    EXPECT_EQ(lines[0].number("Dj"), 0);
    // AddLine dates a line with the current day.
    EXPECT_EQ(lines[0].value("djrq").toDate(), QDate::currentDate());
    RemoveLine(lines[0].iid);
    EXPECT_EQ(LinesTotal(), 55);
}

TEST_F(RepairTest, SavedOrderReopenedAndGivenALineKeepsEveryLineWithItsLedgerAndDueRows) {
    AddLine(QStringLiteral("浙A12345"), number(1), line("换刹车片", "刹车片", {"100", "2", "200", "50", "250"}));
    const QString saved = SaveOrder(order(number(1), "250", "2024-06-05"), false);
    // The wanted number was free, so the order keeps it.
    EXPECT_EQ(saved, number(1));
    EXPECT_EQ(CurrentFleet, QStringLiteral("一车队"));
    EXPECT_EQ(rowsOf(saved), (QList<int>{1, 1, 1, 1}));

    // The dialog of the list: the stored lines in the buffer, one line more, saved again.
    LineBuffer().clear();
    // Fills the buffer with the stored lines. A save replaces the lines of an order by those in
    // the buffer, so saving without this step would lose the first line.
    OpenOrder(saved);
    EXPECT_EQ(LinesTotal(), 250);
    AddLine(QStringLiteral("浙A12345"), saved, line("机油", "机油", {"40", "1", "40", "0", "40"}));
    // The flag true marks the save of an order that is already stored.
    SaveOrder(order(saved, "290", "2024-06-05"), true);
    // ... and once more without any change: still both lines.
    SaveOrder(order(saved, "290", "2024-06-05"), true);
    // Three saves, yet one header, ledger and due row and two lines: a repeated save replaces the
    // rows and does not add to them.
    EXPECT_EQ(rowsOf(saved), (QList<int>{1, 2, 1, 1}));

    Query header;
    header.sql("select * from cl_wbjlb where djh= :djh").bind("djh", saved).open();
    EXPECT_EQ(header.num("wbfy"), 290);
    EXPECT_EQ(header.num("xcwblc"), 12000);   // empty next mileage takes this mileage
    EXPECT_EQ(header.str("Sflxby"), QStringLiteral("是"));
    EXPECT_EQ(header.str("sscd"), QStringLiteral("一车队"));
    Query lines;
    lines.sql("select * from cl_wbpjb where djh= :djh order by iid").bind("djh", saved).open();
    // Read by id, the lines come in the order in which they were typed, also after being
    // rewritten.
    EXPECT_EQ(column(lines, "wxxm"), (QStringList{QStringLiteral("换刹车片"), QStringLiteral("机油")}));
    Query ledger;
    ledger.sql("select * from cl_xhmxb where djh= :djh").bind("djh", saved).open();
    EXPECT_EQ(ledger.str("Fylb"), kRepairFee);
    // The ledger follows the new total of 290; the 250 of the first save is gone.
    EXPECT_EQ(ledger.num("Je"), 290);
    EXPECT_EQ(ledger.str("srbz"), QStringLiteral("支出"));
    EXPECT_EQ(ledger.str("Jsrxm"), QStringLiteral("李师傅"));
    Query due;
    due.sql("select * from cl_bydqb where djh= :djh").bind("djh", saved).open();
    // Both date columns start with the next date of the order, and the kind of repair goes into
    // bylb.
    EXPECT_EQ(due.date("xcbyrq"), QDate(2024, 6, 5));
    EXPECT_EQ(due.date("cxxcbyrq"), QDate(2024, 6, 5));
    EXPECT_EQ(due.num("Xcbylc"), 12000);
    EXPECT_EQ(due.str("Sfcl"), QStringLiteral("否"));
    EXPECT_EQ(due.str("bylb"), QStringLiteral("小修"));
}

TEST_F(RepairTest, ZeroTotalAndNoNextDateWriteNeitherLedgerNorDueRowAndEmptyBufferNothing) {
    // An empty return value tells the caller that there was no line and no order was written.
    EXPECT_TRUE(SaveOrder(order(number(1), "0"), false).isEmpty());   // no line: nothing
    EXPECT_EQ(rowCount("cl_wbjlb"), 0);

    // A line may have no amounts at all; only item and part are required.
    AddLine(QStringLiteral("浙A12345"), number(1), line("检查", "无", {}));
    SaveOrder(order(number(1), ""), false);
    // Header and line are written, but without a total there is nothing to book and without a next
    // date nothing to remind of.
    EXPECT_EQ(rowsOf(number(1)), (QList<int>{1, 1, 0, 0}));
    Query header;
    header.sql("select * from cl_wbjlb where djh= :djh").bind("djh", number(1)).open();
    // The missing date is stored as null.
    EXPECT_TRUE(header.value("xcbyrq").isNull());

    // The number another workstation took meanwhile: the next free one, the lines follow it.
    const QString shown = NewRepairNo();
    // Plays the other workstation: the number shown to the clerk is taken between proposal and
    // save.
    InsertRow(QStringLiteral("cl_wbjlb"), {{QStringLiteral("Cphm"), QStringLiteral("浙B67890")}, {QStringLiteral("djh"), shown}});
    // Asked again after the number was taken, so this is the one the save has to arrive at by
    // itself.
    const QString next = NewRepairNo();
    const QString saved = SaveOrder(order(shown, "10"), false);
    EXPECT_NE(saved, shown);
    EXPECT_EQ(saved, next);
    // The line comes from the first save in this test, as the buffer was not cleared. The total of
    // 10 brings a ledger row; still no next date, so no due row.
    EXPECT_EQ(rowsOf(saved), (QList<int>{1, 1, 1, 0}));
    // The buffered line carries the new number too, so that a further save finds it under the
    // right order.
    EXPECT_EQ(LineBuffer().lines().first().text("djh"), saved);
}

TEST_F(RepairTest, ChecksComeFirstAndAFailedSaveLeavesTheOldOrder) {
    AddLine(QStringLiteral("浙A12345"), number(1), line("换刹车片", "刹车片", {"100", "2", "200", "0", "200"}));
    SaveOrder(order(number(1), "200", "2024-06-05"), false);
    // In the buffer only. The stored order still has one line, which is how a save that went
    // through in part would be noticed below.
    AddLine(QStringLiteral("浙A12345"), number(1), line("机油", "机油", {"", "", "", "", "40"}));

    const struct {
        const char* field;
        const char* value;
        const char* message;
    } refused[] = {
        {"cphm", "", "车牌号不能为空！"},
        {"drq", "", "取车日期不能为空！"},
        {"drq", "2024-13-40", "登记日期格式不对！"},
        {"wbfy", "1..2", "维保总费用格式不对！"},
        {"xcbyrq", "明天", "下次保养日期格式不对！"},
    };
    for (const auto& r : refused) {
        // Starts from a valid order each time and spoils one field, so the message can only come
        // from that field.
        Order o = order(number(1), "240", "2024-06-05");
        const QString v = QString::fromUtf8(r.value);
        if (QLatin1String(r.field) == QLatin1String("cphm")) o.cphm = v;
        else if (QLatin1String(r.field) == QLatin1String("drq")) o.drq = v;
        else if (QLatin1String(r.field) == QLatin1String("wbfy")) o.wbfy = v;
        else o.xcbyrq = v;
        try {
            SaveOrder(o, true);
            ADD_FAILURE() << r.message;
        } catch (const InputError& e) {
            EXPECT_EQ(e.message, QString::fromUtf8(r.message));
        }
    }
    // A database failure after the lines were written: nothing of the re-save stays.
    exec("drop table cl_bydqb");
    EXPECT_THROW(SaveOrder(order(number(1), "240", "2024-06-05"), true), DbError);
    // One line and not two, and 200 rather than 240 in the header: the whole save is undone
    // together, including the removal of the old rows.
    EXPECT_EQ(rowCount("cl_wbpjb"), 1);
    Query header;
    header.sql("select * from cl_wbjlb where djh= :djh").bind("djh", number(1)).open();
    EXPECT_EQ(header.num("wbfy"), 200);
    EXPECT_EQ(rowCount("cl_xhmxb"), 1);
}

TEST_F(RepairTest, DeletedOrderLeavesNoRowAndThePickupTouchesOnlyTheLastOrder) {
    AddLine(QStringLiteral("浙A12345"), number(1), line("换刹车片", "刹车片", {"100", "2", "200", "0", "200"}));
    SaveOrder(order(number(1), "200", "2024-06-05"), false);
    DeleteOrder(number(1));
    EXPECT_EQ(rowsOf(number(1)), (QList<int>{0, 0, 0, 0}));
    // Deleting the order empties the buffer as well, so its lines cannot slip into the next order.
    EXPECT_FALSE(HasLines());

    // No saved order of the plate: refused, nothing written.
    Order pick = order(QString(), "300", "2024-09-01");
    EXPECT_THROW(CheckPickup(pick), InputError);
    // SavePickup refuses by itself and does not rely on CheckPickup having been called. The
    // vehicle is still under repair afterwards.
    EXPECT_THROW(SavePickup(pick), InputError);
    EXPECT_EQ(Query().sql("select Dqzt from cl_cldab where Cphm='浙A12345'").open().str("Dqzt"), QStringLiteral("维修"));

    // Two orders for one vehicle, so that it shows which of them the pick-up changes. The buffer
    // is cleared between them, or the second would take over the line of the first.
    for (int n : {2, 3}) {
        AddLine(QStringLiteral("浙A12345"), number(n), line("换刹车片", "刹车片", {"100", "1", "100", "0", "100"}));
        SaveOrder(order(number(n), "100", "2024-06-05"), false);
        LineBuffer().clear();
    }
    pick.xlcmc = QStringLiteral("取车");
    pick.bz = QStringLiteral("已修好");
    EXPECT_FALSE(CheckPickup(pick));
    SavePickup(pick);
    Query vehicle;
    vehicle.sql("select * from cl_cldab where Cphm='浙A12345'").open();
    EXPECT_EQ(vehicle.str("Dqzt"), kAvailable);
    // The mileage of the pick-up replaces the 5000 the vehicle started with.
    EXPECT_EQ(vehicle.num("sclc"), 12000);
    Query headers;
    headers.sql("select * from cl_wbjlb order by iid").open();
    // The first order keeps its empty wxlb and its 100; only the last one gets the pick-up's kind
    // and total.
    EXPECT_EQ(column(headers, "wxlb"), (QStringList{QString(), QStringLiteral("取车")}));
    EXPECT_EQ(column(headers, "wbfy"), (QStringList{QStringLiteral("100"), QStringLiteral("300")}));
    Query ledger;
    ledger.sql("select * from cl_xhmxb where Fylb= :f").bind("f", kPickupFee).open();
    ASSERT_EQ(ledger.rowCount(), 1);
    // The order's own row counts the repair: the pick-up's row carries no direction and no
    // number, so the statistics do not count it a second time.
    EXPECT_TRUE(ledger.isNull("srbz"));
    EXPECT_TRUE(ledger.isNull("djh"));
    // Without a number, riid is the link from the pick-up's row to the header it belongs to.
    EXPECT_EQ(ledger.integer("riid"), Query().sql("select max(iid) as expr1000 from cl_wbjlb").open().integer("expr1000"));
    EXPECT_EQ(ledger.num("Je"), 300);
    // The due row of that order follows the pick-up's next date, unhandled again.
    exec("update cl_bydqb set Sfcl='是'");
    SavePickup(pick);
    Query due;
    due.sql("select * from cl_bydqb order by djh").open();
    EXPECT_EQ(column(due, "Sfcl"), (QStringList{QStringLiteral("是"), QStringLiteral("否")}));
    // Rows count from 0, so this is the second one, the due row of number(3).
    due.setRow(1);
    EXPECT_EQ(due.date("xcbyrq"), QDate(2024, 9, 1));
    // The pick-up was saved twice but is booked once: its second save replaced the ledger row.
    EXPECT_EQ(rowCount("cl_xhmxb"), 3);   // two orders and one pick-up
    // A re-save of the order keeps what the pick-up stored in its header.
    OpenOrder(number(3));
    // The re-save writes the header anew under another id. The pick-up's remark has to be carried
    // over and its ledger row linked again, or the row would point to a header that no longer
    // exists.
    SaveOrder(order(number(3), "100", "2024-06-05"), true);
    headers.sql("select * from cl_wbjlb where djh= :djh").bind("djh", number(3)).open();
    EXPECT_EQ(headers.str("qcbz"), QStringLiteral("已修好"));
    ledger.reopen();
    ASSERT_EQ(ledger.rowCount(), 1);
    EXPECT_EQ(ledger.integer("riid"), headers.integer("iid"));   // follows the rewritten header
    // Deleting the order takes the pick-up's ledger row with it.
    DeleteOrder(number(3));
    // Of the three rows the order's own and the pick-up's are gone; the one of number(2) remains.
    EXPECT_EQ(rowCount("cl_xhmxb"), 1);
}

TEST_F(RepairTest, TheMaintenanceDueRowCountsFromItsDay) {
    const QDate due = QDate::currentDate().addDays(10);
    AddLine(QStringLiteral("浙A12345"), number(1), line("保养", "机油", {"", "", "", "", "60"}));
    // The temporary byte array lives until the end of the whole statement, so the pointer stays
    // valid while order() copies the text.
    SaveOrder(order(number(1), "60", Fmt::date(due).toUtf8().constData()), false);
    // The second argument is the day to count from. One day before the date nothing is due; on the
    // day itself the row counts.
    EXPECT_EQ(CountUnhandledDue(DueKind::Maintenance, due.addDays(-1)), 0);
    EXPECT_EQ(CountUnhandledDue(DueKind::Maintenance, due), 1);
}

}  // namespace

/*
 * Checks the two printed papers of a trip, the transport sheet and the driver's pay slip, from
 * their input to the finished report. Goods lines wait in a local buffer table; filling a sheet
 * numbers them, splits them into sheets of ten and copies header and lines into the print tables
 * that the report reads. The order is therefore buffer, fill, prepare and, for a PDF, export. The
 * pay slip instead draws on saved trips. Several tests check that refused input leaves the
 * previous print data in place.
 */
#include "../report/reportfixture.h"
#include "core/ui/guard.h"
#include "core/query.h"
#include "core/report/ui/reportrender.h"
#include "core/report/ui/reports.h"
#include "core/session.h"
#include "support/drive.h"
#include "transport/tripprint.h"
#include "transport/trips.h"

using namespace Trips;
using drive::column;

namespace {

class PrintTest : public ReportTest {
protected:
    // The name set here is the one the pay slip must show as its issuer.
    void SetUp() override {
        ReportTest::SetUp();
        SessionUserName = QStringLiteral("王会计");
    }

    // Complete enough to pass CheckSheet, so a test can blank or spoil one field and know that
    // this field caused the refusal.
    static SheetHeader header(const QString& number = QStringLiteral("YS24030500100001")) {
        SheetHeader h;
        h.drq = QStringLiteral("2024-03-05");
        h.djh = number;
        h.cphm = QStringLiteral("浙A12345");
        h.khmc = QStringLiteral("宁波港务集团");
        h.khdz = QStringLiteral("宁波北仑");
        h.khdh = QStringLiteral("0574-1234");
        h.jsyxm = QStringLiteral("张三|李四|");
        h.fcrq = QStringLiteral("2024-03-05");
        h.fcsj = QStringLiteral("08:30");
        h.fcdz = QStringLiteral("杭州仓库");
        h.yfje = QStringLiteral("3500");
        h.jsr = QStringLiteral("王经理");
        return h;
    }
    // Appends a line as the grid does: without a number.
    static void appendLine(const QString& spmc, const QVariant& sl) {
        Query(kLocalDb)
            .sql("insert into x_hwmxlsb (spmc, xhgg, dw, sl) values (:spmc, 'Φ12', '吨', :sl)")
            .bind("spmc", spmc)
            .bind("sl", sl)
            .exec();
    }
    // Reads one column from the local database. Row order matters to the callers, so their
    // statements sort whenever more than one row is expected.
    static QStringList local(const char* sql, const char* field) {
        Query q(kLocalDb);
        q.sql(QString::fromUtf8(sql)).open();
        return column(q, field);
    }
};

// Ten lines fit on a sheet. The reset buffer already holds ten blank ones, so the two appended
// lines become the eleventh and twelfth and open sheet 2.
TEST_F(PrintTest, TwelveLinesMakeTwoSheetsEveryLineWithTheTripsNumber) {
    const QString n = QStringLiteral("YS24030500100001");
    Buffer::Reset(n);
    // Names just the first blank line; the nine after it stay empty yet still take up room on
    // sheet 1.
    Query(kLocalDb).sql("update x_hwmxlsb set spmc='螺纹钢', sl=2 where iid=(select min(iid) from x_hwmxlsb)").exec();
    appendLine(QStringLiteral("盘条"), 3);
    // A line without a quantity must print as 0.00 and add nothing to the total.
    appendLine(QStringLiteral("线材"), QVariant());
    ASSERT_TRUE(FillTransportSheet(header(n), Reports::context()));

    // Ten numbers ending in _1 and two ending in _2, in the order the lines were entered.
    QStringList sheets(10, n + QStringLiteral("_1"));
    sheets << n + QStringLiteral("_2") << n + QStringLiteral("_2");
    EXPECT_EQ(local("select zdjh from x_hwmxlsb order by iid", "zdjh"), sheets);
    // The appended lines came without a trip number, so filling the sheet must have supplied it.
    EXPECT_EQ(local("select djh from x_hwmxlsb order by iid", "djh"), QStringList(12, n));
    EXPECT_EQ(local("select zdjh from tb_khb order by iid", "zdjh"), (QStringList{n + "_1", n + "_2"}));
    // Blank lines are not copied to the print table: of the twelve, the three with a name arrive.
    EXPECT_EQ(local("select spmc from tb_mxb order by iid", "spmc"), (QStringList{"螺纹钢", "盘条", "线材"}));
    EXPECT_EQ(local("select sl from tb_mxb order by iid", "sl"), (QStringList{"2.00", "3.00", "0.00"}));
    EXPECT_EQ(local("select zdjh from tb_mxb order by iid", "zdjh"), (QStringList{n + "_1", n + "_2", n + "_2"}));

    Query h(kLocalDb);
    h.sql("select * from tb_khb order by iid").open();
    // Read from the row of sheet 1.
    EXPECT_EQ(h.str("khmc"), QStringLiteral("宁波港务集团"));
    EXPECT_EQ(h.str("fcsj"), QStringLiteral("2024-03-05 08:30"));
    EXPECT_EQ(h.str("yfje"), QStringLiteral("3500.00"));
    // The total covers the whole trip, not the sheet: 2 on sheet 1 plus 3 and 0 on sheet 2.
    EXPECT_EQ(h.str("zsl"), QStringLiteral("5.00"));
    EXPECT_EQ(h.str("gsmc"), QStringLiteral("捷垣物流有限公司"));
    EXPECT_EQ(h.str("jsyxm"), QStringLiteral("张三|李四|"));
}

TEST_F(PrintTest, SheetsFollowInNumericOrder) {
    const QString n = QStringLiteral("YS24030500100001");
    // Starts with no lines at all. With the ten blank ones of a reset, the 105 goods would fill
    // twelve sheets instead of eleven.
    Buffer::Clear();
    for (int i = 0; i < 105; ++i) appendLine(QStringLiteral("货%1").arg(i), 1);
    ASSERT_TRUE(FillTransportSheet(header(n), Reports::context()));
    QStringList want;
    // Sorted as text, _10 and _11 would come between _1 and _2; from ten sheets on the two orders
    // differ.
    for (int s = 1; s <= 11; ++s) want << QStringLiteral("%1_%2").arg(n).arg(s);
    EXPECT_EQ(local("select zdjh from tb_khb order by iid", "zdjh"), want);

    const ReportDocument doc = Reports::prepare(QStringLiteral("sdg"));
    ASSERT_EQ(doc.pages.size(), 11);
    // Sheet 10 (lines 90 to 99) prints before sheet 11 (lines 100 to 104).
    EXPECT_FALSE(itemsWithText(doc.pages.at(9), QStringLiteral("货90")).isEmpty());
    EXPECT_FALSE(itemsWithText(doc.pages.at(10), QStringLiteral("货104")).isEmpty());
}

TEST_F(PrintTest, NothingToPrintLeavesThePrintTables) {
    // Puts an older sheet, YS0_1, into the print tables, so that the checks can tell whether it
    // was left alone.
    fillTransportSheet(QStringLiteral("YS0"), 3);
    Buffer::Clear();
    EXPECT_FALSE(FillTransportSheet(header(), Reports::context()));
    EXPECT_EQ(local("select zdjh from tb_khb", "zdjh"), QStringList{"YS0_1"});
    // A freight that is no number is refused before the tables are touched.
    for (const char* freight : {"3,500", "inf"}) {
        // Gives the buffer lines again, so that the freight, and not an empty buffer, is what
        // stops the call.
        Buffer::Reset(QStringLiteral("YS1"));
        SheetHeader h = header();
        h.yfje = QString::fromLatin1(freight);
        EXPECT_THROW(FillTransportSheet(h, Reports::context()), InputError) << freight;
        EXPECT_EQ(local("select zdjh from tb_khb", "zdjh"), QStringList{"YS0_1"}) << freight;
    }

    // Pairs each required field with its message. The pointer to member lets one loop blank a
    // different field on every pass.
    const struct {
        QString SheetHeader::*field;
        const char* message;
    } required[] = {{&SheetHeader::drq, "日期不能为空！"},
                    {&SheetHeader::djh, "单据号不能为空！"},
                    {&SheetHeader::cphm, "车牌号不能为空！"},
                    {&SheetHeader::khmc, "客户名称不能为空！"}};
    for (const auto& r : required) {
        SheetHeader x = header();
        x.*(r.field) = QString();
        ASSERT_TRUE(CheckSheet(x));
        EXPECT_EQ(CheckSheet(x)->message, QString::fromUtf8(r.message));
    }
    // The counterpart: with the fields filled in there is no complaint.
    EXPECT_FALSE(CheckSheet(header()));
}

// Takes the text from the finished PDF, so Chinese and Latin text must survive the export as
// readable characters and not just as shapes.
TEST_F(PrintTest, TransportSheetPdfReadsBack) {
    const QString n = QStringLiteral("YS24030500100001");
    Buffer::Reset(n);
    Query(kLocalDb).sql("update x_hwmxlsb set spmc='螺纹钢', xhgg='HRB400', sl=12.5 where iid=(select min(iid) from x_hwmxlsb)").exec();
    ASSERT_TRUE(FillTransportSheet(header(n), Reports::context()));
    const QString pdf = home() + QStringLiteral("/sdg.pdf");
    ReportRender::exportPdf(Reports::prepare(QStringLiteral("sdg")), pdf);
    const QString text = pdfText(pdf);
    for (const char* s : {"捷垣物流有限公司", "宁波港务集团", "浙A12345", "螺纹钢", "HRB400", "12.50", "3500.00",
                          "YS24030500100001"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
}

TEST_F(PrintTest, PaySlipListsTheDriversTripsDayByDay) {
    // The trips below belong to two fleets, so the operator needs access to both for the slip to
    // include them.
    SessionFleet = QStringLiteral("管理所有车队");
    SessionUserCode = QStringLiteral("op1");
    const auto save = [](const char* number, const char* drq, const char* jsy, const char* jsygz, const char* sscd) {
        Texts t{{"djh", QString::fromLatin1(number)}, {"cphm", "浙A12345"}, {"jsy", QString::fromUtf8(jsy)},
                {"hwmc", "钢材"}, {"dw", "吨"}, {"sl", "10"}, {"dj", "12.5"}, {"je", "125"},
                {"jsygz", QString::fromLatin1(jsygz)}, {"drq", QString::fromLatin1(drq)},
                {"sscd", QString::fromUtf8(sscd)}};
        SaveTrip(t, {}, false);
    };
    // Five trips around one slip for 张三 in March: YS1 is shared, YS2 belongs to another fleet, YS3
    // is on a later day, YS4 has a different driver and YS5 falls in April. The last two must stay
    // out.
    save("YS1", "2024-03-01", "张三|李四|", "301", "一车队");
    save("YS2", "2024-03-01", "张三", "100", "二车队");
    save("YS3", "2024-03-04", "张三", "50", "一车队");
    save("YS4", "2024-03-04", "李四", "70", "一车队");
    save("YS5", "2024-04-01", "张三", "90", "一车队");

    FillPaySlip(QStringLiteral("张三"), QStringLiteral("2024-03-01"), QStringLiteral("2024-03-31"));
    EXPECT_EQ(local("select company from customer", "company"), QStringList{"张三"});
    EXPECT_EQ(local("select jsr from customer", "jsr"), QStringList{"王会计"});
    // One order per day with trips: YS1 and YS2 share 2024-03-01.
    EXPECT_EQ(local("select orderno from orders order by iid", "orderno"), (QStringList{"2024-03-01", "2024-03-04"}));
    // The remark shows the pay of the whole trip with its drivers, while the pay column checked
    // next holds this driver's share.
    EXPECT_EQ(local("select bzsm from items order by ixh", "bzsm"),
              (QStringList{"张三|李四|(301元)", "张三(100元)", "张三(50元)"}));
    // 301 split between two drivers leaves an odd unit, and the first one gets it: 151 for 张三, 150
    // for 李四.
    EXPECT_EQ(local("select jsygz from items order by ixh", "jsygz"), (QStringList{"151.00", "100.00", "50.00"}));
    EXPECT_EQ(local("select dj from items order by ixh", "dj"), (QStringList{"12.50", "12.50", "12.50"}));

    const ReportDocument doc = Reports::prepare(QStringLiteral("104"));
    ASSERT_FALSE(doc.pages.isEmpty());
    EXPECT_FALSE(itemsWithText(doc.pages.at(0), QStringLiteral("张三|李四|(301元)")).isEmpty());

    // A missing or bad date stops the slip before the buffer is emptied, naming its field.
    const struct {
        const char* from;
        const char* to;
        const char* message;
    } refused[] = {{"", "2024-03-31", "登记日期从不能为空！"},
                   {"2024-03-01", " ", "登记日期到不能为空！"},
                   {"2024-03-01", "2024/3/31", "登记日期到“2024/3/31”不是正确的日期！"}};
    // Asks for a different driver than the stored slip, so an overwritten buffer would show 李四.
    // The second case shows that a lone space counts as empty.
    for (const auto& r : refused) {
        try {
            FillPaySlip(QStringLiteral("李四"), QString::fromUtf8(r.from), QString::fromUtf8(r.to));
            ADD_FAILURE() << r.message;
        } catch (const InputError& e) {
            EXPECT_EQ(e.message, QString::fromUtf8(r.message));
        }
    }
    EXPECT_EQ(local("select company from customer", "company"), QStringList{"张三"});
    // The three items of the first slip survive the refusals as well.
    EXPECT_EQ(local("select orderno from items", "orderno").size(), 3);
}

}  // namespace

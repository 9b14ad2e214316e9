#include "reportfixture.h"

#include "core/query.h"
#include "core/report/reportforms.h"
#include "core/report/ui/reportpreview.h"
#include "core/report/ui/reports.h"
#include "core/session.h"

namespace {

int countPrefix(const ReportPage& page, const QString& prefix) {
    int n = 0;
    for (const QString& t : page.texts()) n += t.startsWith(prefix) ? 1 : 0;
    return n;
}

}  // namespace

// Twelve goods lines numbered ten to a sheet print as two sheets: ten lines, then two, each
// sheet with its own header and "page of pages".
TEST_F(ReportTest, TransportSheetTenLinesToASheet) {
    fillTransportSheet(QStringLiteral("YS20240301001"), 12);
    const ReportDocument doc = Reports::prepare(QStringLiteral("sdg"));
    ASSERT_EQ(doc.pageCount(), 2);
    EXPECT_EQ(countPrefix(doc.pages[0], QStringLiteral("钢材")), 10);
    EXPECT_EQ(countPrefix(doc.pages[1], QStringLiteral("钢材")), 2);
    EXPECT_EQ(itemsWithText(doc.pages[1], QStringLiteral("钢材11号")).size(), 1);
    for (int p = 0; p < 2; ++p) {
        const QStringList texts = doc.pages[p].texts();
        EXPECT_TRUE(texts.contains(QStringLiteral("宁波港务集团")));
        EXPECT_TRUE(texts.contains(QStringLiteral("捷垣物流有限公司")));
        EXPECT_TRUE(texts.contains(QStringLiteral("YS20240301001_%1").arg(p + 1)));
        EXPECT_TRUE(texts.contains(QStringLiteral("3500.00")));
        EXPECT_TRUE(texts.contains(QStringLiteral("第 %1 页 / 共 2 页").arg(p + 1)));
        EXPECT_EQ(itemsWithText(doc.pages[p], QStringLiteral("货物名称")).size(), 1);
    }
    // Lines sit one under the other below the column titles.
    const auto first = itemsWithText(doc.pages[0], QStringLiteral("钢材1号"));
    const auto second = itemsWithText(doc.pages[0], QStringLiteral("钢材2号"));
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(second.size(), 1);
    EXPECT_NEAR(second[0]->rect.top() - first[0]->rect.top(), 7.0, 1e-9);
    EXPECT_GT(first[0]->rect.top(), itemsWithText(doc.pages[0], QStringLiteral("货物名称"))[0]->rect.top());
    // The spreadsheet rows are the printed lines.
    ASSERT_EQ(doc.tableRows.size(), 12);
    EXPECT_EQ(doc.tableRows[11].first(), QStringLiteral("钢材12号"));
    EXPECT_EQ(doc.tableHeader, QStringList({QStringLiteral("货物名称"), QStringLiteral("规格型号"), QStringLiteral("单位"),
                                            QStringLiteral("数量"), QStringLiteral("备注")}));
}

// The spreadsheet rows read from the pages they were printed on: a copy of the report keeps
// them when the original goes, and rows can be dropped and added to them afterwards.
TEST_F(ReportTest, SpreadsheetRowsStayWithTheirReport) {
    fillTransportSheet(QStringLiteral("YS20240301001"), 12);
    ReportDocument doc = Reports::prepare(QStringLiteral("sdg"));
    const ReportDocument copy = doc;
    doc = ReportDocument();
    ReportTableRows rows = copy.tableRows;
    ASSERT_EQ(rows.size(), 12);
    EXPECT_EQ(rows[0], QStringList({QStringLiteral("钢材1号"), QStringLiteral("Φ12"), QStringLiteral("吨"),
                                    QStringLiteral("1.00"), QString()}));
    EXPECT_EQ(rows.cell(11, 0), QStringLiteral("钢材12号"));
    EXPECT_EQ(rows.cell(11, 5), QString());
    rows.removeLast();
    rows.append({QStringLiteral("合计")});
    ASSERT_EQ(rows.size(), 12);
    EXPECT_EQ(rows[10].first(), QStringLiteral("钢材11号"));
    EXPECT_EQ(rows[11], QStringList{QStringLiteral("合计")});
    EXPECT_EQ(copy.tableRows.size(), 12);
    EXPECT_EQ(copy.tableRows[11].first(), QStringLiteral("钢材12号"));
}

// Lines of two sheets stored in turn still print under their own sheet, and a column's
// repeated and changing values print as they are on every line.
TEST_F(ReportTest, InterleavedSheetLinesFollowTheirSheet) {
    fillTransportSheet(QStringLiteral("YS7"), 12);   // sheets YS7_1 (lines 1-10) and YS7_2 (11-12)
    for (const int line : {2, 4, 5})
        Query(kLocalDb).sql(QStringLiteral("update tb_mxb set zdjh = :z, dw = :dw where spmc = :s"))
            .bind("z", QStringLiteral("YS7_2"))
            .bind("dw", line == 4 ? QStringLiteral("件") : QStringLiteral("吨"))
            .bind("s", QStringLiteral("钢材%1号").arg(line))
            .exec();
    const ReportDocument doc = Reports::prepare(QStringLiteral("sdg"));
    ASSERT_EQ(doc.pageCount(), 2);
    EXPECT_EQ(countPrefix(doc.pages[0], QStringLiteral("钢材")), 7);
    EXPECT_EQ(countPrefix(doc.pages[1], QStringLiteral("钢材")), 5);
    for (const int line : {2, 4, 5, 11, 12})
        EXPECT_EQ(itemsWithText(doc.pages[1], QStringLiteral("钢材%1号").arg(line)).size(), 1) << line;
    QStringList units;
    for (const QStringList& row : doc.tableRows) units << row.value(2);
    EXPECT_EQ(units.count(QStringLiteral("件")), 1);
    EXPECT_EQ(units.count(QStringLiteral("吨")), 11);
    EXPECT_EQ(doc.tableRows[8].value(2), QStringLiteral("件"));   // sheet 2's lines follow sheet 1's seven
}

// A column repeats its values out of order, more of them than a column keeps at hand, as
// written and as its format prints them: every line prints its own value.
TEST_F(ReportTest, RepeatedValuesPrintAsTheirOwnLine) {
    const int lines = 300;
    fillTransportSheet(QStringLiteral("YS20240301001"), lines);
    QStringList goods, amounts;
    {
        Transaction tx(kLocalDb);
        for (int i = 0; i < lines; ++i) {
            const int k = (i * 7) % 97;
            goods << QStringLiteral("货物%1").arg(k);
            const QVariant sl = i % 5 == 4 ? QVariant() : i % 2 ? QVariant(QStringLiteral("%1").arg(k)) : QVariant(QStringLiteral("%1.50").arg(k));
            amounts << (sl.isNull() ? QString() : i % 2 ? QStringLiteral("%1.00").arg(k) : QStringLiteral("%1.50").arg(k));
            Query(kLocalDb)
                .sql(QStringLiteral("update tb_mxb set spmc = :g, sl = :sl where spmc = :s"))
                .bind("g", goods.last())
                .bind("sl", sl)
                .bind("s", QStringLiteral("钢材%1号").arg(i + 1))
                .exec();
        }
        tx.commit();
    }
    const ReportDocument doc = Reports::prepare(QStringLiteral("sdg"));
    ASSERT_EQ(doc.tableRows.size(), lines);
    for (int i = 0; i < lines; ++i) {
        EXPECT_EQ(doc.tableRows[i].value(0), goods[i]) << i;
        EXPECT_EQ(doc.tableRows[i].value(3), amounts[i]) << i;
    }
}

// Lines that overflow a page carry on on the next one under repeated column titles; an
// empty print still gives one page.
TEST_F(ReportTest, DetailOverflowRepeatsColumnTitles) {
    fillTransportSheet(QStringLiteral("YS1"), 0);
    EXPECT_EQ(Reports::prepare(QStringLiteral("sdg")).pageCount(), 1);

    // 60 lines under one sheet number.
    fillTransportSheet(QStringLiteral("YS1"), 60);
    Query(kLocalDb).sql(QStringLiteral("update tb_mxb set zdjh = :z")).bind("z", QStringLiteral("YS1_1")).exec();
    Query(kLocalDb).sql(QStringLiteral("delete from tb_khb where zdjh <> :z")).bind("z", QStringLiteral("YS1_1")).exec();
    const ReportDocument doc = Reports::prepare(QStringLiteral("sdg"));
    ASSERT_GE(doc.pageCount(), 2);
    int lines = 0;
    for (const ReportPage& p : doc.pages) {
        const int here = countPrefix(p, QStringLiteral("钢材"));
        lines += here;
        if (here > 0) {
            EXPECT_EQ(itemsWithText(p, QStringLiteral("货物名称")).size(), 1);
        }
        for (const PageItem& i : p.items) EXPECT_LE(i.rect.bottom(), p.height - 12 + 1e-9);
    }
    EXPECT_EQ(lines, 60);
}

// Customer -> day -> line: the days in order with their lines, a subtotal per day and a
// total per customer; two day rows with the same text both list that day's lines.
TEST_F(ReportTest, ThreeLevelCustomerOrderItem) {
    fillThreeLevel(QStringLiteral("浙B88888"), {QStringLiteral("2024-03-01"), QStringLiteral("2024-03-05")},
                   {{QStringLiteral("2024-03-01"), QStringLiteral("加油费"), QStringLiteral("80.00"), QStringLiteral("80.00")},
                    {QStringLiteral("2024-03-01"), QStringLiteral("过路费"), QStringLiteral("20.50"), QStringLiteral("20.50")},
                    {QStringLiteral("2024-03-01"), QStringLiteral("维修费"), QStringLiteral("100.00"), QStringLiteral("100")},
                    {QStringLiteral("2024-03-05"), QStringLiteral("停车费"), QStringLiteral("15.00"), QStringLiteral("15.00")}});
    const ReportDocument doc = Reports::prepare(QStringLiteral("105"));
    ASSERT_EQ(doc.pageCount(), 1);
    const QStringList t = doc.pages[0].texts();
    const int day1 = int(t.indexOf(QStringLiteral("2024-03-01")));
    const int day2 = int(t.indexOf(QStringLiteral("2024-03-05")));
    ASSERT_GE(day1, 0);
    ASSERT_GT(day2, day1);
    EXPECT_GT(t.indexOf(QStringLiteral("维修费")), day1);
    EXPECT_LT(t.indexOf(QStringLiteral("维修费")), day2);
    EXPECT_GT(t.indexOf(QStringLiteral("停车费")), day2);
    EXPECT_TRUE(t.contains(QStringLiteral("200.50")));   // day subtotal of 2024-03-01
    EXPECT_TRUE(t.contains(QStringLiteral("15.00")));
    EXPECT_TRUE(t.contains(QStringLiteral("215.50")));   // vehicle total
    EXPECT_TRUE(t.contains(QStringLiteral("浙B88888")));
    EXPECT_TRUE(t.contains(QStringLiteral("2024-03-31")));
    EXPECT_EQ(doc.tableRows.size(), 4);

    // A second day row with the same day text prints that day's lines again.
    Query(kLocalDb).sql(QStringLiteral("insert into orders (orderno, CustNo, EmpNo) values (:o, :c, 1)"))
        .bind("o", QStringLiteral("2024-03-01")).bind("c", QStringLiteral("浙B88888")).exec();
    const ReportDocument twice = Reports::prepare(QStringLiteral("105"));
    EXPECT_EQ(twice.pages[0].texts().count(QStringLiteral("维修费")), 2);
    EXPECT_TRUE(twice.pages[0].texts().contains(QStringLiteral("416.00")));
}

// The grouped summary form: one group per plate with its subtotal, the grand total, two
// columns on the page and the page number on every page.
TEST_F(ReportTest, GroupedSummaryFormSumsAndPages) {
    CompanyName = QStringLiteral("捷垣运输");
    Query q(kLocalDb);
    QStringList parts;
    for (int plate = 0; plate < 30; ++plate)
        for (int c = 0; c < 3; ++c)
            parts << QStringLiteral("select 'P%1' as cphm, '类别%2' as fylb, %3 as expr1001")
                         .arg(plate, 2, 10, QLatin1Char('0')).arg(c).arg(c == 0 ? QStringLiteral("12.5") : QStringLiteral("10"));
    q.sql(parts.join(QStringLiteral(" union all ")) + QStringLiteral(" order by cphm, fylb")).open();
    const ReportDocument doc = FixedForms::prepare(
        FixedForms::groupedSummary(QStringLiteral("费用分类汇总表"), QStringLiteral("fylb"), QStringLiteral("expr1001"),
                                   QStringLiteral("0.00"), 2),
        q, Reports::context());
    ASSERT_GE(doc.pageCount(), 2);
    int groups = 0;
    bool rightColumn = false;
    for (int p = 0; p < doc.pageCount(); ++p) {
        const ReportPage& page = doc.pages[p];
        const QStringList t = page.texts();
        EXPECT_TRUE(t.contains(QStringLiteral("捷垣运输")));
        EXPECT_TRUE(t.contains(QStringLiteral("费用分类汇总表")));
        const int pageLabel = int(t.indexOf(QStringLiteral("页码：")));
        ASSERT_GE(pageLabel, 0);
        EXPECT_EQ(t.at(pageLabel + 1), QString::number(p + 1));
        for (int i = 0; i < t.size(); ++i)
            if (t[i] == QStringLiteral("小计金额：")) {
                ++groups;
                EXPECT_EQ(t.value(i + 1), QStringLiteral("32.50"));
            }
        for (const PageItem* i : itemsWithText(page, QStringLiteral("车牌号：")))
            rightColumn = rightColumn || i->rect.left() > 100;
    }
    EXPECT_EQ(groups, 30);
    EXPECT_TRUE(rightColumn);
    const QStringList last = doc.pages.last().texts();
    const int total = int(last.indexOf(QStringLiteral("  总金额：")));
    ASSERT_GE(total, 0);
    EXPECT_EQ(last.at(total + 1), QStringLiteral("975.00"));
    // Details print the amount as stored.
    EXPECT_TRUE(doc.pages[0].texts().contains(QStringLiteral("12.5")));
}

TEST_F(ReportTest, LeaveFormListsRowsAndPrintDate) {
    CompanyName = QStringLiteral("捷垣运输");
    Query q(kLocalDb);
    q.sql(QStringLiteral("select '浙A1' as cphm, '张三' as Jsrxm, '病假' as Sjmc, '2024-03-01' as Kssj, "
                         "'2024-03-03' as Jssj, '是' as wjbz, '' as bz"))
        .open();
    const ReportDocument doc = FixedForms::prepare(FixedForms::leaveStatistics(), q, Reports::context());
    ASSERT_EQ(doc.pageCount(), 1);
    const QStringList t = doc.pages[0].texts();
    for (const char* s : {"捷垣运输", "病事假统计表", "页码:", "车牌号", "驾驶员", "假期类别", "起始时间", "结束时间",
                          "完假标志", "备注", "张三", "病假", "打印日期:"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s;
    EXPECT_EQ(t.at(t.indexOf(QStringLiteral("打印日期:")) + 1), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));

    ReportPreview* w = FixedForms::preview(FixedForms::leaveStatistics(), q);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->document().allText(), doc.allText());
    w->close();
}

TEST(ReportFormat, Values) {
    struct Case {
        QVariant v;
        const char* fmt;
        const char* out;
    };
    const Case cases[] = {
        {12.5, "0.00", "12.50"},
        {QStringLiteral("80"), "0.00", "80.00"},
        {QString(), "0.00", ""},
        {QStringLiteral("总计"), "0.00", "总计"},
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {-1234.5, "#,##0.00", "-1,234.50"},
        {2.675, "0.00", "2.67"},
        {3.0, "0.##", "3"},
        {3.1, "0.##", "3.1"},
        {12.5, "", "12.5"},
        {-0.001, "0.00", "0.00"},
        {QDateTime(QDate(2024, 3, 1), QTime(8, 30)), "yyyy-MM-dd", "2024-03-01"},
        {QStringLiteral("2024-03-01 08:30:00"), "yyyy-MM-dd", "2024-03-01"},
        {QVariant(), "0.00", ""},
        {0.5, "0.0000000000000000000", "0.5000000000000000000"},   // 19 decimals
        {2.25, "0.########################", "2.25"},
        // Amounts kept as text: printed as written when that is the format, else read as numbers.
        {QStringLiteral("3500.00"), "0.00", "3500.00"},
        {QStringLiteral("12.5"), "0.00", "12.50"},
        {QStringLiteral("012.50"), "0.00", "12.50"},
        {QStringLiteral("-0.00"), "0.00", "0.00"},
        {QStringLiteral("-7.25"), "0.0", "-7.2"},   // halves to even
        {QStringLiteral("+3"), "0", "3"},
        {QStringLiteral("2.675"), "0.00", "2.67"},
        {QStringLiteral(" 7.5 "), "0.00", "7.50"},
        {QStringLiteral("1e3"), "0.00", "1000.00"},
        {QStringLiteral("1234567.5"), "#,##0.00", "1,234,567.50"},
        {QStringLiteral("3.10"), "0.##", "3.1"},
        {QStringLiteral("12.5.1"), "0.00", "12.5.1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatReportValue(c.v, QLatin1String(c.fmt)), QString::fromUtf8(c.out)) << c.fmt << " " << c.v.toString().toStdString();
}

// Band placement over pages: the title on the first page only, the page header on every
// page, the column footer and page footer at the foot of every page, a page-footer sum that
// adds up the rows of its page, and the summary after the last row.
TEST(ReportLayout, BandsOverPagesAndPageSums) {
    auto band = [](BandType type, double h, QList<ReportElement> elements, const QString& dataset = {}) {
        ReportBand b;
        b.type = type;
        b.height = h;
        b.dataset = dataset;
        b.elements = elements;
        return b;
    };
    auto text = [](const QString& s) {
        ReportElement e;
        e.text = s;
        return e;
    };
    auto field = [](ReportElement::Kind kind, const QString& f) {
        ReportElement e;
        e.kind = kind;
        e.field = f;
        return e;
    };
    ReportTemplate t;   // A4, margins 12 mm top and bottom
    t.bands << band(BandType::ReportTitle, 20, {text(QStringLiteral("标题"))})
            << band(BandType::PageHeader, 10, {text(QStringLiteral("页眉"))})
            << band(BandType::MasterData, 20, {field(ReportElement::Kind::Field, QStringLiteral("data.je"))},
                    QStringLiteral("data"))
            << band(BandType::ColumnFooter, 8, {text(QStringLiteral("栏脚"))})
            << band(BandType::Summary, 10, {field(ReportElement::Kind::Sum, QStringLiteral("data.je"))})
            << band(BandType::PageFooter, 10, {field(ReportElement::Kind::Sum, QStringLiteral("data.je"))});
    ReportDataSet set;
    set.name = QStringLiteral("data");
    set.fields = {QStringLiteral("je")};
    RowStore::Builder rows(1);
    for (int i = 1; i <= 30; ++i) {
        rows.addInt(i);
        rows.endRow();
    }
    set.rows = rows.finish();
    ReportData data;
    data.add(set);
    const ReportDocument doc = LayoutReport(t, data, ReportContext());
    // Page 1: rows 1-11 below title and header; pages 2 and 3: 12 rows, then 7 and the summary.
    ASSERT_EQ(doc.pageCount(), 3);
    const QStringList expected[] = {
        {"标题", "页眉", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "栏脚", "66"},
        {"页眉", "12", "13", "14", "15", "16", "17", "18", "19", "20", "21", "22", "23", "栏脚", "210"},
        {"页眉", "24", "25", "26", "27", "28", "29", "30", "465", "栏脚", "189"},
    };
    for (int p = 0; p < 3; ++p) EXPECT_EQ(doc.pages[p].texts(), expected[p]) << p;
    for (const ReportPage& page : doc.pages) {
        EXPECT_DOUBLE_EQ(page.items.last().rect.top(), 297 - 12 - 10);      // page footer
        EXPECT_DOUBLE_EQ(page.items[page.items.size() - 2].rect.top(), 297 - 12 - 10 - 8);   // column footer
    }
}

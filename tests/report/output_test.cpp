/*
 * Runs reports from filled work tables, or from a document built by hand, through to files and
 * checks what ends up in them. For the PDF and image cases, the local tables must be filled before
 * Reports::prepare is called, since the report name is all it is given; the resulting document
 * then goes to ReportRender. PDFs are judged by their extracted text, images by size and dark
 * pixels, and the spreadsheet by whether its file exists. Output goes under home() or a temporary
 * directory.
 */
#include "reportfixture.h"

#include "core/query.h"
#include "core/report/ui/reportrender.h"
#include "core/report/ui/reports.h"

#include <QFileInfo>
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>

#include <functional>

namespace {

// The statement as its print fills the work tables: one header, the opening line, two
// transport lines and the total line.
void fillStatement() {
    // The transport sheet uses these same two tables, so both are emptied first; rows from an
    // earlier fill would otherwise mix with the statement. The header and its lines are committed
    // together at the end.
    Transaction tx(kLocalDb);
    Query(kLocalDb).sql(QStringLiteral("delete from tb_khb")).exec();
    Query(kLocalDb).sql(QStringLiteral("delete from tb_mxb")).exec();
    Query(kLocalDb)
        .sql(QStringLiteral("insert into tb_khb (ddbh, khbh, khmc, lxr, lxdh, ddsl, ddje, drq, czy, bzsm, zdjh, gsmc, "
                            "gsdh, gsdz) values (:ddbh, :khbh, :khmc, :lxr, :lxdh, 0, 0, :drq, :czy, :bzsm, :zdjh, "
                            ":gsmc, :gsdh, :gsdz)"))
        .bind("ddbh", QString())
        .bind("khbh", QStringLiteral("KH001"))
        .bind("khmc", QStringLiteral("温州鹿城贸易公司"))
        .bind("lxr", QStringLiteral("陈红"))
        .bind("lxdh", QString())
        .bind("drq", QDate(2024, 4, 2))
        .bind("czy", QStringLiteral("管理员"))
        .bind("bzsm", QStringLiteral("账期：2024-03-01 到 2024-03-31"))
        .bind("zdjh", QStringLiteral("浙C11111_1"))
        .bind("gsmc", QStringLiteral("捷垣物流有限公司"))
        .bind("gsdh", QString())
        .bind("gsdz", QString())
        .exec();
    struct Line {
        const char* strdrq;
        const char* ddbh;
        const char* spmc;
        QVariant ddje, qkje, ye;
    };
    // The last column is a running balance: 500 carried in, plus 1200 gives 1700, plus 800 gives
    // 2500, which the total line repeats. The opening line has empty text for ddje and a null for
    // qkje, so amounts that are not numbers go through the print as well.
    const Line lines[] = {
        {"上期结余", "", "", QString(), QVariant(), 500.0},
        {"2024-03-05", "浙C11111", "水泥", 1200.0, 1200.0, 1700.0},
        {"2024-03-20", "浙C11111", "沙石", 800.0, 800.0, 2500.0},
        {"总计", "", "", 2000.0, 2000.0, 2500.0},
    };
    int n = 0;
    for (const Line& l : lines)
        Query(kLocalDb)
            .sql(QStringLiteral("insert into tb_mxb (strdrq, ddbh, khbh, khmc, spmc, ddje, qkje, ye, drq, zdjh, ixh) "
                                "values (:strdrq, :ddbh, :khbh, :khmc, :spmc, :ddje, :qkje, :ye, :drq, :zdjh, :ixh)"))
            .bind("strdrq", QString::fromUtf8(l.strdrq))
            .bind("ddbh", QString::fromUtf8(l.ddbh))
            .bind("khbh", QStringLiteral("KH001"))
            .bind("khmc", QStringLiteral("温州鹿城贸易公司"))
            .bind("spmc", QString::fromUtf8(l.spmc))
            .bind("ddje", l.ddje)
            .bind("qkje", l.qkje)
            .bind("ye", l.ye)
            .bind("drq", QDate(2024, 4, 2))
            .bind("zdjh", QStringLiteral("浙C11111_1"))
            .bind("ixh", ++n)
            .exec();
    tx.commit();
}

}  // namespace

// The transport sheet, the statement and the expense detail as PDF files whose text
// pdftotext reads back.
TEST_F(ReportTest, PdfFilesCarryTheChineseText) {
    // The fill is kept as a function and not run while the array is built, because the cases share
    // work tables and each report must be prepared straight after its own fill.
    struct Case {
        const char* report;
        std::function<void()> fill;
        QStringList expected;
    };
    const Case cases[] = {
        {"sdg", [this] { fillTransportSheet(QStringLiteral("YS20240301001"), 3); },
         {"捷垣物流有限公司", "运输单", "车牌号：", "浙A12345", "宁波港务集团", "钢材3号", "Φ12", "YS20240301001_1",
          "3500.00", "第 1 页 / 共 1 页"}},
        {"sdgck2w_dz", [] { fillStatement(); },
         {"客户对账单", "温州鹿城贸易公司", "账期：2024-03-01 到 2024-03-31", "上期结余", "浙C11111", "水泥", "1200.00",
          "2500.00", "总计"}},
        {"105",
         [this] {
             fillThreeLevel(QStringLiteral("浙B88888"), {QStringLiteral("2024-03-01")},
                            {{QStringLiteral("2024-03-01"), QStringLiteral("加油费"), QStringLiteral("80.00"),
                              QStringLiteral("0")}});
         },
         {"车辆支出费用明细表", "浙B88888", "日期：2024-03-01", "加油费", "80.00", "当日小计：", "支出合计："}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        c.fill();
        const QString pdf = home() + QLatin1Char('/') + QLatin1String(c.report) + QStringLiteral(".pdf");
        ReportRender::exportPdf(Reports::prepare(QLatin1String(c.report)), pdf);
        // Blanks are left out: pdftotext places them by the gaps it sees.
        const QString text = pdfText(pdf).remove(QLatin1Char(' '));
        // Each expected text is taken by value because remove() changes it in place. It loses its
        // blanks just as the extracted text did, so "第 1 页 / 共 1 页" is looked up as "第1页/共1页".
        for (QString e : c.expected)
            EXPECT_TRUE(text.contains(e.remove(QLatin1Char(' ')))) << e.toStdString() << "\n" << text.toStdString();
    }
}

TEST_F(ReportTest, ImagesAndDirectPrint) {
    // Fifteen lines at ten to a sheet give two pages, ten lines and then five.
    fillTransportSheet(QStringLiteral("YS2"), 15);
    const ReportDocument doc = Reports::prepare(QStringLiteral("sdg"));
    ASSERT_EQ(doc.pageCount(), 2);
    const QStringList files = ReportRender::exportImages(doc, home() + QStringLiteral("/sheet.jpg"), "JPG", 50);
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(files[1].endsWith(QStringLiteral("sheet_2.jpg")));
    const QImage img(files[0]);
    // The A4 width of 210 mm at 50 dots per inch is 413.4, rounded to 413 pixels.
    EXPECT_EQ(img.width(), qRound(210 * 50 / 25.4));
    int dark = 0;   // the texts and rules are painted
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) dark += img.pixelColor(x, y).lightness() < 128 ? 1 : 0;
    EXPECT_GT(dark, 2000);

    // PDF output lets the direct print run without a physical printer. The last goods line, 钢材15号,
    // sits on the second page, so finding it shows that printing went past the first.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = home() + QStringLiteral("/direct.pdf");
    printer.setOutputFileName(pdf);
    EXPECT_TRUE(Reports::printDirect(QStringLiteral("sdg"), &printer));
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("钢材15号")));
}

// A report with more rows than a worksheet holds is refused, and no file is left.
TEST(ReportXls, TooManyRowsIsRefused) {
    QTemporaryDir dir;
    ReportDocument doc;
    doc.tableHeader = {QStringLiteral("金额")};
    // One row over the limit: the column titles take a row of their own, which leaves 65535 of the
    // 65536 in an xls worksheet for data.
    doc.tableRows = QList<QStringList>(65536, QStringList{QStringLiteral("1")});
    const QString path = dir.filePath(QStringLiteral("big.xls"));
    try {
        ReportRender::exportXls(doc, path);
        ADD_FAILURE() << "no error";
    } catch (const ReportError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("65535"))) << e.message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    // Exactly 65535 rows must still be written, to the same path, which shows that the limit
    // itself is allowed.
    doc.tableRows.removeLast();
    ReportRender::exportXls(doc, path);
    EXPECT_TRUE(QFileInfo::exists(path));
}

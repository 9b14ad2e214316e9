#include "core/biff2writer.h"
#include "core/ui/guard.h"
#include "core/importtemplates.h"
#include "core/workbook.h"
#include "core/workbook_p.h"
#include "biffbytes.h"
#include "support/craftedbooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <xlsxwriter.h>
#include <zip.h>

#include <cmath>
#include <ostream>

// Failures show texts, not their bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The message of the error a read raises, or "" when the file reads.
QString readError(const QString& path) {
    try {
        Workbook::read(path);
    } catch (const InputError& e) {
        return e.message;
    }
    return {};
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A zip of the given parts, written with libzip.
void writeZip(const QString& path, const QList<QPair<QString, QByteArray>>& parts) {
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, bytes] : parts) {
        zip_source_t* src = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        ASSERT_GE(zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(z), 0);   // reads the buffers, which `parts` keeps alive
}

// A workbook of one sheet whose cells are `rows` (the <row> elements of its sheetData), or
// whose sheet is `sheet` as given; with shared strings when `strings` is given.
void writeSheetXlsx(const QString& path, const QByteArray& rows, const QByteArray& sheet = {},
                    const QByteArray& strings = {}) {
    QList<QPair<QString, QByteArray>> parts = {
        {"xl/workbook.xml", R"(<workbook><sheets><sheet name="a"/></sheets></workbook>)"},
        {"xl/worksheets/sheet1.xml", sheet.isEmpty() ? "<worksheet><sheetData>" + rows + "</sheetData></worksheet>" : sheet}};
    if (!strings.isEmpty()) parts.append({"xl/sharedStrings.xml", strings});
    writeZip(path, parts);
}

// A fuel-card statement written by libxlsxwriter: shared strings, date styles by format text
// and by built-in number, numbers, a formula, a blank row, and a second sheet that is not read.
void writeStatementXlsx(const QString& path) {
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "加油明细");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format* stamp = workbook_add_format(wb);
    format_set_num_format(stamp, "yyyy\"年\"m\"月\"d\"日\" h:mm:ss");
    lxw_format* builtinDate = workbook_add_format(wb);
    format_set_num_format_index(builtinDate, 14);
    lxw_format* money = workbook_add_format(wb);
    format_set_num_format(money, "#,##0.00\"元\";[Red]-#,##0.00");
    const char* header[] = {"交易流水号", "卡号", "交易时间", "金额", "数量(升)"};
    for (int c = 0; c < 5; ++c) worksheet_write_string(ws, 0, c, header[c], nullptr);
    // Row 2: a serial with spaces, a card number as a long whole number, a date, an amount.
    worksheet_write_string(ws, 1, 0, "  T0001  ", nullptr);
    worksheet_write_number(ws, 1, 1, 9876543210123456.0, nullptr);
    lxw_datetime d1 = {2023, 5, 1, 0, 0, 0};
    worksheet_write_datetime(ws, 1, 2, &d1, date);
    worksheet_write_number(ws, 1, 3, 300, money);
    worksheet_write_number(ws, 1, 4, 40, nullptr);
    // Row 3: a date with a time, a sum that floating point makes 0.30000000000000004.
    worksheet_write_string(ws, 2, 0, "T0002", nullptr);
    worksheet_write_number(ws, 2, 1, 20230501, nullptr);
    lxw_datetime d2 = {2023, 5, 2, 8, 30, 15};
    worksheet_write_datetime(ws, 2, 2, &d2, stamp);
    worksheet_write_number(ws, 2, 3, 0.1 + 0.2, nullptr);
    worksheet_write_formula_num(ws, 2, 4, "=1+1", nullptr, 2);
    // Row 4 is empty. Row 5: a built-in date format, a text amount, a text date, a flag.
    worksheet_write_string(ws, 4, 0, "T0004", nullptr);
    worksheet_write_boolean(ws, 4, 1, 1, nullptr);
    lxw_datetime d3 = {1900, 3, 1, 0, 0, 0};
    worksheet_write_datetime(ws, 4, 2, &d3, builtinDate);
    worksheet_write_string(ws, 4, 3, " 300.50 ", nullptr);
    worksheet_write_string(ws, 4, 4, "   ", nullptr);
    lxw_worksheet* other = workbook_add_worksheet(wb, "其他");
    worksheet_write_string(other, 0, 0, "不读", nullptr);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

// The statement above as its cells show: the same from every format that keeps dates.
const QVector<QStringList> kStatementTexts = {
    {"交易流水号", "卡号", "交易时间", "金额", "数量(升)"},
    {"T0001", "9876543210123460", "2023-05-01", "300", "40"},
    {"T0002", "20230501", "2023-05-02 8:30:15", "0.3", "2"},
    {"", "", "", "", ""},
    {"T0004", "TRUE", "1900-03-01", "300.50", ""},
};

// freexl reads no formula results and no boolean or error cells of an .xls: they are empty.
void expectStatement(const Workbook& wb, bool throughFreexl = false) {
    ASSERT_EQ(wb.rowCount(), 5);
    EXPECT_EQ(wb.columnCount(), 5);
    for (int r = 1; r <= 5; ++r) {
        for (int c = 1; c <= 5; ++c) {
            const bool lost = throughFreexl && ((r == 3 && c == 5) || (r == 5 && c == 2));
            EXPECT_EQ(wb.text(r, c), lost ? QString() : kStatementTexts[r - 1][c - 1])
                << "row " << r << " column " << c;
        }
    }
    EXPECT_TRUE(wb.isDate(2, 3));
    EXPECT_TRUE(wb.isDate(5, 3));
    EXPECT_FALSE(wb.isDate(2, 4));   // a money format is no date
    EXPECT_EQ(wb.dateTime(3, 3), QDateTime(QDate(2023, 5, 2), QTime(8, 30, 15)));
    bool ok = false;
    EXPECT_EQ(wb.number(2, 4, &ok), 300);
    EXPECT_TRUE(ok);
    EXPECT_EQ(wb.number(5, 4, &ok), 300.5);   // a text amount
    EXPECT_TRUE(ok);
    EXPECT_EQ(wb.number(5, 5, &ok), 0);   // blank
    EXPECT_FALSE(ok);
    EXPECT_FALSE(wb.value(4, 1).isValid());
    EXPECT_FALSE(wb.value(99, 99).isValid());
}

// A minimal workbook made by hand: the 1904 date system, inline strings with rich runs, a
// phonetic run and an escaped character, cells without references, absolute part targets.
void writeHandMadeXlsx(const QString& path) {
    const QByteArray rels =
        R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>)";
    const QByteArray workbook =
        R"(<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<workbookPr date1904="1"/>
<sheets><sheet name="对账单" sheetId="7" r:id="rIdSheet"/><sheet name="二" sheetId="1" r:id="rIdOther"/></sheets>
</workbook>)";
    const QByteArray workbookRels =
        R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rIdOther" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rIdSheet" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/statement.xml"/>
<Relationship Id="rIdStyles" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>
</Relationships>)";
    const QByteArray styles =
        R"(<?xml version="1.0" encoding="UTF-8"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="2"><numFmt numFmtId="164" formatCode="yyyy\-mm\-dd"/><numFmt numFmtId="165" formatCode="&quot;No.&quot;0"/><numFmt numFmtId="166" formatCode="h:mm:ss"/></numFmts>
<cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs>
<cellXfs count="5"><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="22"/><xf numFmtId="166"/></cellXfs>
</styleSheet>)";
    const QByteArray sheet =
        R"(<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<sheetData>
<row r="1"><c r="A1" t="inlineStr"><is><t>流水号</t></is></c><c t="inlineStr"><is><r><rPr><b/></rPr><t>卡</t></r><r><t xml:space="preserve">号 </t></r><rPh sb="0" eb="1"><t>カ</t></rPh></is></c></row>
<row><c t="inlineStr"><is><t>A_x000D_B</t></is></c><c s="2"><v>42</v></c><c s="1"><v>43585</v></c><c s="3"><v>43585.75</v></c><c s="4"><v>0.5</v></c></row>
<row r="4"><c r="C4" t="d"><v>2023-05-03T10:00:00</v></c><c r="D4" t="str"><v>公式文本</v></c><c r="E4" t="e"><v>#N/A</v></c></row>
</sheetData>
</worksheet>)";
    const QByteArray other =
        R"(<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>第二张</t></is></c></row></sheetData></worksheet>)";
    writeZip(path, {{"[Content_Types].xml", R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/statement.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/></Types>)"},
                    {"_rels/.rels", rels},
                    {"xl/workbook.xml", workbook},
                    {"xl/_rels/workbook.xml.rels", workbookRels},
                    {"xl/styles.xml", styles},
                    {"xl/worksheets/statement.xml", sheet},
                    {"xl/worksheets/sheet1.xml", other}});
}

// LibreOffice keeps no date format for a t="d" cell when it converts to .xls, and freexl
// reads no error cells.
void expectHandMade(const Workbook& wb, bool throughFreexl = false) {
    ASSERT_EQ(wb.rowCount(), 4);
    EXPECT_EQ(wb.text(1, 1), "流水号");
    EXPECT_EQ(wb.text(1, 2), "卡号");   // runs joined and trimmed, the phonetic run left out
    EXPECT_EQ(wb.text(2, 1), "A\rB");
    EXPECT_EQ(wb.text(2, 2), "42");     // "No."0 shows a number, not a date
    EXPECT_EQ(wb.value(2, 3), QVariant(QDateTime(QDate(2023, 5, 1), QTime(0, 0))));
    EXPECT_EQ(wb.text(2, 4), "2023-05-01 18:00:00");
    EXPECT_EQ(wb.text(2, 5), "12:00:00");   // a time of day alone
    EXPECT_EQ(wb.text(4, 4), "公式文本");
    if (throughFreexl) return;
    EXPECT_EQ(wb.dateTime(4, 3), QDateTime(QDate(2023, 5, 3), QTime(10, 0)));
    EXPECT_EQ(wb.text(4, 5), "#N/A");
}

class WorkbookTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    QTemporaryDir dir;
};

}  // namespace

TEST(WorkbookCells, NumbersShowAsInTheGeneralFormat) {
    const struct {
        double v;
        const char* text;
    } cases[] = {
        {0, "0"}, {-0.0, "0"}, {300, "300"}, {7.5, "7.5"}, {0.1 + 0.2, "0.3"}, {-12.25, "-12.25"},
        {20230501, "20230501"}, {123456789012345, "123456789012345"},
        {9876543210123456.0, "9876543210123460"}, {-1e17, "-100000000000000000"}, {1e20, "100000000000000000000"},
        {1.5e-7, "1.5e-07"},
    };
    for (const auto& c : cases) EXPECT_EQ(WorkbookNumberText(c.v), c.text) << c.v;
}

TEST(WorkbookCells, SerialNumbersInBothDateSystems) {
    const struct {
        double serial;
        bool date1904;
        QDateTime expected;
    } cases[] = {
        {1, false, QDateTime(QDate(1900, 1, 1), QTime(0, 0))},
        {59, false, QDateTime(QDate(1900, 2, 28), QTime(0, 0))},
        {60, false, QDateTime(QDate(1900, 2, 28), QTime(0, 0))},   // the 1900-02-29 that does not exist
        {61, false, QDateTime(QDate(1900, 3, 1), QTime(0, 0))},
        {45047.5, false, QDateTime(QDate(2023, 5, 1), QTime(12, 0))},
        {45047.99999999, false, QDateTime(QDate(2023, 5, 2), QTime(0, 0))},   // rounds to the second
        {0.25, false, QDateTime(QDate(1899, 12, 30), QTime(6, 0))},
        {1, true, QDateTime(QDate(1904, 1, 2), QTime(0, 0))},
        {43585, true, QDateTime(QDate(2023, 5, 1), QTime(0, 0))},
        {-1, false, QDateTime()},
        {3e6, false, QDateTime()},
        {std::nan(""), false, QDateTime()},
    };
    for (const auto& c : cases) EXPECT_EQ(WorkbookSerialToDateTime(c.serial, c.date1904), c.expected) << c.serial;
}

TEST(WorkbookCells, DateFormatsAreToldFromTheirCodes) {
    const struct {
        int id;
        const char* code;
        bool date;
    } cases[] = {
        {14, "", true}, {22, "", true}, {31, "", true}, {57, "", true}, {0, "", false}, {4, "", false},
        {49, "", false}, {164, "yyyy-mm-dd", true}, {164, "yyyy\"年\"m\"月\"d\"日\"", true},
        {164, "[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy", true}, {164, "[h]:mm", true}, {164, "h:mm AM/PM", true},
        {164, "#,##0.00\"元\";[Red]-#,##0.00", false}, {164, "\"Day\"0", false}, {164, "0.00E+00", false},
        {164, "General", false}, {164, "@", false}, {164, "_-* #,##0_-;\\-* #,##0_-", false},
        {31, "0.00", false},   // a format text overrides the built-in number
        {-1, "/\"$/\"#,##0_);//(/\"$/\"#,##0//)", false}, {-1, "m/d/yy// h:mm", true},
    };
    for (const auto& c : cases) EXPECT_EQ(WorkbookIsDateFormat(c.id, c.code), c.date) << c.id << " " << c.code;
}

TEST(WorkbookCells, TextCellsReadAsNumbersAndDates) {
    Workbook wb;
    const QStringList texts = {"300", " 7.5", "1e3", "abc", "inf", "2023-05-01", "2023/5/1 8:30", "2023-5-1 08:30:15",
                               "2023-02-29", "2023-05-01 25:00", "45047"};
    for (int i = 0; i < texts.size(); ++i) wb.setValue(i + 1, 1, texts[i]);
    wb.setValue(20, 1, 45047.0);
    const double numbers[] = {300, 7.5, 1000, 0, 0, 0, 0, 0, 0, 0, 45047};
    const bool numeric[] = {true, true, true, false, false, false, false, false, false, false, true};
    const QDateTime dates[] = {{}, {}, {}, {}, {}, QDateTime(QDate(2023, 5, 1), QTime(0, 0)),
                               QDateTime(QDate(2023, 5, 1), QTime(8, 30)), QDateTime(QDate(2023, 5, 1), QTime(8, 30, 15)),
                               {}, {}, {}};
    for (int i = 0; i < texts.size(); ++i) {
        bool ok = true;
        EXPECT_EQ(wb.number(i + 1, 1, &ok), numbers[i]) << texts[i].toStdString();
        EXPECT_EQ(ok, numeric[i]) << texts[i].toStdString();
        EXPECT_EQ(wb.dateTime(i + 1, 1), dates[i]) << texts[i].toStdString();
    }
    EXPECT_FALSE(wb.dateTime(20, 1).isValid());   // a plain number is no date
    EXPECT_EQ(wb.rowCount(), 20);
}

TEST_F(WorkbookTest, ReadsAnXlsxStatementWrittenBySpreadsheetWriter) {
    writeStatementXlsx(path("statement.xlsx"));
    expectStatement(Workbook::read(path("statement.xlsx")));
    // The format follows the content: the same workbook named .xls reads the same.
    QFile::copy(path("statement.xlsx"), path("saved as.xls"));
    expectStatement(Workbook::read(path("saved as.xls")));
}

TEST_F(WorkbookTest, ReadsAHandMadeXlsxWithInlineStringsAndThe1904DateSystem) {
    writeHandMadeXlsx(path("hand.xlsx"));
    expectHandMade(Workbook::read(path("hand.xlsx")));
}

TEST_F(WorkbookTest, ReadsTheProgramsOwnBiff2Files) {
    ASSERT_TRUE(WriteXlsSheet(path("export.xls"), {"流水号", "卡号", "金额", "日期"},
                              {{"  T1 ", qint64(123456), 300.5, QDate(2023, 5, 1)},
                               {"T2", qint64(70000), 0.1 + 0.2, QDateTime(QDate(2023, 5, 2), QTime(8, 0))}}));
    const Workbook wb = Workbook::read(path("export.xls"));
    ASSERT_EQ(wb.rowCount(), 3);
    EXPECT_EQ(wb.text(1, 1), "流水号");
    EXPECT_EQ(wb.text(2, 1), "T1");
    EXPECT_EQ(wb.text(2, 2), "123456");
    EXPECT_EQ(wb.text(3, 2), "70000");   // too large for an INTEGER record: a NUMBER
    EXPECT_EQ(wb.number(2, 3), 300.5);
    EXPECT_EQ(wb.text(3, 3), "0.3");
    EXPECT_EQ(wb.dateTime(3, 4), QDateTime(QDate(2023, 5, 2), QTime(8, 0)));   // a label, read as a date

    // A number cell whose format is a date: format 12 ("m/d/yy"), in the 1904 system too.
    using namespace biffbytes;
    auto dated = [](int row, int col, double serial) {
        QByteArray b = number(row, col, serial);
        b[4 + 5] = char(12);
        return b;
    };
    const QByteArray cells = dated(0, 0, 45047) + integer(1, 0, 7) + rec(0x05, cellHead(2, 0) + QByteArray("\x07\x01", 2));
    writeFile(path("dated.xls"), ExpectedXlsHead() + cells + rec(0x0A, {}));
    const Workbook d = Workbook::read(path("dated.xls"));
    EXPECT_EQ(d.text(1, 1), "2023-05-01");
    EXPECT_EQ(d.text(2, 1), "7");
    EXPECT_EQ(d.text(3, 1), "#DIV/0!");
    writeFile(path("dated1904.xls"), ExpectedXlsHead() + rec(0x22, w16(1)) + dated(0, 0, 43585) + rec(0x0A, {}));
    EXPECT_EQ(Workbook::read(path("dated1904.xls")).text(1, 1), "2023-05-01");
}

TEST_F(WorkbookTest, ImportTemplatesReadBackWithTheirHeadings) {
    const QString shipped = QDir(QStringLiteral(JY_PROGRAM_DIR)).filePath(ImportTemplates::kFolder);
    ASSERT_TRUE(ImportTemplates::write(path(ImportTemplates::kFolder)));
    for (const QString& folder : {shipped, path(ImportTemplates::kFolder)}) {
        const Workbook fuel = Workbook::read(QDir(folder).filePath(ImportTemplates::kFuelFile));
        const Workbook topUp = Workbook::read(QDir(folder).filePath(ImportTemplates::kTopUpFile));
        ASSERT_EQ(fuel.rowCount(), 1) << folder.toStdString();   // headings only: an unchanged template imports nothing
        ASSERT_EQ(topUp.rowCount(), 1);
        // The columns the imports read.
        const QList<QPair<int, QString>> fuelColumns = {{1, "交易流水号"}, {2, "卡号"}, {6, "加油金额"}, {10, "交易时间"},
                                                        {11, "加油站"}, {12, "油品"}, {14, "数量(升)"}};
        for (const auto& [c, title] : fuelColumns) EXPECT_EQ(fuel.text(1, c), title);
        const QList<QPair<int, QString>> topUpColumns = {{1, "交易流水号"}, {2, "卡号"}, {5, "交易类型"}, {6, "充值金额"},
                                                         {7, "充值后余额"}, {10, "交易时间"}};
        for (const auto& [c, title] : topUpColumns) EXPECT_EQ(topUp.text(1, c), title);
        EXPECT_EQ(fuel.columnCount(), ImportTemplates::fuelHeader().size());
        EXPECT_EQ(topUp.columnCount(), ImportTemplates::topUpHeader().size());
    }
}

TEST_F(WorkbookTest, FilesThatAreNoWorkbookAreRefusedWithTheirReason) {
    writeStatementXlsx(path("good.xlsx"));
    const QByteArray good = readFile(path("good.xlsx"));
    ASSERT_TRUE(WriteXlsSheet(path("good.xls"), {"a"}, {{"b"}}));
    const QByteArray goodXls = readFile(path("good.xls"));
    writeZip(path("notes.zip"), {{"readme.txt", "hello"}});
    writeZip(path("nosheet.xlsx"), {{"xl/workbook.xml", R"(<workbook xmlns:r="r"><sheets><sheet name="a" r:id="x"/></sheets></workbook>)"}});
    writeZip(path("badxml.xlsx"), {{"xl/workbook.xml", "<workbook>"}});
    QByteArray corrupted = good;
    for (qsizetype i = 200; i < corrupted.size() - 200; i += 7) corrupted[i] = char(corrupted[i] ^ 0x5A);
    // XML the reader stops at, each for a reason of its own (a document type is refused as it
    // stands, before its entities could grow).
    writeSheetXlsx(path("entities.xlsx"), "", R"(<!DOCTYPE w [<!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa">
        <!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">]>)"
                                          "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>&c;</t></is></c></row></sheetData></worksheet>");
    writeSheetXlsx(path("encoding.xlsx"), "", "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>\xC3\x28</t></is></c></row></sheetData></worksheet>");
    // Shared strings that are not there.
    const QByteArray oneString = "<sst><si><t>T1</t></si></sst>";
    writeSheetXlsx(path("shared999999.xlsx"), R"(<row><c r="A1" t="s"><v>999999</v></c></row>)", {}, oneString);
    writeSheetXlsx(path("shared-5.xlsx"), R"(<row><c r="A1" t="s"><v>-5</v></c></row>)", {}, oneString);
    // Excel 97 sheets the library cannot open as a sheet.
    using namespace crafted;
    const QByteArray strings = codepage(1200) + sst({QStringLiteral("T1")});

    const struct {
        const char* name;
        QByteArray bytes;   // null: the file is made above or missing
        const char* reason;
    } cases[] = {
        {"page.xls", "<html><head><meta charset=\"utf-8\"></head><body><table><tr><td>1</td></tr></table></body></html>", "网页或XML文件"},
        {"bom page.xls", "\xEF\xBB\xBF\r\n  <!DOCTYPE html><html></html>", "网页或XML文件"},
        {"xmlsheet.xls", "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"/>", "网页或XML文件"},
        {"text.xls", "卡号,金额\n9001,300\n", "不是Excel工作簿"},
        {"empty.xls", "", "不是Excel工作簿"},
        {"notes.zip", {}, "不是Excel工作簿"},
        {"cut.xlsx", good.left(good.size() / 2), "已损坏"},
        {"corrupted.xlsx", corrupted, "已损坏"},
        {"nosheet.xlsx", {}, "已损坏"},
        {"badxml.xlsx", {}, "已损坏"},
        {"cut.xls", goodXls.left(goodXls.size() - 4), "已损坏"},
        {"fake.xls", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\0'), "已损坏"},
        {"no zip.xlsx", QByteArray("PK\x03\x04", 4) + QByteArray(300, 'x'), "已损坏"},
        {"entities.xlsx", {}, "已损坏"},
        {"encoding.xlsx", {}, "已损坏"},
        {"shared999999.xlsx", {}, "已损坏"},
        {"shared-5.xlsx", {}, "已损坏"},
        {"codepage.xls", xls(codepage(0x1234) + sst({QStringLiteral("T1")}), dimension(2, 2) + labelSst(0, 0, 0)), "已损坏"},
        {"million rows.xls", xls(strings, dimension(1000000, 256) + labelSst(0, 0, 0)), "已损坏"},
        {"4e9 rows.xls", xls(strings, dimension(4000000000u, 65535) + labelSst(0, 0, 0)), "已损坏"},
        {"surrogate.xls", xls(strings, dimension(2, 2) + label(0, 0, QString(QChar(0xD800)) + u'x')), "已损坏"},
        {"shared surrogate.xls", xls(codepage(1200) + sst({QString(QChar(0xDC00))}), dimension(2, 2) + labelSst(0, 0, 0)), "已损坏"},
        {"beyond.xls", xls(strings, dimension(2, 2) + labelSst(5, 5, 0)), "已损坏"},
        {"shared index.xls", xls(strings, dimension(2, 2) + labelSst(0, 0, 999999)), "已损坏"},
        {"no sheet.xls", compoundDocument(bof(0x0005) + codepage(1200) + eof()), "已损坏"},
        {"cut chain.xls", xls(strings, dimension(2, 2) + labelSst(0, 0, 0)).left(512 * 4), "已损坏"},
        {"excel4.xls", QByteArray("\x09\x04\x06\x00\x00\x00\x10\x00", 8), "早期版本"},
        {"missing.xls", {}, "无法打开文件"},
    };
    for (const auto& c : cases) {
        const QString file = path(QString::fromUtf8(c.name));
        if (!c.bytes.isNull()) writeFile(file, c.bytes);
        const QString message = readError(file);
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.reason))) << c.name << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.name))) << c.name << ": " << message.toStdString();
        // Only the system's words: besides the file's name, a part's path and the names of the
        // formats, no word of another language.
        static const QRegularExpression allowed(QStringLiteral("[\\w/.]+\\.(xml|rels)|Excel|XML|zip|\\.xlsx?\\b"));
        static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
        const QString rest = QString(message).remove(QString::fromUtf8(c.name)).remove(allowed);
        EXPECT_FALSE(rest.contains(word)) << c.name << ": " << message.toStdString();
    }
}


QString readError(const QString& path, const WorkbookLimits& limits) {
    try {
        Workbook::read(path, limits);
    } catch (const InputError& e) {
        return e.message;
    }
    return {};
}

TEST_F(WorkbookTest, CellReferencesAreHeldToTheSheetLimits) {
    const struct {
        const char* rows;
        const char* reason;   // "" : the file reads
    } cases[] = {
        {R"(<row r="1048576"><c r="XFD1048576"><v>7</v></c></row>)", ""},
        {R"(<row><c r="A300000000"><v>1</v></c></row>)", "超出工作表的范围"},
        {R"(<row><c r="A2000000000"><v>1</v></c></row>)", "超出工作表的范围"},
        {R"(<row><c r="A99999999999999999999"><v>1</v></c></row>)", "超出工作表的范围"},
        {R"(<row><c r="XFE1"><v>1</v></c></row>)", "超出工作表的范围"},
        {R"(<row><c r="ZZZZZZZZZZZZZZ1"><v>1</v></c></row>)", "超出工作表的范围"},
        {R"(<row><c r="A1048577"><v>1</v></c></row>)", "超出工作表的范围"},
        {R"(<row r="1048577"><c><v>1</v></c></row>)", "超出工作表的范围"},
        {R"(<row r="99999999999"><c><v>1</v></c></row>)", "超出工作表的范围"},
        {R"(<row r="1"><c r="A1B"><v>1</v></c></row>)", "超出工作表的范围"},
    };
    int i = 0;
    for (const auto& c : cases) {
        const QString file = path(QStringLiteral("refs%1.xlsx").arg(++i));
        writeSheetXlsx(file, c.rows);
        EXPECT_TRUE(readError(file).contains(QString::fromUtf8(c.reason))) << c.rows << ": " << readError(file).toStdString();
        if (*c.reason) {
            EXPECT_TRUE(readError(file).contains(QStringLiteral("refs%1.xlsx").arg(i))) << c.rows;
        }
    }
    const Workbook last = Workbook::read(path("refs1.xlsx"));
    EXPECT_EQ(last.rowCount(), kWorkbookMaxRows);
    EXPECT_EQ(last.columnCount(), kWorkbookMaxColumns);
    EXPECT_EQ(last.text(kWorkbookMaxRows, kWorkbookMaxColumns), "7");
    EXPECT_EQ(last.text(1, 1), "");
}

TEST_F(WorkbookTest, SparseCellsReadWithoutTheEmptyOnesBetween) {
    // Thousands of rows with one value far right, and a value in the last row: only the
    // values are kept (the sheet they span would be billions of cells).
    QByteArray rows;
    for (int r = 1; r <= 3000; ++r) rows += QStringLiteral(R"(<row r="%1"><c r="XFD%1"><v>%1</v></c></row>)").arg(r).toUtf8();
    rows += R"(<row r="1048576"><c r="A1048576" t="inlineStr"><is><t>末行</t></is></c></row>)";
    writeSheetXlsx(path("sparse.xlsx"), rows);
    const Workbook wb = Workbook::read(path("sparse.xlsx"));
    EXPECT_EQ(wb.rowCount(), kWorkbookMaxRows);
    EXPECT_EQ(wb.columnCount(), kWorkbookMaxColumns);
    EXPECT_EQ(wb.text(2999, kWorkbookMaxColumns), "2999");
    EXPECT_EQ(wb.text(kWorkbookMaxRows, 1), "末行");
    EXPECT_EQ(wb.text(2999, 1), "");
    EXPECT_FALSE(wb.value(kWorkbookMaxRows + 1, 1).isValid());
    EXPECT_FALSE(wb.value(1, kWorkbookMaxColumns + 1).isValid());
}

// What a read of the file ends with: its message, or the sheet's size and each cell that holds a
// value with its type and text.
QString readOutcome(const QString& path) {
    try {
        const Workbook wb = Workbook::read(path);
        QString out = QStringLiteral("%1x%2").arg(wb.rowCount()).arg(wb.columnCount());
        for (int r = 1; r <= std::min(wb.rowCount(), 30); ++r)
            for (int c = 1; c <= std::min(wb.columnCount(), 30); ++c)
                if (wb.value(r, c).isValid())
                    out += QStringLiteral(" %1,%2:%3:%4").arg(r).arg(c).arg(wb.value(r, c).typeId()).arg(wb.text(r, c));
        return out;
    } catch (const InputError& e) {
        return e.message;
    }
}

// Sheets are read by a lean XML reader that leaves what it is unsure of to QXmlStreamReader:
// every sheet ends as it does through QXmlStreamReader alone, values, messages and all.
TEST_F(WorkbookTest, TheLeanSheetReadingEndsAsTheFullXmlReader) {
    const QByteArray ns = R"( xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
    const auto sheet = [&](const QByteArray& rows) { return "<worksheet" + ns + "><sheetData>" + rows + "</sheetData></worksheet>"; };
    const auto cells = [&](const QByteArray& c) { return sheet("<row>" + c + "</row>"); };
    const auto longRows = [](const QByteArray& lineEnd) {
        QByteArray rows;
        for (int r = 1; r <= 3000; ++r)
            rows += "<row r=\"" + QByteArray::number(r) + "\"><x/>" + lineEnd + "<c><v>" + QByteArray::number(r) + "</v></c></row>" + lineEnd;
        return rows;
    };
    const auto longSheet = [&](const QByteArray& lineEnd) { return "<worksheet" + ns + ">" + lineEnd + "<sheetData>" + longRows(lineEnd); };
    const QByteArray longComment = sheet("<row><c><v>1</v></c></row><!--" + QByteArray("-中").repeated(40000) + "--><row><c><v>2</v></c></row>");
    const QByteArray longInstruction = sheet("<row><c><v>1</v></c></row><?pi " + QByteArray("中?").repeated(40000) + "?><row><c><v>2</v></c></row>");
    const QList<QByteArray> sheets = {
        // Values of every type, in plain and in odd writings.
        cells(R"(<c t="s"><v>1</v></c><c t="s"><v> 0 </v></c><c t="n"><v>1e5</v></c><c><v>-0</v></c><c><v> 7.5 </v></c>)"
              R"(<c><v>1.</v></c><c><v>.5</v></c><c><v>+3</v></c><c><v>0x10</v></c><c><v>1,5</v></c><c><v>inf</v></c>)"
              R"(<c><v>nan</v></c><c><v>123456789012345678901234</v></c><c><v>1e400</v></c><c><v>4.9e-324</v></c>)"
              R"(<c><v>0.30000000000000004</v></c><c><v>1E+05</v></c><c t="x"><v> 5</v></c><c t="x"><v>6</v></c>)"
              R"(<c t="b"><v>TRUE</v></c><c t="b"><v>0</v></c><c t="d"><v>2023-05-03T10:00:00</v></c>)"
              R"(<c t="str"><v>a_x0041_</v></c><c t="e"><v>#N/A</v></c><c t="inlineStr"><is><r><t>x</t></r><rPh><t>y</t></rPh><t> z</t></is></c>)"
              R"(<c t="inlineStr"/><c t=""><v>8</v><v>9</v></c><c><f>1+1</f><v>2</v><extLst><ext/></extLst></c>)"
              R"(<c t="n"><v>&#49;&#x32;&amp;</v></c><c t="&#115;"><v>&#48;</v></c><c><v>١٢</v></c><c><v>１２</v></c>)"),
        // References, row numbers and styles beyond ASCII digits.
        sheet(R"(<row r="+3"><c r="a3"><v>1</v></c><c r=" C3 " s=" 1"><v>2</v></c><c s="+1"><v>3</v></c><c s="01"><v>4</v></c></row>)"
              R"(<row r=" 4 "><c s="abc"><v>5</v></c><c s="99999999999"><v>6</v></c><c s="1 "><v>7</v></c></row>)"
              R"(<row r="0"><c><v>8</v></c></row><row r="-2"><c><v>9</v></c></row><row r="007"><c r="&#65;7"><v>10</v></c></row>)"
              R"(<row r="１０"><c r="ı10"><v>11</v></c><c r="ſ10"><v>12</v></c><c r="Ａ10"><v>13</v></c></row>)"),
        sheet(R"(<row r="abc"><c><v>1</v></c></row>)"),
        sheet(R"(<row r="3"><c r="A1B"><v>1</v></c></row>)"),
        sheet(R"(<row><c r="Ａ１"><v>1</v></c></row>)"),
        cells(R"(<c t="s"><v>7</v></c>)"),
        cells(R"(<c t="s"><v>-5</v></c>)"),
        cells(R"(<c t="s"><v>x</v></c>)"),
        // Namespaces: prefixes declared and not, a declaration named like an attribute.
        R"(<x:worksheet xmlns:x="urn:x" xmlns:q="urn:q"><x:sheetData><x:row r="2" q:dyDescent="0.25"><x:c r="B2" x:t="s"><x:v>0</x:v></x:c></x:row></x:sheetData></x:worksheet>)",
        sheet(R"(<row xmlns:r="urn:r" r="3"><c><v>1</v></c></row><row r:r="5" xmlns:r="urn:r"><c><v>2</v></c></row>)"),
        sheet(R"(<row q:r="2"><c><v>1</v></c></row>)"),
        sheet(R"(<q:row><c><v>1</v></c></q:row>)"),
        sheet(R"(<row xmlns:q=""><c><v>1</v></c></row>)"),
        sheet(R"(<row><c r="A1" r="B1"><v>1</v></c></row>)"),
        sheet(R"(<row xmlns:a="urn:a" xmlns:b="urn:a"><c a:r="A1" b:r="B1"><v>1</v></c></row>)"),
        // Declarations, byte-order marks, line ends, what the lean reader leaves to the full one
        // (of which a document type and another encoding are refused).
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n" + cells("<c><v>1</v></c>\r\n"),
        "<?xml version='1.0'?>" + cells(R"(<c t="inlineStr"><is><t>a&#13;b</t></is></c>)"),
        "<?xml version=\"1.0\" encoding=\"GBK\"?>" + cells("<c t=\"inlineStr\"><is><t>\xD6\xD0</t></is></c>"),
        "<?xml version=\"1.1\"?>" + cells("<c><v>1</v></c>"),
        "<!-- x -->" + cells("<c><v>1</v></c>"),
        "<!DOCTYPE worksheet>" + cells("<c><v>1</v></c>"),
        cells("<c t=\"inlineStr\"><is><t>a\r\nb\rc</t></is></c><c><v><![CDATA[5]]></v></c><?pi x?>"),
        cells("<c t=\"inlineStr\"><is><t>a\r\nb</t></is></c><c r=\"B1\t\"><v>1</v></c>"),
        cells("<c t=\"str\"><v>\xC2\x85x\xC2\xA0</v></c><c r=\"\xC2\xA0" "C1\"><v>3</v></c><c><v>\xC2\xA0" "4</v></c>"),
        // Malformed sheets.
        cells("<c><v>1</v></d>"),
        cells("<c><v>1</v>"),
        "",
        "   ",
        cells("<c><v>&foo;</v></c>"),
        cells("<c><v>a]]>b</v></c>"),
        cells("<c><v>\xC3\x28</v></c>"),
        // QXmlStreamReader reads nothing of a piece that is not UTF-8, wherever in it the fault is.
        sheet("<row><c t=\"s\"><v>999999</v></c></row><row>\xF5</row>"),
        sheet("<row><c r=\"`1\"><v>1</v></c></row>") + "<!-- \xC3\x28 -->",
        cells("<c><v>\xED\xA0\x80</v></c>"),
        cells("<c><v>\xEF\xBF\xBE</v></c>"),
        cells("<c><v>\x01</v></c>"),
        cells("<c><v>&#0;</v></c>"),
        cells("<c><v>&#x110000;</v></c>"),
        cells("<c><v>&#X41;</v></c>"),
        cells("<c r=\"A1<\"><v>1</v></c>"),
        cells("<c r=A1><v>1</v></c>"),
        cells("<c r=\"A1\"s=\"1\"><v>1</v></c>"),
        cells("<1c><v>1</v></1c>"),
        cells("<c><v>1<b/></v></c>"),
        cells("<c t=\"inlineStr\"><is><t>1<b/></t></is></c>"),
        " <?xml version=\"1.0\"?>" + cells("<c><v>1</v></c>"),
        cells("<c><v>1</v></c>") + "<worksheet/>",
        cells("<c><v>1</v></c>") + "text",
        "text" + cells("<c><v>1</v></c>"),
        // After the cells the sheet is not read on.
        "<worksheet><sheetData><row><c><v>1</v></c></row></sheetData><bad></worksheet>",
        "<worksheet><row><c><v>1</v></c></row></worksheet>",
        "<worksheet><sheetPr><c><v>4</v></c></sheetPr><sheetData/><row><c><v>1</v></c></row></worksheet>",
        cells("<c><v>1</v><sheetData/></c><c><v>2</v></c>"),
        // Comments, processing instructions and CDATA, in odd places and odd writings.
        "<!-- a --><?pi x?>\n<!---->" + cells("<c><v>1<!--c-->2</v></c><c><v>3<?p x?>4</v></c><c><v><![CDATA[56]]></v></c>") + "<?pi?><!-- e -->",
        cells("<c t=\"inlineStr\"><is><t>a<![CDATA[&b<]]]>c</t><!-->x--></is></c><!--->y--><?xmlx?><?xml-s\r\n d ? > e?>"),
        cells("<c t=\"inlineStr\"><is><t><![CDATA[]]></t><?pi ?></is></c><c><v><![CDATA[ 7 ]]><!-- -x- --></v></c>"),
        cells("<c><v>1<!-- a -- b --></v></c>"),
        cells("<c><v>1<!-- a ---></v></c>"),
        cells("<c><v>1<!--\x01--></v></c>"),
        cells("<c><v>1<!-- x"),
        cells("<c><v>1<?xml x?></v></c>"),
        cells("<c><v>1<?XmL?></v></c>"),
        cells("<c><v>1<?pi\tx?></v></c>"),
        cells("<c><v>1<?p:i x?></v></c>"),
        cells("<c><v>1<?pi x\x01?></v></c>"),
        cells("<c><v>1<?pi?x?></v></c>"),
        cells("<c><v>1<? pi?></v></c>"),
        cells("<c><v><![CDATA[1\r\n2]]></v></c>"),
        cells("<c><v><![CDATA[\x01]]></v></c>"),
        cells("<c><v><![cdata[1]]></v></c>"),
        cells("<c><v><![CDATA[1"),
        "<![CDATA[1]]>" + cells("<c><v>1</v></c>"),
        // Comments and instructions longer than the readers' pieces, many-byte characters and
        // what might begin their end across the pieces' bounds.
        longComment,
        longInstruction,
        sheet("<row><c><v>1</v></c></row><!--" + QByteArray("中-").repeated(40000) + "\x01--><row><c><v>2</v></c></row>"),
        sheet("<row><c><v>1</v></c></row><!--" + QByteArray("中-").repeated(40000) + "-- --><row><c><v>2</v></c></row>"),
        "<!-- a --><?xml version=\"1.0\"?>" + cells("<c><v>1</v></c>"),
        // Late in a long sheet (over several of the readers' pieces), its lines ended in every
        // way: what QXmlStreamReader makes of the rest, from a cell that has begun on.
        longSheet("\n") + "<row><c><v>1<!-- a -- b --></v></c></row></sheetData></worksheet>",
        longSheet("\r\n") + "<row><c r=A1><v>2</v></c></row></sheetData></worksheet>",
        longSheet("\r") + "<row><c><v>2</v></c>",
        longSheet("\r") + "<row><c><v>2</v></c>\r",
        longSheet("\r\n") + "<row><c><v>2</v></c>\r\r",
        longSheet("\r\n") + "<row><c t=\"s\"><v>1</v><!-- a -- b --></c></row>",
        longSheet("\r\n") + "<row><c t=\"s\"><v>7</v><!-- a -- b --></c></row>",
        cells("<c t=\"inlineStr\"><is><t>x</t></is></c><c><v>1\r2</v></c><c t=\"s\"><v>2</v></c>"),
        longSheet("\r") + "<row><c t=\"inlineStr\"><is><t>a\rb</t></is></c><c><v>3</v></c></row></sheetData></worksheet>",
        longSheet("\n") + "<row><\xC3\xA9/><c><v>5</v></c></row></sheetData></worksheet>",
        longSheet("\r\n") + "<row><c><v>&bad;</v></c></row></sheetData></worksheet>",
        longSheet("\n") + "<row><c><v>\xC3\x28</v></c></row></sheetData></worksheet>",
        longSheet("\r\n") + "<row><q:c/></row></sheetData></worksheet>",
        longSheet("\n") + "<row><c><v>1</v></c></row><!DOCTYPE x></sheetData></worksheet>",
        "<x:worksheet xmlns:x=\"urn:x\"\r\n xmlns:r=\"urn:r\"><x:sheetData>" + longRows("\r\n") +
            "<row xmlns=\"urn:d\"><c r:a=\"1\"><v>1\r2</v></c><c xmlns:s=\"urn:r\" r:a=\"1\" s:a=\"2\"><v>3</v></c></row></x:sheetData></x:worksheet>",
        "<x:worksheet xmlns:x=\"urn:x\"\r\n xmlns:r=\"urn:r\"><x:sheetData>" + longRows("\n") +
            "<row xmlns=\"urn:d\"><c r:a=\"1\"><v>1\r2</v></c><c xmlns:s=\"urn:s\" r:a=\"1\" s:a=\"2\"><v>3</v></c><x:c x:t=\"s\"><x:v>1</x:v></x:c></row></x:sheetData></x:worksheet>",
        // What QXmlStreamReader takes beyond the plain forms: names beyond ASCII, its own leniency in
        // an attribute's name, tabs and line breaks in values, a namespace declared twice (the
        // last holds), attributes alike but for their namespace, many attributes and prefixes,
        // long character references, an encoding named as Qt also names UTF-8.
        cells("<c r=\"A1\"><\xE5\x90\x8D\xC2\xB7 \xE5\x90\x8D=\"1\"><v>9</v></\xE5\x90\x8D\xC2\xB7 ><v>1</v></c>"
              "<c r=\"B1\" $=\"1\" ^b=\"2\" x\x01=\"3\" y\xEF\xBF\xBE=\"4\" t=\"s\"><v>0</v></c>"
              "<c r=\"\tC1\r\n\" t=\"inlineStr\"><is><t>\xEF\xBB\xBF" "a\r\nb\rc</t></is></c><c><v><![CDATA[1\r\n2]]></v></c><c><v>&#00000000049;&#x00032;</v></c>"
              "<?pi\tx?><?\xE5\x90\x8D x?>"),
        sheet("<row r=\"1\" xmlns:p=\"urn:a\" xmlns:p=\"urn:b\" p:r=\"2\" xmlns:q=\"urn:a\" q:r=\"3\"><c><v>1</v></c></row>"
              "<row xmlns:xml=\"http://www.w3.org/XML/1998/namespace\" xml:space=\"preserve\"><c a0=\"\" a1=\"\" a2=\"\" a3=\"\" a4=\"\" a5=\"\" a6=\"\" a7=\"\" a8=\"\" a9=\"\" a10=\"\" a11=\"\" r=\"B5\"><v>2</v></c></row>"),
        "<worksheet" + ns + " xmlns:p0=\"urn:0\" xmlns:p1=\"urn:1\" xmlns:p2=\"urn:2\" xmlns:p3=\"urn:0\" xmlns:p4=\"urn:1\" xmlns:p5=\"urn:2\" xmlns:p6=\"urn:0\" xmlns:p7=\"urn:1\" xmlns:p8=\"urn:2\" xmlns:p9=\"urn:0\" xmlns:p10=\"urn:1\" xmlns:p11=\"urn:2\" xmlns:p12=\"urn:0\" xmlns:p13=\"urn:1\" xmlns:p14=\"urn:2\" xmlns:p15=\"urn:0\" xmlns:p16=\"urn:1\" xmlns:p17=\"urn:2\" xmlns:p18=\"urn:0\" xmlns:p19=\"urn:1\"><sheetData><row p19:r=\"4\"><p7:x/><c p3:r=\"A1\" p4:r=\"B1\"><v>1</v></c></row></sheetData></worksheet>",
        "<?xml version=\"1.0\" encoding=\"utf8\"?>" + cells("<c t=\"inlineStr\"><is><t>\xE7\x94\xB2</t></is></c>"),
        sheet("<row><c r=\"B\r\n2\"><v>1</v></c></row>"),
        sheet("<row xmlns:p=\"urn:a\" xmlns:p=\"urn:b\" p:r=\"2\" xmlns:q=\"urn:b\" q:r=\"3\"><c><v>1</v></c></row>"),
        sheet("<row><c a0=\"\" a1=\"\" a2=\"\" a3=\"\" a4=\"\" a5=\"\" a6=\"\" a7=\"\" a8=\"\" a9=\"\" a10=\"\" a11=\"\" a5=\"x\"><v>1</v></c></row>"),
        "<worksheet" + ns + " xmlns:p0=\"urn:0\" xmlns:p1=\"urn:1\" xmlns:p2=\"urn:2\" xmlns:p3=\"urn:0\" xmlns:p4=\"urn:1\" xmlns:p5=\"urn:2\" xmlns:p6=\"urn:0\" xmlns:p7=\"urn:1\" xmlns:p8=\"urn:2\" xmlns:p9=\"urn:0\" xmlns:p10=\"urn:1\" xmlns:p11=\"urn:2\" xmlns:p12=\"urn:0\" xmlns:p13=\"urn:1\" xmlns:p14=\"urn:2\" xmlns:p15=\"urn:0\" xmlns:p16=\"urn:1\" xmlns:p17=\"urn:2\" xmlns:p18=\"urn:0\" xmlns:p19=\"urn:1\"><sheetData><row p2:r=\"4\" p5:r=\"4\"><c><v>1</v></c></row></sheetData></worksheet>",
        "<worksheet" + ns + " xmlns:p0=\"urn:0\" xmlns:p1=\"urn:1\" xmlns:p2=\"urn:2\" xmlns:p3=\"urn:0\" xmlns:p4=\"urn:1\" xmlns:p5=\"urn:2\" xmlns:p6=\"urn:0\" xmlns:p7=\"urn:1\" xmlns:p8=\"urn:2\" xmlns:p9=\"urn:0\" xmlns:p10=\"urn:1\" xmlns:p11=\"urn:2\" xmlns:p12=\"urn:0\" xmlns:p13=\"urn:1\" xmlns:p14=\"urn:2\" xmlns:p15=\"urn:0\" xmlns:p16=\"urn:1\" xmlns:p17=\"urn:2\" xmlns:p18=\"urn:0\" xmlns:p19=\"urn:1\"><sheetData><row><p21:x/><c><v>1</v></c></row></sheetData></worksheet>",
        sheet("<row xmlns:x=\"http://www.w3.org/XML/1998/namespac&#101;\"><c><v>1</v></c></row>"),
        cells("<c><v>&#x110000;</v></c>"),
        cells("<c \xEF\xBF\xBE=\"1\"><v>1</v></c>"),
        // Late in a long sheet, read on from an opening that gives each prefix as last declared.
        "<x:worksheet xmlns:x=\"urn:x\" xmlns:p=\"urn:a\" xmlns:p=\"urn:b\" xmlns=\"urn:c\" xmlns=\"urn:d\"><x:sheetData>" + longRows("\n") +
            "<row xmlns:q=\"urn:b\"><c p:r=\"A1\" q:r=\"B1\"><v>1</v></c></row></x:sheetData></x:worksheet>",
        "<x:worksheet xmlns:x=\"urn:x\" xmlns:p=\"urn:b\" xmlns:p=\"urn:a\"><x:sheetData>" + longRows("\n") +
            "<row xmlns:q=\"urn:b\"><c p:r=\"A1\" q:r=\"B1\"><v>1</v></c><c><v>&bad;</v></c></row></x:sheetData></x:worksheet>",
        // Names longer than QXmlStreamReader takes: one of 4,098 characters it reads as its first.
        cells("<c r" + QByteArray(4097, 'b') + "=\"B1\"><v>1</v></c><" + QByteArray(4098, 'x') + "/><c><v>2</v></c></" + QByteArray(4097, 'w') + ">"),
        cells("<c><v>1</v></c><" + QByteArray(4098, 'x') + "></x>"),
        cells("<c r" + QByteArray(4096, 'b') + "=\"B1\"><v>1</v></c>"),
        cells("<c r" + QByteArray(4098, 'b') + "=\"B1\"><v>1</v></c>"),
        sheet("<row xmlns:p=\"urn:p\"><c p:" + QByteArray(4096, 'b') + "=\"B1\"><v>1</v></c></row>"),
        sheet("<row><c xmlns:" + QByteArray(4092, 'b') + "=\"urn:b\"><v>1</v></c></row>"),
    };
    const QByteArray strings = "<sst><si><t>甲</t></si><si><r><t>乙</t></r><r><t>丙</t></r></si></sst>";
    int i = 0;
    for (const QByteArray& xml : sheets) {
        const QString file = path(QStringLiteral("lean%1.xlsx").arg(++i));
        writeSheetXlsx(file, {}, xml.isEmpty() ? QByteArray(" ") : xml, strings);
        if (xml.isEmpty()) writeZip(file, {{"xl/workbook.xml", R"(<workbook><sheets><sheet name="a"/></sheets></workbook>)"},
                                           {"xl/worksheets/sheet1.xml", ""}});
        WorkbookReaders::xlsxLeanReading = false;
        const QString full = readOutcome(file);
        WorkbookReaders::xlsxLeanReading = true;
        WorkbookReaders::xlsxWholeRereads = 0;
        WorkbookReaders::xlsxLeanFallbacks = 0;
        EXPECT_EQ(readOutcome(file), full) << xml.toStdString();
        // What QXmlStreamReader reads, the lean reading reads to the end itself.
        if (full.front().isDigit()) {
            EXPECT_EQ(WorkbookReaders::xlsxLeanFallbacks, 0) << xml.toStdString();
        }
        // A long sheet that the lean reading gives up on late is read on from its last mark.
        if (xml.size() > 64 * 1024) {
            EXPECT_EQ(WorkbookReaders::xlsxWholeRereads, 0) << xml.right(200).toStdString();
        }
    }
    EXPECT_EQ(readOutcome(path("lean1.xlsx")).count(u':'), 2 * 24);   // the first sheet reads

    // The shared strings, late in a long part, and after its root.
    QByteArray manyNotStrings;
    for (int k = 0; k < 20000; ++k) manyNotStrings += k % 3 ? "<x/>\r\n" : "<x/>\n";
    for (const QByteArray& tail : QList<QByteArray>{
             "<si><t>a</t></si><!-- x -- --><si><t>b</t></si></sst>",
             "<si><t>a<![CDATA[<&]]></t></si><!-- x --><?p?><si><t>b</t></si></sst>\r\n<!-- -->",
             "<si><t>a</t></si><si><t>b</t></si></sst><!-- -- -->",
             "<si><t>a</t></si><si><t>b</t></si></sst>\r\n<x/>",
             "<si><t>a</t></si><si><t>b</t></si></sst>\ntext",
             "<si><t>a</t></si><si><t>b</t></si></sst><?xml version=\"1.0\"?>",
             "<si><t>a</t></si><si><t>b</t></si></sst><![CDATA[x]]>",
             "<si><t>a</t></si><si><t>b</t>",
             "<si><t>a\rb</t></si><si><t>c</t></si></sst>",
             "<si><t>a</t><t>&bad;</t></si><si><t>b</t></si></sst>",
         }) {
        const QString file = path(QStringLiteral("lean%1.xlsx").arg(++i));
        writeSheetXlsx(file, {}, cells(R"(<c t="s"><v>0</v></c><c t="s"><v>1</v></c>)"), "<sst>\r\n" + manyNotStrings + tail);
        WorkbookReaders::xlsxLeanReading = false;
        const QString full = readOutcome(file);
        WorkbookReaders::xlsxLeanReading = true;
        WorkbookReaders::xlsxWholeRereads = 0;
        EXPECT_EQ(readOutcome(file), full) << tail.toStdString();
        EXPECT_EQ(WorkbookReaders::xlsxWholeRereads, 0) << tail.toStdString();
    }

    // A sheet with a wrong checksum shows it once inflated to its end, and a fault near its end
    // may come before that or not.
    for (const QByteArray& tail : {QByteArray("<row><c><v>2</v></c>"), QByteArray("<row><c r=A1><v>2</v></c></row>"),
                                   QByteArray("<row><c><v>2</v></c></row></sheetData></worksheet>")})
        for (const int trailing : {0, 6000, 12000, 16000, 30000}) {
            const QString file = path(QStringLiteral("lean%1.xlsx").arg(++i));
            writeSheetXlsx(file, {}, longSheet("\r\n") + tail + QByteArray(trailing, ' '), strings);
            ASSERT_TRUE(crafted::spoilChecksum(file, "xl/worksheets/sheet1.xml"));
            WorkbookReaders::xlsxLeanReading = false;
            const QString full = readOutcome(file);
            WorkbookReaders::xlsxLeanReading = true;
            WorkbookReaders::xlsxWholeRereads = 0;
            EXPECT_EQ(readOutcome(file), full) << tail.toStdString() << trailing;
            EXPECT_EQ(WorkbookReaders::xlsxWholeRereads, 0) << tail.toStdString() << trailing;
        }
    // A fault early in a sheet whose last piece is no UTF-8 and whose checksum is wrong: the
    // lean reading meets the fault first, QXmlStreamReader reads nothing of that piece.
    {
        const QString file = path(QStringLiteral("lean%1.xlsx").arg(++i));
        writeSheetXlsx(file, {}, sheet("\r\n<row>\r\n<c><v>&#x41</v></c></row>\r\n") + " \xF5", strings);
        ASSERT_TRUE(crafted::spoilChecksum(file, "xl/worksheets/sheet1.xml"));
        WorkbookReaders::xlsxLeanReading = false;
        const QString full = readOutcome(file);
        WorkbookReaders::xlsxLeanReading = true;
        EXPECT_EQ(readOutcome(file), full);
    }
    // The lean reading, ahead of QXmlStreamReader, may have met the wrong checksum past the
    // end of the cells where QXmlStreamReader does or does not.
    for (const int rowCount : {100, 250, 400, 700}) {
        const QString file = path(QStringLiteral("lean%1.xlsx").arg(++i));
        const QByteArray rows = longRows("\n");
        writeSheetXlsx(file, {}, sheet(rows.left(rows.indexOf("<row r=\"" + QByteArray::number(rowCount + 1) + "\""))), strings);
        ASSERT_TRUE(crafted::spoilChecksum(file, "xl/worksheets/sheet1.xml"));
        WorkbookReaders::xlsxLeanReading = false;
        const QString full = readOutcome(file);
        WorkbookReaders::xlsxLeanReading = true;
        WorkbookReaders::xlsxWholeRereads = 0;
        EXPECT_EQ(readOutcome(file), full) << rowCount;
        EXPECT_EQ(WorkbookReaders::xlsxWholeRereads, 0) << rowCount;
    }

    // The package's other parts: relationships, the workbook and its styles.
    const QByteArray wbRels = R"(<Relationships><Relationship Id="a" Target="worksheets/sheet1.xml"/>)"
                              R"(<Relationship Id="b" Target="/xl/worksheets/two.xml"/><Relationship Id="" Target="worksheets/two.xml"/>)"
                              R"(<Relationship Id="s" Type="x/styles" Target="styles.xml"/></Relationships>)";
    const QByteArray one = sheet(R"(<row><c s="1"><v>45000</v></c></row>)");
    const QByteArray two = sheet(R"(<row><c s="2"><v>45000.5</v></c><c><v>2</v></c></row>)");
    const QByteArray styles = R"(<styleSheet><numFmts><numFmt numFmtId="164" formatCode="yyyy&#45;mm"/></numFmts>)"
                              R"(<cellXfs><xf numFmtId="0"/><xf numFmtId="&#49;4"/><xf numFmtId=" 164"/></cellXfs></styleSheet>)";
    const QList<QList<QPair<QString, QByteArray>>> packages = {
        {{"xl/workbook.xml", R"(<workbook xmlns:r="r"><workbookPr date1904="true"/><sheets><sheet r:id="b"/></sheets></workbook>)"}},
        {{"xl/workbook.xml", R"(<workbook xmlns:r="r"><sheets><sheet name="x"/><sheet r:id="b"/></sheets></workbook>)"}},
        {{"xl/workbook.xml", R"(<workbook xmlns:r="r"><sheets><sheet r:id=""/><sheet r:id="a"/></sheets></workbook>)"}},
        {{"xl/workbook.xml", R"(<workbook xmlns:r="r"><sheets><sheet r:id="b"/></sheets></workbook><!-- -->)"}},
        {{"xl/workbook.xml", R"(<workbook xmlns:r="r"><sheets><sheet r:id="b"/></sheets></workbook><x/>)"}},
        {{"xl/workbook.xml", R"(<workbook xmlns:r="r"><sheets><sheet r:id="b"/></sheets>)"}},
        {{"xl/workbook.xml", "<workbook><sheets><sheet/></sheets></workbook>"}, {"xl/_rels/workbook.xml.rels", "<Relationships"}},
        {{"xl/workbook.xml", "<workbook><sheets><sheet/></sheets></workbook>"}, {"xl/styles.xml", "<styleSheet><cellXfs><xf numFmtId=\"14\"/>"}},
        {{"xl/workbook.xml", "<workbook><sheets><sheet/></sheets></workbook>"},
         {"xl/styles.xml", "<!DOCTYPE s><styleSheet><cellXfs><xf/><xf numFmtId=\"14\"/></cellXfs></styleSheet>"}},
    };
    for (auto parts : packages) {
        for (const auto& part : QList<QPair<QString, QByteArray>>{{"xl/_rels/workbook.xml.rels", wbRels},
                                                                 {"xl/worksheets/sheet1.xml", one},
                                                                 {"xl/worksheets/two.xml", two},
                                                                 {"xl/styles.xml", styles}})
            if (std::none_of(parts.begin(), parts.end(), [&](const auto& p) { return p.first == part.first; })) parts += part;
        const QString file = path(QStringLiteral("lean%1.xlsx").arg(++i));
        writeZip(file, parts);
        WorkbookReaders::xlsxLeanReading = false;
        const QString full = readOutcome(file);
        WorkbookReaders::xlsxLeanReading = true;
        EXPECT_EQ(readOutcome(file), full) << parts.first().second.toStdString();
    }

    // What spreadsheet programs write, the plain sheets above, those with comments, processing
    // instructions and CDATA and those that stop at the limits are read leanly to the end.
    WorkbookReaders::xlsxLeanFallbacks = 0;
    writeStatementXlsx(path("statement.xlsx"));
    writeHandMadeXlsx(path("hand.xlsx"));
    for (const QString& name : {QStringLiteral("statement.xlsx"), QStringLiteral("hand.xlsx"), QStringLiteral("lean1.xlsx"),
                                QStringLiteral("lean2.xlsx"), QStringLiteral("lean6.xlsx"), QStringLiteral("lean9.xlsx"),
                                QStringLiteral("lean16.xlsx"), QStringLiteral("lean24.xlsx"), QStringLiteral("lean54.xlsx"),
                                QStringLiteral("lean55.xlsx"), QStringLiteral("lean56.xlsx"), QStringLiteral("lean%1.xlsx").arg(sheets.size() + 2),
                                QStringLiteral("lean%1.xlsx").arg(sheets.indexOf(longComment) + 1),
                                QStringLiteral("lean%1.xlsx").arg(sheets.indexOf(longInstruction) + 1)})
        readOutcome(path(name));
    EXPECT_EQ(WorkbookReaders::xlsxLeanFallbacks, 0);
}

// A part with a document type, wherever in it, or in an encoding other than UTF-8 is refused
// as damaged where the reading meets it, in both readings; a declaration that names UTF-8 in
// another writing reads.
TEST_F(WorkbookTest, PartsWithADocumentTypeOrAnotherEncodingAreRefused) {
    const auto utf16 = [](const QString& xml, bool bigEndian, bool byteOrderMark) {
        QByteArray out;
        for (const QChar c : (byteOrderMark ? QString(QChar(0xFEFF)) : QString()) + xml) {
            const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
            out += bigEndian ? QByteArray{high, low} : QByteArray{low, high};
        }
        return out;
    };
    const QByteArray sheet = "<worksheet>\n<sheetData>\n<row><c t=\"inlineStr\"><is><t>中</t></is></c><c><v>5</v></c></row>\n</sheetData></worksheet>";
    const auto cells = [](const QByteArray& c) { return "<worksheet>\n<sheetData>\n<row>" + c + "</row>\n</sheetData></worksheet>"; };
    QByteArray longRows;
    for (int r = 1; r <= 3000; ++r) longRows += "<row r=\"" + QByteArray::number(r) + "\"><c><v>" + QByteArray::number(r) + "</v></c></row>\n";
    const QByteArray manyStrings = QByteArray("<si><t>a</t></si>\n").repeated(3000);
    const QString damaged = QStringLiteral("文件“%1”已损坏，无法作为Excel工作簿读取（%2 第%3行：XML格式不对）。");
    const QString sheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
    const struct {
        const char* name;
        QList<QPair<QString, QByteArray>> parts;   // in place of the plain workbook's
        QString outcome;
    } cases[] = {
        {"doctype first", {{sheetPart, "<!DOCTYPE worksheet>" + sheet}}, damaged.arg("doctype first.xlsx", sheetPart).arg(1)},
        {"doctype in formula", {{sheetPart, cells("<c><f>1+1<!DOCTYPE f></f><v>2</v></c>")}},
         damaged.arg("doctype in formula.xlsx", sheetPart).arg(3)},
        {"doctype in value", {{sheetPart, cells("<c><v>1<!DOCTYPE v></v></c>")}}, damaged.arg("doctype in value.xlsx", sheetPart).arg(3)},
        {"doctype in phonetic run",
         {{sheetPart, cells("<c t=\"inlineStr\"><is><t>a</t><rPh><t>b</t>\n<!DOCTYPE r></rPh></is></c>")}},
         damaged.arg("doctype in phonetic run.xlsx", sheetPart).arg(4)},
        {"doctype after the cells", {{sheetPart, cells("<c><v>1</v></c>") + "<!DOCTYPE w>"}}, "1x1 1,1:6:1"},
        {"doctype late", {{sheetPart, "<worksheet><sheetData>\n" + longRows + "<row><c><v>1<!DOCTYPE v></v></c></row></sheetData></worksheet>"}},
         damaged.arg("doctype late.xlsx", sheetPart).arg(3002)},
        {"doctype in shared string",
         {{sheetPart, cells("<c t=\"s\"><v>0</v></c>")}, {"xl/sharedStrings.xml", "<sst>\n<si><t>a<!DOCTYPE t></t></si></sst>"}},
         damaged.arg("doctype in shared string.xlsx", "xl/sharedStrings.xml").arg(2)},
        {"doctype after shared strings",
         {{sheetPart, cells("<c t=\"s\"><v>0</v></c>")}, {"xl/sharedStrings.xml", "<sst>\n" + manyStrings + "</sst>\n<!DOCTYPE s>"}},
         damaged.arg("doctype after shared strings.xlsx", "xl/sharedStrings.xml").arg(3003)},
        {"doctype in styles",
         {{"xl/styles.xml", "<styleSheet><cellXfs><xf/></cellXfs>\n<!DOCTYPE s></styleSheet>"}},
         damaged.arg("doctype in styles.xlsx", "xl/styles.xml").arg(2)},
        {"doctype in workbook",
         {{"xl/workbook.xml", "<workbook><sheets><!DOCTYPE w><sheet name=\"a\"/></sheets></workbook>"}},
         damaged.arg("doctype in workbook.xlsx", "xl/workbook.xml").arg(1)},
        {"doctype in relationships", {{"_rels/.rels", "<Relationships><!DOCTYPE r></Relationships>"}},
         damaged.arg("doctype in relationships.xlsx", "_rels/.rels").arg(1)},
        {"gbk", {{sheetPart, "<?xml version=\"1.0\" encoding=\"GBK\"?>" + cells("<c t=\"inlineStr\"><is><t>\xD6\xD0</t></is></c>")}},
         damaged.arg("gbk.xlsx", sheetPart).arg(1)},
        {"latin1", {{sheetPart, "<?xml version=\"1.0\" encoding=\"latin1\"?>" + sheet}}, damaged.arg("latin1.xlsx", sheetPart).arg(1)},
        {"latin1 shared strings",
         {{sheetPart, cells("<c t=\"s\"><v>0</v></c>")}, {"xl/sharedStrings.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><sst/>"}},
         damaged.arg("latin1 shared strings.xlsx", "xl/sharedStrings.xml").arg(1)},
        {"utf-16 le", {{sheetPart, utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + QString::fromUtf8(sheet), false, true)}},
         damaged.arg("utf-16 le.xlsx", sheetPart).arg(1)},
        {"utf-16 be", {{sheetPart, utf16(QString::fromUtf8(sheet), true, false)}}, damaged.arg("utf-16 be.xlsx", sheetPart).arg(1)},
        {"utf-16 styles", {{"xl/styles.xml", utf16("<styleSheet/>", false, false)}}, damaged.arg("utf-16 styles.xlsx", "xl/styles.xml").arg(1)},
        // A NUL byte, which no XML holds (QXmlStreamReader would leave the one after ']' out).
        {"nul in text", {{sheetPart, cells("<c t=\"inlineStr\"><is><t>x]" + QByteArray(1, '\0') + "</t></is></c>")}},
         damaged.arg("nul in text.xlsx", sheetPart).arg(1)},
        {"nul in a name", {{sheetPart, cells("<c b" + QByteArray(1, '\0') + "=\"1\"><v>1</v></c>")}},
         damaged.arg("nul in a name.xlsx", sheetPart).arg(1)},
        {"nul late", {{sheetPart, "<worksheet><sheetData>\n" + longRows + "<row><c><v>1]" + QByteArray(1, '\0') + "</v></c></row></sheetData></worksheet>"}},
         damaged.arg("nul late.xlsx", sheetPart).arg(2998)},
        // Nesting deeper than any spreadsheet program writes, and as deep as may be.
        {"too deep", {{sheetPart, "<worksheet>\n<sheetData>\n" + QByteArray("<x>").repeated(998) + "\n<x>"}},
         QStringLiteral("文件“too deep.xlsx”已损坏，无法作为Excel工作簿读取（%1 第4行：元素嵌套超过1000层）。").arg(sheetPart)},
        {"deep", {{sheetPart, "<worksheet>\n<sheetData>\n<row><c><v>1</v>" + QByteArray("<x>").repeated(996) + QByteArray("</x>").repeated(996) +
                                  "</c></row></sheetData></worksheet>"}},
         "1x1 1,1:6:1"},
        // A tag or a text larger than any spreadsheet program writes, and one just within the bound.
        {"long tag", {{sheetPart, "<worksheet>\n<sheetData>\n<row" + QByteArray(" xmlns:p=\"u\"").repeated(90000) + "><c><v>1</v></c></row></sheetData></worksheet>"}},
         QStringLiteral("文件“long tag.xlsx”已损坏，无法作为Excel工作簿读取（%1 第%2行：单个标签或文字超过1MB）。").arg(sheetPart).arg(3)},
        {"long text", {{sheetPart, cells("<c t=\"inlineStr\"><is><t>" + QByteArray(1024 * 1024 + 1, 'a') + "</t></is></c>")}},
         QStringLiteral("文件“long text.xlsx”已损坏，无法作为Excel工作簿读取（%1 第%2行：单个标签或文字超过1MB）。").arg(sheetPart).arg(3)},
        {"text within the bound", {{sheetPart, cells("<c t=\"inlineStr\"><is><t>" + QByteArray(1024 * 1024 - 4, 'a') + "</t></is></c>")}},
         "1x1 1,1:10:" + QString(1024 * 1024 - 4, u'a')},
        // A name that QXmlStreamReader misreads (4,098 characters with a prefix).
        {"misread name", {{sheetPart, "<worksheet xmlns:p=\"urn:p\">\n<sheetData>\n<row><c p:" + QByteArray(4096, 'r') + "=\"A1\"><v>1</v></c></row></sheetData></worksheet>"}},
         damaged.arg("misread name.xlsx", sheetPart).arg(3)},
        {"utf8", {{sheetPart, "<?xml version=\"1.0\" encoding=\"utf8\"?>" + sheet}}, "1x2 1,1:10:中 1,2:6:5"},
        {"UTF8", {{sheetPart, "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF8\" standalone=\"yes\"?>\r\n" + sheet}}, "1x2 1,1:10:中 1,2:6:5"},
        {"utf_8", {{sheetPart, "<?xml version=\"1.0\" encoding=\"Utf_8\"?>" + sheet}}, "1x2 1,1:10:中 1,2:6:5"},
    };
    for (const auto& c : cases) {
        QList<QPair<QString, QByteArray>> parts = c.parts;
        for (const auto& plain : QList<QPair<QString, QByteArray>>{{"xl/workbook.xml", "<workbook><sheets><sheet name=\"a\"/></sheets></workbook>"},
                                                                   {sheetPart, sheet}})
            if (std::none_of(parts.begin(), parts.end(), [&](const auto& p) { return p.first == plain.first; })) parts += plain;
        const QString file = path(QString::fromUtf8(c.name) + QStringLiteral(".xlsx"));
        writeZip(file, parts);
        for (const bool lean : {false, true}) {
            WorkbookReaders::xlsxLeanReading = lean;
            WorkbookReaders::xlsxWholeRereads = 0;
            EXPECT_EQ(readOutcome(file).toStdString(), c.outcome.toStdString()) << c.name << (lean ? " (lean)" : " (full)");
            // Late in a long part the reading goes on from the lean reading's last mark.
            if (lean && std::any_of(parts.begin(), parts.end(), [](const auto& p) { return p.second.size() > 40000; })) {
                EXPECT_EQ(WorkbookReaders::xlsxWholeRereads, 0) << c.name;
            }
        }
        WorkbookReaders::xlsxLeanReading = true;
    }
}

// A cell whose start tag and contents come in different pieces of the part keeps its type and
// reference: every cell of a long sheet, shifted across the pieces, reads as QXmlStreamReader
// reads it.
TEST_F(WorkbookTest, CellsAcrossTheLeanReadersPiecesKeepTheirAttributes) {
    QByteArray rows;
    for (int r = 1; r <= 1300; ++r)
        rows += QStringLiteral(R"(<row r="%1"><c r="A%1" t="inlineStr"><is><t>x%1</t></is></c><c r="B%1" t="str"><v>y%1</v></c>)"
                               R"(<c r="C%1" t="s"><v>%2</v></c><c r="D%1"><v>%1</v></c></row>)")
                    .arg(r)
                    .arg(r % 2)
                    .toUtf8();
    const QByteArray strings = "<sst><si><t>甲</t></si><si><t>乙</t></si></sst>";
    for (int shift = 0; shift < 130; shift += 7) {
        const QString file = path(QStringLiteral("pieces%1.xlsx").arg(shift));
        writeSheetXlsx(file, {}, "<worksheet><sheetData>" + QByteArray(shift, ' ') + rows + "</sheetData></worksheet>", strings);
        const Workbook lean = Workbook::read(file);
        ASSERT_EQ(lean.rowCount(), 1300);
        for (int r = 1; r <= 1300; ++r) {
            ASSERT_EQ(lean.text(r, 1), QStringLiteral("x%1").arg(r)) << shift;
            ASSERT_EQ(lean.text(r, 2), QStringLiteral("y%1").arg(r)) << shift;
            ASSERT_EQ(lean.text(r, 3), r % 2 ? QStringLiteral("乙") : QStringLiteral("甲")) << shift;
            ASSERT_EQ(lean.text(r, 4), QString::number(r)) << shift;
        }
    }
}

TEST_F(WorkbookTest, AReadTakesNoMoreRowsOrBytesThanItsLimits) {
    WorkbookLimits limits;
    limits.rows = 10;
    limits.bytes = 64 * 1024;
    // Row 10 is the last one read; a styled empty cell after it is no value.
    writeSheetXlsx(path("ten.xlsx"), R"(<row r="10"><c r="A10"><v>1</v></c></row><row r="500"><c r="B500" s="1"/><c r="C500" t="inlineStr"><is><t> </t></is></c></row>)");
    EXPECT_EQ(readError(path("ten.xlsx"), limits), "");
    writeSheetXlsx(path("eleven.xlsx"), R"(<row r="11"><c r="A11"><v>1</v></c></row>)");
    EXPECT_EQ(readError(path("eleven.xlsx"), limits),
              "文件“eleven.xlsx”超过10行，无法读取：一次最多读取10行。请把它分成几个文件后再导入。");
    // A file larger than the limit, and a small one whose sheet inflates beyond it.
    writeFile(path("big.xls"), QByteArray(limits.bytes + 1, 'x'));
    EXPECT_EQ(readError(path("big.xls"), limits), "文件“big.xls”超过64KB，无法读取：一次最多读取64KB。请把它分成几个文件后再导入。");
    writeSheetXlsx(path("bomb.xlsx"), R"(<row r="1"><c r="A1" t="inlineStr"><is><t>)" + QByteArray(200 * 1024, ' ') + "</t></is></c></row>");
    ASSERT_LT(readFile(path("bomb.xlsx")).size(), limits.bytes);
    EXPECT_TRUE(readError(path("bomb.xlsx"), limits).contains("“bomb.xlsx”的内容解压后超过64KB")) << readError(path("bomb.xlsx"), limits).toStdString();
    // The program's own .xls: a row past the limit, and a column past the sheet's.
    QStringList titles{"a"};
    QVector<QVector<QVariant>> lines;
    for (int r = 0; r < 10; ++r) lines << QVector<QVariant>{QStringLiteral("x")};
    ASSERT_TRUE(WriteXlsSheet(path("rows.xls"), titles, lines));
    EXPECT_EQ(readError(path("rows.xls"), limits), "文件“rows.xls”超过10行，无法读取：一次最多读取10行。请把它分成几个文件后再导入。");
    using namespace biffbytes;
    writeFile(path("wide.xls"), rec(0x09, w16(2) + w16(0x10)) + label(0, 20000, "x") + rec(0x0A, {}));
    EXPECT_TRUE(readError(path("wide.xls")).contains("超出工作表的范围")) << readError(path("wide.xls")).toStdString();

    // What a sheet holds once read is counted before it is held: many small shared strings,
    // many cells, an Excel 97 sheet declaring many cells; each file far below the limit.
    QByteArray manyStrings = "<sst>", manyCells;
    for (int i = 0; i < 3000; ++i) manyStrings += "<si/>";
    for (int r = 1; r <= 3; ++r) {
        manyCells += "<row>";
        for (int c = 0; c < 1000; ++c) manyCells += "<c><v>1</v></c>";
        manyCells += "</row>";
    }
    writeSheetXlsx(path("strings.xlsx"), R"(<row><c t="s"><v>0</v></c></row>)", {}, manyStrings + "</sst>");
    writeSheetXlsx(path("cells.xlsx"), manyCells);
    writeFile(path("declared.xls"), crafted::xls(crafted::codepage(1200), crafted::dimension(100, 100) + crafted::number(0, 0, 1)));
    for (const char* name : {"strings.xlsx", "cells.xlsx", "declared.xls"}) {
        ASSERT_LT(readFile(path(name)).size(), limits.bytes / 2) << name;
        EXPECT_EQ(readError(path(name), limits),
                  QStringLiteral("文件“%1”的工作表读入后超过64KB，无法读取：一次最多读取64KB。请把它分成几个文件后再导入。").arg(name));
    }
    limits.bytes = 1024 * 1024;
    for (const char* name : {"strings.xlsx", "cells.xlsx", "declared.xls"}) EXPECT_EQ(readError(path(name), limits), "") << name;
}

// Excel 97 text cells holding a NUL keep what follows it (the NUL dropped), whether the text is
// the cell's own or a shared string, also one whose characters go on in a continuing record.
TEST_F(WorkbookTest, Excel97TextsKeepWhatFollowsANul) {
    using namespace crafted;
    const QString nul = QString::fromUtf16(u"站\0尾", 3);
    // Shared strings: "T1", the text with the NUL, then "abc" + NUL + "def" broken after
    // "abc\0d": the continuing record starts with its flags byte (one byte a character).
    QByteArray table = le32(3) + le32(3) + le16(2) + QByteArray(1, 0) + "T1" + le16(3) + QByteArray(1, 1) + utf16(nul) +
                       le16(7) + QByteArray(1, 1) + utf16(QString::fromUtf16(u"abc\0d", 5));
    const QByteArray strings = rec(0x00FC, table) + rec(0x003C, QByteArray(1, 0) + "ef");
    writeFile(path("nul.xls"), xls(codepage(1200) + strings,
                                   dimension(3, 2) + labelSst(0, 0, 0) + label(0, 1, nul) + labelSst(1, 0, 1) +
                                       labelSst(2, 0, 2) + label(2, 1, QString::fromUtf16(u"\0\0", 2))));
    const Workbook wb = Workbook::read(path("nul.xls"));
    EXPECT_EQ(wb.text(1, 1), "T1");
    EXPECT_EQ(wb.text(1, 2), "站尾");
    EXPECT_EQ(wb.text(2, 1), "站尾");
    EXPECT_EQ(wb.text(3, 1), "abcdef");
    EXPECT_FALSE(wb.value(3, 2).isValid());
}

// Excel 97 files (BIFF8 in a compound document), converted from the fixtures above by
// LibreOffice where it is installed: they read the same as the .xlsx they came from.
TEST_F(WorkbookTest, ReadsExcel97FilesThroughFreexl) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
    writeStatementXlsx(path("statement.xlsx"));
    writeHandMadeXlsx(path("hand.xlsx"));
    QProcess p;
    p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + path("profile"), QStringLiteral("--headless"),
                      QStringLiteral("--convert-to"), QStringLiteral("xls"), QStringLiteral("--outdir"), dir.path(),
                      path("statement.xlsx"), path("hand.xlsx")});
    // LibreOffice sometimes stays on after writing its files: once both are there and have
    // stopped growing, it is ended.
    auto sizes = [&] { return QFileInfo(path("statement.xls")).size() * 1000000 + QFileInfo(path("hand.xls")).size(); };
    qint64 last = -1;
    for (int waited = 0; waited < 100000 && !p.waitForFinished(1000); waited += 1000) {
        const qint64 now = sizes();
        if (QFileInfo(path("statement.xls")).size() > 0 && QFileInfo(path("hand.xls")).size() > 0 && now == last) break;
        last = now;
    }
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
    }
    // A converter that could not finish in time (a machine under heavy load) says nothing
    // about the reader.
    if (!QFile::exists(path("statement.xls")) || !QFile::exists(path("hand.xls")))
        GTEST_SKIP() << "LibreOffice did not convert the fixtures in time: " << p.readAllStandardError().toStdString();
    ASSERT_TRUE(readFile(path("statement.xls")).startsWith("\xD0\xCF\x11\xE0"));
    expectStatement(Workbook::read(path("statement.xls")), true);
    expectHandMade(Workbook::read(path("hand.xls")), true);
}

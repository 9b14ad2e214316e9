// Hostile and real-size workbooks read with the fuel-card import's limits: for each, the file's
// size, what the read ended with, its time (and the processor time, which a busy machine does
// not stretch) and the highest memory it took above what the program held before. Any file of at most 1 MB should be read or refused within 2 s and
// 150 MB; a statement of 100,000 lines should read.
//   build/bench/workbook_bench [real-size lines] [only the files whose name holds this]
#include "bench/benchkit.h"
#include "core/biff2writer.h"
#include "core/inputerror.h"
#include "core/workbook.h"
#include "running/fuelimport.h"
#include "tests/support/craftedbooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <xlsxwriter.h>
#include <zip.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <tuple>

namespace {

// A package of the workbook parts a reader needs, `sheet` and `strings` as given.
void writeXlsx(const QString& file, const QByteArray& sheet, const QByteArray& strings) {
    const QByteArray workbook = R"(<workbook><sheets><sheet name="a"/></sheets></workbook>)";
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    const QList<QPair<const char*, const QByteArray*>> parts = {
        {"xl/workbook.xml", &workbook}, {"xl/worksheets/sheet1.xml", &sheet}, {"xl/sharedStrings.xml", &strings}};
    for (const auto& [name, bytes] : parts) {
        if (bytes->isEmpty()) continue;
        zip_source_t* src = zip_source_buffer(z, bytes->constData(), zip_uint64_t(bytes->size()), 0);
        zip_file_add(z, name, src, ZIP_FL_OVERWRITE);
        zip_set_file_compression(z, zip_name_locate(z, name, 0), ZIP_CM_DEFLATE, 9);
    }
    zip_close(z);
}

void writeFile(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

QByteArray sheetXml(const QByteArray& rows) {
    return "<worksheet><sheetData>" + rows + "</sheetData></worksheet>";
}

// 13 million empty shared strings and one cell.
void emptyStrings(const QString& file) {
    QByteArray strings = "<sst>";
    strings.reserve(13000000 * 5 + 16);
    for (int i = 0; i < 13000000; ++i) strings += "<si/>";
    strings += "</sst>";
    writeXlsx(file, sheetXml(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)"), strings);
}

// 4.2 million one-digit cells, 42 to a row, the last rows past the import's limit or not.
void oneDigitCells(const QString& file, int rows) {
    QByteArray cells;
    for (int c = 0; c < 42; ++c) cells += "<c><v>1</v></c>";
    QByteArray xml;
    xml.reserve(qsizetype(rows) * (cells.size() + 11));
    for (int r = 0; r < rows; ++r) xml += "<row>" + cells + "</row>";
    writeXlsx(file, sheetXml(xml), {});
}

// One cell repeated at one place, 2.9 million times.
void sameCell(const QString& file) {
    QByteArray xml = "<row r=\"1\">";
    for (int i = 0; i < 2900000; ++i) xml += "<c r=\"A1\"><v>1</v></c>";
    writeXlsx(file, sheetXml(xml + "</row>"), {});
}

// One cell, then 15 million elements that are no cells (nothing counts them) in the sheet or
// in the shared strings, then `tail`: a late construct or fault that must not cost a second
// reading at the full reader's pace.
QByteArray notCells() {
    QByteArray many;
    many.reserve(15000000 * 4);
    for (int i = 0; i < 15000000; ++i) many += "<x/>";
    return many;
}

void lateInSheet(const QString& file, const QByteArray& tail, bool cut) {
    QByteArray xml = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>" + notCells() + tail;
    if (!cut) xml += "</sheetData></worksheet>";
    writeXlsx(file, xml, {});
}

// The same elements after a construct at the sheet's start that the lean reader once left to
// the full reader, which then read the whole sheet at its own pace: a name beyond ASCII or a
// line break in a value is now read leanly, a document type or another encoding refused at once.
void earlyInSheet(const QString& file, const QByteArray& head, const QByteArray& firstRow) {
    writeXlsx(file, head + "<worksheet><sheetData>" + firstRow + notCells() + "</sheetData></worksheet>", {});
}

// As many elements that are no cells as fit in a part, after one cell, the sheet written in
// UTF-16: read at the full reader's pace were it not refused at its start.
void utf16Sheet(const QString& file) {
    const QString head = QStringLiteral(R"(<worksheet><sheetData><row r="1"><c r="A1"><v>1</v></c></row>)");
    const QString tail = QStringLiteral("</sheetData></worksheet>");
    const qsizetype room = (64ll * 1024 * 1024) / 2 - 1 - head.size() - tail.size();
    QString xml = QChar(0xFEFF) + head;
    xml.reserve(room + head.size() + tail.size() + 1);
    for (qsizetype i = 0; i + 4 <= room; i += 4) xml += u"<x/>";
    xml += tail;
    writeXlsx(file, QByteArray(reinterpret_cast<const char*>(xml.utf16()), xml.size() * 2), {});
}

// As above, the sheet cut short and its checksum wrong in the package: the fault shows only
// once the sheet is inflated to its end.
void lateCrcError(const QString& file) {
    lateInSheet(file, {}, true);
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite)) return;
    QByteArray zip = f.readAll();
    const QByteArray name = "xl/worksheets/sheet1.xml";
    // The CRC-32 of the entry in its local header (at 14) and in the central directory (at 16).
    for (const auto& [signature, crcAt, nameAt] : {std::tuple{QByteArray("PK\x03\x04"), 14, 30}, std::tuple{QByteArray("PK\x01\x02"), 16, 46}})
        for (qsizetype at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 4))
            if (zip.mid(at + nameAt, name.size()) == name) zip[at + crcAt] = char(zip[at + crcAt] ^ 1);
    f.seek(0);
    f.write(zip);
}

void lateInStrings(const QString& file, const QByteArray& tail) {
    writeXlsx(file, sheetXml(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)"),
              "<sst><si><t>a</t></si>" + notCells() + tail + "</sst>");
}

// An Excel 97 sheet declaring rows x columns and holding one cell.
void declaredXls(const QString& file, quint32 rows, quint32 columns) {
    writeFile(file, crafted::xls(crafted::codepage(1200) + crafted::sst({QStringLiteral("T1")}),
                                 crafted::dimension(rows, columns) + crafted::labelSst(0, 0, 0)));
}

// As many shared strings as a 1 MB Excel 97 file holds, each a cell of its own.
void xlsStrings(const QString& file) {
    const int n = 60000;
    QByteArray strings = crafted::le32(n) + crafted::le32(n);
    QByteArray cells = crafted::dimension(n / 4, 4);
    QByteArray sst;
    // The table in records of at most 8224 bytes, each string whole in one record.
    QByteArray body = crafted::le32(n) + crafted::le32(n);
    bool first = true;
    for (int i = 0; i < n; ++i) {
        const QByteArray s = crafted::le16(1) + QByteArray(1, 0) + QByteArray(1, char('a' + i % 26));
        if (body.size() + s.size() > 8224) {
            sst += crafted::rec(first ? 0x00FC : 0x003C, body);
            first = false;
            body.clear();
        }
        body += s;
        cells += crafted::labelSst(i / 4, i % 4, quint32(i));
    }
    sst += crafted::rec(first ? 0x00FC : 0x003C, body);
    writeFile(file, crafted::xls(crafted::codepage(1200) + sst, cells));
}

// A statement of `lines` lines as a spreadsheet program writes it.
void realXlsx(const QString& file, int lines) {
    lxw_workbook* wb = workbook_new(QFile::encodeName(file).constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "明细");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd hh:mm:ss");
    for (int c = 0; c < 14; ++c) worksheet_write_string(ws, 0, lxw_col_t(c), "列", nullptr);
    for (int i = 1; i <= lines; ++i) {
        const QByteArray serial = QStringLiteral("T%1").arg(i, 7, 10, QLatin1Char('0')).toUtf8();
        const QByteArray card = QStringLiteral("K%1").arg(i % 50).toUtf8();
        const QByteArray station = QStringLiteral("加油站%1").arg(i % 30).toUtf8();
        worksheet_write_string(ws, lxw_row_t(i), 0, serial.constData(), nullptr);
        worksheet_write_string(ws, lxw_row_t(i), 1, card.constData(), nullptr);
        worksheet_write_string(ws, lxw_row_t(i), 2, "张三", nullptr);
        worksheet_write_string(ws, lxw_row_t(i), 3, "浙A12345", nullptr);
        worksheet_write_string(ws, lxw_row_t(i), 4, "消费", nullptr);
        worksheet_write_number(ws, lxw_row_t(i), 5, 100 + i % 400, nullptr);
        worksheet_write_number(ws, lxw_row_t(i), 6, 5000 - i % 400, nullptr);
        worksheet_write_number(ws, lxw_row_t(i), 7, 7.5, nullptr);
        worksheet_write_number(ws, lxw_row_t(i), 8, 0, nullptr);
        lxw_datetime d = {2024, 1 + i % 12, 1 + i % 28, 8, 30, 0};
        worksheet_write_datetime(ws, lxw_row_t(i), 9, &d, date);
        worksheet_write_string(ws, lxw_row_t(i), 10, station.constData(), nullptr);
        worksheet_write_string(ws, lxw_row_t(i), 11, "0#", nullptr);
        worksheet_write_string(ws, lxw_row_t(i), 12, "升", nullptr);
        worksheet_write_number(ws, lxw_row_t(i), 13, 10 + i % 60, nullptr);
    }
    workbook_close(wb);
}

void realXls(const QString& file, int lines) {
    QStringList titles;
    for (int c = 1; c <= 14; ++c) titles << QStringLiteral("列%1").arg(c);
    QVector<QVector<QVariant>> rows;
    rows.reserve(lines);
    for (int i = 1; i <= lines; ++i)
        rows << QVector<QVariant>{QStringLiteral("T%1").arg(i, 7, 10, QLatin1Char('0')), QStringLiteral("K%1").arg(i % 50),
                                  QStringLiteral("张三"), QStringLiteral("浙A12345"), QStringLiteral("消费"),
                                  100.0 + i % 400, 5000.0 - i % 400, 7.5, 0.0, QStringLiteral("2024-03-01 08:30"),
                                  QStringLiteral("加油站%1").arg(i % 30), QStringLiteral("0#"), QStringLiteral("升"),
                                  10.0 + i % 60};
    WriteXlsSheet(file, titles, rows);
}

// The processor time this thread has taken: the figure that a busy machine does not stretch.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

QString g_only;   // the files whose name holds it, when given

void measure(const QString& what, const QString& file) {
    WorkbookLimits limits;
    limits.rows = FuelImport::kMaxRows;
    limits.bytes = FuelImport::kMaxBytes;
    Bench::resetPeak();
    const long before = Bench::rssKb();
    QElapsedTimer t;
    t.start();
    const double cpu0 = cpuMs();
    QString outcome;
    try {
        const Workbook wb = Workbook::read(file, limits);
        outcome = QStringLiteral("read %1 rows x %2 columns").arg(wb.rowCount()).arg(wb.columnCount());
    } catch (const InputError& e) {
        outcome = e.message.left(60);
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const double cpu = cpuMs() - cpu0;
    const long peak = Bench::peakKb();
    std::printf("%-44s %8.0f KB %8.0f ms %8.0f ms %7.1f MB  %s\n", qPrintable(what), double(QFileInfo(file).size()) / 1024,
                ms, cpu, double(peak - before) / 1024, qPrintable(outcome));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : FuelImport::kMaxRows - 1;
    g_only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QTemporaryDir dir;
    auto file = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    std::printf("%-44s %11s %11s %11s %10s  %s\n", "file", "size", "time", "cpu", "peak", "outcome");

    auto run = [&](const char* name, const QString& what, const std::function<void(const QString&)>& make) {
        if (!g_only.isEmpty() && !QString::fromLatin1(name).contains(g_only)) return;
        make(file(name));
        measure(what, file(name));
        QFile::remove(file(name));
    };
    run("strings.xlsx", QStringLiteral("13M empty shared strings (.xlsx)"), emptyStrings);
    run("cells_past.xlsx", QStringLiteral("4.2M one-digit cells past the rows (.xlsx)"),
        [](const QString& f) { oneDigitCells(f, 100010); });
    run("cells_in.xlsx", QStringLiteral("4.2M one-digit cells in 99,990 rows (.xlsx)"),
        [](const QString& f) { oneDigitCells(f, 99990); });
    run("same.xlsx", QStringLiteral("one cell written 2.9M times (.xlsx)"), sameCell);
    run("late_none.xlsx", QStringLiteral("15M non-cells, nothing after (.xlsx)"),
        [](const QString& f) { lateInSheet(f, {}, false); });
    run("late_comment.xlsx", QStringLiteral("15M non-cells, a comment (.xlsx)"),
        [](const QString& f) { lateInSheet(f, "<!-- end -->", false); });
    run("late_pi.xlsx", QStringLiteral("15M non-cells, a PI (.xlsx)"),
        [](const QString& f) { lateInSheet(f, "<?end x?>", false); });
    run("late_cdata.xlsx", QStringLiteral("15M non-cells, a CDATA cell (.xlsx)"),
        [](const QString& f) { lateInSheet(f, "<row><c><v><![CDATA[5]]></v></c></row>", false); });
    run("late_badtag.xlsx", QStringLiteral("15M non-cells, a malformed tag (.xlsx)"),
        [](const QString& f) { lateInSheet(f, "<row><c r=A2><v>2</v></c></row>", false); });
    run("late_cut.xlsx", QStringLiteral("15M non-cells, cut short (.xlsx)"),
        [](const QString& f) { lateInSheet(f, "<row><c><v>2</v></c>", true); });
    run("late_long_comment.xlsx", QStringLiteral("a comment of 60 MB in the cells (.xlsx)"), [](const QString& f) {
        writeXlsx(f, sheetXml(R"(<row r="1"><c r="A1"><v>1</v></c></row><!--)" + QByteArray(60000000, 'x') + "-->"), {});
    });
    run("late_crc.xlsx", QStringLiteral("15M non-cells, a wrong checksum (.xlsx)"), lateCrcError);
    run("early_doctype.xlsx", QStringLiteral("a DOCTYPE, then 15M non-cells (.xlsx)"), [](const QString& f) {
        earlyInSheet(f, "<!DOCTYPE worksheet>", R"(<row r="1"><c r="A1"><v>1</v></c></row>)");
    });
    run("early_gbk.xlsx", QStringLiteral("declared GBK, then 15M non-cells (.xlsx)"), [](const QString& f) {
        earlyInSheet(f, "<?xml version=\"1.0\" encoding=\"GBK\"?>", R"(<row r="1"><c r="A1"><v>1</v></c></row>)");
    });
    run("early_utf16.xlsx", QStringLiteral("UTF-16, 8M non-cells (.xlsx)"), utf16Sheet);
    run("early_name.xlsx", QStringLiteral("a name beyond ASCII, then 15M non-cells (.xlsx)"), [](const QString& f) {
        earlyInSheet(f, {}, "<row r=\"1\"><c r=\"A1\"><v>1</v></c><\xE5\x90\x8D/></row>");
    });
    run("early_longname.xlsx", QStringLiteral("a name of 4,098 characters, then 15M non-cells (.xlsx)"), [](const QString& f) {
        earlyInSheet(f, {}, "<row r=\"1\" " + QByteArray(4098, 'b') + "=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    });
    run("nested_cut.xlsx", QStringLiteral("20M nested elements, cut short (.xlsx)"), [](const QString& f) {
        writeXlsx(f, "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>" + QByteArray("<x>").repeated(20000000), {});
    });
    run("nested.xlsx", QStringLiteral("7M nested elements (.xlsx)"), [](const QString& f) {
        writeXlsx(f, "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>" + QByteArray("<x>").repeated(7000000) +
                         QByteArray("</x>").repeated(7000000) + "</sheetData></worksheet>", {});
    });
    run("same_prefix.xlsx", QStringLiteral("one element declaring a prefix 5M times (.xlsx)"), [](const QString& f) {
        writeXlsx(f, "<worksheet><sheetData><row r=\"1\"" + QByteArray(" xmlns:p=\"u\"").repeated(5000000) +
                         "><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>", {});
    });
    run("nested_prefixes.xlsx", QStringLiteral("60 elements nested, each declaring a prefix 80,000 times (.xlsx)"), [](const QString& f) {
        const QByteArray open = "<x" + QByteArray(" xmlns:p=\"u\"").repeated(80000) + ">";
        writeXlsx(f, "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>" + open.repeated(60) +
                         QByteArray("</x>").repeated(60) + "</sheetData></worksheet>", {});
    });
    run("early_breaks.xlsx", QStringLiteral("a line break in a value, then 15M non-cells (.xlsx)"), [](const QString& f) {
        earlyInSheet(f, {}, "<row r=\"1\"><c r=\"A1\"\tt=\"n\" s=\"0\r\n\"><v>1</v></c></row>\r\n");
    });
    run("late_strings_comment.xlsx", QStringLiteral("15M non-strings, a comment (.xlsx)"),
        [](const QString& f) { lateInStrings(f, "<!-- end -->"); });
    run("late_strings_bad.xlsx", QStringLiteral("15M non-strings, a bad reference (.xlsx)"),
        [](const QString& f) { lateInStrings(f, "<si><t>&bad;</t></si>"); });
    run("declared.xls", QStringLiteral("declares 65536 x 256 (.xls)"), [](const QString& f) { declaredXls(f, 65536, 256); });
    run("declared_huge.xls", QStringLiteral("declares 4e9 x 65535 (.xls)"),
        [](const QString& f) { declaredXls(f, 4000000000u, 65535); });
    run("strings.xls", QStringLiteral("60,000 shared strings in cells (.xls)"), xlsStrings);
    run("real.xlsx", QStringLiteral("statement of %1 lines (.xlsx)").arg(lines),
        [&](const QString& f) { realXlsx(f, lines); });
    const int xlsLines = std::min(lines, 65535);
    run("real.xls", QStringLiteral("statement of %1 lines (own .xls)").arg(xlsLines),
        [&](const QString& f) { realXls(f, xlsLines); });
    return 0;
}

/*
 * Runs the grid exports from a query to the finished file and checks both the bytes written and
 * what the operator would have seen. The fixture's rows reach a DataGrid through its query, an
 * export function writes them under home(), and the file is read back, unzipped first if it is a
 * workbook. Prompt stands in for the dialogs: the file name, filter and yes/no answer are queued
 * before the call, and the texts and opened paths are read after it. Prompt::reset() between
 * scenarios drops both, so an answer left unused cannot leak into the next export.
 */
#include "core/ui/datepicker.h"
#include "core/ui/export.h"
#include "core/pinyin.h"
#include "core/ui/prompt.h"
#include "core/ui/waitbox.h"
#include "biffbytes.h"
#include "gridfixture.h"
#include "ziputil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <QtEndian>

#include <cstring>


namespace {

using namespace biffbytes;

// Returns nothing for a missing file, which then fails a comparison with expected bytes.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class ExportTest : public GridTest {};

TEST_F(ExportTest, XlsExportWritesTheGridByteForByte) {
    DataGrid g(nullptr, "DBGrid1", columns());
    g.setQuery(&list);
    const QString file = QDir(home()).filePath("list");   // typed without extension
    Prompt::setNextFile(file);
    ExportGridToXls(&g);
    EXPECT_EQ(Prompt::texts(), QStringList{"数据导出完毕！"});
    // This export opens the folder holding the file, while ExportGridToExcelOle opens the workbook
    // itself.
    EXPECT_EQ(Prompt::openedPaths(), QStringList{QDir(home()).absolutePath()});

    const QByteArray x255(255, 'x');
    // A label holds at most 255 bytes and each of these characters takes two, so the cut falls at
    // 127 pairs. A 255th byte would be half a character; the single-byte text above uses the full
    // 255.
    const QByteArray che254 = QByteArray("\xB3\xB5").repeated(127);   // 200 × 车 cut to 254 bytes
    const QByteArray jing = "\xBE\xA9";                                // 京
    // The hidden column keeps its place: labels go from sheet column 0 to 2. Whole numbers that
    // fit 16 unsigned bits become integer records (3), while 70000 and -5 need number records.
    // Nulls are written too: 0 for the numeric columns and an empty label for dates and texts. A
    // date at midnight loses its time, and 08:30 becomes 8:30:00.
    const QByteArray expected =
        ExpectedXlsHead() + rec(0x1E, QByteArray(1, 19) + "yyyy-mm-dd hh:mm:ss") +
        label(0, 0, "\xB3\xB5\xC5\xC6\xBA\xC5") + label(0, 2, "\xCA\xFD\xC1\xBF") + label(0, 3, "\xBD\xF0\xB6\xEE") +
        label(0, 4, "\xC8\xD5\xC6\xDA") + label(0, 5, "\xB1\xB8\xD7\xA2") +   // 车牌号 数量 金额 日期 备注; 是否处理 hidden
        label(1, 0, jing + "A001") + integer(1, 2, 3) + number(1, 3, 12.5) + label(1, 4, "2009-03-07") + label(1, 5, x255) +
        label(2, 0, jing + "A003") + number(2, 2, 70000) + number(2, 3, 0.1) + label(2, 4, "2009-03-07 8:30:00") +
        label(2, 5, che254) +
        label(3, 0, jing + "A002") + number(3, 2, -5) + number(3, 3, 0.2) + label(3, 4, "") + label(3, 5, "") +
        label(4, 0, jing + "A000") + integer(4, 2, 0) + number(4, 3, 0) + label(4, 4, "2010-01-01") +
        label(4, 5, "\xD2\xD2") + rec(0x0A, {});
    // Compared as hex, so that a failure prints readable bytes.
    EXPECT_EQ(readFile(file + ".xls").toHex(' '), expected.toHex(' '));

    // From column 1: sheet column 0 stays empty, the rest is the same.
    Prompt::reset();
    Prompt::setNextFile(file + "1.xls");
    ExportGridToXlsFromColumn1(&g);
    const QByteArray fromOne = readFile(file + "1.xls");
    EXPECT_FALSE(fromOne.contains(label(0, 0, "\xB3\xB5\xC5\xC6\xBA\xC5")));
    EXPECT_TRUE(fromOne.contains(label(0, 2, "\xCA\xFD\xC1\xBF")));
    EXPECT_TRUE(fromOne.contains(number(2, 2, 70000)));
}

TEST_F(ExportTest, SaveDialogSuggestsTheWindowsCaption) {
    QWidget window;
    window.setWindowTitle("部门信息管理");
    // The grid is a child of the window, which is how the export can reach the caption for its
    // suggested name.
    auto* g = new DataGrid(&window, "DBGrid1", columns());
    g->setQuery(&list);
    ExportGridToXls(g);   // cancelled
    EXPECT_EQ(QFileInfo(Prompt::lastStartPath()).fileName(), "部门信息管理.xls");
}

TEST_F(ExportTest, XlsExportStopsQuietlyAndReportsFailures) {
    DataGrid g(nullptr, "DBGrid1", columns());
    Query empty;
    empty.sql("select * from t_grid where iid < 0").open();
    g.setQuery(&empty);
    // The name is queued although no dialog is expected: if one did open, it would be answered and
    // never.xls would appear.
    Prompt::setNextFile(QDir(home()).filePath("never.xls"));
    ExportGridEhToXls(&g);   // empty list: no dialog, no message
    EXPECT_TRUE(Prompt::texts().isEmpty());
    EXPECT_FALSE(QFile::exists(QDir(home()).filePath("never.xls")));
    // Drops the unused name; left in the queue, it would answer the next dialog, which has to be
    // cancelled.
    Prompt::reset();

    g.setQuery(&list);
    ExportGridEhToXls(&g);   // save dialog cancelled
    EXPECT_TRUE(Prompt::texts().isEmpty());

    // A file that cannot be written: an error, no success message, no folder opened.
    Prompt::setNextFile(QDir(home()).filePath("no/such/folder/a.xls"));
    ExportGridEhToXls(&g);
    // Asserted rather than expected, because the next line indexes the first message.
    ASSERT_EQ(Prompt::shown().size(), 1);
    EXPECT_EQ(Prompt::shown()[0].icon, Prompt::Icon::Error);
    EXPECT_FALSE(Prompt::lastText().contains("数据导出完毕"));
    EXPECT_TRUE(Prompt::openedPaths().isEmpty());
}

TEST_F(ExportTest, TooManyRowsForXlsOfferTheXlsxFile) {
    // 65535 records fit (with the title row); one more does not.
    Query big;
    // The recursive query makes 65536 records without inserting any, one more than an .xls sheet
    // can take below its title row.
    big.sql("with recursive n(i) as (select 1 union all select i + 1 from n where i < 65536) "
            "select i as iid, 'P' || i as cphm, i as sl from n").open();
    DataGrid g(nullptr, "DBGrid1", {{"cphm", "车牌号"}, {"sl", "数量"}});
    g.setQuery(&big);
    ASSERT_EQ(g.rowCount(), 65536);
    // Yes to the offer of an .xlsx file. The name is queued without an extension, and the result
    // is read back as big.xlsx.
    Prompt::setNextAnswer(true);
    Prompt::setNextFile(QDir(home()).filePath("big"));
    ExportGridToXls(&g);
    // The question has to come first and the success message last; the number of messages between
    // them is left open.
    ASSERT_GE(Prompt::texts().size(), 2);
    EXPECT_TRUE(Prompt::texts()[0].contains("65535"));
    EXPECT_EQ(Prompt::texts().last(), "数据导出完毕！");
    const auto zip = ReadZip(QDir(home()).filePath("big.xlsx"));
    const QByteArray bigSheet = zip.value("xl/worksheets/sheet1.xml");
    // The title takes row 1, so record 65536 lands in row 65537.
    EXPECT_TRUE(bigSheet.contains("<row r=\"65537\""));
    EXPECT_TRUE(bigSheet.contains("<t>P65536</t>"));   // a long sheet keeps its texts in the cells

    Prompt::reset();
    // Refusing the offer ends the export: the question stays the only message.
    Prompt::setNextAnswer(false);
    ExportGridToXls(&g);
    EXPECT_EQ(Prompt::texts().size(), 1);

    // The workbook export of exactly 65536 records asks nothing and leaves the last one out.
    Prompt::reset();
    Prompt::setNextFile(QDir(home()).filePath("ole"));
    EXPECT_TRUE(ExportGridToExcelOle(&g));
    EXPECT_TRUE(Prompt::texts().isEmpty());
    const QByteArray sheet = ReadZip(QDir(home()).filePath("ole.xlsx")).value("xl/worksheets/sheet1.xml");
    // Here the sheet ends at row 65536, which holds record 65535 under the title row.
    EXPECT_TRUE(sheet.contains("<row r=\"65536\""));
    EXPECT_FALSE(sheet.contains("<row r=\"65537\""));
}

TEST_F(ExportTest, XlsxExportPacksVisibleColumnsAndLeavesNullsEmpty) {
    DataGrid g(nullptr, "DBGrid1", columns());
    g.setQuery(&list);
    const QString file = QDir(home()).filePath("book");
    Prompt::setNextFile(file);
    EXPECT_TRUE(ExportGridToExcelOle(&g));
    EXPECT_TRUE(Prompt::texts().isEmpty());   // no message; the workbook opens
    EXPECT_EQ(Prompt::openedPaths(), QStringList{file + ".xlsx"});

    const auto zip = ReadZip(file + ".xlsx");
    const QByteArray sheet = zip.value("xl/worksheets/sheet1.xml");
    const QByteArray strings = zip.value("xl/sharedStrings.xml");
    ASSERT_FALSE(sheet.isEmpty());
    for (const char* s : {"车牌号", "数量", "金额", "日期", "备注", "京A001", "2009-03-07 8:30:00", "乙"})
        EXPECT_TRUE(strings.contains(s)) << s;
    EXPECT_FALSE(strings.contains("是否处理"));               // hidden column left out
    // Unlike the .xls export, which leaves the hidden column's place empty, the workbook closes
    // up, so 数量 moves from the third column to the second.
    EXPECT_TRUE(sheet.contains("<c r=\"B2\"><v>3</v></c>"));   // 数量 is column B: no gap
    EXPECT_TRUE(sheet.contains("<c r=\"B3\"><v>70000</v></c>"));
    EXPECT_TRUE(sheet.contains("<c r=\"C4\"><v>0.2</v></c>"));
    EXPECT_FALSE(sheet.contains("r=\"B5\""));                  // null 数量: empty cell
    EXPECT_FALSE(sheet.contains("r=\"D4\""));                  // null date
    // The title and four records fill rows 1 to 5; a sixth row would be a stray one.
    EXPECT_FALSE(sheet.contains("r=\"A6\""));

    // Existing name: asked after the extension is added; 否 keeps the file.
    const QByteArray before = readFile(file + ".xlsx");
    Prompt::reset();
    Prompt::setNextFile(file);
    Prompt::setNextAnswer(false);
    // False means that overwriting was refused. A cancelled file dialog returns true, as the last
    // call of this test shows, so callers cannot take true as proof that a file exists.
    EXPECT_FALSE(ExportGridToExcelOle(&g));
    EXPECT_EQ(Prompt::texts(), QStringList{"该文件已经存在，要覆盖吗？"});
    EXPECT_EQ(readFile(file + ".xlsx"), before);
    // 是 overwrites.
    Prompt::reset();
    Prompt::setNextFile(file + ".xlsx");
    Prompt::setNextAnswer(true);
    EXPECT_TRUE(ExportGridToExcelOle(&g));
    EXPECT_EQ(Prompt::openedPaths(), QStringList{file + ".xlsx"});
    // Capitals are not the extension; cancelling the dialog counts as done.
    Prompt::reset();
    Prompt::setNextFile(file + ".XLSX");
    // The extension test here is case-sensitive, so .XLSX gets a second extension. ExportFileName,
    // used for the other formats, accepts capitals.
    EXPECT_TRUE(ExportGridToExcelOle(&g));
    EXPECT_TRUE(QFile::exists(file + ".XLSX.xlsx"));
    Prompt::reset();
    EXPECT_TRUE(ExportGridToExcelOle(&g));
    EXPECT_TRUE(Prompt::openedPaths().isEmpty());
}

// Every export shows its progress with 取消; a cancelled export leaves the file it was to
// replace as it was, no part of a file beside it, and no message.
TEST_F(ExportTest, EveryExportShowsItsProgressAndCancelsWithoutAPartFile) {
    DataGrid g(nullptr, "DBGrid1", columns());
    g.setQuery(&list);
    struct Case {
        const char* name;
        QString file;   // as it exists before
        std::function<void()> run;
    };
    const QString dir = QDir(home()).filePath("out");
    QDir().mkpath(dir);
    const QString xls = QDir(dir).filePath("a.xls"), xlsx = QDir(dir).filePath("b.xlsx"),
                  csv = QDir(dir).filePath("c.csv");
    // Each case queues its own answers inside run, because the loop calls Prompt::reset() just
    // before it. The queued yes is for the overwrite question, as the target file exists by then.
    const Case cases[] = {
        {"xls", xls, [&] { Prompt::setNextFile(xls); ExportGridToXls(&g); }},
        {"xlsx", xlsx, [&] { Prompt::setNextFile(xlsx); Prompt::setNextAnswer(true); ExportGridToExcelOle(&g); }},
        {"file xls", xls, [&] { Prompt::setNextFile(xls); Prompt::setNextAnswer(true); ExportGridToFile(&g); }},
        {"file csv", csv,
         [&] { Prompt::setNextFile(csv); Prompt::setNextFilter(2); Prompt::setNextAnswer(true); ExportGridToFile(&g); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile before(c.file);
        ASSERT_TRUE(before.open(QIODevice::WriteOnly));
        before.write("earlier");
        before.close();
        Prompt::reset();
        int steps = 0;
        bool boxWithCancel = false;
        // The hook runs at each progress step and cancels once done reaches 2. With the steps
        // counted from 0, it is called for 0, 1 and 2, which gives the three calls expected below.
        WorkProgress::setStepHook([&](WorkProgress& p, int done) {
            ++steps;
            // The box may be null, in which case the loop runs over an empty list.
            for (QPushButton* b : p.box() ? p.box()->findChildren<QPushButton*>() : QList<QPushButton*>())
                boxWithCancel = boxWithCancel || b->text() == "取消";
            if (done == 2) p.cancel();
        });
        c.run();
        // The hook refers to steps and boxWithCancel, which end with this pass of the loop, so it
        // has to be removed before they go.
        WorkProgress::setStepHook({});
        EXPECT_TRUE(boxWithCancel);
        EXPECT_EQ(steps, 3);                        // stopped at the step cancelled
        EXPECT_EQ(readFile(c.file), "earlier");
        // Hidden files are listed too, so a temporary file with a leading dot would be noticed.
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(c.file).fileName()});
        // The texts need not be empty, since the overwrite question may have been asked. Only a
        // message about the export itself, which would contain 导出, is ruled out.
        EXPECT_FALSE(Prompt::texts().join("").contains("导出")) << Prompt::texts().join("|").toStdString();
        EXPECT_TRUE(Prompt::openedPaths().isEmpty());
        // The next case expects its own file to be alone in the folder.
        QFile::remove(c.file);
    }
    EXPECT_TRUE(QDir(dir).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // Not cancelled: the file is replaced whole and nothing else is left beside it.
    Prompt::reset();
    Prompt::setNextFile(xls);
    ExportGridToXls(&g);
    EXPECT_EQ(Prompt::texts(), QStringList{"数据导出完毕！"});
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"a.xls"});
    EXPECT_TRUE(readFile(xls).startsWith(ExpectedXlsHead()));
}

// The filter's index picks the extension, and it is added unless the name already ends in it, in
// capitals or not. A different extension is kept as part of the name: a.txt under filter 2 becomes
// a.txt.csv.
TEST(ExportFileName, ExtensionRule) {
    struct Case {
        QString typed;
        int filter;
        QString saved;
    } cases[] = {
        {"a", 0, "a.xls"},       {"a.xls", 0, "a.xls"},   {"a.XLS", 0, "a.XLS"}, {"a", 2, "a.csv"},
        {"a.txt", 2, "a.txt.csv"}, {"a.CSV", 2, "a.CSV"}, {"list.htm", 3, "list.htm"}, {"r", 4, "r.rtf"},
    };
    for (const Case& c : cases) EXPECT_EQ(ExportFileName(c.typed, c.filter), c.saved) << c.typed.toStdString();
}

TEST_F(ExportTest, FileExportWritesEachFormat) {
    DataGrid g(nullptr, "dbgrid3", columns());
    g.setQuery(&list);
    const QString base = QDir(home()).filePath("trips");
    // One row for each filter index, with a piece of text or bytes typical of the format. RTF
    // writes characters as signed 16-bit numbers, so 车 (U+8F66, 36710) appears as 36710 - 65536 =
    // -28826, while 牌 (29260) fits as it is.
    struct Case {
        int filter;
        QString ext;
        QByteArray mustHave;
    } cases[] = {
        {0, "xls", ExpectedXlsHead()},
        {1, "txt", "车牌号\t数量\t金额\t日期\t备注\r\n京A001\t3\t12.5\t2009-03-07\t"},
        {2, "csv", "车牌号,数量,金额,日期,备注\r\n京A001,3,12.5,2009-03-07,"},
        {3, "htm", "<th>车牌号</th><th>数量</th>"},
        {4, "rtf", "\\intbl \\u-28826?\\u29260?\\u21495?\\cell "},
    };
    for (const Case& c : cases) {
        Prompt::reset();
        Prompt::setNextFile(base);
        Prompt::setNextFilter(c.filter);
        ExportGridToFile(&g);
        EXPECT_EQ(Prompt::texts(), QStringList{"导出成功  "}) << c.ext.toStdString();
        const QByteArray body = readFile(base + "." + c.ext);
        // A failure prints just the start of the file, enough to see its header and first cells.
        EXPECT_TRUE(body.contains(c.mustHave)) << c.ext.toStdString() << "\n" << body.left(300).toStdString();
        EXPECT_FALSE(body.contains("是否处理")) << c.ext.toStdString();
    }
    // The xls sheet packs the visible columns: 数量 in sheet column 1.
    EXPECT_TRUE(readFile(base + ".xls").contains(number(2, 1, 70000)));

    // An existing file: asked; no keeps it.
    Prompt::reset();
    Prompt::setNextFile(base + ".CSV");
    Prompt::setNextFilter(2);
    // The typed name already ends in the extension, in capitals, and is kept so. The file is
    // renamed to match, so the name meets an existing file even where the file system tells case
    // apart.
    QFile::rename(base + ".csv", base + ".CSV");
    Prompt::setNextAnswer(false);
    ExportGridToFile(&g);
    EXPECT_EQ(Prompt::texts(), QStringList{"文件名已存在，是否覆盖   "});

    // No rows.
    Prompt::reset();
    list.close();
    // The grid has to be reloaded after its query is closed, so that it takes up the empty state
    // before the export looks for rows.
    g.reload();
    ExportGridToFile(&g);
    EXPECT_EQ(Prompt::texts(), QStringList{"没有可导出的数据"});
}

// A throwaway list window: a grid over a real table with its sums, a date field with its
// picker, and the exports.
TEST_F(ExportTest, ListWindowWithGridDateFieldAndExports) {
    QWidget w;
    auto* layout = new QVBoxLayout(&w);
    auto* row = new QHBoxLayout;
    auto* from = new QLineEdit(&w);
    from->setObjectName("Edit3");
    auto* to = new QLineEdit(&w);
    to->setObjectName("Edit4");
    row->addWidget(from);
    // AttachDatePicker returns the button, which goes between the two fields. Its last argument is
    // the field that receives the focus once a date is picked.
    row->addWidget(AttachDatePicker(from, "BitBtn6", to));
    row->addWidget(to);
    layout->addLayout(row);
    auto* grid = new DataGrid(&w, "DBGrid1", columns());
    layout->addWidget(grid);
    grid->setQuery(&list);
    grid->setRowNumbers(true);
    w.resize(800, 400);
    w.show();
    // The focus checks below hold only in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    grid->sortBy(3, Qt::DescendingOrder);
    // 12.5 + 0.1 + 0.2, with the null amount adding nothing.
    EXPECT_EQ(grid->footerText(3), "12.8");
    EXPECT_EQ(grid->view()->model()->headerData(0, Qt::Vertical).toInt(), 1);

    auto* button = w.findChild<QPushButton*>("BitBtn6");
    ASSERT_TRUE(button);
    from->setFocus();
    // The button shows while its field has the focus and disappears when the focus moves on to the
    // second field.
    EXPECT_TRUE(button->isVisible());
    // The script has to be in place before the click, because the click opens the form and the
    // script then acts as the operator. From 31 January 2024 the next month has no 31st, so the
    // day falls back to 29 February.
    SetDatePickerScript([](TBrDateForm& f) {
        f.setSelectedDate(QDate(2024, 1, 31));
        f.NextMonthBtn->click();
        f.OKBtn->click();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    SetDatePickerScript(nullptr);
    EXPECT_EQ(from->text(), "2024-02-29");
    EXPECT_TRUE(to->hasFocus());
    EXPECT_FALSE(button->isVisible());

    // The xls export follows the sort the operator sees.
    Prompt::setNextFile(QDir(home()).filePath("sorted.xls"));
    ExportGridToXls(grid);
    const QByteArray xls = readFile(QDir(home()).filePath("sorted.xls"));
    EXPECT_TRUE(xls.contains(label(1, 0, "\xBE\xA9" "A001")));
    EXPECT_TRUE(xls.contains(label(4, 0, "\xBE\xA9" "A000")));
    // One base name serves all four filters, as each adds its own extension and so writes a
    // separate file.
    for (int filter = 1; filter <= 4; ++filter) {
        Prompt::setNextFile(QDir(home()).filePath("w"));
        Prompt::setNextFilter(filter);
        ExportGridToFile(grid);
    }
    Prompt::setNextFile(QDir(home()).filePath("w"));
    ExportGridToExcelOle(grid);
    for (const char* f : {"w.txt", "w.csv", "w.htm", "w.rtf", "w.xlsx"})
        EXPECT_TRUE(QFile::exists(QDir(home()).filePath(f))) << f;
}

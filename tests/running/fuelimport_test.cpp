/*
 * Checks that importing fuel and top-up statements gives the same data however often it is
 * repeated, and that a refused file changes nothing. Each test writes its workbooks into a
 * temporary directory, passes them to FuelImport::Run and compares fills, top-ups, ledger rows and
 * card balances with what the statement says. Good files come from libxlsxwriter and the program's
 * own .xls writer; damaged ones are put together byte by byte with the crafted helpers or spoiled
 * after writing. A refusal arrives as an InputError, whose message is compared. Balances start
 * from 1000 on K1 and 500 on K2.
 */
#include "core/biff2writer.h"
#include "core/inputerror.h"
#include "core/numbering.h"
#include "core/query.h"
#include "core/rights.h"
#include "core/session.h"
#include "running/fuel.h"
#include "running/fuelimport.h"
#include "support/drive.h"
#include "support/fuelfixture.h"
#include "support/craftedbooks.h"
#include "costs/costlines.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include <xlsxwriter.h>
#include <zlib.h>

using drive::exec;

using drive::rowCount;

namespace {

class FuelImportTest : public FuelDbTest {
protected:
    QString path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    static FuelImport::Result run(FuelImport::Kind kind, const QString& file) {
        return FuelImport::Run(kind, file);
    }
    // Runs a real import and returns the message of the InputError that stops it. An empty result
    // means nothing was thrown, and then the file's rows have been imported. Exceptions of other
    // types pass through to the test.
    static QString refusal(FuelImport::Kind kind, const QString& file) {
        try {
            FuelImport::Run(kind, file);
        } catch (const InputError& e) {
            return e.message;
        }
        return {};
    }

    // A fuel statement written by libxlsxwriter: a date cell, a text amount with a text date,
    // a line without a transaction number, an empty litres cell.
    void writeFuelXlsx(const QString& file) {
        lxw_workbook* wb = workbook_new(QFile::encodeName(file).constData());
        lxw_worksheet* ws = workbook_add_worksheet(wb, "明细");
        lxw_format* date = workbook_add_format(wb);
        format_set_num_format(date, "yyyy-mm-dd");
        // The headings take row 0. Refusal messages count rows from 1 with the headings included,
        // so the first data line is row 2 there.
        for (int c = 0; c < 14; ++c) worksheet_write_string(ws, 0, c, "列", nullptr);
        worksheet_write_string(ws, 1, 0, "T1", nullptr);
        worksheet_write_string(ws, 1, 1, "K1", nullptr);
        worksheet_write_number(ws, 1, 5, 300, nullptr);
        // The time of 09:15 is there on purpose: the fill is expected to keep only the day, its
        // ledger row the time as well.
        lxw_datetime d = {2024, 3, 1, 9, 15, 0};
        worksheet_write_datetime(ws, 1, 9, &d, date);
        worksheet_write_string(ws, 1, 10, "城东加油站", nullptr);
        worksheet_write_string(ws, 1, 11, "0#", nullptr);
        worksheet_write_number(ws, 1, 13, 40, nullptr);
        worksheet_write_string(ws, 2, 1, "K1", nullptr);   // no transaction number
        worksheet_write_number(ws, 2, 5, 100, nullptr);
        worksheet_write_string(ws, 3, 0, "T2", nullptr);
        worksheet_write_string(ws, 3, 1, "K2", nullptr);
        // The amount is text with spaces around it and must still be read as 200.5.
        worksheet_write_string(ws, 3, 5, " 200.50 ", nullptr);
        worksheet_write_string(ws, 3, 9, "2024-03-02 08:30", nullptr);
        // workbook_close writes the file and frees the workbook, so wb, ws and the format must not
        // be used after it. A failing ASSERT here leaves this helper, not the test that called it.
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }

    // A top-up statement written by the program's own .xls writer.
    void writeTopUpXls(const QString& file, const QVariant& afterOfT9 = 1700) {
        QStringList titles;
        for (int c = 1; c <= 10; ++c) titles << QStringLiteral("列%1").arg(c);
        // Puts the values where the import looks for them: columns 0, 1, 4, 5, 6 and 9 hold the
        // number, card, kind, amount, balance afterwards and date. The other columns stay null.
        auto line = [](const char* serial, const char* card, const char* kind, const QVariant& amount,
                       const QVariant& after, const char* date) {
            QVector<QVariant> r(10);
            r[0] = QString::fromUtf8(serial);
            r[1] = QString::fromUtf8(card);
            r[4] = QString::fromUtf8(kind);
            r[5] = amount;
            r[6] = after;
            r[9] = QString::fromUtf8(date);
            return r;
        };
        // Just T9 is a top-up with a number: T10 is of another kind and the last line has no
        // number. The default 1700 is not K1's 1000 plus the 1000 paid in, so a test can tell a
        // balance taken from the statement from one that was added up.
        ASSERT_TRUE(WriteXlsSheet(file, titles,
                                  {line("T9", "K1", "圈存(进)", 1000, afterOfT9, "2024-03-01"),
                                   line("T10", "K2", "消费", 50, 450, "2024-03-02"),
                                   line("", "K2", "圈存(进)", 100, 600, "2024-03-03")}));
    }

    // GoogleTest makes a new fixture object for each test, so each gets an empty directory,
    // removed with the object. File names may therefore repeat between tests.
    QTemporaryDir m_dir;
};

// The raw deflated `data` inflated to `size` bytes; null when it does not inflate to them.
QByteArray InflatedRaw(const QByteArray& data, qsizetype size) {
    // One byte more than expected, so that a stream giving more than `size` bytes shows up as a
    // wrong length instead of being cut off to the right one.
    QByteArray out(size + 1, '\0');
    z_stream s{};
    // Negative window bits tell zlib to expect bare deflate data, as zip entries hold it, without
    // the zlib header and trailer. That also means zlib checks no checksum here.
    if (inflateInit2(&s, -MAX_WBITS) != Z_OK) return {};
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    s.avail_in = uInt(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    // One call has to do it all: Z_STREAM_END comes back only when the stream ended within the
    // buffer. Damaged, cut-off or too long data gives another code and so a null result.
    const int end = inflate(&s, Z_FINISH);
    const qsizetype given = out.size() - qsizetype(s.avail_out);
    inflateEnd(&s);
    return end == Z_STREAM_END && given == size ? out.left(size) : QByteArray();
}

// The package `file` with one bit of its deflated sheet flipped, its checksum left as it was:
// the bit whose flip leaves the sheet whole but for the number `was`, which turns into another
// of its digits. False when no bit does.
bool FlipABitOfTheSheet(const QString& file, const QByteArray& was) {
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite)) return false;
    QByteArray zip = f.readAll();
    const auto u16 = [&](qsizetype at) { return qsizetype(qFromLittleEndian<quint16>(zip.constData() + at)); };
    const auto u32 = [&](qsizetype at) { return qsizetype(qFromLittleEndian<quint32>(zip.constData() + at)); };
    const QByteArray name = "xl/worksheets/sheet1.xml";
    // Goes from one local file header to the next. The entry's name begins 30 bytes into its
    // header, and comparing it there also passes over a signature that merely turns up inside
    // packed data.
    qsizetype at = zip.indexOf("PK\x03\x04");
    while (at >= 0 && zip.mid(at + 30, name.size()) != name) at = zip.indexOf("PK\x03\x04", at + 4);
    if (at < 0 || u16(at + 8) != 8) return false;   // deflated
    // A local header holds the packed size at byte 18, the full size at 22 and the lengths of name
    // and extra field at 26 and 28; the data follows those two fields. An entry that gives its
    // sizes in a data descriptor instead has zeros here, inflates to nothing and ends in false.
    const qsizetype data = at + 30 + u16(at + 26) + u16(at + 28), packed = u32(at + 18), size = u32(at + 22);
    const QByteArray sheet = InflatedRaw(zip.mid(data, packed), size);
    // The first occurrence is taken for the number, so `was` must not turn up earlier in the
    // sheet.
    const qsizetype from = sheet.indexOf(was);
    if (from < 0) return false;
    // Tries the bits one by one, each on a fresh copy of the packed data, and inflates the whole
    // sheet every time. The cost grows with the square of the sheet's size, which suits a sheet of
    // a few cells.
    for (qsizetype bit = 0; bit < packed * 8; ++bit) {
        QByteArray flipped = zip.mid(data, packed);
        flipped[bit / 8] = char(flipped[bit / 8] ^ (1 << (bit % 8)));
        const QByteArray changed = InflatedRaw(flipped, size);
        const QByteArray now = changed.mid(from, was.size());
        // A flip often breaks the stream or alters its length or other text. The one accepted
        // keeps everything before and after the number and puts other digits in its place, so the
        // sheet still reads as well-formed XML with an ordinary amount and the checksum is what
        // gives it away.
        if (changed.isNull() || now == was || changed.left(from) != sheet.left(from) ||
            changed.mid(from + was.size()) != sheet.mid(from + was.size()) ||
            !std::all_of(now.begin(), now.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        // The flipped data is as long as the old, so the sizes and offsets elsewhere in the
        // package stay right and writing from the start covers the whole file.
        zip.replace(data, packed, flipped);
        return f.seek(0) && f.write(zip) == zip.size();
    }
    return false;
}

}  // namespace

TEST_F(FuelImportTest, FuelStatementImportedTwiceLeavesOneRowPerLineAndTheSameBalances) {
    // A fill entered by hand whose remark is a transaction number of the statement.
    Costs::FuelFill hand;
    hand.cphm = "浙A1";
    hand.fkfs = "现金";
    hand.je = "80";
    hand.jydrq = "2024-03-01";
    // The number stands only in the remark here. Imported rows are told by drxh, so this fill must
    // survive both passes.
    hand.bz = "T1";
    hand.djh = NewFuelNo();
    ASSERT_FALSE(Costs::SaveFuel(hand));

    writeFuelXlsx(path("statement.xlsx"));
    // The second pass has to undo the charges of the first before making its own. K1 is 1000 - 300
    // = 700 and K2 500 - 200.5 = 299.5 both times; charging twice would leave K1 at 400. Replaced
    // lines count as imported again, and the three rows are two imported ones and the one entered
    // by hand.
    for (int pass = 0; pass < 2; ++pass) {
        const FuelImport::Result r = run(FuelImport::Kind::Fuel, path("statement.xlsx"));
        EXPECT_EQ(r.imported, 2);
        EXPECT_EQ(r.skipped, 1);
        EXPECT_EQ(balance("K1"), 700);
        EXPECT_EQ(balance("K2"), 299.5);
        EXPECT_EQ(rowCount("cl_jyjlb"), 3);
        EXPECT_EQ(rowCount("cl_xhmxb"), 3);
    }
    EXPECT_EQ(value("select je as v from cl_jyjlb where bz='T1' and fkfs='现金'"), 80);   // the hand-entered fill stays
    // Imported fills have an empty plate: the list with empty filters shows them.
    Query listed;
    Search::Build(listed, Fuel::ListSearch(), {"", "", "", "", kAllFleets, "所有", ""});
    EXPECT_EQ(listed.open().rowCount(), 3);

    Query q;
    q.sql("select * from cl_jyjlb where drxh is not null order by bz").open();
    ASSERT_EQ(q.rowCount(), 2);
    EXPECT_EQ(q.str("cphm"), QString());
    EXPECT_EQ(q.str("fkfs"), QStringLiteral("油卡"));
    EXPECT_EQ(q.str("yqzmc"), QStringLiteral("城东加油站"));
    EXPECT_EQ(q.str("ylbh"), QStringLiteral("0#"));
    // The file gives no price, so it is worked out from amount and litres: 300 / 40 = 7.5 here,
    // and 200.5 / 1 = 200.5 for the line with the empty litres cell.
    EXPECT_EQ(q.num("dj"), 7.5);
    EXPECT_EQ(q.num("jyl"), 40);
    EXPECT_EQ(q.dateTime("jydrq"), QDateTime(QDate(2024, 3, 1), QTime(0, 0)));   // the day only
    EXPECT_EQ(q.str("djh"), QString());
    const qint64 first = q.integer("iid");
    q.next();
    EXPECT_EQ(q.num("je"), 200.5);
    EXPECT_EQ(q.num("jyl"), 1);   // no litres: 1
    EXPECT_EQ(q.num("dj"), 200.5);

    Query ledger;
    // riid ties a ledger row to the iid of its fill. An imported fill has an empty djh, so this is
    // the link that finds its ledger row.
    ledger.sql("select * from cl_xhmxb where riid= :riid").bind("riid", first).open();
    ASSERT_EQ(ledger.rowCount(), 1);
    EXPECT_EQ(ledger.str("srbz"), QStringLiteral("支出"));
    EXPECT_EQ(ledger.str("fylb"), QStringLiteral("加油费"));
    EXPECT_EQ(ledger.dateTime("fsrq"), QDateTime(QDate(2024, 3, 1), QTime(9, 15)));

    // Deleting an imported fill (no number) takes its ledger row and gives the card back.
    Costs::DeleteLine(Costs::Kind::Fuel, first);
    EXPECT_EQ(balance("K1"), 1000);
    EXPECT_EQ(rowCount("cl_xhmxb"), 2);
}

// The imported rows belong to the importing clerk's fleet: his own when he is bound to one
// (his lists show them and he may delete them), else the current fleet.
TEST_F(FuelImportTest, ImportedFillsAndTheirLedgerRowsCarryTheClerksFleet) {
    writeFuelXlsx(path("statement.xlsx"));
    // The session's fleet is set and the current one is not narrowed, so 一车队 can only come from
    // the session.
    SessionFleet = QStringLiteral("一车队");
    CurrentFleet = kAllFleets;
    run(FuelImport::Kind::Fuel, path("statement.xlsx"));
    EXPECT_EQ(value("select count(*) as v from cl_jyjlb where sscd='一车队'"), 2);
    EXPECT_EQ(value("select count(*) as v from cl_xhmxb where sscd='一车队'"), 2);
    Query listed;
    Search::Build(listed, Fuel::ListSearch(), {"", "", "", "", "", "所有", ""});
    EXPECT_EQ(listed.open().rowCount(), 2);

    SessionFleet = kAllFleets;
    CurrentFleet = QStringLiteral("二车队");
    // The same numbers are imported again, so the rows move to 二车队 instead of doubling: two there
    // and two in all.
    run(FuelImport::Kind::Fuel, path("statement.xlsx"));
    EXPECT_EQ(value("select count(*) as v from cl_jyjlb where sscd='二车队'"), 2);
    EXPECT_EQ(value("select count(*) as v from cl_xhmxb where sscd='二车队'"), 2);
    EXPECT_EQ(rowCount("cl_jyjlb"), 2);
}

TEST_F(FuelImportTest, TopUpsImportedTwiceSetTheStatementBalanceOnce) {
    writeTopUpXls(path("topups.xls"));
    for (int pass = 0; pass < 2; ++pass) {
        const FuelImport::Result r = run(FuelImport::Kind::TopUp, path("topups.xls"));
        EXPECT_EQ(r.imported, 1);
        EXPECT_EQ(r.skipped, 2);
    }
    Query q;
    q.sql("select * from cl_ykczb").open();
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.str("ykbh"), QStringLiteral("K1"));
    EXPECT_EQ(q.str("ykdw"), QStringLiteral("中石化"));
    EXPECT_EQ(q.num("czqje"), 0);
    EXPECT_EQ(q.num("czje"), 1000);
    // The statement's 1700 is stored, not 1000 + 1000 = 2000. Because the balance is set and not
    // added to, the second pass leaves it the same.
    EXPECT_EQ(q.num("czhje"), 1700);
    EXPECT_EQ(q.str("fkfs"), QStringLiteral("充值金额"));
    EXPECT_EQ(q.str("jsr"), QStringLiteral("op1"));
    EXPECT_EQ(balance("K1"), 1700);
    // Neither the 450 of the skipped T10 nor the 600 of the line without a number reaches K2.
    EXPECT_EQ(balance("K2"), 500);
}

TEST_F(FuelImportTest, FilesAndLinesThatDoNotReadAreRefusedWithNothingWritten) {
    QFile text(path("page.xls"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("<html><body><table><tr><td>T1</td></tr></table></body></html>");
    text.close();
    // An HTML table under an .xls name. Some refusal is required here, not a particular wording.
    EXPECT_FALSE(refusal(FuelImport::Kind::Fuel, path("page.xls")).isEmpty());

    // Words stand where the balance should be, in the first data line, which the message calls row
    // 2.
    writeTopUpXls(path("bad.xls"), QStringLiteral("一千七"));
    const QString message = refusal(FuelImport::Kind::TopUp, path("bad.xls"));
    EXPECT_TRUE(message.contains(QStringLiteral("第2行的充值后余额不对！"))) << message.toStdString();

    // A line after the last row one import takes: the limit is named.
    {
        lxw_workbook* wb = workbook_new(QFile::encodeName(path("long.xlsx")).constData());
        lxw_worksheet* ws = workbook_add_worksheet(wb, "明细");
        worksheet_write_string(ws, 1, 0, "T1", nullptr);
        // Row indexes start at 0, so index kMaxRows is one row past the limit, row 100001 going by
        // the message. Two filled cells are enough, since the position of the last row counts and
        // not how many rows hold something.
        worksheet_write_string(ws, FuelImport::kMaxRows, 0, "T2", nullptr);
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    // Texts longer than where they are stored: each named by its row and column.
    {
        lxw_workbook* wb = workbook_new(QFile::encodeName(path("texts.xlsx")).constData());
        lxw_worksheet* ws = workbook_add_worksheet(wb, "明细");
        // The station is far over its limit of 100 characters, while the number below is just one
        // over its limit of 50.
        const QByteArray longStation = QString(5000, QChar(u'站')).toUtf8();
        const QByteArray longSerial = QByteArray(51, 'T');
        for (int r = 1; r <= 2; ++r) {
            worksheet_write_string(ws, r, 0, r == 1 ? "T1" : longSerial.constData(), nullptr);
            worksheet_write_string(ws, r, 1, "K1", nullptr);
            worksheet_write_number(ws, r, 5, 100, nullptr);
            worksheet_write_string(ws, r, 9, "2024-03-01", nullptr);
        }
        worksheet_write_string(ws, 1, 10, longStation.constData(), nullptr);
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    // Both lines appear in one message, so checking has to go on after the first bad line instead
    // of stopping there.
    EXPECT_EQ(refusal(FuelImport::Kind::Fuel, path("texts.xlsx")),
              QStringLiteral("第2行第11列（加油站）不能超过100个字！\n第3行第1列（交易流水号）不能超过50个字！\n"
                             "没有导入任何记录，请改正后再导入。"));
    EXPECT_EQ(refusal(FuelImport::Kind::Fuel, path("long.xlsx")),
              QStringLiteral("文件“long.xlsx”超过100000行，无法读取：一次最多读取100000行。请把它分成几个文件后再导入。"));

    EXPECT_EQ(rowCount("cl_jyjlb"), 0);
    EXPECT_EQ(rowCount("cl_ykczb"), 0);
    EXPECT_EQ(balance("K1"), 1000);
}

// A transaction number holding what no database stores (a NUL, a surrogate half alone) is
// stored without it; the import finds its rows by the number as stored, and a second import
// replaces them.
TEST_F(FuelImportTest, SerialsWithCharactersNoDatabaseStoresImportAsStored) {
    using namespace crafted;
    // Fills the four columns these lines need: number, card, amount and date. Litres are left out.
    auto line = [](int r, const QByteArray& serial, const char* card, double amount) {
        const QByteArray n = QByteArray::number(r);
        return textCell(("A" + n).constData(), serial) + textCell(("B" + n).constData(), card) +
               numberCell(("F" + n).constData(), amount) + textCell(("J" + n).constData(), "2024-03-01");
    };
    // In an .xlsx text, _xHHHH_ stands for one UTF-16 unit. P_x0000_1 is thus P, a NUL and 1,
    // stored as P1; Q_xD800_1 loses its lone surrogate and becomes Q1; _x0000_ leaves an empty
    // number.
    ASSERT_TRUE(writeXlsx(path("serials.xlsx"), sheetXml({textCell("A1", "交易流水号"), line(2, "P_x0000_1", "K1", 100),
                                                          line(3, "Q_xD800_1", "K2", 50), line(4, "_x0000_", "K2", 7)})));
    for (int pass = 0; pass < 2; ++pass) {
        const FuelImport::Result r = run(FuelImport::Kind::Fuel, path("serials.xlsx"));
        EXPECT_EQ(r.imported, 2);
        EXPECT_EQ(r.skipped, 1);   // nothing is left of the last line's number
        // Looking for the number as read, NUL included, would miss the stored P1 on the second
        // pass. There would then be four rows, and K1 would be at 800 instead of 900.
        EXPECT_EQ(rowCount("cl_jyjlb"), 2);
        EXPECT_EQ(rowCount("cl_xhmxb"), 2);
        EXPECT_EQ(balance("K1"), 900);
        EXPECT_EQ(balance("K2"), 450);
    }
    Query q;
    q.sql("select drxh, bz from cl_jyjlb order by drxh").open();
    EXPECT_EQ(q.str("drxh"), QStringLiteral("P1"));
    EXPECT_EQ(q.str("bz"), QStringLiteral("P1"));
    q.next();
    EXPECT_EQ(q.str("drxh"), QStringLiteral("Q1"));
}

// Files that are damaged or would take more than the import may: each refused with its own
// message before anything is written.
TEST_F(FuelImportTest, DamagedAndOversizedFilesAreRefusedWithNothingWritten) {
    using namespace crafted;
    const QByteArray header = textCell("A1", "交易流水号");
    // A2 and J2 both point at entry 0, the one shared text there is, so B2 alone refers to a
    // missing one. J2 therefore reads T1 where a date belongs, but the missing text is reported
    // first.
    auto sharedLine = [&](const char* index) {
        return sheetXml({header, QByteArray(R"(<c r="A2" t="s"><v>0</v></c><c r="B2" t="s"><v>)") + index +
                                     R"(</v></c><c r="F2"><v>100</v></c><c r="J2" t="s"><v>0</v></c>)"});
    };
    const QByteArray strings = "<sst><si><t>T1</t></si></sst>";
    ASSERT_TRUE(writeXlsx(path("shared999999.xlsx"), sharedLine("999999"), strings));
    ASSERT_TRUE(writeXlsx(path("shared-5.xlsx"), sharedLine("-5"), strings));
    // Each entity repeats the one before it many times, so a few hundred characters of XML would
    // grow to many times their size once expanded. The expected message calls the XML malformed,
    // so the text never gets as far as a cell.
    ASSERT_TRUE(writeXlsx(path("entities.xlsx"),
                          R"(<!DOCTYPE w [<!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa">)"
                          R"(<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">)"
                          R"(<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">]>)"
                          R"(<worksheet><sheetData><row><c t="inlineStr"><is><t>&c;</t></is></c></row></sheetData></worksheet>)"));
    // A line that imports as it stands, in packages whose sheet is not what its checksum says:
    // a bit flipped in the deflated sheet (123 reads as another amount), an amount changed in a
    // sheet stored as it is, a checksum changed over the sheet as it was written.
    const QByteArray line = sheetXml(
        {header, textCell("A2", "T1") + textCell("B2", "K1") + numberCell("F2", 123) + textCell("J2", "2024-03-01")});
    ASSERT_TRUE(writeXlsx(path("flipped.xlsx"), line));
    // If no bit fits, the package stays as valid as it was and would import 123, so the test must
    // stop here.
    ASSERT_TRUE(FlipABitOfTheSheet(path("flipped.xlsx"), "123"));
    // ZIP_CM_STORE keeps the sheet uncompressed, so its text can be found and changed directly in
    // the bytes of the package.
    ASSERT_TRUE(writeXlsx(path("stored.xlsx"), line, {}, false, ZIP_CM_STORE));
    {
        QFile f(path("stored.xlsx"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        // Makes sure the replacement below hits exactly one place. The new text is as long as the
        // old, which keeps the zip's sizes and offsets right and leaves the checksum as the one
        // thing that disagrees.
        ASSERT_EQ(bytes.count("<v>123</v>"), 1);
        bytes.replace("<v>123</v>", "<v>923</v>");
        // readAll left the position at the end, where writing would append a second package. The
        // end of the block closes the file, so the import finds the new bytes on disk.
        f.seek(0);
        f.write(bytes);
    }
    ASSERT_TRUE(writeXlsx(path("checksum.xlsx"), line));
    ASSERT_TRUE(spoilChecksum(path("checksum.xlsx"), "xl/worksheets/sheet1.xml"));
    // Packages whose first sheet is the workbook itself or a relationships part.
    const auto pointingAt = [&](const char* name, const QByteArray& target) {
        ASSERT_TRUE(writePackage(
            path(name), {{"xl/workbook.xml", R"(<workbook xmlns:r="r"><sheets><sheet name="a" r:id="s1"/></sheets></workbook>)"},
                         {"xl/_rels/workbook.xml.rels", R"(<Relationships><Relationship Id="s1" Target=")" + target +
                                                            R"("/></Relationships>)"},
                         {"xl/worksheets/sheet1.xml", line},
                         {"_rels/.rels", R"(<Relationships><Relationship Type="x/officeDocument" Target="xl/workbook.xml"/></Relationships>)"}}));
    };
    // These packages also hold a good sheet1.xml, so the refusal comes from where s1 points.
    // Targets are resolved from xl/, a leading slash starts at the package root and ../ goes up to
    // it. /XL/Workbook.XML differs from the real name in case alone and must still be recognised
    // as the workbook.
    pointingAt("itself.xlsx", "workbook.xml");
    pointingAt("ITSELF.xlsx", "/XL/Workbook.XML");
    pointingAt("rels.xlsx", "_rels/workbook.xml.rels");
    pointingAt("package rels.xlsx", "../_rels/.rels");
    // The .xls cases vary from this one-text table and the cell that fits its sheet. beyond.xls
    // puts a cell in column index 5 of a sheet declared two columns wide, shared.xls asks for text
    // 999999, and surrogate.xls holds half of a surrogate pair.
    const QByteArray sst1 = codepage(1200) + sst({QStringLiteral("T1")});
    const QByteArray cellsOk = dimension(2, 2) + labelSst(0, 0, 0);
    // A sheet may declare 65536 rows and 256 columns at most. 4e9.xls goes past the signed 32-bit
    // range too, and its message must still show 4000000000. declared.xls sits exactly on the
    // limit, so it passes that check: its 65536 * 256 = 16777216 cells fail on memory instead,
    // since 64MB leaves just four bytes for each.
    const struct {
        const char* name;
        QByteArray bytes;   // null: made above
        const char* message;
    } cases[] = {
        {"shared999999.xlsx", {}, "文件“shared999999.xlsx”已损坏，无法作为Excel工作簿读取（单元格B2引用的编号为999999的共享文字不存在）。"},
        {"shared-5.xlsx", {}, "文件“shared-5.xlsx”已损坏，无法作为Excel工作簿读取（单元格B2引用的编号为-5的共享文字不存在）。"},
        {"entities.xlsx", {}, "文件“entities.xlsx”已损坏，无法作为Excel工作簿读取（xl/worksheets/sheet1.xml 第1行：XML格式不对）。"},
        {"nozip.xlsx", QByteArray("PK\x03\x04", 4) + QByteArray(100, 'z'), "文件“nozip.xlsx”已损坏，无法作为Excel工作簿读取（它不是zip压缩包）。"},
        {"flipped.xlsx", {}, "文件“flipped.xlsx”已损坏，无法作为Excel工作簿读取（xl/worksheets/sheet1.xml：压缩的数据校验不对）。"},
        {"stored.xlsx", {}, "文件“stored.xlsx”已损坏，无法作为Excel工作簿读取（xl/worksheets/sheet1.xml：压缩的数据校验不对）。"},
        {"checksum.xlsx", {}, "文件“checksum.xlsx”已损坏，无法作为Excel工作簿读取（xl/worksheets/sheet1.xml：压缩的数据校验不对）。"},
        {"itself.xlsx", {}, "文件“itself.xlsx”已损坏，无法作为Excel工作簿读取（找不到第一个工作表）。"},
        {"ITSELF.xlsx", {}, "文件“ITSELF.xlsx”已损坏，无法作为Excel工作簿读取（找不到第一个工作表）。"},
        {"rels.xlsx", {}, "文件“rels.xlsx”已损坏，无法作为Excel工作簿读取（找不到第一个工作表）。"},
        {"package rels.xlsx", {}, "文件“package rels.xlsx”已损坏，无法作为Excel工作簿读取（找不到第一个工作表）。"},
        {"codepage.xls", xls(codepage(0x1234) + sst({QStringLiteral("T1")}), cellsOk),
         "文件“codepage.xls”已损坏，无法作为Excel工作簿读取（无法读取其中的工作表）。"},
        {"surrogate.xls", xls(sst1, dimension(2, 2) + label(1, 0, QString(QChar(0xD800)) + u'1')),
         "文件“surrogate.xls”已损坏，无法作为Excel工作簿读取（无法读取其中的工作表）。"},
        {"beyond.xls", xls(sst1, dimension(2, 2) + labelSst(1, 5, 0)),
         "文件“beyond.xls”已损坏，无法作为Excel工作簿读取（无法读取其中的工作表）。"},
        {"shared.xls", xls(sst1, dimension(2, 2) + labelSst(1, 0, 999999)),
         "文件“shared.xls”已损坏，无法作为Excel工作簿读取（无法读取其中的工作表）。"},
        {"million.xls", xls(sst1, dimension(1000000, 256) + labelSst(0, 0, 0)),
         "文件“million.xls”已损坏，无法作为Excel工作簿读取（工作表声明了1000000行、256列，超出Excel 97-2003工作表的大小）。"},
        {"4e9.xls", xls(sst1, dimension(4000000000u, 65535) + labelSst(0, 0, 0)),
         "文件“4e9.xls”已损坏，无法作为Excel工作簿读取（工作表声明了4000000000行、65535列，超出Excel 97-2003工作表的大小）。"},
        {"declared.xls", xls(sst1, dimension(65536, 256) + labelSst(0, 0, 0)),
         "文件“declared.xls”的工作表读入后超过64MB，无法读取：一次最多读取64MB。请把它分成几个文件后再导入。"},
    };
    for (const auto& c : cases) {
        const QString file = path(c.name);
        if (!c.bytes.isNull()) {
            // The block closes the file before the import opens it, so that the bytes are flushed
            // to disk.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        // Both kinds must give the same message, because the file already fails while it is being
        // read, before its lines are taken as fills or top-ups.
        for (const auto kind : {FuelImport::Kind::Fuel, FuelImport::Kind::TopUp}) {
            const QString said = refusal(kind, file);
            EXPECT_EQ(said, QString::fromUtf8(c.message)) << c.name << ": " << said.toStdString();
        }
    }
    // Checked once after all the cases, so a row or charge left by any one of the refused imports
    // would show here.
    EXPECT_EQ(rowCount("cl_jyjlb"), 0);
    EXPECT_EQ(rowCount("cl_xhmxb"), 0);
    EXPECT_EQ(rowCount("cl_ykczb"), 0);
    EXPECT_EQ(balance("K1"), 1000);
    EXPECT_EQ(balance("K2"), 500);
}

#include "core/biff2writer.h"
#include "core/pinyin.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cstring>

// Byte builders for the expected files, written out from the record layouts.
namespace {

QByteArray w16(int v) {
    QByteArray b(2, 0);
    b[0] = char(v & 0xFF);
    b[1] = char((v >> 8) & 0xFF);
    return b;
}

QByteArray rec(int type, const QByteArray& body) { return w16(type) + w16(int(body.size())) + body; }

QByteArray format(const QByteArray& text) { return rec(0x1E, QByteArray(1, char(text.size())) + text); }

QByteArray cellHead(int row, int col) { return w16(row) + w16(col) + QByteArray(3, 0); }

QByteArray integer(int row, int col, int v) { return rec(0x02, cellHead(row, col) + w16(v)); }

QByteArray number(int row, int col, double v) {
    QByteArray b(8, 0);
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    qToLittleEndian(bits, b.data());
    return rec(0x03, cellHead(row, col) + b);
}

QByteArray label(int row, int col, const QByteArray& gbk) {
    return rec(0x04, cellHead(row, col) + QByteArray(1, char(gbk.size())) + gbk);
}

}  // namespace

QByteArray ExpectedXlsHead() {
    QByteArray b = rec(0x09, w16(5) + w16(0x10)) + rec(0x1F, w16(21));
    const char* formats[] = {"General", "0", "0.00", "#,##0", "#,##0.00",
                             R"(/"$/"#,##0_);//(/"$/"#,##0//))", R"(/"$/"#,##0_);[Red]//(/"$/"#,##0//))",
                             R"(/"$/"#,##0.00_);//(/"$/"#,##0.00//))", R"(/"$/"#,##0.00_);[Red]//(/"$/"#,##0.00//))",
                             "0%", "0.00%", "0.00E+00", "m/d/yy", "d//-mmm//-yy", "d//-mmm", "mmm//-yy",
                             "h:mm// AM/PM", "h:mm:ss// AM/PM", "h:mm", "h:mm:ss", "m/d/yy// h:mm"};
    for (const char* f : formats) b += format(f);
    return b;
}

TEST(Biff2Writer, BuiltinFormatsHaveTheirLengths) {
    const QByteArray head = ExpectedXlsHead();
    // The four currency formats are 29, 34, 35 and 40 bytes long.
    EXPECT_EQ(std::strlen(R"(/"$/"#,##0_);//(/"$/"#,##0//))"), 29u);
    EXPECT_EQ(std::strlen(R"(/"$/"#,##0.00_);[Red]//(/"$/"#,##0.00//))"), 40u);
    QTemporaryDir dir;
    const QString path = dir.filePath("a.xls");
    Biff2Writer w;
    ASSERT_TRUE(w.create(path));
    ASSERT_TRUE(w.close());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), head + rec(0x0A, {}));
}

TEST(Biff2Writer, CellRecordsByteForByte) {
    QTemporaryDir dir;
    const QString path = dir.filePath("cells.xls");
    Biff2Writer w;
    ASSERT_TRUE(w.create(path));
    w.writeFormat("yyyy-mm-dd hh:mm:ss");
    w.writeInteger(0, 0, 65535);
    w.writeInteger(1, 2, 70000);   // does not fit INTEGER
    w.writeInteger(1, 3, -5);
    w.writeNumber(2, 0, 12.5);
    w.writeLabel(3, 1, "车队");
    w.writeValue(4, 0, QVariant(QMetaType(QMetaType::Int)), QMetaType::LongLong);   // null integer
    w.writeValue(4, 1, QVariant(), QMetaType::QString);
    w.writeValue(4, 2, QDateTime(QDate(2009, 3, 7), QTime(0, 0)));
    ASSERT_TRUE(w.close());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray expected = ExpectedXlsHead() + format("yyyy-mm-dd hh:mm:ss") + integer(0, 0, 65535) +
                                number(1, 2, 70000) + number(1, 3, -5) + number(2, 0, 12.5) +
                                label(3, 1, "\xB3\xB5\xB6\xD3") + integer(4, 0, 0) + label(4, 1, "") +
                                label(4, 2, "2009-03-07") + rec(0x0A, {});
    EXPECT_EQ(f.readAll().toHex(' '), expected.toHex(' '));
}

TEST(Biff2Writer, LongLabelsAreCutAtACharacterBoundary) {
    EXPECT_EQ(Biff2Writer::labelBytes(QString(255, 'x')).size(), 255);
    EXPECT_EQ(Biff2Writer::labelBytes(QString(300, 'x')).size(), 255);
    // "ab" then Chinese characters: a cut at 255 would split one; it stops at 254.
    const QByteArray cut = Biff2Writer::labelBytes("ab" + QString(200, QChar(0x8F66)));
    EXPECT_EQ(cut.size(), 254);   // 2 + 126 * 2
    EXPECT_EQ(PinyinInitials(cut), "ab" + QString(126, 'c'));
    EXPECT_EQ(Biff2Writer::labelBytes("a" + QString(200, QChar(0x8F66))).size(), 255);
    EXPECT_EQ(Biff2Writer::labelBytes(QString(200, QChar(0x8F66))).size(), 254);
}

TEST(Biff2Writer, FailuresAreReported) {
    QTemporaryDir dir;
    Biff2Writer w;
    EXPECT_FALSE(w.create(dir.filePath("no/such/folder/a.xls")));
    EXPECT_FALSE(w.close());
    QString error;
    EXPECT_FALSE(WriteXlsSheet(dir.filePath("no/such/b.xls"), {"a"}, {{1}}, &error));
    EXPECT_FALSE(error.isEmpty());
    QVector<QVector<QVariant>> rows(65536, QVector<QVariant>{1});
    EXPECT_FALSE(WriteXlsSheet(dir.filePath("big.xls"), {"a"}, rows, &error));
    EXPECT_TRUE(error.contains("65535")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("big.xls")));
}

TEST(Biff2Writer, SheetOfRowsTakesCellKindsFromTheColumn) {
    QTemporaryDir dir;
    const QString path = dir.filePath("sheet.xls");
    ASSERT_TRUE(WriteXlsSheet(path, {"n", "t"}, {{QVariant(), QVariant()}, {7, "x"}}));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray expected = ExpectedXlsHead() + format("yyyy-mm-dd hh:mm:ss") + label(0, 0, "n") +
                                label(0, 1, "t") + integer(1, 0, 0) + label(1, 1, "") + integer(2, 0, 7) +
                                label(2, 1, "x") + rec(0x0A, {});
    EXPECT_EQ(f.readAll().toHex(' '), expected.toHex(' '));
}

/*
 * Checks the bytes Biff2Writer puts in an .xls file against sequences built by hand with the
 * biffbytes helpers. An expected file is the fixed head, then the records in the order they were
 * written, then an empty 0x0A record. Files are written in a temporary folder and read back only
 * after the writer has closed them. Label cutting and failures are checked by return values and
 * error texts.
 */
#include "core/biff2writer.h"
#include "core/pinyin.h"
#include "biffbytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cstring>

using namespace biffbytes;


TEST(Biff2Writer, BuiltinFormatsHaveTheirLengths) {
    const QByteArray head = ExpectedXlsHead();
    // The four currency formats are 29, 34, 35 and 40 bytes long.
    EXPECT_EQ(std::strlen(R"(/"$/"#,##0_);//(/"$/"#,##0//))"), 29u);
    // The literals are raw, so each slash and quote counts as one character.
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
    // 65535 is the largest value an INTEGER record takes; 70000 and the negative -5 below are
    // expected as NUMBER records.
    w.writeInteger(0, 0, 65535);
    w.writeInteger(1, 2, 70000);   // does not fit INTEGER
    w.writeInteger(1, 3, -5);
    w.writeNumber(2, 0, 12.5);
    w.writeLabel(3, 1, "车队");
    // A null has no kind of its own, so the type passed decides: LongLong gives integer 0, QString
    // an empty label.
    w.writeValue(4, 0, QVariant(QMetaType(QMetaType::Int)), QMetaType::LongLong);   // null integer
    w.writeValue(4, 1, QVariant(), QMetaType::QString);
    // Midnight is left out of the label, which reads 2009-03-07.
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
    // 126 initials after "ab" show that no half character is left at the end.
    EXPECT_EQ(PinyinInitials(cut), "ab" + QString(126, 'c'));
    // 1 + 127 * 2 fills the limit exactly, so nothing more is dropped.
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
    // One row more than the 65535 the error names; the titles take row 0 of the sheet.
    QVector<QVector<QVariant>> rows(65536, QVector<QVariant>{1});
    EXPECT_FALSE(WriteXlsSheet(dir.filePath("big.xls"), {"a"}, rows, &error));
    EXPECT_TRUE(error.contains("65535")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("big.xls")));
}

TEST(Biff2Writer, SheetOfRowsTakesCellKindsFromTheColumn) {
    QTemporaryDir dir;
    const QString path = dir.filePath("sheet.xls");
    // The first row is all null, so the kinds must come from the 7 and "x" below it.
    ASSERT_TRUE(WriteXlsSheet(path, {"n", "t"}, {{QVariant(), QVariant()}, {7, "x"}}));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray expected = ExpectedXlsHead() + format("yyyy-mm-dd hh:mm:ss") + label(0, 0, "n") +
                                label(0, 1, "t") + integer(1, 0, 0) + label(1, 1, "") + integer(2, 0, 7) +
                                label(2, 1, "x") + rec(0x0A, {});
    EXPECT_EQ(f.readAll().toHex(' '), expected.toHex(' '));
}

#include "core/rowstore.h"

#include <QDateTime>
#include <gtest/gtest.h>

// Every kind of value reads back as it was added, type included, in every row of a store
// that spans many blocks and holds rows larger than a block.
TEST(RowStoreTest, ValuesReadBackWithTheirTypesAcrossBlocks) {
    const QString huge(300000, QChar(0x8F66));
    const QList<QVariant> kinds = {
        QVariant(QMetaType::fromType<QString>()),   // typed nulls keep their type
        QVariant(QMetaType::fromType<double>()),
        QVariant(42),
        QVariant(qlonglong(-9007199254740993LL)),
        QVariant(-0.1),
        QVariant(QDateTime(QDate(1899, 12, 30), QTime(23, 59, 59, 999))),
        QVariant(QDate(2024, 2, 29)),
        QVariant(QStringLiteral("")),                    // empty text is no null
        QVariant(QStringLiteral("YS2403050100001")),     // plain ASCII
        QVariant(QStringLiteral("京A·12345")),
        QVariant(QStringLiteral("Café")),                // Latin-1 but not ASCII
        QVariant(QByteArray("\0\1", 2)),                 // kinds without a compact form
        QVariant(true),
    };
    const int rows = 20000;
    RowStore::Builder b(int(kinds.size()) + 2);
    for (int r = 0; r < rows; ++r) {
        b.addInt(r);
        for (const QVariant& v : kinds) b.add(v);
        b.addText(r % 7000 == 7 ? huge : QStringLiteral("行%1").arg(r));
        b.endRow();
    }
    const RowStore store = b.finish();
    ASSERT_EQ(store.rowCount(), rows);
    ASSERT_EQ(store.columnCount(), kinds.size() + 2);
    for (int r = 0; r < rows; ++r) {
        ASSERT_EQ(store.value(r, 0), QVariant(r));
        for (int c = 0; c < kinds.size(); ++c) {
            const QVariant v = store.value(r, c + 1);
            ASSERT_EQ(v.typeId(), kinds[c].typeId()) << r << " " << c;
            ASSERT_EQ(v.isNull(), kinds[c].isNull()) << r << " " << c;
            ASSERT_EQ(v, kinds[c]) << r << " " << c;
        }
        ASSERT_EQ(store.value(r, int(kinds.size()) + 1).toString(), r % 7000 == 7 ? huge : QStringLiteral("行%1").arg(r));
    }
    // A copy shares the rows and outlives the builder's next store.
    const RowStore copy = store;
    b.addText(u"新");
    b.endRow();
    EXPECT_EQ(b.finish().rowCount(), 1);
    EXPECT_EQ(copy.value(rows - 1, 9).toString(), "YS2403050100001");
}

// The readers that sorts and sums use without making a QVariant.
TEST(RowStoreTest, TypedReadersAnswerOnlyForTheirKinds) {
    RowStore::Builder b(6);
    b.addInt(-3);
    b.addDouble(2.5);
    b.addDateTime(QDate(2024, 3, 5), QTime(8, 30));
    b.addText(u"abc");
    b.addText(u"京A");
    b.addNull(QMetaType::Double);
    const RowStore s = b.finish();

    double d = -1;
    EXPECT_TRUE(s.number(0, 0, &d));
    EXPECT_EQ(d, -3);
    EXPECT_TRUE(s.number(0, 1, &d));
    EXPECT_EQ(d, 2.5);
    d = -1;
    for (int c : {2, 3, 5}) EXPECT_FALSE(s.number(0, c, &d)) << c;
    EXPECT_EQ(d, -1);

    EXPECT_TRUE(s.wallClockMs(0, 2, &d));
    EXPECT_EQ(d, double(QDate(2024, 3, 5).toJulianDay()) * 86400000.0 + 8.5 * 3600000.0);
    EXPECT_FALSE(s.wallClockMs(0, 1, &d));

    QStringView utf16;
    QLatin1String latin1;
    ASSERT_TRUE(s.text(0, 3, &utf16, &latin1));
    EXPECT_TRUE(utf16.isNull());
    EXPECT_EQ(latin1, QLatin1String("abc"));
    ASSERT_TRUE(s.text(0, 4, &utf16, &latin1));
    EXPECT_EQ(utf16, u"京A");
    EXPECT_TRUE(latin1.isNull());
    EXPECT_FALSE(s.text(0, 0, &utf16, &latin1));
    EXPECT_TRUE(s.isNull(0, 5));
    EXPECT_EQ(s.value(0, 5).typeId(), QMetaType::Double);
}

#include "core/pinyin.h"

#include <gtest/gtest.h>

TEST(Pinyin, QuickCodesOfNames) {
    struct Case {
        QString text;
        QString code;
    } cases[] = {
        {"东风车队", "dfcd"},
        {"长城汽车", "zcqc"},        // 长 reads zhang
        {"A车-01", "Ac-01"},
        {"a b", "ab"},               // the space is dropped
        {"3/4", "34"},
        {"ＡＢ１２", "AB12"},         // full-width letters and digits
        {"（１）", "(1)"},
        {"⑩号", "1h"},               // a numbered sign gives its number
        {"Ⅻ", "1"},
        {"α射线", "asx"},            // a Greek letter gives its Latin name
        {"", ""},
        {"驾驶员张陈啊", "jsyzca"},
        {"行重单朝乐曾解仇朴查会传都藏区吕", "hzdclcjcpchcdcql"},
        {"Hello_World;{~}", "HelloWorld"},   // dropped ASCII signs
        {"😀李", "l"},                        // a character GBK lacks adds nothing
    };
    for (const Case& c : cases) EXPECT_EQ(PinyinInitials(c.text), c.code) << c.text.toStdString();
}

TEST(Pinyin, ReadingsOfSingleCharacters) {
    auto reading = [](const QString& ch) {
        const QByteArray b = ToGbk(ch);
        return PinyinOfChar(b.constData(), int(b.size()));
    };
    EXPECT_EQ(reading("长"), "zhang");
    EXPECT_EQ(reading("行"), "hang");
    EXPECT_EQ(reading("吕"), "lv");
    EXPECT_EQ(reading("女"), "nv");    // ü written as v
    EXPECT_EQ(reading("车"), "che");
    EXPECT_EQ(reading("θ"), "th");
    EXPECT_EQ(reading("⒇"), "20");
    EXPECT_EQ(reading("，"), "");      // a full-width comma has no reading
    const QByteArray th = ToGbk("θ");
    EXPECT_EQ(PinyinInitialOfChar(th.constData(), 2), "t");
}

TEST(Pinyin, EveryCommonCharacterHasAReading) {
    // GB2312's level-1 characters (rows 0xB0..0xD7) all have a Mandarin reading.
    int missing = 0;
    for (int b1 = 0xB0; b1 <= 0xD7; ++b1)
        for (int b2 = 0xA1; b2 <= 0xFE; ++b2) {
            if (b1 == 0xD7 && b2 > 0xF9) continue;   // the row ends at 0xD7F9
            const char c[2] = {char(b1), char(b2)};
            if (PinyinOfChar(c, 2).isEmpty()) ++missing;
        }
    EXPECT_EQ(missing, 0);
}

TEST(Pinyin, BrokenByteSequences) {
    // A lone lead byte at the end adds nothing; an invalid pair consumes its second byte.
    EXPECT_EQ(PinyinInitials(QByteArray("ab\x81")), "ab");
    EXPECT_EQ(PinyinInitials(QByteArray("\x81" "1x")), "x");
    EXPECT_EQ(PinyinInitials(QByteArray("\x80" "A")), "A");   // a lone 0x80 is dropped
    EXPECT_EQ(PinyinOfChar("A", 0), "");
    // 0xFF leads no character: it reads nothing past the table and keeps what follows.
    EXPECT_EQ(PinyinOfChar("\xFF\xFE", 2), "");
    EXPECT_EQ(PinyinOfChar("\xFF\x40", 2), "");
    EXPECT_EQ(PinyinInitials(QByteArray("\xFF" "A\xFF")), "A");
}

/*
 * Turns Chinese text into quick codes made of the first letters of its readings. Text is converted
 * to GBK with ICU and cut into characters of one or two bytes, and PinyinOfChar picks a rule or
 * the reading table by the lead byte. Characters without a reading add nothing, so a code can be
 * shorter than its text.
 */
#include "core/pinyin.h"

#include "core/pinyin_table.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

namespace {

// Single bytes that a quick code keeps as they are.
bool keptByte(unsigned char c) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    switch (c) {
    case '!': case '"': case '#': case '$': case '%': case '&': case '(': case ')':
    case '*': case '+': case '-': case '.': case ':': case '<': case '>': case '?':
    case '@': case '[': case ']': case '^':
        return true;
    default:
        return false;
    }
}

// Row 0xA2: numbered signs (Roman numerals, numbers with a full stop, in parentheses,
// in circles, parenthesised ideographic numbers).
QString numberedSign(unsigned char b2) {
    struct Range { unsigned char from, to; };
    // Counting restarts at 1 in each range: 0xB1 to 0xC4 stand for 1 to 20, so 0xB3 gives 3. Bytes
    // between the ranges give nothing.
    static const Range ranges[] = {{0xA1, 0xAA}, {0xB1, 0xC4}, {0xC5, 0xD8}, {0xD9, 0xE2}, {0xE5, 0xEE}, {0xF1, 0xFC}};
    for (const Range& r : ranges)
        if (b2 >= r.from && b2 <= r.to) return QString::number(b2 - r.from + 1);
    return {};
}

// Row 0xA6: Greek capitals 0xA1..0xB8 and small letters 0xC1..0xD8.
QString greekLetter(unsigned char b2) {
    // In alphabet order, so 0xA3 is index 2, "g". Of names such as "th" a quick code keeps just
    // the first letter.
    static const char* const names[24] = {"a", "b", "g", "d", "e", "z", "e", "th", "i", "k", "l", "m",
                                          "n", "x", "o", "p", "r", "s", "t", "u", "ph", "kh", "ps", "o"};
    if (b2 >= 0xA1 && b2 <= 0xB8) return QString::fromLatin1(names[b2 - 0xA1]);
    if (b2 >= 0xC1 && b2 <= 0xD8) return QString::fromLatin1(names[b2 - 0xC1]);
    return {};
}

}  // namespace

QString PinyinOfChar(const char* bytes, int count) {
    // A missing byte counts as 0, which sends a lone lead byte to the single-byte branch below.
    const auto b1 = count >= 1 ? static_cast<unsigned char>(bytes[0]) : 0;
    const auto b2 = count >= 2 ? static_cast<unsigned char>(bytes[1]) : 0;
    // 0xFF leads no GBK character (and lies past the reading table).
    if (count < 2 || b1 < 0x81 || b1 > 0xFE || b2 < 0x40) {
        if (count >= 1 && keptByte(b1)) return QString(QChar(b1));
        return {};
    }
    if (b1 == 0xA2) return b2 > 0xA0 ? numberedSign(b2) : QString();
    if (b1 == 0xA3) {
        // Full-width signs lie 0x80 above their ASCII forms: 0xC1 becomes 0x41, "A". A second byte
        // below 0x80 gives a negative value and matches nothing.
        const int c = b2 - 0x80;
        if (c == '(' || c == ')' || c == '[' || c == ']' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
            (c >= 'a' && c <= 'z'))
            return QString(QChar(c));
        return {};
    }
    if (b1 == 0xA6) return greekLetter(b2);
    // A row has 191 cells, for 0x40 to 0xFE; 0xFF would read the first cell of the next row.
    if (b2 == 0xFF) return {};
    // For 0xB0 0xA1 the index is 47 * 191 + 97 = 9074. Syllables are numbered from 1, and a value
    // outside their range means no reading.
    const int n = kPinyinReading[(b1 - 0x81) * 191 + (b2 - 0x40)];
    if (n <= 0 || n > kPinyinSyllableCount) return {};
    return QString::fromLatin1(kPinyinSyllables[n]);
}

QString PinyinInitialOfChar(const char* bytes, int count) {
    const QString r = PinyinOfChar(bytes, count);
    return r.isEmpty() ? QString() : r.left(1);
}

QString PinyinInitials(const QByteArray& gbk) {
    QString out;
    const int size = int(gbk.size());
    int i = 0;
    while (i < size) {
        const auto lead = static_cast<unsigned char>(gbk[i]);
        // A lead byte at the very end is taken alone, so the lookup never reads past the array.
        const int len = (lead >= 0x81 && lead <= 0xFE && i + 1 < size) ? 2 : 1;
        out += PinyinInitialOfChar(gbk.constData() + i, len);
        i += len;
    }
    return out;
}

QString PinyinInitials(const QString& text) { return PinyinInitials(ToGbk(text)); }

QByteArray ToGbk(const QString& text) {
    if (text.isEmpty()) return {};
    UErrorCode e = U_ZERO_ERROR;
    UConverter* conv = ucnv_open("GBK", &e);
    if (U_FAILURE(e)) return text.toLatin1();
    // Characters that GBK lacks are dropped; the default would put a substitute character in their
    // place.
    ucnv_setFromUCallBack(conv, UCNV_FROM_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &e);
    // GBK needs at most two bytes for a UTF-16 unit, and the spare bytes leave room for ICU's
    // closing zero.
    QByteArray out(text.size() * 2 + 8, Qt::Uninitialized);
    e = U_ZERO_ERROR;
    const int n = ucnv_fromUChars(conv, out.data(), int(out.size()), reinterpret_cast<const UChar*>(text.utf16()),
                                  int(text.size()), &e);
    ucnv_close(conv);
    if (U_FAILURE(e)) return {};
    out.truncate(n);
    return out;
}

QString FromGbk(const QByteArray& gbk) {
    if (gbk.isEmpty()) return {};
    UErrorCode e = U_ZERO_ERROR;
    UConverter* conv = ucnv_open("GBK", &e);
    if (U_FAILURE(e)) return QString::fromLatin1(gbk);
    // No GBK byte yields more than one UTF-16 unit, so the byte count bounds the length.
    QString out(gbk.size() + 8, Qt::Uninitialized);
    const int n = ucnv_toUChars(conv, reinterpret_cast<UChar*>(out.data()), int(out.size()), gbk.constData(),
                                int(gbk.size()), &e);
    ucnv_close(conv);
    // A failed conversion falls back to Latin-1 here, whereas ToGbk returns an empty array.
    if (U_FAILURE(e)) return QString::fromLatin1(gbk);
    out.truncate(n);
    return out;
}

#pragma once
#include <QByteArray>
#include <QString>

// Pinyin quick codes: the string of pinyin initials of a name (stored as `pyzjh` beside
// names for quick search). The conversion works on GBK bytes (code page 936): a byte
// 0x81..0xFE followed by another byte is one character, any other byte one character.
// Kept ASCII characters stay as they are (letters keep their case), numbered signs give
// their number, Greek letters their Latin name, Chinese characters the lower-case initial
// of their reading. Pure functions.

// The quick code of a name given as text (encoded to GBK first; characters GBK lacks
// add nothing).
QString PinyinInitials(const QString& text);
// The same over GBK bytes.
QString PinyinInitials(const QByteArray& gbk);

// The reading of one character given by its GBK bytes (count 1 or 2); empty if none.
QString PinyinOfChar(const char* bytes, int count);
// The first character of PinyinOfChar, or empty.
QString PinyinInitialOfChar(const char* bytes, int count);

// GBK bytes of a text; characters outside GBK are dropped.
QByteArray ToGbk(const QString& text);
// The text of GBK bytes (an invalid byte becomes U+FFFD).
QString FromGbk(const QByteArray& gbk);

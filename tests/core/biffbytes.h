#pragma once
// Byte builders for expected .xls files, written out from the BIFF2 record layouts.
#include "support/craftedbooks.h"

#include <QByteArray>

namespace biffbytes {

// The record frame and its little-endian words are those of every BIFF version.
inline QByteArray w16(int v) { return crafted::le16(quint32(v)); }
using crafted::rec;

inline QByteArray format(const QByteArray& text) { return rec(0x1E, QByteArray(1, char(text.size())) + text); }

inline QByteArray cellHead(int row, int col) { return w16(row) + w16(col) + QByteArray(3, 0); }

inline QByteArray integer(int row, int col, int v) { return rec(0x02, cellHead(row, col) + w16(v)); }

inline QByteArray number(int row, int col, double v) { return rec(0x03, cellHead(row, col) + crafted::leDouble(v)); }

inline QByteArray label(int row, int col, const QByteArray& gbk) {
    return rec(0x04, cellHead(row, col) + QByteArray(1, char(gbk.size())) + gbk);
}

// The fixed head of every file the writer makes: BOF, the format count and the 21 built-in formats.
inline QByteArray ExpectedXlsHead() {
    QByteArray b = rec(0x09, w16(5) + w16(0x10)) + rec(0x1F, w16(21));
    const char* formats[] = {"General", "0", "0.00", "#,##0", "#,##0.00",
                             R"(/"$/"#,##0_);//(/"$/"#,##0//))", R"(/"$/"#,##0_);[Red]//(/"$/"#,##0//))",
                             R"(/"$/"#,##0.00_);//(/"$/"#,##0.00//))", R"(/"$/"#,##0.00_);[Red]//(/"$/"#,##0.00//))",
                             "0%", "0.00%", "0.00E+00", "m/d/yy", "d//-mmm//-yy", "d//-mmm", "mmm//-yy",
                             "h:mm// AM/PM", "h:mm:ss// AM/PM", "h:mm", "h:mm:ss", "m/d/yy// h:mm"};
    for (const char* f : formats) b += format(f);
    return b;
}

}  // namespace biffbytes

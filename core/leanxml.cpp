#include "core/leanxml.h"

#include "core/xmlnames.h"

#include <QIODevice>
#include <QStringConverter>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr qsizetype kChunk = 64 * 1024;   // a multiple of QXmlStreamReader's 8 KB
// QXmlStreamReader refuses a longer name (counted in UTF-16 units).
constexpr qsizetype kMaxNameUnits = 4096;
// With more namespace prefixes in scope than this, they are looked up by their index.
constexpr size_t kIndexedPrefixes = 16;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The ASCII characters of names, as QXmlStreamReader takes them: the names of elements and
// instructions are XML names; an attribute's name is read up to a delimiter, and only some
// characters may start one (control characters may stand in one). Bytes beyond ASCII have none
// of these; they are told apart as characters.
enum : quint8 { kNameStart = 1, kNameChar = 2, kAttributeStart = 4, kAttributeChar = 8, kDelimiter = 16 };
constexpr auto kNameChars = [] {
    std::array<quint8, 256> t{};
    for (int c = 0; c < 128; ++c) {
        const bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        const bool upper = (c >= '@' && c <= 'Z') || c == '$' || c == '\\' || c >= '}';
        const bool attributeStart = upper || (c >= '^' && c <= '{');
        const bool attributeChar = upper || (c >= '_' && c <= '{') || digit || c == '-' || c == '.' || (c < 0x20 && !space);
        // What ends a name as QXmlStreamReader reads one (a colon goes on into the local name).
        const bool delimiter = !attributeChar && c != ':';
        t[size_t(c)] = quint8((start ? kNameStart : 0) | (start || digit || c == '.' || c == '-' ? kNameChar : 0) |
                              (attributeStart ? kAttributeStart : 0) | (attributeChar ? kAttributeChar : 0) |
                              (delimiter ? kDelimiter : 0));
    }
    return t;
}();

template <size_t N>
bool inRanges(const std::pair<char32_t, char32_t> (&ranges)[N], char32_t u) {
    const auto* it = std::upper_bound(std::begin(ranges), std::end(ranges), u,
                                      [](char32_t v, const std::pair<char32_t, char32_t>& r) { return v < r.first; });
    return it != std::begin(ranges) && u <= std::prev(it)->second;
}

// Whether a character may stand in an XML document.
bool isXmlChar(char32_t u) {
    return u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD) ||
           (u >= 0x10000 && u <= 0x10FFFF);
}

// The length of the well-formed UTF-8 sequence at p[0] (a byte of 0x80 or more), 0 when it is
// none. U+FFFE and U+FFFF are well formed (QXmlStreamReader decodes them, and takes them in an
// attribute's name); isNonCharacter tells them.
int utf8Length(const unsigned char* p, qsizetype left) {
    const unsigned char b = p[0];
    auto cont = [&](int i) { return i < left && (p[i] & 0xC0) == 0x80; };
    if (b >= 0xC2 && b <= 0xDF) return cont(1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        if (b == 0xE0 && p[1] < 0xA0) return 0;   // overlong
        if (b == 0xED && p[1] >= 0xA0) return 0;  // a surrogate
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        if (b == 0xF0 && p[1] < 0x90) return 0;
        if (b == 0xF4 && p[1] >= 0x90) return 0;
        return 4;
    }
    return 0;
}

// Whether the well-formed sequence at p (of `len` bytes) is U+FFFE or U+FFFF, no XML character.
bool isNonCharacter(const unsigned char* p, int len) { return len == 3 && p[0] == 0xEF && p[1] == 0xBF && p[2] >= 0xBE; }

char32_t codePoint(const unsigned char* p, int len) {
    if (len == 2) return char32_t(p[0] & 0x1F) << 6 | (p[1] & 0x3F);
    if (len == 3) return char32_t(p[0] & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    return char32_t(p[0] & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
}

void appendUtf8(std::string* out, char32_t u) {
    if (u < 0x80) {
        out->push_back(char(u));
    } else if (u < 0x800) {
        out->push_back(char(0xC0 | (u >> 6)));
        out->push_back(char(0x80 | (u & 0x3F)));
    } else if (u < 0x10000) {
        out->push_back(char(0xE0 | (u >> 12)));
        out->push_back(char(0x80 | ((u >> 6) & 0x3F)));
        out->push_back(char(0x80 | (u & 0x3F)));
    } else {
        out->push_back(char(0xF0 | (u >> 18)));
        out->push_back(char(0x80 | ((u >> 12) & 0x3F)));
        out->push_back(char(0x80 | ((u >> 6) & 0x3F)));
        out->push_back(char(0x80 | (u & 0x3F)));
    }
}

// A reference at p[at] ('&'): its length up to and with the ';', *code its character.
qsizetype reference(const char* p, qsizetype n, qsizetype at, char32_t* code) {
    qsizetype j = at + 1;
    if (j < n && p[j] == '#') {
        ++j;
        const bool hex = j < n && p[j] == 'x';
        if (hex) ++j;
        const qsizetype digits = j;
        quint64 v = 0;
        for (; j < n; ++j) {
            const char c = p[j];
            int d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else break;
            // Leading zeros are no limit; past the last character the value only has to stay too large.
            if (v <= 0x10FFFF) v = v * (hex ? 16 : 10) + quint64(d);
        }
        if (j == digits || j >= n || p[j] != ';' || v > 0x10FFFF || !isXmlChar(char32_t(v))) throw LeanXml::Unsure{};
        *code = char32_t(v);
        return j - at + 1;
    }
    const QByteArrayView rest(p + j, std::min<qsizetype>(5, n - j));
    static const struct {
        const char* name;
        char32_t code;
    } known[] = {{"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"quot;", '"'}, {"apos;", '\''}};
    for (const auto& k : known) {
        if (rest.startsWith(QByteArrayView(k.name))) {
            *code = k.code;
            return qsizetype(std::strlen(k.name)) + 1;
        }
    }
    throw LeanXml::Unsure{};
}

// Text with its references resolved and its line breaks as XML reads them: CR LF and a CR alone
// are a line feed. (An attribute's raw line breaks and tabs are spaces before it comes here.)
void decode(const char* p, qsizetype n, std::string* out) {
    qsizetype run = 0;
    for (qsizetype i = 0; i < n;) {
        if (p[i] == '&') {
            out->append(p + run, size_t(i - run));
            char32_t code = 0;
            const qsizetype len = reference(p, n, i, &code);
            appendUtf8(out, code);
            i += len;
            run = i;
        } else if (p[i] == '\r') {
            out->append(p + run, size_t(i - run));
            out->push_back('\n');
            i += i + 1 < n && p[i + 1] == '\n' ? 2 : 1;
            run = i;
        } else {
            ++i;
        }
    }
    out->append(p + run, size_t(n - run));
}

// Characters as they stand, their line breaks as XML reads them.
void appendLines(QByteArrayView t, std::string* out) {
    qsizetype run = 0;
    for (qsizetype cr = t.indexOf('\r'); cr >= 0; cr = t.indexOf('\r', run)) {
        out->append(t.data() + run, size_t(cr - run));
        out->push_back('\n');
        run = cr + (cr + 1 < t.size() && t[cr + 1] == '\n' ? 2 : 1);
    }
    out->append(t.data() + run, size_t(t.size() - run));
}

// An attribute's value as QXmlStreamReader holds it (a namespace's name, a declaration's
// encoding): `raw` as LeanXml::value gives it, its references resolved.
std::string attributeText(QByteArrayView raw) {
    std::string out;
    decode(raw.data(), raw.size(), &out);
    return out;
}

// A value written so that QXmlStreamReader reads it back as it stands, between double quotes.
void appendEscaped(std::string* out, const std::string& value) {
    for (const char c : value) {
        switch (c) {
        case '&': *out += "&amp;"; break;
        case '<': *out += "&lt;"; break;
        case '"': *out += "&quot;"; break;
        case '\t': *out += "&#9;"; break;
        case '\n': *out += "&#10;"; break;
        case '\r': *out += "&#13;"; break;
        default: out->push_back(c);
        }
    }
}

}  // namespace

LeanXml::LeanXml(QIODevice* device) : m_device(device) {}

bool LeanXml::more(qsizetype need) {
    while (m_end - m_pos < need) {
        if (m_eof) {
            if (m_failed) throw DeviceFailed{};   // after what came before the failure is read
            return false;
        }
        if (m_pos > 0) {
            std::memmove(m_buffer.data(), m_buffer.constData() + m_pos, size_t(m_end - m_pos));
            m_end -= m_pos;
            m_checked -= m_pos;
            m_base += m_pos;
            m_pos = 0;
        }
        // Whole chunks from the start of the part, so that the bytes are read, and checked, in
        // the same pieces as QXmlStreamReader reads them or in larger ones (see checkEncoding).
        if (m_buffer.size() < m_end + kChunk) m_buffer.resize(std::max(m_end + kChunk, 2 * m_buffer.size()));
        qsizetype got = 0;
        while (got < kChunk) {
            const qint64 n = m_device->read(m_buffer.data() + m_end + got, kChunk - got);
            if (n <= 0) {
                m_eof = true;
                m_failed = n < 0;
                break;
            }
            got += qsizetype(n);
        }
        m_end += got;
        checkEncoding();
    }
    return true;
}

// QXmlStreamReader decodes each piece it reads (8 KB) before it reads the XML in it, and stops
// at the first piece that is not UTF-8: nothing after the piece before is read. The lean reader
// checks each of its pieces (a multiple of those, on the same bounds) as it comes in, so that it
// gives such a part up before it has read anything that QXmlStreamReader would not. A NUL byte,
// which no XML holds, it gives up the same way (the part's device refuses the piece that holds
// one to QXmlStreamReader, which takes some).
void LeanXml::checkEncoding() {
    const auto* p = reinterpret_cast<const unsigned char*>(m_buffer.constData());
    qsizetype i = m_checked;
    while (i < m_end) {
        if (p[i] < 0x80) {
            // Eight ASCII bytes at a time, none of them NUL.
            quint64 word;
            while (i + 8 <= m_end && (std::memcpy(&word, p + i, 8),
                                      ((word | ((word - 0x0101010101010101ull) & ~word)) & 0x8080808080808080ull) == 0))
                i += 8;
            while (i < m_end && p[i] < 0x80 && p[i] != 0) ++i;
            if (i < m_end && p[i] == 0) throw Unsure{};
            continue;
        }
        const qsizetype left = m_end - i;
        const int len = utf8Length(p + i, left);
        if (len == 0) {
            // A character cut by the end of the piece waits for the next one. One cut by the end
            // of the part QXmlStreamReader never decodes: it leaves it out without a word.
            const int want = p[i] >= 0xF0 ? 4 : p[i] >= 0xE0 ? 3 : 2;
            if ((!m_eof || m_failed) && left < want) break;
            bool cut = left < want && p[i] >= 0xC2 && p[i] <= 0xF4;
            for (qsizetype k = 1; cut && k < left; ++k) cut = (p[i + k] & 0xC0) == 0x80;
            if (!cut) throw Unsure{};
            m_end = i;
            break;
        }
        i += len;
    }
    m_checked = i;
}

// The end of the name at `at` (relative to the token), an element's or instruction's or (where
// `attribute`) an attribute's; *colon where its prefix ends, or -1; *nameEnd where the name as
// QXmlStreamReader reads it ends (see below). The name's characters are in the buffer (they are
// checked UTF-8).
template <bool attribute>
inline qsizetype LeanXml::scanName(qsizetype at, qsizetype* colon, qsizetype* nameEnd) const {
    const auto* p = reinterpret_cast<const unsigned char*>(m_buffer.constData() + m_pos);
    const qsizetype n = m_end - m_pos;
    // The common name: ASCII, without a prefix, up to a delimiter.
    if (at < n && (kNameChars[p[at]] & (attribute ? kAttributeStart : kNameStart))) {
        const quint8 bit = attribute ? kAttributeChar : kNameChar;
        qsizetype end = at + 1;
        while (end < n && (kNameChars[p[end]] & bit)) ++end;
        if (end < n && (kNameChars[p[end]] & kDelimiter) && end - at <= kMaxNameUnits) {
            *colon = -1;
            return *nameEnd = end;
        }
    }
    return scanOtherName<attribute>(at, colon, nameEnd);
}

// scanName for any other name: with a prefix, beyond ASCII, or long.
template <bool attribute>
qsizetype LeanXml::scanOtherName(qsizetype at, qsizetype* colon, qsizetype* nameEnd) const {
    const auto* p = reinterpret_cast<const unsigned char*>(m_buffer.constData() + m_pos);
    const qsizetype n = m_end - m_pos;
    *colon = -1;
    qsizetype i = at, units = 0;
    bool first = true;   // at the start of the name or of its local part
    while (i < n) {
        const unsigned char c = p[i];
        if (c == ':') {
            if (first || *colon >= 0) throw Unsure{};
            *colon = i++;
            ++units;
            first = true;
            continue;
        }
        // An attribute's local part starts as any of its characters.
        const bool starting = first && !(attribute && *colon >= 0);
        if (c < 0x80) {
            const quint8 bit = attribute ? (starting ? kAttributeStart : kAttributeChar) : (starting ? kNameStart : kNameChar);
            if (!(kNameChars[c] & bit)) break;
            ++i;
            ++units;
        } else {
            const int len = utf8Length(p + i, n - i);
            if (len == 0) throw Unsure{};
            const bool taken = attribute ? !(starting && isNonCharacter(p + i, len))
                                         : len < 4 && (starting ? inRanges(kXmlNameStartRanges, codePoint(p + i, len))
                                                                : inRanges(kXmlNameCharRanges, codePoint(p + i, len)));
            if (!taken) break;
            i += len;
            units += len == 4 ? 2 : 1;
        }
        first = false;
    }
    if (first) throw Unsure{};
    // QXmlStreamReader reads a name up to a delimiter (an element's it checks after) and refuses
    // one longer than 4,096 characters, but one of exactly 4,098 without a prefix it reads as
    // its first character (a fault of Qt 6.4), and so does this reader. (One with a prefix it
    // misreads in ways that the workbook's reading refuses.)
    const auto lenient = [&](qsizetype k) { return p[k] >= 0x80 || (kNameChars[p[k]] & kAttributeChar); };
    if (units > kMaxNameUnits || (!attribute && i < n && lenient(i))) {
        qsizetype end = at, all = 0;
        bool prefixed = false;
        while (end < n && all <= kMaxNameUnits + 2 && (p[end] == ':' || lenient(end))) {
            prefixed = prefixed || p[end] == ':';
            const int len = p[end] < 0x80 ? 1 : utf8Length(p + end, n - end);
            if (len == 0) break;
            end += len;
            all += len == 4 ? 2 : 1;
        }
        const int firstLength = p[at] < 0x80 ? 1 : utf8Length(p + at, n - at);
        if (all == kMaxNameUnits + 2 && !prefixed && firstLength < 4) {
            *nameEnd = at + firstLength;
            return end;
        }
        if (units > kMaxNameUnits) throw Unsure{};
    }
    return *nameEnd = i;
}

// The attribute's name at `at` (relative to the token): as QXmlStreamReader reads it, whole, its
// prefix (null where it has none) and local name. Returns where it ends.
qsizetype LeanXml::attributeName(qsizetype at, QByteArrayView* name, QByteArrayView* prefix, QByteArrayView* local) const {
    qsizetype colon, nameEnd;
    const qsizetype end = scanName<true>(at, &colon, &nameEnd);
    const char* p = m_buffer.constData() + m_pos;
    *name = QByteArrayView(p + at, nameEnd - at);
    *prefix = colon >= 0 ? QByteArrayView(p + at, colon - at) : QByteArrayView();
    *local = colon >= 0 ? QByteArrayView(p + colon + 1, nameEnd - colon - 1) : *name;
    return end;
}

// Checks the characters of [from, to) (relative to the token): well-formed UTF-8 of XML
// characters and known references. In an attribute value (`quote` its quote) '<' is an error,
// in text "]]>". Returns whether all of it is white space; *lineBreaks whether it holds a raw
// tab or line break (where `lineBreaks` is given).
bool LeanXml::checkText(qsizetype from, qsizetype to, char quote, bool* lineBreaks) const {
    const char* p = m_buffer.constData() + m_pos;
    bool blank = true;
    for (qsizetype i = from; i < to;) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (c >= 0x80) {
            const auto* u = reinterpret_cast<const unsigned char*>(p + i);
            const int len = utf8Length(u, to - i);
            if (len == 0 || isNonCharacter(u, len)) throw Unsure{};
            blank = false;
            i += len;
            continue;
        }
        if (c < 0x20) {
            if (c != '\t' && c != '\n' && c != '\r') throw Unsure{};
            if (lineBreaks) *lineBreaks = true;
        } else if (c == ' ') {
        } else {
            blank = false;
            if (c == '&') {
                char32_t code;
                i += reference(p, to, i, &code);
                continue;
            }
            if (c == '<' || (c == quote)) throw Unsure{};
            if (c == ']' && !quote && to - i >= 3 && p[i + 1] == ']' && p[i + 2] == '>') throw Unsure{};
        }
        ++i;
    }
    return blank;
}

// Checks that [from, to) (relative to the token) is well-formed UTF-8 of XML characters.
void LeanXml::checkCharacters(qsizetype from, qsizetype to) const {
    const auto* p = reinterpret_cast<const unsigned char*>(m_buffer.constData() + m_pos);
    for (qsizetype i = from; i < to;) {
        const unsigned char c = p[i];
        if (c >= 0x80) {
            const int len = utf8Length(p + i, to - i);
            if (len == 0 || isNonCharacter(p + i, len)) throw Unsure{};
            i += len;
            continue;
        }
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') throw Unsure{};
        ++i;
    }
}

// Where `what` first stands at or after `from` (relative to the token), read on as far as it
// takes; Unsure where the part ends first.
qsizetype LeanXml::find(qsizetype from, QByteArrayView what) {
    for (;;) {
        const QByteArrayView have(m_buffer.constData() + m_pos, m_end - m_pos);
        const qsizetype at = have.indexOf(what, from);
        if (at >= 0) return at;
        from = std::max(from, have.size() - what.size() + 1);
        if (!more(have.size() + 1)) throw Unsure{};
    }
}

// Passes over the characters (checked) up to the first `end`, and stands on it. What it has
// passed over it lets go as it reads on, so that however long it is it is never held whole.
// Unsure where the part ends first.
void LeanXml::passOver(QByteArrayView end) {
    for (;;) {
        const QByteArrayView have(m_buffer.constData() + m_pos, m_end - m_pos);
        const qsizetype at = have.indexOf(end);
        if (at >= 0) {
            checkCharacters(0, at);
            m_pos += at;
            return;
        }
        // Whole characters, short of what may begin `end`.
        qsizetype cut = std::max<qsizetype>(0, std::min(m_checked - m_pos, have.size() - (end.size() - 1)));
        while (cut > 0 && cut < have.size() && (static_cast<unsigned char>(have[cut]) & 0xC0) == 0x80) --cut;
        checkCharacters(0, cut);
        m_pos += cut;
        if (!more(m_end - m_pos + 1)) throw Unsure{};
    }
}

// <!-- ... -->: the first "--" after its start ends it, and must be followed by '>'.
void LeanXml::comment() {
    m_pos += 4;
    passOver("--");
    if (!more(3) || m_buffer.constData()[m_pos + 2] != '>') throw Unsure{};
    m_pos += 3;
}

// <?target data?>: a name without a colon other than xml in any case, then "?>" or white space
// and the data up to the first "?>". A target with data is an XML name; one without is read as
// QXmlStreamReader reads an attribute's name.
void LeanXml::instruction() {
    qsizetype e = 2;
    for (;; ++e) {
        if (!more(e + 1) || e > 8 * kMaxNameUnits) throw Unsure{};
        const char c = m_buffer.constData()[m_pos + e];
        if (isSpace(c) || c == '?') break;
    }
    qsizetype colon, nameEnd;
    const bool withData = m_buffer.constData()[m_pos + e] != '?';
    if ((withData ? scanName<false>(2, &colon, &nameEnd) : scanName<true>(2, &colon, &nameEnd)) != e || colon >= 0) throw Unsure{};
    const QByteArrayView target(m_buffer.constData() + m_pos + 2, nameEnd - 2);
    if (target.compare(QByteArrayView("xml"), Qt::CaseInsensitive) == 0) throw Unsure{};
    if (m_buffer.constData()[m_pos + e] == '?') {
        if (!more(e + 2) || m_buffer.constData()[m_pos + e + 1] != '>') throw Unsure{};
        m_pos += e + 2;
        return;
    }
    m_pos += e;
    passOver("?>");
    m_pos += 2;
}

// <![CDATA[ ... ]]> inside the root: its characters as they stand, up to the first "]]>".
void LeanXml::cdata() {
    if (!more(9) || QByteArrayView(m_buffer.constData() + m_pos, 9) != "<![CDATA[" || m_tagStarts.empty()) throw Unsure{};
    const qsizetype end = find(9, "]]>");
    checkCharacters(9, end);
    m_text = QByteArrayView(m_buffer.constData() + m_pos + 9, end - 9);
    m_cdata = true;
    m_pos += end + 3;
}

// Where the tag at the token's start ends, looking from `from` on, outside quotes: its '>' or,
// for the XML declaration, the '?' of its "?>". Unsure where a '<' or the part's end comes first.
template <bool declaration>
inline qsizetype LeanXml::tagEnd(qsizetype from) {
    const qsizetype last = declaration ? 1 : 0;   // what the end takes after its first byte
    const char* p = m_buffer.constData() + m_pos;
    qsizetype n = m_end - m_pos;
    char quote = 0;
    for (qsizetype e = from;; ++e) {
        if (e + last >= n) {
            if (!more(e + last + 1)) throw Unsure{};
            p = m_buffer.constData() + m_pos;
            n = m_end - m_pos;
        }
        const char c = p[e];
        if (c == '<') throw Unsure{};
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (declaration ? c == '?' && p[e + 1] == '>' : c == '>') {
            return e;
        }
    }
}

// <?xml version="1.0" encoding="UTF-8" standalone="yes"?> at the start of the document, as
// QXmlStreamReader reads it: after the version, namespace declarations (in scope for the whole
// document) may stand among the others, and encoding and standalone may come more than once
// (the last holds), standalone after encoding.
void LeanXml::declaration() {
    const qsizetype end = tagEnd<true>(5);
    const char* d = m_buffer.constData() + m_pos;
    qsizetype i = 5;   // after "<?xml"
    auto space = [&] {
        const qsizetype from = i;
        while (i < end && isSpace(d[i])) ++i;
        return i > from;
    };
    // = "value" after a name: the value, raw.
    auto value = [&] {
        space();
        if (i >= end || d[i] != '=') throw Unsure{};
        ++i;
        space();
        return this->value(&i, end);
    };
    if (!space() || !QByteArrayView(d + i, end - i).startsWith("version")) throw Unsure{};
    i += 7;
    if (value() != "1.0") throw Unsure{};
    bool standalone = false;
    std::string encoding;
    for (;;) {
        const bool spaced = space();
        if (i == end) break;
        if (!spaced) throw Unsure{};
        QByteArrayView name, prefix, local;
        i = attributeName(i, &name, &prefix, &local);
        const QByteArrayView raw = value();
        if (same(name, "xmlns") || same(prefix, "xmlns")) {
            declareNamespace(name, local, raw, 0);
        } else if (same(name, "encoding")) {
            if (standalone) throw Unsure{};
            // Each an encoding's name as XML writes it, one that Qt knows.
            encoding = attributeText(raw);
            bool named = !encoding.empty() && ((encoding[0] >= 'A' && encoding[0] <= 'Z') || (encoding[0] >= 'a' && encoding[0] <= 'z'));
            for (const char c : encoding)
                named = named && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-');
            if (!named || !QStringDecoder(encoding.c_str()).isValid()) throw Unsure{};
        } else if (same(name, "standalone")) {
            standalone = true;
            const std::string v = attributeText(raw);
            if (v != "yes" && v != "no") throw Unsure{};
        } else {
            throw Unsure{};
        }
    }
    // Another encoding than UTF-8 (Qt's names for it, such as "utf8", included) is left alone.
    if (!encoding.empty() && QStringConverter::encodingForName(encoding.c_str()) != QStringConverter::Utf8) throw Unsure{};
    m_pos += end + 2;
}

// The quoted value at *at (relative to the token) in a tag that ends at `end`, checked, and *at
// after its closing quote. Raw tabs and line breaks are spaces in it, as QXmlStreamReader reads
// them (CR LF one space): written over it in the buffer, the value is what the view gives.
QByteArrayView LeanXml::value(qsizetype* at, qsizetype end) {
    char* const p = m_buffer.data() + m_pos;
    qsizetype i = *at;
    if (i >= end || (p[i] != '"' && p[i] != '\'')) throw Unsure{};
    const char q = p[i++];
    const qsizetype close = QByteArrayView(p, end).indexOf(q, i);
    if (close < 0) throw Unsure{};
    bool lineBreaks = false;
    checkText(i, close, q, &lineBreaks);
    *at = close + 1;
    qsizetype length = close - i;
    if (lineBreaks) {
        char* v = p + i;
        qsizetype out = 0;
        for (qsizetype k = 0; k < length; ++k) {
            char c = v[k];
            if (c == '\r' && k + 1 < length && v[k + 1] == '\n') ++k;
            if (c == '\r' || c == '\n' || c == '\t') c = ' ';
            v[out++] = c;
        }
        length = out;
    }
    return QByteArrayView(p + i, length);
}

// A namespace declaration (xmlns="…" or xmlns:prefix="…", `raw` its value) at `depth`, as
// QXmlStreamReader holds it: no prefix for nothing, none bound to the XML namespaces but xml to
// its own. The same prefix may be declared twice on an element; the last declaration holds.
// Returns the namespace.
std::string LeanXml::declareNamespace(QByteArrayView name, QByteArrayView local, QByteArrayView raw, int depth) {
    std::string uri = attributeText(raw);
    const bool xmlUri = uri == "http://www.w3.org/XML/1998/namespace";
    const bool xmlnsUri = uri == "http://www.w3.org/2000/xmlns/";
    if (same(name, "xmlns")) {
        if (xmlUri || xmlnsUri) throw Unsure{};
    } else {
        if (raw.isEmpty() || same(local, "xmlns") || xmlnsUri || same(local, "xml") != xmlUri) throw Unsure{};
        if (!xmlUri) pushPrefix(local, uri, depth);
    }
    return uri;
}

void LeanXml::startTag() {
    if (m_tagStarts.size() >= size_t(kMaxDepth)) throw Unsure{};
    const qsizetype e = tagEnd<false>(1);
    const char* const p = m_buffer.constData() + m_pos;
    qsizetype colon, qnameEnd;
    qsizetype i = scanName<false>(1, &colon, &qnameEnd);
    const QByteArrayView qname(p + 1, qnameEnd - 1);
    const QByteArrayView prefix = colon >= 0 ? QByteArrayView(p + 1, colon - 1) : QByteArrayView();
    bool empty = false;
    m_attributes.clear();
    bool prefixed = false;   // an attribute has a prefix
    const int depth = int(m_tagStarts.size()) + 1;
    const size_t prefixesBefore = m_prefixes.size();
    std::string defaultNamespace;
    bool defaultDeclared = false;
    try {
        for (;;) {
            const qsizetype from = i;
            while (i < e && isSpace(p[i])) ++i;
            if (i == e) break;
            if (p[i] == '/' && i + 1 == e) {
                empty = true;
                break;
            }
            if (i == from) throw Unsure{};
            QByteArrayView aName, aPrefix, aLocal;
            i = attributeName(i, &aName, &aPrefix, &aLocal);
            while (i < e && isSpace(p[i])) ++i;
            if (i >= e || p[i] != '=') throw Unsure{};
            ++i;
            while (i < e && isSpace(p[i])) ++i;
            const QByteArrayView raw = value(&i, e);
            if (same(aName, "xmlns") || same(aPrefix, "xmlns")) {
                // A namespace declaration: left out of the attributes.
                std::string uri = declareNamespace(aName, aLocal, raw, depth);
                if (same(aName, "xmlns")) {
                    defaultNamespace = std::move(uri);
                    defaultDeclared = true;
                }
                continue;
            }
            m_attributes.push_back({aLocal, raw, aPrefix});
            prefixed = prefixed || !aPrefix.isEmpty();
        }
        // Prefixes must be declared (on this element or around it).
        if (!prefix.isEmpty() && !namespaceOf(prefix)) throw Unsure{};
        const size_t n = m_attributes.size();
        if (prefixed || n > 8) {
            checkAttributeNames();
        } else {
            // The common element: a few attributes without prefixes.
            for (size_t a = 1; a < n; ++a)
                for (size_t b = 0; b < a; ++b)
                    if (same(m_attributes[a].local, m_attributes[b].local)) throw Unsure{};
        }
    } catch (const Unsure&) {
        dropPrefixes(prefixesBefore);
        throw;
    }
    // The declarations as QXmlStreamReader holds them, for an opening to read on from: the
    // default namespace and each prefix as last declared here.
    if (defaultDeclared || m_prefixes.size() > prefixesBefore) {
        std::string declarations;
        if (defaultDeclared) {
            declarations += " xmlns=\"";
            appendEscaped(&declarations, defaultNamespace);
            declarations += '"';
        }
        for (size_t k = prefixesBefore; k < m_prefixes.size(); ++k) {
            declarations += " xmlns:" + m_prefixes[k].name + "=\"";
            appendEscaped(&declarations, m_prefixes[k].uri);
            declarations += '"';
        }
        m_tagDeclarations.emplace_back(depth, std::move(declarations));
    }
    m_tagStarts.push_back(qsizetype(m_tagNames.size()));
    m_tagLocal.push_back(colon >= 0 ? int(colon) : 0);   // colon counts from '<', the name from 1
    m_tagNames.append(qname.data(), size_t(qname.size()));
    m_name = colon >= 0 ? qname.sliced(colon) : qname;
    m_pendingEnd = empty;
    m_pos += e + 1;
}

// Each attribute's prefix is declared, and no two attributes share their qualified name nor, both
// with a prefix, their namespace and local name (for attributes with prefixes, or many).
void LeanXml::checkAttributeNames() {
    const size_t n = m_attributes.size();
    m_attributeNamespaces.assign(n, nullptr);
    for (size_t k = 0; k < n; ++k) {
        const QByteArrayView prefix = m_attributes[k].prefix;
        if (prefix.isEmpty()) continue;
        m_attributeNamespaces[k] = namespaceOf(prefix);
        if (!m_attributeNamespaces[k]) throw Unsure{};
    }
    const auto qname = [&](size_t a) { return m_attributes[a].qualifiedName(); };
    const auto clash = [&](size_t a, size_t b) {
        const std::string* na = m_attributeNamespaces[a];
        const std::string* nb = m_attributeNamespaces[b];
        return same(qname(a), qname(b)) ||
               (na && nb && *na == *nb && same(m_attributes[a].local, m_attributes[b].local));
    };
    if (n <= 8) {
        for (size_t a = 1; a < n; ++a)
            for (size_t b = 0; b < a; ++b)
                if (clash(a, b)) throw Unsure{};
        return;
    }
    // Many attributes: sorted, so that a clash stands next to its like.
    std::vector<size_t>& order = m_attributeOrder;
    order.resize(n);
    for (size_t k = 0; k < n; ++k) order[k] = k;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return qname(a) < qname(b); });
    for (size_t k = 1; k < n; ++k)
        if (same(qname(order[k]), qname(order[k - 1]))) throw Unsure{};
    const auto key = [&](size_t a) {
        return std::pair(m_attributeNamespaces[a] ? std::string_view(*m_attributeNamespaces[a]) : std::string_view(),
                         std::string_view(m_attributes[a].local.data(), size_t(m_attributes[a].local.size())));
    };
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (!m_attributeNamespaces[a] || !m_attributeNamespaces[b]) return m_attributeNamespaces[a] < m_attributeNamespaces[b];
        return key(a) < key(b);
    });
    for (size_t k = 1; k < n; ++k)
        if (m_attributeNamespaces[order[k]] && m_attributeNamespaces[order[k - 1]] && key(order[k]) == key(order[k - 1]))
            throw Unsure{};
}

// A prefix declared at `depth`; declared there again, it is the one entry that changes, so that
// an element declaring one prefix many times holds it once.
void LeanXml::pushPrefix(QByteArrayView prefix, const std::string& uri, int depth) {
    std::vector<size_t>& entries = m_prefixIndex[std::string(prefix.data(), size_t(prefix.size()))];
    if (!entries.empty() && m_prefixes[entries.back()].depth == depth) {
        m_prefixes[entries.back()].uri = uri;
        return;
    }
    m_prefixes.push_back({std::string(prefix.data(), size_t(prefix.size())), uri, depth});
    entries.push_back(m_prefixes.size() - 1);
}

void LeanXml::dropPrefixes(size_t keep) {
    while (m_prefixes.size() > keep) {
        const auto it = m_prefixIndex.find(m_prefixes.back().name);
        it->second.pop_back();
        if (it->second.empty()) m_prefixIndex.erase(it);
        m_prefixes.pop_back();
    }
}

// The namespace a prefix stands for where the reading is; null where it is not declared.
const std::string* LeanXml::namespaceOf(QByteArrayView prefix) const {
    static const std::string xml = "http://www.w3.org/XML/1998/namespace";
    if (same(prefix, "xml")) return &xml;
    if (m_prefixes.size() <= kIndexedPrefixes) {
        for (auto it = m_prefixes.rbegin(); it != m_prefixes.rend(); ++it)
            if (same(QByteArrayView(it->name.data(), qsizetype(it->name.size())), prefix)) return &it->uri;
        return nullptr;
    }
    const auto it = m_prefixIndex.find(std::string(prefix.data(), size_t(prefix.size())));
    return it == m_prefixIndex.end() ? nullptr : &m_prefixes[it->second.back()].uri;
}

// The end tag of the element open last: its name as the start tag wrote it, then white space.
void LeanXml::endTag() {
    qsizetype e = 2;
    for (;; ++e) {
        if (e >= m_end - m_pos && !more(e + 1)) throw Unsure{};
        if (m_buffer.constData()[m_pos + e] == '>') break;
    }
    if (m_tagStarts.empty()) throw Unsure{};
    const QByteArrayView qname = QByteArrayView(m_tagNames.data(), qsizetype(m_tagNames.size())).sliced(m_tagStarts.back());
    const char* p = m_buffer.constData() + m_pos;
    qsizetype i = 2 + qname.size();
    if (e < i || !same(QByteArrayView(p + 2, qname.size()), qname) || (i < e && !isSpace(p[i]))) {
        // A name that QXmlStreamReader reads as another (see scanName).
        qsizetype colon, nameEnd;
        i = scanName<false>(2, &colon, &nameEnd);
        if (i > e || !same(QByteArrayView(p + 2, nameEnd - 2), qname)) throw Unsure{};
    }
    for (; i < e; ++i)
        if (!isSpace(p[i])) throw Unsure{};
    m_pos += e + 1;
    m_pendingEnd = true;   // the pop below is shared with <x/>
}

LeanXml::Token LeanXml::next() {
    for (;;) {
        if (m_pendingEnd) {
            m_pendingEnd = false;
            const qsizetype start = m_tagStarts.back();
            const QByteArrayView qname = QByteArrayView(m_tagNames.data(), qsizetype(m_tagNames.size())).sliced(start);
            m_endName.assign(qname.data() + m_tagLocal.back(), size_t(qname.size() - m_tagLocal.back()));
            m_name = QByteArrayView(m_endName.data(), qsizetype(m_endName.size()));
            const int depth = int(m_tagStarts.size());
            if (m_markValid && m_tagStarts.size() <= m_markDepth) {
                // An element open at the mark ends: the mark holds the first such, the end
                // token right after it (a restart reads that end again); any more undo it.
                if (m_tagStarts.size() == m_markDepth && !m_markEnds) {
                    m_markEnds = true;
                    m_markEnded = '<' + std::string(qname.data(), size_t(qname.size()));
                    if (!m_tagDeclarations.empty() && m_tagDeclarations.back().first == depth) m_markEnded += m_tagDeclarations.back().second;
                    m_markEnded += '>';
                } else {
                    m_markValid = false;
                }
            }
            if (!m_prefixes.empty() && m_prefixes.back().depth >= depth) {
                size_t keep = m_prefixes.size();
                while (keep > 0 && m_prefixes[keep - 1].depth >= depth) --keep;
                dropPrefixes(keep);
            }
            m_tagNames.resize(size_t(start));
            m_tagStarts.pop_back();
            m_tagLocal.pop_back();
            if (!m_tagDeclarations.empty() && m_tagDeclarations.back().first >= depth) m_tagDeclarations.pop_back();
            if (m_tagStarts.empty()) m_rootDone = true;
            return EndElement;
        }
        if (!more(1)) {
            if (!m_rootDone) throw Unsure{};   // an empty document, or one cut short
            return EndDocument;
        }
        if (!m_started) {
            m_started = true;
            if (more(3) && QByteArrayView(m_buffer.constData() + m_pos, 3) == "\xEF\xBB\xBF") m_pos += 3;
            if (more(6) && QByteArrayView(m_buffer.constData() + m_pos, 5) == "<?xml" &&
                isSpace(m_buffer.constData()[m_pos + 5]))
                declaration();
            m_declarationEnd = m_base + m_pos;   // with the byte-order mark
            continue;
        }
        const char* p = m_buffer.constData() + m_pos;
        if (p[0] == '<') {
            if (!more(2)) throw Unsure{};
            const char c = m_buffer.constData()[m_pos + 1];
            if (c == '/') {
                endTag();
                continue;   // the end is given out above
            }
            if (c == '?') {
                instruction();
                continue;
            }
            if (c == '!') {
                if (!more(4)) throw Unsure{};
                if (m_buffer.constData()[m_pos + 2] != '-') {
                    cdata();
                    return Characters;
                }
                if (m_buffer.constData()[m_pos + 3] != '-') throw Unsure{};
                comment();
                continue;
            }
            if (m_rootDone) throw Unsure{};
            startTag();
            return StartElement;
        }
        // Text, up to the next '<'.
        qsizetype searched = 0, lt = -1;
        for (;;) {
            const void* hit = std::memchr(m_buffer.constData() + m_pos + searched, '<', size_t(m_end - m_pos - searched));
            if (hit) {
                lt = static_cast<const char*>(hit) - (m_buffer.constData() + m_pos);
                break;
            }
            searched = m_end - m_pos;
            if (!more(searched + 1)) break;
        }
        const qsizetype len = lt >= 0 ? lt : m_end - m_pos;
        const bool blank = checkText(0, len, 0);
        if (m_tagStarts.empty()) {
            // Outside the root only white space may stand.
            if (!blank) throw Unsure{};
            m_pos += len;
            continue;
        }
        m_text = QByteArrayView(m_buffer.constData() + m_pos, len);
        m_cdata = false;
        m_pos += len;
        return Characters;
    }
}

void LeanXml::decodeAttribute(QByteArrayView raw, std::string* out) { decode(raw.data(), raw.size(), out); }

void LeanXml::appendText(std::string* out) const {
    if (m_cdata) appendLines(m_text, out);   // no references in it, only line breaks to read
    else decode(m_text.data(), m_text.size(), out);
}

void LeanXml::skipElement() {
    for (int depth = 1; depth > 0;) {
        switch (next()) {
        case StartElement: ++depth; break;
        case EndElement: --depth; break;
        case Characters: break;
        case EndDocument: throw Unsure{};
        }
    }
}

bool LeanXml::restart(Restart* out) const {
    if (!m_markValid) return false;
    out->offset = m_markOffset;
    out->declarationEnd = m_declarationEnd;
    out->tags.clear();
    out->startTags = int(m_markDepth);
    out->rootEnded = m_markDepth == 0;
    out->atEnd = m_eof && !m_failed && m_markOffset == m_base + m_end;
    if (out->rootEnded) {
        out->tags = "<x/>";
        out->startTags = 1;
        return true;
    }
    const QByteArrayView names(m_tagNames.data(), qsizetype(m_tagNames.size()));
    auto declarations = m_tagDeclarations.begin();
    for (size_t i = 0; i < std::min(m_markDepth, m_tagStarts.size()); ++i) {
        const qsizetype start = m_tagStarts[i];
        const qsizetype end = i + 1 < m_tagStarts.size() ? m_tagStarts[i + 1] : names.size();
        out->tags += '<';
        out->tags += names.sliced(start, end - start);
        if (declarations != m_tagDeclarations.end() && declarations->first == int(i) + 1) {
            out->tags += QByteArrayView(declarations->second.data(), qsizetype(declarations->second.size()));
            ++declarations;
        }
        out->tags += '>';
    }
    if (m_markEnds) out->tags += QByteArrayView(m_markEnded.data(), qsizetype(m_markEnded.size()));
    return true;
}

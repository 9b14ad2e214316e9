#include "core/leanxml.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr qsizetype kChunk = 64 * 1024;   // a multiple of QXmlStreamReader's 8 KB
// More namespace prefixes in scope than a spreadsheet program declares are left to the full
// reader, and so are elements with very many attributes.
constexpr size_t kMaxPrefixes = 64;
constexpr size_t kMaxAttributes = 64;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// 1: may start a name, 2: may stand in one.
constexpr auto kNameChars = [] {
    std::array<quint8, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        t[size_t(c)] = quint8((start ? 1 : 0) | (start || (c >= '0' && c <= '9') || c == '.' || c == '-' ? 2 : 0));
    }
    return t;
}();
bool isNameStart(char c) { return kNameChars[static_cast<unsigned char>(c)] & 1; }
bool isNameChar(char c) { return kNameChars[static_cast<unsigned char>(c)] & 2; }

// Whether a character may stand in an XML document.
bool isXmlChar(char32_t u) {
    return u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD) ||
           (u >= 0x10000 && u <= 0x10FFFF);
}

// The length of the well-formed UTF-8 sequence of an XML character at p[0] (a byte of 0x80 or
// more), 0 when it is none.
int utf8Length(const unsigned char* p, qsizetype left) {
    const unsigned char b = p[0];
    auto cont = [&](int i) { return i < left && (p[i] & 0xC0) == 0x80; };
    if (b >= 0xC2 && b <= 0xDF) return cont(1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        if (b == 0xE0 && p[1] < 0xA0) return 0;   // overlong
        if (b == 0xED && p[1] >= 0xA0) return 0;  // a surrogate
        if (b == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF)) return 0;   // U+FFFE, U+FFFF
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
        for (; j < n && j - digits < 10; ++j) {
            const char c = p[j];
            int d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else break;
            v = v * (hex ? 16 : 10) + quint64(d);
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

// Text with its references resolved; a raw carriage return (which XML turns into a line feed)
// is left to the full reader.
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
            throw LeanXml::Unsure{};
        } else {
            ++i;
        }
    }
    out->append(p + run, size_t(n - run));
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
// gives such a part up before it has read anything that QXmlStreamReader would not.
void LeanXml::checkEncoding() {
    const auto* p = reinterpret_cast<const unsigned char*>(m_buffer.constData());
    qsizetype i = m_checked;
    while (i < m_end) {
        if (p[i] < 0x80) {
            // Eight ASCII bytes at a time.
            quint64 word;
            while (i + 8 <= m_end && (std::memcpy(&word, p + i, 8), (word & 0x8080808080808080ull) == 0)) i += 8;
            while (i < m_end && p[i] < 0x80) ++i;
            continue;
        }
        const qsizetype left = m_end - i;
        const int len = utf8Length(p + i, left);
        if (len == 0) {
            // A character cut by the end of the piece waits for the next one.
            const int want = p[i] >= 0xF0 ? 4 : p[i] >= 0xE0 ? 3 : 2;
            if ((!m_eof || m_failed) && left < want) break;
            throw Unsure{};
        }
        i += len;
    }
    m_checked = i;
}

// The end of the name at `at` (relative to the token); *colon where its prefix ends, or -1.
qsizetype LeanXml::scanName(qsizetype at, qsizetype* colon) {
    const char* p = m_buffer.constData() + m_pos;
    const qsizetype n = m_end - m_pos;
    *colon = -1;
    if (at >= n || !isNameStart(p[at])) throw Unsure{};
    qsizetype i = at + 1;
    for (; i < n; ++i) {
        if (isNameChar(p[i])) continue;
        if (p[i] != ':') break;
        if (*colon >= 0 || i + 1 >= n || !isNameStart(p[i + 1])) throw Unsure{};
        *colon = i;
    }
    return i;
}

// Checks the characters of [from, to) (relative to the token): well-formed UTF-8 of XML
// characters and known references. In an attribute value (`quote` its quote) a raw tab or line
// break is left to the full reader, and in text "]]>" is an error. Returns whether all of it is
// white space.
bool LeanXml::checkText(qsizetype from, qsizetype to, char quote) const {
    const char* p = m_buffer.constData() + m_pos;
    bool blank = true;
    for (qsizetype i = from; i < to;) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (c >= 0x80) {
            const int len = utf8Length(reinterpret_cast<const unsigned char*>(p + i), to - i);
            if (len == 0) throw Unsure{};
            blank = false;
            i += len;
            continue;
        }
        if (c < 0x20) {
            if (quote || (c != '\t' && c != '\n' && c != '\r')) throw Unsure{};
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

// Checks that [from, to) (relative to the token) is well-formed UTF-8 of XML characters; a
// raw line break only where `lineBreaks` (a CR in kept text is left to the full reader).
void LeanXml::checkCharacters(qsizetype from, qsizetype to, bool lineBreaks) const {
    const auto* p = reinterpret_cast<const unsigned char*>(m_buffer.constData() + m_pos);
    for (qsizetype i = from; i < to;) {
        const unsigned char c = p[i];
        if (c >= 0x80) {
            const int len = utf8Length(p + i, to - i);
            if (len == 0) throw Unsure{};
            i += len;
            continue;
        }
        if (c < 0x20 && c != '\t' && c != '\n' && !(c == '\r' && lineBreaks)) throw Unsure{};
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
            checkCharacters(0, at, true);
            m_pos += at;
            return;
        }
        // Whole characters, short of what may begin `end`.
        qsizetype cut = std::max<qsizetype>(0, std::min(m_checked - m_pos, have.size() - (end.size() - 1)));
        while (cut > 0 && cut < have.size() && (static_cast<unsigned char>(have[cut]) & 0xC0) == 0x80) --cut;
        checkCharacters(0, cut, true);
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

// <?target data?>: an ASCII name other than xml in any case, then "?>" or a space, a line
// break and the data up to the first "?>". Anything else (a tab, a colon after the target,
// other characters) is left to the full reader.
void LeanXml::instruction() {
    if (!more(3) || !isNameStart(m_buffer.constData()[m_pos + 2])) throw Unsure{};
    qsizetype i = 3;
    for (;; ++i) {
        if (!more(i + 1)) throw Unsure{};
        if (!isNameChar(m_buffer.constData()[m_pos + i])) break;
    }
    const QByteArrayView target(m_buffer.constData() + m_pos + 2, i - 2);
    if (target.compare(QByteArrayView("xml"), Qt::CaseInsensitive) == 0) throw Unsure{};
    const char after = m_buffer.constData()[m_pos + i];
    if (after == '?') {
        if (!more(i + 2) || m_buffer.constData()[m_pos + i + 1] != '>') throw Unsure{};
        m_pos += i + 2;
        return;
    }
    if (after != ' ' && after != '\n' && after != '\r') throw Unsure{};
    m_pos += i;
    passOver("?>");
    m_pos += 2;
}

// <![CDATA[ ... ]]> inside the root: its characters as they stand, up to the first "]]>".
void LeanXml::cdata() {
    if (!more(9) || QByteArrayView(m_buffer.constData() + m_pos, 9) != "<![CDATA[" || m_tagStarts.empty()) throw Unsure{};
    const qsizetype end = find(9, "]]>");
    checkCharacters(9, end, false);
    m_text = QByteArrayView(m_buffer.constData() + m_pos + 9, end - 9);
    m_cdata = true;
    m_pos += end + 3;
}

bool LeanXml::declared(QByteArrayView prefix) const {
    if (prefix == "xml") return true;
    for (auto it = m_prefixes.rbegin(); it != m_prefixes.rend(); ++it)
        if (same(QByteArrayView(it->first), prefix)) return true;
    return false;
}

// <?xml version="1.0" encoding="UTF-8" standalone="yes"?> at the start of the document.
void LeanXml::declaration() {
    qsizetype end = 0;
    for (;;) {
        const QByteArrayView have(m_buffer.constData() + m_pos, m_end - m_pos);
        end = have.indexOf("?>");
        if (end >= 0) break;
        if (have.size() > 512 || !more(have.size() + 1)) throw Unsure{};
    }
    const QByteArrayView d(m_buffer.constData() + m_pos, end);
    qsizetype i = 5;   // after "<?xml"
    auto space = [&] {
        const qsizetype from = i;
        while (i < d.size() && isSpace(d[i])) ++i;
        return i > from;
    };
    auto pseudo = [&](const char* name, std::initializer_list<const char*> values, bool caseless) {
        const qsizetype at = i;
        if (!space() || !d.sliced(i).startsWith(QByteArrayView(name))) {
            i = at;
            return false;
        }
        i += qsizetype(std::strlen(name));
        space();
        if (i >= d.size() || d[i] != '=') throw Unsure{};
        ++i;
        space();
        if (i >= d.size() || (d[i] != '"' && d[i] != '\'')) throw Unsure{};
        const char q = d[i++];
        const qsizetype close = d.indexOf(q, i);
        if (close < 0) throw Unsure{};
        const QByteArrayView v = d.sliced(i, close - i);
        bool known = false;
        for (const char* value : values)
            known = known || (caseless ? v.compare(QByteArrayView(value), Qt::CaseInsensitive) == 0 : v == value);
        if (!known) throw Unsure{};
        i = close + 1;
        return true;
    };
    if (!pseudo("version", {"1.0"}, false)) throw Unsure{};
    pseudo("encoding", {"UTF-8"}, true);
    pseudo("standalone", {"yes", "no"}, false);
    space();
    if (i != d.size()) throw Unsure{};
    m_pos += end + 2;
}

void LeanXml::startTag() {
    // The whole tag: up to its '>' outside quotes.
    qsizetype e = 1;
    char quote = 0;
    for (;; ++e) {
        if (e >= m_end - m_pos && !more(e + 1)) throw Unsure{};
        const char c = m_buffer.constData()[m_pos + e];
        if (c == '<') throw Unsure{};
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            break;
        }
    }
    const char* p = m_buffer.constData() + m_pos;
    qsizetype colon;
    qsizetype i = scanName(1, &colon);
    const QByteArrayView qname(p + 1, i - 1);
    const QByteArrayView prefix = colon >= 0 ? QByteArrayView(p + 1, colon - 1) : QByteArrayView();
    bool empty = false;
    m_attributes.clear();
    m_attributePrefixes.clear();
    const int depth = int(m_tagStarts.size()) + 1;
    const size_t prefixesBefore = m_prefixes.size();
    m_declaredHere.clear();
    m_declarationsHere.clear();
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
            const qsizetype attributeStart = i;
            qsizetype aColon;
            const qsizetype nameEnd = scanName(i, &aColon);
            const QByteArrayView aName(p + i, nameEnd - i);
            const QByteArrayView aPrefix = aColon >= 0 ? QByteArrayView(p + i, aColon - i) : QByteArrayView();
            const QByteArrayView aLocal = aColon >= 0 ? QByteArrayView(p + aColon + 1, nameEnd - aColon - 1) : aName;
            i = nameEnd;
            while (i < e && isSpace(p[i])) ++i;
            if (i >= e || p[i] != '=') throw Unsure{};
            ++i;
            while (i < e && isSpace(p[i])) ++i;
            if (i >= e || (p[i] != '"' && p[i] != '\'')) throw Unsure{};
            const char q = p[i++];
            const qsizetype close = QByteArrayView(p, e).indexOf(q, i);
            if (close < 0) throw Unsure{};
            checkText(i, close, q);
            const QByteArrayView raw(p + i, close - i);
            i = close + 1;
            if (same(aName, "xmlns") || same(aPrefix, "xmlns")) {
                // A namespace declaration: left out of the attributes.
                const QByteArrayView declaredPrefix = same(aName, "xmlns") ? QByteArrayView("") : aLocal;
                if (raw == "http://www.w3.org/XML/1998/namespace" || raw == "http://www.w3.org/2000/xmlns/") throw Unsure{};
                if (!declaredPrefix.isEmpty() &&
                    (raw.isEmpty() || raw.contains('&') || declaredPrefix == "xml" || declaredPrefix == "xmlns"))
                    throw Unsure{};
                for (const QByteArrayView& other : m_declaredHere)
                    if (other == declaredPrefix) throw Unsure{};
                m_declaredHere.push_back(declaredPrefix);
                // As written, its white space as spaces (a line break would count as a line).
                m_declarationsHere.push_back(' ');
                for (qsizetype k = attributeStart; k < i; ++k) m_declarationsHere.push_back(isSpace(p[k]) ? ' ' : p[k]);
                if (!declaredPrefix.isEmpty()) {
                    if (m_prefixes.size() >= kMaxPrefixes) throw Unsure{};
                    m_prefixes.emplace_back(declaredPrefix.toByteArray(), depth);
                }
                continue;
            }
            if (m_attributes.size() >= kMaxAttributes) throw Unsure{};
            for (const Attribute& other : m_attributes)
                if (same(other.local, aLocal)) throw Unsure{};
            m_attributes.push_back({aLocal, raw});
            m_attributePrefixes.push_back(aPrefix);
        }
        // Prefixes must be declared (on this element or around it).
        if (!prefix.isEmpty() && (prefix == "xml" || !declared(prefix))) throw Unsure{};
        for (const QByteArrayView& aPrefix : m_attributePrefixes)
            if (!aPrefix.isEmpty() && !declared(aPrefix)) throw Unsure{};
    } catch (const Unsure&) {
        m_prefixes.resize(prefixesBefore, {});
        throw;
    }
    m_tagStarts.push_back(qsizetype(m_tagNames.size()));
    if (!m_declarationsHere.empty()) m_tagDeclarations.emplace_back(depth, m_declarationsHere);
    m_tagLocal.push_back(colon >= 0 ? int(colon) : 0);   // colon counts from '<', the name from 1
    m_tagNames.append(qname.data(), size_t(qname.size()));
    m_name = colon >= 0 ? qname.sliced(colon) : qname;
    m_pendingEnd = empty;
    m_pos += e + 1;
}

void LeanXml::endTag() {
    qsizetype e = 2;
    for (;; ++e) {
        if (e >= m_end - m_pos && !more(e + 1)) throw Unsure{};
        if (m_buffer.constData()[m_pos + e] == '>') break;
    }
    const char* p = m_buffer.constData() + m_pos;
    qsizetype colon;
    qsizetype i = scanName(2, &colon);
    const QByteArrayView qname(p + 2, i - 2);
    while (i < e && isSpace(p[i])) ++i;
    if (i != e || m_tagStarts.empty()) throw Unsure{};
    const qsizetype start = m_tagStarts.back();
    if (!same(QByteArrayView(m_tagNames.data(), qsizetype(m_tagNames.size())).sliced(start), qname)) throw Unsure{};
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
            while (!m_prefixes.empty() && m_prefixes.back().second >= depth) m_prefixes.pop_back();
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
    if (m_cdata) out->append(m_text.data(), size_t(m_text.size()));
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

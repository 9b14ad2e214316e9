#pragma once
// A pull reader for the plain XML that spreadsheet programs write, many times faster than
// QXmlStreamReader on a sheet of millions of small cells: UTF-8 bytes, elements, attributes,
// text, the five predefined entities and character references, namespace prefixes.
//
// Comments and processing instructions are passed over (as QXmlStreamReader's readers pass
// them over), a CDATA section is text. Line breaks and an attribute's tabs and line breaks are
// read as XML reads them.
//
// It takes what QXmlStreamReader (Qt 6.4) takes in a part in UTF-8 without a document type, its
// leniencies included (the characters of an attribute's name, a namespace declared twice on one
// element, a name of 4,098 characters read as its first), and holds the rest to the rules at
// least as strictly. A DOCTYPE, another encoding and anything malformed throw LeanXml::Unsure,
// after which the caller reads on with QXmlStreamReader: that reader names the fault. It need
// not read the part again from its start: the caller marks the places between tokens where it
// can say all it holds of the reading (mark()), and restart() makes of the last such place a
// document QXmlStreamReader reads on as it would have read on within the whole part. A failed
// read of the device throws LeanXml::DeviceFailed.
#include <QByteArray>
#include <QByteArrayView>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

class QIODevice;

// Whether a name read is the one given (a literal).
template <size_t N>
inline bool same(QByteArrayView a, const char (&literal)[N]) {
    return a.size() == qsizetype(N - 1) && std::memcmp(a.data(), literal, N - 1) == 0;
}
inline bool same(QByteArrayView a, QByteArrayView b) {
    return a.size() == b.size() && (a.isEmpty() || std::memcmp(a.data(), b.data(), size_t(a.size())) == 0);
}

class LeanXml {
public:
    struct Unsure {};
    struct DeviceFailed {};
    enum Token { StartElement, EndElement, Characters, EndDocument };
    struct Attribute {
        QByteArrayView local;
        QByteArrayView raw;   // as written between the quotes, its tabs and line breaks spaces
        QByteArrayView prefix;
        QByteArrayView qualifiedName() const {
            return prefix.isEmpty() ? local : QByteArrayView(prefix.data(), local.data() + local.size() - prefix.data());
        }
    };

    // The most elements open at once that a part may have: deeper nesting is refused (the
    // caller's full reading refuses it at the same element), as nothing a spreadsheet program
    // writes comes near it and either reader would hold every level.
    static constexpr int kMaxDepth = 1000;

    explicit LeanXml(QIODevice* device);

    Token next();
    // The local name (without its prefix) of the element that starts or ends.
    QByteArrayView name() const { return m_name; }
    // The attributes of the element that starts, namespace declarations left out.
    const std::vector<Attribute>& attributes() const { return m_attributes; }
    // The raw value of the first attribute of this local name; null when there is none.
    template <size_t N>
    QByteArrayView attribute(const char (&local)[N]) const {
        for (const Attribute& a : m_attributes)
            if (same(a.local, local)) return a.raw;
        return {};
    }
    // The raw value of the last attribute of this local name; null when there is none.
    template <size_t N>
    QByteArrayView lastAttribute(const char (&local)[N]) const {
        for (auto it = m_attributes.rbegin(); it != m_attributes.rend(); ++it)
            if (same(it->local, local)) return it->raw;
        return {};
    }
    // A raw attribute value with its references resolved, appended to *out (UTF-8).
    static void decodeAttribute(QByteArrayView raw, std::string* out);
    // The text of the Characters token, its references resolved, appended to *out (UTF-8).
    // A CDATA section's text is taken as it stands.
    void appendText(std::string* out) const;
    // Reads on to the end of the element that has just started.
    void skipElement();

    // The caller's reading stands between tokens here, and the caller keeps what it holds of
    // the reading here, to go on from with QXmlStreamReader.
    void mark() {
        m_markOffset = m_base + m_pos;
        m_markDepth = m_tagStarts.size();
        // Not before the root (a declaration might follow), nor where an empty element owes its end.
        m_markValid = m_started && !m_pendingEnd && (m_markDepth > 0 || m_rootDone);
        m_markEnds = false;
    }
    // Where the reading may go on from after Unsure (the last mark): the bytes of the part
    // before `offset` are left out, and an opening stands in for what QXmlStreamReader needs of
    // them to read the rest as within the whole part: the XML declaration as written (the part's
    // first `declarationEnd` bytes) and `tags`, the start tags of the elements open there with
    // their namespace declarations (a stand-in root once the root has ended). The caller pads
    // the opening so that the rest keeps its place in QXmlStreamReader's 8 KB pieces, and turns
    // its line breaks into spaces. `startTags` is how many start elements `tags` gives,
    // `rootEnded` whether it also gives an end. False when the last mark is no such place.
    struct Restart {
        qint64 offset = 0;
        qint64 declarationEnd = 0;   // the byte-order mark and XML declaration, to copy
        QByteArray tags;             // the opening after the declaration, unpadded
        int startTags = 0;
        bool rootEnded = false;
        bool atEnd = false;   // nothing of the part follows the place
    };
    bool restart(Restart* out) const;
    // Whether the device has failed in what the reader read ahead, after the tokens given.
    bool deviceFailed() const { return m_failed; }

private:
    bool more(qsizetype need);
    void checkEncoding();
    template <bool declaration>
    qsizetype tagEnd(qsizetype from);
    void startTag();
    void endTag();
    void declaration();
    template <bool attribute>
    qsizetype scanName(qsizetype at, qsizetype* colon, qsizetype* nameEnd) const;
    template <bool attribute>
    qsizetype scanOtherName(qsizetype at, qsizetype* colon, qsizetype* nameEnd) const;
    qsizetype attributeName(qsizetype at, QByteArrayView* name, QByteArrayView* prefix, QByteArrayView* local) const;
    bool checkText(qsizetype from, qsizetype to, char quote, bool* lineBreaks = nullptr) const;
    void checkCharacters(qsizetype from, qsizetype to) const;
    qsizetype find(qsizetype from, QByteArrayView what);
    void passOver(QByteArrayView end);
    void comment();
    void instruction();
    void cdata();
    QByteArrayView value(qsizetype* at, qsizetype end);
    std::string declareNamespace(QByteArrayView name, QByteArrayView local, QByteArrayView raw, int depth);
    void checkAttributeNames();
    void pushPrefix(QByteArrayView prefix, const std::string& uri, int depth);
    void dropPrefixes(size_t keep);
    const std::string* namespaceOf(QByteArrayView prefix) const;

    QIODevice* m_device;
    QByteArray m_buffer;
    qint64 m_base = 0;   // the place in the part of the buffer's first byte
    qsizetype m_pos = 0, m_end = 0;
    qsizetype m_checked = 0;   // the bytes before it are whole UTF-8 characters
    bool m_eof = false;
    bool m_failed = false;     // the device failed where m_eof was set
    bool m_started = false;     // past the first token of the document
    bool m_rootDone = false;    // the root element has ended
    bool m_pendingEnd = false;  // an empty element <x/> owes its end
    QByteArrayView m_name;
    QByteArrayView m_text;
    bool m_cdata = false;   // the text is a CDATA section's
    std::vector<Attribute> m_attributes;
    // The open elements' qualified names, one after another, and where each starts.
    std::string m_tagNames;
    std::vector<qsizetype> m_tagStarts;
    std::vector<int> m_tagLocal;   // the offset of the local name in each
    // The namespace declarations of the open elements that have any, as written, and the depth
    // of each.
    std::vector<std::pair<int, std::string>> m_tagDeclarations;
    qint64 m_declarationEnd = 0;
    // The last mark: its place in the part and depth, and whether it still holds.
    qint64 m_markOffset = 0;
    size_t m_markDepth = 0;
    bool m_markValid = false;
    bool m_markEnds = false;   // an element open at the mark has ended, its start tag:
    std::string m_markEnded;
    // The namespace prefixes in scope, each with its namespace and the depth that declared it,
    // and where each prefix stands in them (innermost last).
    struct Prefix {
        std::string name, uri;
        int depth;
    };
    std::vector<Prefix> m_prefixes;
    std::unordered_map<std::string, std::vector<size_t>> m_prefixIndex;
    // The namespace of each attribute of the element that starts.
    std::vector<const std::string*> m_attributeNamespaces;
    std::vector<size_t> m_attributeOrder;
    std::string m_endName;   // the name an ending element is seen by (it left the stack)
};

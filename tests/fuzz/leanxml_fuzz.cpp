// The lean XML reader against QXmlStreamReader, token by token: what QXmlStreamReader reads
// without a fault (in UTF-8, without a document type) the lean reader reads to the end, with
// the same elements, attributes and text; and what the lean reader reads to the end,
// QXmlStreamReader reads the same way.
#include "core/leanxml.h"
#include "core/workbook_p.h"

#include <QBuffer>
#include <QStringConverter>
#include <QXmlStreamReader>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

QString escaped(const QString& s) {
    QString out;
    for (const QChar c : s) out += c.unicode() < 0x20 || c == u'|' || c == u'\\' ? QStringLiteral("\\%1").arg(c.unicode(), 2, 16, QChar(u'0')) : QString(c);
    return out;
}

// The document's tokens, one line each; the text between two other tokens is one token.
struct Reading {
    QString tokens, text;
    bool ok = false;
    // What the workbook's reading refuses: a document type, another encoding, a misread name,
    // nesting too deep.
    bool outside = false;
    void flush() {
        if (!text.isEmpty()) tokens += QStringLiteral("T|%1\n").arg(escaped(text));
        text.clear();
    }
};

// The input as a device, read in pieces as a part is.
struct Input : QBuffer {
    explicit Input(const QByteArray& in) {
        setData(in);
        open(QIODevice::ReadOnly);
    }
};

Reading readFully(const QByteArray& in) {
    Reading r;
    Input buffer(in);
    QXmlStreamReader x(&buffer);
    int depth = 0;
    while (!x.atEnd()) {
        switch (x.readNext()) {
        case QXmlStreamReader::StartDocument: {
            const QString encoding = x.documentEncoding().toString();
            if (!encoding.isEmpty() && QStringConverter::encodingForName(encoding.toLatin1().constData()) != QStringConverter::Utf8)
                r.outside = true;
            break;
        }
        case QXmlStreamReader::DTD: r.outside = true; break;
        case QXmlStreamReader::ProcessingInstruction:
            if (!x.processingInstructionTarget().isValidUtf16()) r.outside = true;
            break;
        case QXmlStreamReader::StartElement: {
            // A name that QXmlStreamReader misreads (of 4,098 characters, with a prefix or its
            // first character beyond 16 bits) the workbook's reading refuses.
            if (!WorkbookReaders::namedAsWritten(x)) r.outside = true;
            if (++depth > LeanXml::kMaxDepth) r.outside = true;
            r.flush();
            r.tokens += QStringLiteral("S|%1").arg(escaped(x.name().toString()));
            for (const auto& a : x.attributes()) r.tokens += QStringLiteral("|%1=%2").arg(escaped(a.name().toString()), escaped(a.value().toString()));
            r.tokens += u'\n';
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            r.flush();
            r.tokens += QStringLiteral("E|%1\n").arg(escaped(x.name().toString()));
            break;
        case QXmlStreamReader::Characters: r.text += x.text(); break;
        default: break;
        }
    }
    r.flush();
    r.ok = !x.hasError();
    return r;
}

// As the reader's callers make text of what it gives (a byte-order mark at the start is a character).
QString text(const std::string& s) {
    const QByteArrayView b(s.data(), qsizetype(s.size()));
    if (b.startsWith("\xEF\xBB\xBF")) return QChar(0xFEFF) + QString::fromUtf8(b.sliced(3));
    return QString::fromUtf8(b);
}

Reading readLeanly(const QByteArray& in) {
    Reading r;
    Input buffer(in);
    LeanXml x(&buffer);
    try {
        for (;;) {
            const LeanXml::Token token = x.next();
            if (token == LeanXml::EndDocument) break;
            std::string s;
            switch (token) {
            case LeanXml::StartElement:
                r.flush();
                r.tokens += QStringLiteral("S|%1").arg(escaped(text(std::string(x.name().data(), size_t(x.name().size())))));
                for (const LeanXml::Attribute& a : x.attributes()) {
                    s.clear();
                    LeanXml::decodeAttribute(a.raw, &s);
                    r.tokens += QStringLiteral("|%1=%2").arg(escaped(text(std::string(a.local.data(), size_t(a.local.size())))), escaped(text(s)));
                }
                r.tokens += u'\n';
                break;
            case LeanXml::EndElement:
                r.flush();
                r.tokens += QStringLiteral("E|%1\n").arg(escaped(text(std::string(x.name().data(), size_t(x.name().size())))));
                break;
            case LeanXml::Characters:
                x.appendText(&s);
                r.text += text(s);
                break;
            case LeanXml::EndDocument: break;
            }
        }
        r.flush();
        r.ok = true;
    } catch (const LeanXml::Unsure&) {
    } catch (const LeanXml::DeviceFailed&) {
    }
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray in(reinterpret_cast<const char*>(data), qsizetype(size));
    // What QXmlStreamReader would read as UTF-16 or UTF-32 is no concern of the lean reader, nor is
    // a NUL byte, which no XML holds (QXmlStreamReader leaves some out without a word; the
    // workbook's device refuses them to it).
    if (in.startsWith("\xFF\xFE") || in.startsWith("\xFE\xFF") || in.contains('\0')) return 0;
    const Reading full = readFully(in);
    const Reading lean = readLeanly(in);
    const bool leanShould = full.ok && !full.outside;
    if ((lean.ok && !full.ok) || (leanShould && !lean.ok) || (lean.ok && lean.tokens != full.tokens)) {
        fprintf(stderr, "full (%s%s):\n%s\nlean (%s):\n%s\n", full.ok ? "read" : "fault", full.outside ? ", outside" : "",
                qPrintable(full.tokens), lean.ok ? "read" : "gave up", qPrintable(lean.tokens));
        abort();
    }
    return 0;
}

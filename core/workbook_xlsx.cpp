// The .xlsx reader: the zip through libzip, each XML part read as it is inflated (never whole
// in memory). The parts that hold the cells, the sheet and the shared strings, are read by the
// lean XML reader (core/leanxml.h); where it is not sure of a part, QXmlStreamReader reads on
// from its last mark and names the fault. The small parts (relationships, styles) are read
// through QXmlStreamReader. Parts are found through their relationships:
// _rels/.rels names the workbook, the workbook's own relationships name its first sheet, the
// shared strings and the styles. A part with a document type, in an encoding other than UTF-8
// or with a NUL byte is refused (see PartXmlReader and PartDevice).
#include "core/inputerror.h"
#include "core/leanxml.h"
#include "core/workbook_p.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QRegularExpression>
#include <QStringConverter>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <charconv>
#include <functional>
#include <memory>

namespace WorkbookReaders {

bool xlsxLeanReading = true;
int xlsxLeanFallbacks = 0;
int xlsxWholeRereads = 0;

namespace {

// The reason of a libzip error, in a few words.
QString zipReason(int code) {
    switch (code) {
    case ZIP_ER_NOZIP: return QStringLiteral("它不是zip压缩包");
    case ZIP_ER_INCONS: return QStringLiteral("压缩包的目录前后不一致");
    case ZIP_ER_CRC: return QStringLiteral("压缩的数据校验不对");
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA: return QStringLiteral("压缩的数据无法解压");
    case ZIP_ER_COMPNOTSUPP: return QStringLiteral("使用了无法识别的压缩方式");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return QStringLiteral("设有密码");
    case ZIP_ER_MULTIDISK: return QStringLiteral("它是分卷压缩包的一部分");
    case ZIP_ER_EOF: return QStringLiteral("文件不完整");
    case ZIP_ER_MEMORY: return QStringLiteral("内存不足");
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL: return QStringLiteral("读取文件出错");
    default: return QStringLiteral("压缩包已损坏");
    }
}

// A part of the package as a device: inflated as it is read, held to the largest a part may be.
class PartDevice : public QIODevice {
public:
    PartDevice(zip_file_t* f, zip_uint64_t size, zip_uint64_t max) : m_file(f), m_size(size), m_max(max) {
        open(QIODevice::ReadOnly);
    }
    ~PartDevice() override { zip_fclose(m_file); }
    bool isSequential() const override { return true; }
    bool tooLarge() const { return m_tooLarge; }
    int zipError() const { return m_zipError; }
    bool nul() const { return m_nul; }   // a piece held a NUL byte and was refused
    // A piece ran more than kMaxRun bytes past the last '<' and was refused: a start tag or a
    // text larger than any spreadsheet program writes (a cell holds 32,767 characters), which
    // either reader would hold whole.
    bool longRun() const { return m_longRun; }
    static constexpr qint64 kMaxRun = 1024 * 1024;
    zip_uint64_t done() const { return m_done; }
    zip_uint64_t partSize() const { return m_size; }
    // The part's first bytes, as far as it has been read: what QXmlStreamReader tells a part in
    // UTF-16 or UTF-32 by.
    QByteArrayView head() const { return {m_head, qsizetype(std::min<zip_uint64_t>(m_done, sizeof m_head))}; }

    // Inflates what the reading left of the part (a sheet's reading ends with its cells), held
    // to the same largest size: the zip library checks the part against its checksum only once
    // it has given the part's last byte. A part that failed before is left as it stands.
    void readToEnd() {
        if (m_tooLarge || m_zipError || m_nul || m_longRun) return;
        char rest[64 * 1024];
        for (;;) {
            const zip_int64_t n = zip_fread(m_file, rest, sizeof rest);
            if (n < 0) {
                m_zipError = std::max(1, zip_error_code_zip(zip_file_get_error(m_file)));
                return;
            }
            if (n == 0) return;
            m_done += zip_uint64_t(n);
            if (m_done > m_max) {
                m_tooLarge = true;
                return;
            }
        }
    }

protected:
    qint64 readData(char* data, qint64 max) override {
        if (m_tooLarge || m_zipError || m_nul || m_longRun) return -1;
        max = std::min<qint64>(max, kMaxRun);   // so that only a run from an earlier piece may pass the bound in it
        const zip_int64_t n = zip_fread(m_file, data, zip_uint64_t(max));
        if (n < 0) {
            m_zipError = std::max(1, zip_error_code_zip(zip_file_get_error(m_file)));
            return -1;
        }
        for (zip_uint64_t i = m_done; i < sizeof m_head && i - m_done < zip_uint64_t(n); ++i) m_head[i] = data[i - m_done];
        m_done += zip_uint64_t(n);
        if (m_done > m_max) {
            m_tooLarge = true;
            return -1;
        }
        // No XML holds a NUL byte, and QXmlStreamReader leaves some out without a word (one
        // after a ']' in text). The piece that holds one is refused, as QXmlStreamReader
        // refuses a piece that is not UTF-8.
        if (std::memchr(data, 0, size_t(n))) {
            m_nul = true;
            return -1;
        }
        // So is the piece where a tag or text runs past kMaxRun: no reader holds it then.
        if (runsLong(data, n)) {
            m_longRun = true;
            return -1;
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    // Whether the bytes since the last '<' run past kMaxRun within these.
    bool runsLong(const char* data, qint64 n) {
        const auto* first = static_cast<const char*>(std::memchr(data, '<', size_t(n)));
        if (!first) return (m_run += n) > kMaxRun;
        if (m_run + (first - data) > kMaxRun) return true;
        const char* last = data + n - 1;
        while (*last != '<') --last;
        m_run = data + n - 1 - last;
        return false;
    }

    zip_file_t* m_file;
    zip_uint64_t m_size, m_max, m_done = 0;
    qint64 m_run = 0;   // the bytes since the last '<'
    char m_head[4] = {};
    bool m_tooLarge = false;
    bool m_nul = false;
    bool m_longRun = false;
    int m_zipError = 0;
};

class XlsxPackage {
public:
    // Parts larger than `maxPartBytes` are refused rather than inflated.
    XlsxPackage(const QString& path, const QString& name, qint64 maxPartBytes)
        : m_name(name), m_maxPartBytes(zip_uint64_t(std::max<qint64>(0, maxPartBytes))) {
        int error = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
        if (!m_zip) throw InputError{damagedMessage(name, zipReason(error))};
    }
    ~XlsxPackage() { zip_discard(m_zip); }
    XlsxPackage(const XlsxPackage&) = delete;
    XlsxPackage& operator=(const XlsxPackage&) = delete;

    bool has(const QString& part) const { return locate(part) >= 0; }
    // Whether two names find the same part (names are found in any letter case).
    bool samePart(const QString& a, const QString& b) const {
        const zip_int64_t at = locate(a);
        return at >= 0 && at == locate(b);
    }

    // A part to read; null when the package has no such part.
    std::unique_ptr<PartDevice> open(const QString& part) const {
        const QByteArray entry = part.toUtf8();
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(m_zip, entry.constData(), ZIP_FL_NOCASE, &st) != 0) return {};
        if ((st.valid & ZIP_STAT_SIZE) && st.size > m_maxPartBytes) throw InputError{tooLarge()};
        zip_file_t* f = zip_fopen(m_zip, entry.constData(), ZIP_FL_NOCASE);
        if (!f) throw InputError{damagedMessage(m_name, QStringLiteral("%1：%2").arg(part, zipReason(zip_error_code_zip(zip_get_error(m_zip)))))};
        return std::make_unique<PartDevice>(f, (st.valid & ZIP_STAT_SIZE) ? st.size : 0, m_maxPartBytes);
    }

    const QString& name() const { return m_name; }
    InputError tooLarge() const { return {tooLargeMessage(m_name, qint64(m_maxPartBytes), Oversize::Inflated)}; }

private:
    zip_int64_t locate(const QString& part) const {
        return zip_name_locate(m_zip, part.toUtf8().constData(), ZIP_FL_NOCASE);
    }

    zip_t* m_zip = nullptr;
    QString m_name;
    zip_uint64_t m_maxPartBytes;
};

// An attribute by its local name (prefixes such as r: are ignored).
QString attr(const QXmlStreamAttributes& attributes, QStringView local) {
    for (const auto& a : attributes)
        if (a.name() == local) return a.value().toString();
    return {};
}

// QXmlStreamReader as the readings of the parts use it: every token is read through next(),
// which refuses what no part may hold, also where the reading passes over an element or takes
// an element's text.
class PartXmlReader : private QXmlStreamReader {
public:
    // `input` gives the part `part` (or the rest of it after an opening that stands in for
    // what came before).
    PartXmlReader(QIODevice* input, const PartDevice& part) : QXmlStreamReader(input), m_part(part) {}

    using QXmlStreamReader::atEnd;
    using QXmlStreamReader::attributes;
    using QXmlStreamReader::error;
    using QXmlStreamReader::hasError;
    using QXmlStreamReader::isEndElement;
    using QXmlStreamReader::isStartElement;
    using QXmlStreamReader::lineNumber;
    using QXmlStreamReader::name;

    // Whether the part nests its elements deeper than LeanXml::kMaxDepth.
    bool tooDeep() const { return m_tooDeep; }

    TokenType next() {
        readNext();
        // The package format allows a part no document type, and spreadsheet programs write
        // their parts in UTF-8. QXmlStreamReader would take a document type anywhere (even
        // inside an element) and read other encodings, declared or told by the first bytes;
        // the lean reader takes neither, and such a part read at QXmlStreamReader's slower
        // pace could make a small file slow to import. It is refused as XML not well formed.
        if (tokenType() == DTD) raiseError(QStringLiteral("A part holds no document type."));
        else if (tokenType() == StartDocument && !utf8()) raiseError(QStringLiteral("A part is written in UTF-8."));
        else if (tokenType() == StartElement && !namedAsWritten(*this)) raiseError(QStringLiteral("A name is misread."));
        else if (tokenType() == StartElement && ++m_depth > LeanXml::kMaxDepth) {
            // Deeper nesting than any spreadsheet program writes is refused before
            // QXmlStreamReader holds millions of levels (the lean reader gives it up at the same
            // element).
            m_tooDeep = true;
            raiseError(QStringLiteral("Too deep."));
        } else if (tokenType() == EndElement) --m_depth;
        else if (tokenType() == ProcessingInstruction && !processingInstructionTarget().isValidUtf16())
            raiseError(QStringLiteral("A name is misread."));
        return tokenType();
    }

    // As QXmlStreamReader::skipCurrentElement().
    void skipElement() {
        for (int depth = 1; depth > 0 && next() != Invalid;) {
            if (isEndElement()) --depth;
            else if (isStartElement()) ++depth;
        }
    }

    // As QXmlStreamReader::readElementText(): the text of the element that has started, its
    // comments and instructions passed over; anything else inside it is an error (of a kind of
    // its own here, which the messages do not tell apart).
    QString elementText() {
        if (!isStartElement()) return {};
        QString out;
        for (;;) {
            switch (next()) {
            case Characters:
            case EntityReference: out += text(); break;
            case EndElement: return out;
            case ProcessingInstruction:
            case Comment: break;
            default:
                if (!hasError()) raiseError(QStringLiteral("Expected character data."));
                return out;
            }
        }
    }

private:
    // Whether the part is read as UTF-8: as declared, or without a declaration as the first
    // bytes tell (a byte-order mark, or '<' written in two or four bytes).
    bool utf8() const {
        const QStringView declared = documentEncoding();
        if (!declared.isEmpty() && QStringConverter::encodingForName(declared.toLatin1().constData()) != QStringConverter::Utf8)
            return false;
        const auto told = QStringConverter::encodingForData(m_part.head(), u'<');
        return !told || *told == QStringConverter::Utf8;
    }

    const PartDevice& m_part;
    int m_depth = 0;   // the elements open
    bool m_tooDeep = false;
};

QString attr(const PartXmlReader& x, QStringView local) { return attr(x.attributes(), local); }

// A part too large, or one the zip library could not give (its data not what its checksum
// says, among others), refuses the file.
void refuseFailedPart(const PartDevice& device, const XlsxPackage& pkg, const QString& part) {
    if (device.tooLarge()) throw pkg.tooLarge();
    if (device.zipError())
        throw InputError{damagedMessage(pkg.name(), QStringLiteral("%1：%2").arg(part, zipReason(device.zipError())))};
}

// A part read as far as its reading needs, then read to its end, where its checksum is checked.
void finishPart(PartDevice& device, const XlsxPackage& pkg, const QString& part) {
    device.readToEnd();
    refuseFailedPart(device, pkg, part);
}

// After a part is read: what stopped it, said in the system's words with the part and line
// (`lineBase` the lines of the part before what the reader read). A reading without a fault
// goes on to the part's end, where its checksum is checked.
void checkXml(const PartXmlReader& x, PartDevice& device, const XlsxPackage& pkg, const QString& part,
              qint64 lineBase = 0) {
    if (!x.hasError()) device.readToEnd();
    refuseFailedPart(device, pkg, part);
    if (!x.hasError() && !device.nul() && !device.longRun()) return;
    const QString reason = x.tooDeep()           ? QStringLiteral("元素嵌套超过%1层").arg(LeanXml::kMaxDepth)
                           : device.longRun()    ? QStringLiteral("单个标签或文字超过1MB")
                           : x.error() == QXmlStreamReader::PrematureEndOfDocumentError && !device.nul()
                               ? QStringLiteral("内容不完整")
                               : QStringLiteral("XML格式不对");
    throw InputError{damagedMessage(pkg.name(), QStringLiteral("%1 第%2行：%3").arg(part).arg(lineBase + x.lineNumber()).arg(reason))};
}

// Characters that XML cannot hold are written as _xHHHH_.
QString unescapeOoxml(QString s) {
    if (!s.contains(QStringLiteral("_x"))) return s;
    static const QRegularExpression re(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype last = 0;
    for (auto it = re.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(s).mid(last, m.capturedStart() - last);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        last = m.capturedEnd();
    }
    out += QStringView(s).mid(last);
    return out;
}

// The text of a string item (<si> or <is>): its <t> runs, without the phonetic runs.
QString readStringItem(PartXmlReader& x) {
    QString out;
    int depth = 1;
    while (depth > 0 && !x.atEnd()) {
        x.next();
        if (x.isStartElement()) {
            if (x.name() == u"rPh") x.skipElement();
            else if (x.name() == u"t") out += x.elementText();
            else ++depth;
        } else if (x.isEndElement()) {
            --depth;
        }
    }
    return unescapeOoxml(out);
}

// The relationships of a part: id -> target part, and type (last path piece) -> target part.
struct Relationships {
    QHash<QString, QString> byId;
    QHash<QString, QString> byType;
};

void addRelationship(Relationships& rels, const QString& dir, QString target, const QString& mode, const QString& id,
                     const QString& type) {
    if (mode == u"External") return;
    target = target.startsWith(u'/') ? target.mid(1) : QDir::cleanPath((dir.isEmpty() ? QString() : dir + u'/') + target);
    if (rels.byId.size() < 10000) rels.byId.insert(id, target);
    const QString kind = type.section(u'/', -1);
    if (!rels.byType.contains(kind) && rels.byType.size() < 10000) rels.byType.insert(kind, target);
}

// The relationships part of the part in `dir`, read on through QXmlStreamReader.
void readRelationshipsFrom(PartXmlReader& x, const QString& dir, Relationships& rels) {
    while (!x.atEnd()) {
        x.next();
        if (!x.isStartElement() || x.name() != u"Relationship") continue;
        const QXmlStreamAttributes a = x.attributes();
        addRelationship(rels, dir, attr(a, u"Target"), attr(a, u"TargetMode"), attr(a, u"Id"), attr(a, u"Type"));
    }
}

// The relationships part `relsPart` of the part in `dir`.
Relationships readRelationshipsStrictly(const XlsxPackage& pkg, const QString& relsPart, const QString& dir) {
    Relationships rels;
    const auto device = pkg.open(relsPart);
    if (!device) return rels;
    PartXmlReader x(device.get(), *device);
    readRelationshipsFrom(x, dir, rels);
    checkXml(x, *device, pkg, relsPart);
    return rels;
}

// The shared strings become the sheet's first texts, index for index; each is counted before
// it is held.
void readSharedStringsFrom(PartXmlReader& x, ReadBudget& budget, Workbook* sheet) {
    while (!x.atEnd()) {
        x.next();
        if (!x.isStartElement() || x.name() != u"si") continue;
        budget.take(kTextBytes);
        const QString text = readStringItem(x);
        budget.take(2 * text.size());
        sheet->addText(text);
    }
}

void readSharedStringsStrictly(const XlsxPackage& pkg, const QString& part, ReadBudget& budget, Workbook* sheet) {
    const auto device = pkg.open(part);
    if (!device) return;
    PartXmlReader x(device.get(), *device);
    readSharedStringsFrom(x, budget, sheet);
    checkXml(x, *device, pkg, part);
}

// What the reading of the styles holds: the custom number formats, for every cell format (the
// s attribute of a cell) whether it shows a date or time, and whether the reading is inside
// the cell formats.
struct StyleReading {
    QHash<int, QString> custom;
    QVector<bool> dated;
    bool inCellXfs = false;
};

void readDateStylesFrom(PartXmlReader& x, ReadBudget& budget, StyleReading& styles) {
    QHash<int, QString>& custom = styles.custom;
    QVector<bool>& dated = styles.dated;
    bool& inCellXfs = styles.inCellXfs;
    while (!x.atEnd()) {
        x.next();
        if (x.isStartElement()) {
            if (x.name() == u"numFmt") {
                const QXmlStreamAttributes a = x.attributes();
                const QString code = attr(a, u"formatCode");
                budget.take(kTextBytes + 2 * code.size());
                custom.insert(attr(a, u"numFmtId").toInt(), code);
            } else if (x.name() == u"cellXfs") {
                inCellXfs = true;
            } else if (inCellXfs && x.name() == u"xf") {
                budget.take(1);
                const int id = attr(x, u"numFmtId").toInt();
                dated << WorkbookIsDateFormat(id, custom.value(id));
            }
        } else if (x.isEndElement() && x.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
}

// For every cell format (the s attribute of a cell): whether it shows a date or time.
QVector<bool> readDateStylesStrictly(const XlsxPackage& pkg, const QString& part, ReadBudget& budget) {
    StyleReading styles;
    const auto device = pkg.open(part);
    if (!device) return {};
    PartXmlReader x(device.get(), *device);
    readDateStylesFrom(x, budget, styles);
    checkXml(x, *device, pkg, part);
    return styles.dated;
}

// "AB12" -> column 28, row 12; a missing part gives 0 ("" gives 0 and 0). False for anything
// else, and for a place beyond the sheet limits.
// A value in a row after the last one the read takes refuses the file.
void refuseRowPastLimit(int row, const WorkbookLimits& limits, const XlsxPackage& pkg) {
    if (row > limits.rows) throw InputError{tooManyRowsMessage(pkg.name(), limits.rows)};
}

// A text cell: a blank one holds nothing; any other is counted against the budget, then held.
void holdText(const QString& t, int row, int column, const WorkbookLimits& limits, const XlsxPackage& pkg,
              ReadBudget& budget, Workbook* sheet) {
    if (t.trimmed().isEmpty()) return;
    refuseRowPastLimit(row, limits, pkg);
    budget.take(kTextBytes + 2 * t.size());
    sheet->setText(row, column, t);
}

bool parseCellRef(QStringView ref, int* row, int* column) {
    qsizetype i = 0;
    int c = 0, r = 0;
    for (; i < ref.size(); ++i) {
        const char16_t u = QChar(ref[i]).toUpper().unicode();
        if (u < u'A' || u > u'Z') break;
        c = c * 26 + (u - u'A' + 1);
        if (c > kWorkbookMaxColumns) return false;
    }
    for (; i < ref.size(); ++i) {
        const char16_t u = ref[i].unicode();
        if (u < u'0' || u > u'9') return false;
        r = r * 10 + (u - u'0');
        if (r > kWorkbookMaxRows) return false;
    }
    *column = c;
    *row = r;
    return true;
}

// Where the reading of a sheet stands between its cells: the row and column of the last value
// and how much of the part progress was last told of.
struct SheetPlace {
    int row = 0, column = 0;
    zip_uint64_t told = 0;
};

// The sheet through QXmlStreamReader, from `place`; the sheet's first `sharedCount` texts are
// the shared strings (a sheet read on from a mark holds its own texts after them).
void readSheetFrom(PartXmlReader& x, const PartDevice* device, const XlsxPackage& pkg, const QVector<bool>& dateStyles,
                   bool date1904, const WorkbookLimits& limits, ReadBudget& budget, Workbook* sheet, int sharedCount,
                   SheetPlace place) {
    int& row = place.row;
    int& column = place.column;
    zip_uint64_t& told = place.told;
    while (!x.atEnd()) {
        x.next();
        if (x.isEndElement() && x.name() == u"sheetData") break;
        if (!x.isStartElement()) continue;
        if (x.name() == u"row") {
            budget.take(Workbook::kCellBytes);
            const QString given = attr(x, u"r").trimmed();
            bool ok = false;
            const qint64 r = given.toLongLong(&ok);
            if (!given.isEmpty() && (!ok || r > kWorkbookMaxRows)) throw InputError{outsideSheetMessage(pkg.name(), given)};
            row = r > 0 ? int(r) : row + 1;
            if (row > kWorkbookMaxRows) throw InputError{outsideSheetMessage(pkg.name(), QString::number(row))};
            column = 0;
            if (limits.progress && device->partSize() > 0 && device->done() - told >= 1024 * 1024) {
                told = device->done();
                limits.progress(qint64(told), qint64(std::max(device->partSize(), told)));
            }
            continue;
        }
        if (x.name() != u"c") continue;
        // Every cell is counted before anything of it is held.
        budget.take(Workbook::kCellBytes);
        QStringView ref, type, styleText;
        const QXmlStreamAttributes a = x.attributes();
        for (const auto& at : a) {
            if (at.name() == u"r") ref = at.value();
            else if (at.name() == u"t") type = at.value();
            else if (at.name() == u"s") styleText = at.value();
        }
        int refRow = 0, refColumn = 0;
        if (!parseCellRef(ref.trimmed(), &refRow, &refColumn)) throw InputError{outsideSheetMessage(pkg.name(), ref.toString())};
        column = refColumn > 0 ? refColumn : column + 1;
        if (refRow > 0) row = refRow;
        if (row > kWorkbookMaxRows || column > kWorkbookMaxColumns)
            throw InputError{outsideSheetMessage(pkg.name(), ref.toString())};
        const int style = styleText.isEmpty() ? 0 : styleText.toInt();
        QString v, inlineText;
        while (!x.atEnd()) {
            x.next();
            if (x.isEndElement() && x.name() == u"c") break;
            if (!x.isStartElement()) continue;
            if (x.name() == u"v") v = x.elementText();
            else if (x.name() == u"is") inlineText = readStringItem(x);
            else x.skipElement();
        }
        const auto held = [&] { refuseRowPastLimit(row, limits, pkg); };
        const auto text = [&](const QString& t) { holdText(t, row, column, limits, pkg, budget, sheet); };
        // A number, or a date where the cell's style shows one.
        const auto number = [&](QStringView given) {
            bool ok = false;
            const double d = given.toDouble(&ok);
            if (!ok) return;
            held();
            QDateTime dt;
            if (style >= 0 && style < dateStyles.size() && dateStyles[style]) dt = WorkbookSerialToDateTime(d, date1904);
            if (dt.isValid()) sheet->setValue(row, column, dt);
            else sheet->setNumber(row, column, d);
        };
        if (type == u"s") {
            const QString given = v.trimmed();
            if (given.isEmpty()) continue;
            bool ok = false;
            const int i = given.toInt(&ok);
            // An index into the shared strings that is not there is damage, not an empty cell.
            if (!ok || i < 0 || i >= sharedCount)
                throw InputError{damagedMessage(pkg.name(), QStringLiteral("单元格%1引用的编号为%2的共享文字不存在")
                                                                .arg(ref.left(24).toString(), given.left(24)))};
            if (sheet->textAt(i).isEmpty()) continue;   // an empty shared text holds no cell
            held();
            sheet->setTextAt(row, column, i);
        } else if (type.isEmpty() || type == u"n") {
            number(QStringView(v).trimmed());
        } else if (type == u"inlineStr") {
            text(inlineText);
        } else if (type == u"str" || type == u"e") {
            text(unescapeOoxml(v));
        } else if (type == u"b") {
            if (v.trimmed().isEmpty()) continue;
            held();
            sheet->setValue(row, column, v.trimmed() == u"1" || v.trimmed().compare(u"true", Qt::CaseInsensitive) == 0);
        } else if (type == u"d") {
            const QDateTime dt = QDateTime::fromString(v.trimmed(), Qt::ISODateWithMs);
            if (!dt.isValid()) continue;
            held();
            sheet->setValue(row, column, dt);
        } else {
            number(QStringView(v));
        }
    }
}

void readSheetStrictly(const XlsxPackage& pkg, const QString& part, const QVector<bool>& dateStyles, bool date1904,
                       const WorkbookLimits& limits, ReadBudget& budget, Workbook* sheet) {
    const auto device = pkg.open(part);
    if (!device) return;
    PartXmlReader x(device.get(), *device);
    readSheetFrom(x, device.get(), pkg, dateStyles, date1904, limits, budget, sheet, int(sheet->textCount()), {});
    checkXml(x, *device, pkg, part);
}


// The lean reading of a sheet: the same cells, limits and messages as readSheetStrictly, from
// the bytes. The values of the common plain forms (ASCII digits, references such as "B12") are
// read here; any other value goes through the same QString functions as there.

bool isAscii(QByteArrayView b) {
    for (const char c : b)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

QByteArrayView trimmedAscii(QByteArrayView b) {
    while (!b.isEmpty() && isAsciiSpace(b.front())) b = b.sliced(1);
    while (!b.isEmpty() && isAsciiSpace(b.back())) b.chop(1);
    return b;
}

// A run of 1 to `most` ASCII digits as a number; -1 for anything else.
qint64 plainDigits(QByteArrayView b, int most) {
    if (b.isEmpty() || b.size() > most) return -1;
    qint64 v = 0;
    for (const char c : b) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// A number written -?d+(.d+)?([eE][+-]?d+)? with at most 20 digits and a small exponent: its
// value is finite and normal, which QString::toDouble and std::from_chars both round
// correctly, so they agree. False for anything else.
bool plainNumber(QByteArrayView b, double* out) {
    // A whole number of up to 15 digits is exact as a double.
    if (const qint64 whole = plainDigits(b, 15); whole >= 0) {
        *out = double(whole);
        return true;
    }
    qsizetype i = 0, digits = 0;
    const qsizetype n = b.size();
    if (i < n && b[i] == '-') ++i;
    const qsizetype intStart = i;
    while (i < n && b[i] >= '0' && b[i] <= '9') ++i;
    if (i == intStart) return false;
    digits += i - intStart;
    if (i < n && b[i] == '.') {
        const qsizetype from = ++i;
        while (i < n && b[i] >= '0' && b[i] <= '9') ++i;
        if (i == from) return false;
        digits += i - from;
    }
    if (i < n && (b[i] == 'e' || b[i] == 'E')) {
        ++i;
        if (i < n && (b[i] == '+' || b[i] == '-')) ++i;
        const qsizetype from = i;
        while (i < n && b[i] >= '0' && b[i] <= '9') ++i;
        if (i == from || i - from > 3 || plainDigits(b.sliced(from, i - from), 3) > 250) return false;
    }
    if (i != n || digits > 20) return false;
    const auto r = std::from_chars(b.data(), b.data() + n, *out);
    return r.ec == std::errc() && r.ptr == b.data() + n;
}

// A text of the package as Qt reads it.
QString utf8(QByteArrayView b) {
    // QString::fromUtf8 drops a byte-order mark at the start; in a value it is a character.
    if (b.startsWith("\xEF\xBB\xBF")) return QChar(0xFEFF) + QString::fromUtf8(b.sliced(3));
    return QString::fromUtf8(b);
}
QByteArrayView view(const std::string& s) { return {s.data(), qsizetype(s.size())}; }

// An attribute's value with its references resolved (`store` holds it when it had any).
QByteArrayView attributeValue(QByteArrayView raw, std::string* store) {
    if (!raw.contains('&')) return raw;
    store->clear();
    LeanXml::decodeAttribute(raw, store);
    return view(*store);
}

// An attribute's value as attributeValue gives it, held in `store`: it outlives the reading of
// further tokens (which may move the reader's buffer).
QByteArrayView heldAttributeValue(QByteArrayView raw, std::string* store) {
    if (raw.contains('&')) return attributeValue(raw, store);
    store->assign(raw.data(), size_t(raw.size()));
    return raw.isNull() ? QByteArrayView() : view(*store);
}

// An element's text (an element inside it is left to the full reader).
void readTextLean(LeanXml& x, std::string* out) {
    out->clear();
    for (;;) {
        switch (x.next()) {
        case LeanXml::Characters: x.appendText(out); break;
        case LeanXml::EndElement: return;
        default: throw LeanXml::Unsure{};
        }
    }
}

// As readStringItem.
QString readStringItemLean(LeanXml& x) {
    std::string out, t;
    for (int depth = 1; depth > 0;) {
        switch (x.next()) {
        case LeanXml::StartElement:
            if (same(x.name(), "rPh")) {
                x.skipElement();
            } else if (same(x.name(), "t")) {
                readTextLean(x, &t);
                out += t;
            } else {
                ++depth;
            }
            break;
        case LeanXml::EndElement: --depth; break;
        case LeanXml::Characters: break;
        case LeanXml::EndDocument: throw LeanXml::Unsure{};
        }
    }
    return unescapeOoxml(utf8(view(out)));
}

// Each place between the sheet's tokens is marked, with where the reading stands there
// (`marked`, `budgetMarked`) for QXmlStreamReader to go on from.
void readSheetLean(LeanXml& x, const PartDevice& device, const XlsxPackage& pkg, const QVector<bool>& dateStyles,
                   bool date1904, const WorkbookLimits& limits, ReadBudget& budget, Workbook* sheet, SheetPlace& marked,
                   qint64& budgetMarked) {
    const int sharedCount = int(sheet->textCount());
    SheetPlace place;
    int& row = place.row;
    int& column = place.column;
    zip_uint64_t& told = place.told;
    std::string refStore, typeStore, styleStore, value;
    for (;;) {
        x.mark();
        marked = place;
        budgetMarked = budget.left();
        const LeanXml::Token token = x.next();
        if (token == LeanXml::EndDocument) break;
        if (token == LeanXml::EndElement && same(x.name(), "sheetData")) break;
        if (token != LeanXml::StartElement) continue;
        if (same(x.name(), "row")) {
            budget.take(Workbook::kCellBytes);
            const QByteArrayView given = attributeValue(x.attribute("r"), &refStore);
            qint64 r = 0;
            const QByteArrayView plain = trimmedAscii(given);
            if (!plain.isEmpty() && (!isAscii(given) || (r = plainDigits(plain, 18)) < 0)) {
                const QString text = utf8(given).trimmed();
                bool ok = false;
                r = text.toLongLong(&ok);
                if (!text.isEmpty() && (!ok || r > kWorkbookMaxRows)) throw InputError{outsideSheetMessage(pkg.name(), text)};
            } else if (r > kWorkbookMaxRows) {
                throw InputError{outsideSheetMessage(pkg.name(), utf8(plain))};
            }
            row = r > 0 ? int(r) : row + 1;
            if (row > kWorkbookMaxRows) throw InputError{outsideSheetMessage(pkg.name(), QString::number(row))};
            column = 0;
            if (limits.progress && device.partSize() > 0 && device.done() - told >= 1024 * 1024) {
                told = device.done();
                limits.progress(qint64(told), qint64(std::max(device.partSize(), told)));
            }
            continue;
        }
        if (!same(x.name(), "c")) continue;
        // Every cell is counted before anything of it is held.
        budget.take(Workbook::kCellBytes);
        // The cell's contents are read before these are used. Of two attributes of one name (in
        // two namespaces) the last holds, as in readSheetFrom.
        const QByteArrayView ref = heldAttributeValue(x.lastAttribute("r"), &refStore);
        const QByteArrayView type = heldAttributeValue(x.lastAttribute("t"), &typeStore);
        const QByteArrayView styleText = attributeValue(x.lastAttribute("s"), &styleStore);
        int refRow = 0, refColumn = 0;
        if (isAscii(ref)) {
            const QByteArrayView r = trimmedAscii(ref);
            qsizetype i = 0;
            bool inside = true;
            for (; i < r.size(); ++i) {
                const char u = r[i] >= 'a' && r[i] <= 'z' ? char(r[i] - 'a' + 'A') : r[i];
                if (u < 'A' || u > 'Z') break;
                refColumn = refColumn * 26 + (u - 'A' + 1);
                if (refColumn > kWorkbookMaxColumns) inside = false;
                if (!inside) break;
            }
            for (; inside && i < r.size(); ++i) {
                if (r[i] < '0' || r[i] > '9') inside = false;
                else refRow = refRow * 10 + (r[i] - '0');
                if (refRow > kWorkbookMaxRows) inside = false;
            }
            if (!inside) throw InputError{outsideSheetMessage(pkg.name(), utf8(ref))};
        } else {
            const QString text = utf8(ref);
            if (!parseCellRef(QStringView(text).trimmed(), &refRow, &refColumn))
                throw InputError{outsideSheetMessage(pkg.name(), text)};
        }
        column = refColumn > 0 ? refColumn : column + 1;
        if (refRow > 0) row = refRow;
        if (row > kWorkbookMaxRows || column > kWorkbookMaxColumns)
            throw InputError{outsideSheetMessage(pkg.name(), utf8(ref))};
        qint64 style = styleText.isEmpty() ? 0 : plainDigits(styleText, 9);
        if (style < 0) style = utf8(styleText).toInt();
        value.clear();
        QString inlineText;
        for (bool open = true; open;) {
            switch (x.next()) {
            case LeanXml::StartElement:
                if (same(x.name(), "v")) readTextLean(x, &value);
                else if (same(x.name(), "is")) inlineText = readStringItemLean(x);
                else x.skipElement();
                break;
            case LeanXml::EndElement: open = false; break;   // the cell's own end
            case LeanXml::Characters: break;
            case LeanXml::EndDocument: throw LeanXml::Unsure{};
            }
        }
        const QByteArrayView v = view(value);
        const auto held = [&] { refuseRowPastLimit(row, limits, pkg); };
        const auto text = [&](const QString& t) { holdText(t, row, column, limits, pkg, budget, sheet); };
        // A number, or a date where the cell's style shows one.
        const auto number = [&](QByteArrayView given, bool trim) {
            double d = 0;
            if (!isAscii(given) || !plainNumber(trim ? trimmedAscii(given) : given, &d)) {
                const QString s = utf8(given);
                bool ok = false;
                d = (trim ? QStringView(s).trimmed() : QStringView(s)).toDouble(&ok);
                if (!ok) return;
            }
            held();
            QDateTime dt;
            if (style >= 0 && style < dateStyles.size() && dateStyles[style]) dt = WorkbookSerialToDateTime(d, date1904);
            if (dt.isValid()) sheet->setValue(row, column, dt);
            else sheet->setNumber(row, column, d);
        };
        if (same(type, "s")) {
            qint64 i = isAscii(v) ? plainDigits(trimmedAscii(v), 9) : -1;
            if (i < 0) {
                const QString given = utf8(v).trimmed();
                if (given.isEmpty()) continue;
                bool ok = false;
                const int index = given.toInt(&ok);
                // An index into the shared strings that is not there is damage, not an empty cell.
                if (!ok || index < 0 || index >= sharedCount)
                    throw InputError{damagedMessage(pkg.name(), QStringLiteral("单元格%1引用的编号为%2的共享文字不存在")
                                                                    .arg(utf8(ref).left(24), given.left(24)))};
                i = index;
            } else if (i >= sharedCount) {
                throw InputError{damagedMessage(pkg.name(), QStringLiteral("单元格%1引用的编号为%2的共享文字不存在")
                                                                .arg(utf8(ref).left(24), utf8(trimmedAscii(v)).left(24)))};
            }
            if (sheet->textAt(int(i)).isEmpty()) continue;   // an empty shared text holds no cell
            held();
            sheet->setTextAt(row, column, int(i));
        } else if (type.isEmpty() || same(type, "n")) {
            number(v, true);
        } else if (same(type, "inlineStr")) {
            text(inlineText);
        } else if (same(type, "str") || same(type, "e")) {
            text(unescapeOoxml(utf8(v)));
        } else if (same(type, "b")) {
            const QString given = utf8(v).trimmed();
            if (given.isEmpty()) continue;
            held();
            sheet->setValue(row, column, given == u"1" || given.compare(u"true", Qt::CaseInsensitive) == 0);
        } else if (same(type, "d")) {
            const QDateTime dt = QDateTime::fromString(utf8(v).trimmed(), Qt::ISODateWithMs);
            if (!dt.isValid()) continue;
            held();
            sheet->setValue(row, column, dt);
        } else {
            number(v, false);
        }
    }
}

// The part from a restart place of the lean reading on, after the opening that stands in for
// what came before (see LeanXml::restart): QXmlStreamReader reads it in the pieces, and counts
// its lines from the place, as it reads and counts the rest of the whole part. The part itself
// is read from its start through its own device, in pieces of 8 KB and less that end where
// QXmlStreamReader's would, so that its device fills its buffer as in a reading of the whole
// part and fails (too large, damaged) at the same byte.
class RestartDevice : public QIODevice {
public:
    explicit RestartDevice(PartDevice* part) : m_part(part) {}
    bool isSequential() const override { return true; }

    // Reads the part up to the place, its lines counted into *lineBase. False when the part
    // fails before it.
    bool prepare(const LeanXml::Restart& restart, qint64* lineBase) {
        constexpr qint64 kPiece = 8 * 1024;   // as QXmlStreamReader reads a device
        QByteArray declaration;
        char buffer[kPiece];
        // The pieces decoded as QXmlStreamReader decodes them: where the piece that holds the
        // place is no UTF-8, QXmlStreamReader reads nothing of it and names the fault where the
        // piece starts, a place before the opening.
        QStringDecoder decoder(QStringDecoder::Utf8);
        std::vector<QChar> decoded(size_t(kPiece) + 4);
        qint64 lines = 0, at = 0;
        bool afterCr = false;
        while (at < restart.offset) {
            // Whole pieces, as a reading of the whole part asks for them: the piece that holds
            // the place is given out after the opening, and ends that read.
            const qint64 got = m_part->read(buffer, kPiece);
            if (got > 0) decoder.appendToBuffer(decoded.data(), QByteArrayView(buffer, got));
            const qint64 used = std::min(std::max<qint64>(got, 0), restart.offset - at);
            if (used < std::min(kPiece, restart.offset - at)) return false;   // it ends or fails first
            for (qint64 i = 0; i < used; ++i) {
                const char c = buffer[i];
                // CR LF is one line break, and so is a CR or an LF alone.
                if (c == '\r' || (c == '\n' && !afterCr)) ++lines;
                afterCr = c == '\r';
                if (at + i < restart.declarationEnd) declaration += c == '\r' || c == '\n' || c == '\t' ? ' ' : c;
            }
            if (used < kPiece) {
                m_pieceRest = QByteArray(buffer + used, qsizetype(got - used));
                m_splitPiece = true;
            }
            at += used;
        }
        if (decoder.hasError()) return false;
        // QXmlStreamReader counts a CR only once it sees what follows it: one that ends the
        // part is no line break.
        *lineBase = restart.atEnd && afterCr ? lines - 1 : lines;
        // Spaces before the last '>' bring the rest to its place in a piece.
        QByteArray tags = restart.tags;
        const qint64 bare = declaration.size() + tags.size();
        const qint64 pad = ((restart.offset - bare) % kPiece + kPiece) % kPiece;
        tags.insert(tags.size() - (tags.endsWith("/>") ? 2 : 1), QByteArray(qsizetype(pad), ' '));
        m_opening = declaration + tags;
        return open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char* data, qint64 max) override {
        qint64 n = 0;
        auto give = [&](const QByteArray& from, qsizetype* given) {
            const qint64 k = std::min(max - n, qint64(from.size() - *given));
            std::memcpy(data + n, from.constData() + *given, size_t(k));
            *given += qsizetype(k);
            n += k;
        };
        give(m_opening, &m_openingGiven);
        if (m_openingGiven < m_opening.size()) return n;
        if (m_splitPiece) {
            give(m_pieceRest, &m_pieceRestGiven);
            if (m_pieceRestGiven < m_pieceRest.size()) return n;
            m_splitPiece = false;
            return n;   // the end of the piece that holds the place
        }
        if (n == max) return n;
        const qint64 got = m_part->read(data + n, max - n);
        if (got < 0) return n > 0 ? n : -1;
        return n + got;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    PartDevice* m_part;
    QByteArray m_opening, m_pieceRest;
    qsizetype m_openingGiven = 0, m_pieceRestGiven = 0;
    bool m_splitPiece = false;   // the piece that holds the place is read, its rest to give
};

// What reads a part on through QXmlStreamReader from a restart place, with the state the lean
// reading held at its last mark.
using Resume = std::function<void(PartXmlReader&, const PartDevice&)>;

// The part read on from `restart` by `resume`, its faults named as in a reading of the whole
// part. False when the part fails before the place.
bool readOnFrom(const XlsxPackage& pkg, const QString& part, const LeanXml::Restart& restart, const Resume& resume) {
    const auto device = pkg.open(part);
    if (!device) return false;
    RestartDevice rest(device.get());
    qint64 lineBase = 0;
    if (!rest.prepare(restart, &lineBase)) return false;
    PartXmlReader x(&rest, *device);
    // The opening's own tokens.
    int starts = 0;
    bool ended = !restart.rootEnded;
    while (!x.atEnd() && (starts < restart.startTags || !ended)) {
        x.next();
        if (x.isStartElement()) ++starts;
        else if (x.isEndElement()) ended = true;
    }
    resume(x, *device);
    checkXml(x, *device, pkg, part, lineBase);
    return true;
}

// A part read leanly by `lean`; where the lean reader is not sure of it, `resume` reads on from
// its last mark through QXmlStreamReader, or where it cannot, `undo` takes back what `lean` did
// and `strict` reads the part again through QXmlStreamReader.
void readLeanly(const XlsxPackage& pkg, const QString& part, const std::function<void(LeanXml&, const PartDevice&)>& lean,
                const std::function<void()>& undo, const std::function<void()>& strict, const Resume& resume = {}) {
    if (xlsxLeanReading) {
        LeanXml::Restart restart;
        bool restartable = false;
        {
            const auto device = pkg.open(part);
            if (!device) return strict();   // which finds no part either
            LeanXml x(device.get());
            try {
                lean(x, *device);
                // A reading that stopped before the end of the part stands only where the device
                // has not failed in what was read ahead: QXmlStreamReader reads ahead less, or
                // not, and its reading names the failure where it meets it.
                if (!x.deviceFailed()) return finishPart(*device, pkg, part);
                restartable = resume && x.restart(&restart);
            } catch (const LeanXml::Unsure&) {
                restartable = resume && x.restart(&restart);
            } catch (const LeanXml::DeviceFailed&) {
                // What QXmlStreamReader makes of the bytes before the failure (which it reads in
                // other pieces) decides which of the two faults is named.
                restartable = resume && x.restart(&restart);
            }
        }
        ++xlsxLeanFallbacks;
        if (restartable && readOnFrom(pkg, part, restart, resume)) return;
        ++xlsxWholeRereads;
        undo();
    }
    strict();
}

// A part that fills the sheet and takes from the budget, read leanly.
void readLeanly(const XlsxPackage& pkg, const QString& part, ReadBudget& budget, Workbook* sheet,
                const std::function<void(LeanXml&, const PartDevice&)>& lean, const std::function<void()>& strict,
                const Resume& resume) {
    const Workbook sheetBefore = *sheet;
    const ReadBudget budgetBefore = budget;
    readLeanly(
        pkg, part, lean,
        [&] {
            *sheet = sheetBefore;
            budget = budgetBefore;
        },
        strict, resume);
}

// An attribute's value as QXmlStreamReader gives it: null when there is none.
QString attributeText(const LeanXml& x, QByteArrayView local, std::string* store) {
    QByteArrayView raw;
    for (const LeanXml::Attribute& a : x.attributes())
        if (same(a.local, local)) {
            raw = a.raw;
            break;
        }
    if (raw.isNull()) return {};
    const QString text = utf8(attributeValue(raw, store));
    return text.isNull() ? QStringLiteral("") : text;
}

Relationships readRelationships(const XlsxPackage& pkg, const QString& part) {
    Relationships rels;
    const QString dir = part.section(u'/', 0, -2);
    const QString relsPart = (dir.isEmpty() ? QString() : dir + u'/') + QStringLiteral("_rels/") + part.section(u'/', -1) +
                             QStringLiteral(".rels");
    std::string store;
    // What a token does here it has done before the next mark.
    const auto lean = [&](LeanXml& x, const PartDevice&) {
        for (;;) {
            x.mark();
            const LeanXml::Token token = x.next();
            if (token == LeanXml::EndDocument) return;
            if (token != LeanXml::StartElement || !same(x.name(), "Relationship")) continue;
            addRelationship(rels, dir, attributeText(x, "Target", &store), attributeText(x, "TargetMode", &store),
                            attributeText(x, "Id", &store), attributeText(x, "Type", &store));
        }
    };
    readLeanly(
        pkg, relsPart, lean, [&] { rels = {}; }, [&] { rels = readRelationshipsStrictly(pkg, relsPart, dir); },
        [&](PartXmlReader& x, const PartDevice&) { readRelationshipsFrom(x, dir, rels); });
    return rels;
}

void readSheet(const XlsxPackage& pkg, const QString& part, const QVector<bool>& dateStyles, bool date1904,
               const WorkbookLimits& limits, ReadBudget& budget, Workbook* sheet) {
    SheetPlace marked;
    qint64 budgetMarked = 0;
    const int sharedCount = int(sheet->textCount());
    readLeanly(
        pkg, part, budget, sheet,
        [&](LeanXml& x, const PartDevice& device) {
            readSheetLean(x, device, pkg, dateStyles, date1904, limits, budget, sheet, marked, budgetMarked);
        },
        [&] { readSheetStrictly(pkg, part, dateStyles, date1904, limits, budget, sheet); },
        [&](PartXmlReader& x, const PartDevice& device) {
            // The sheet holds what it held at the mark: a cell is held only once it has ended.
            budget.setLeft(budgetMarked);
            readSheetFrom(x, &device, pkg, dateStyles, date1904, limits, budget, sheet, sharedCount, marked);
        });
}

void readSharedStrings(const XlsxPackage& pkg, const QString& part, ReadBudget& budget, Workbook* sheet) {
    qint64 budgetMarked = 0;
    const auto lean = [&](LeanXml& x, const PartDevice&) {
        for (;;) {
            x.mark();
            budgetMarked = budget.left();
            const LeanXml::Token token = x.next();
            if (token == LeanXml::EndDocument) return;
            if (token != LeanXml::StartElement || x.name() != "si") continue;
            budget.take(kTextBytes);
            const QString text = readStringItemLean(x);
            budget.take(2 * text.size());
            sheet->addText(text);
        }
    };
    readLeanly(
        pkg, part, budget, sheet, lean, [&] { readSharedStringsStrictly(pkg, part, budget, sheet); },
        [&](PartXmlReader& x, const PartDevice&) {
            budget.setLeft(budgetMarked);   // a text is held only once its item has ended
            readSharedStringsFrom(x, budget, sheet);
        });
}

// For every cell format (the s attribute of a cell): whether it shows a date or time.
QVector<bool> readDateStyles(const XlsxPackage& pkg, const QString& part, ReadBudget& budget) {
    StyleReading styles;
    std::string store;
    // What a token does here it has done before the next mark.
    const auto lean = [&](LeanXml& x, const PartDevice&) {
        for (;;) {
            x.mark();
            const LeanXml::Token token = x.next();
            if (token == LeanXml::EndDocument) return;
            if (token == LeanXml::StartElement) {
                if (same(x.name(), "numFmt")) {
                    const QString code = attributeText(x, "formatCode", &store);
                    budget.take(kTextBytes + 2 * code.size());
                    styles.custom.insert(attributeText(x, "numFmtId", &store).toInt(), code);
                } else if (same(x.name(), "cellXfs")) {
                    styles.inCellXfs = true;
                } else if (styles.inCellXfs && same(x.name(), "xf")) {
                    budget.take(1);
                    qint64 id = plainDigits(x.attribute("numFmtId"), 9);
                    if (id < 0) id = attributeText(x, "numFmtId", &store).toInt();
                    styles.dated << WorkbookIsDateFormat(int(id), styles.custom.value(int(id)));
                }
            } else if (token == LeanXml::EndElement && same(x.name(), "cellXfs")) {
                styles.inCellXfs = false;
            }
        }
    };
    const ReadBudget budgetBefore = budget;
    readLeanly(
        pkg, part, lean,
        [&] {
            styles = {};
            budget = budgetBefore;
        },
        [&] { styles.dated = readDateStylesStrictly(pkg, part, budget); },
        [&](PartXmlReader& x, const PartDevice&) { readDateStylesFrom(x, budget, styles); });
    return styles.dated;
}

void readWorkbookFrom(PartXmlReader& x, bool* date1904, QString* firstSheetId) {
    while (!x.atEnd()) {
        x.next();
        if (!x.isStartElement()) continue;
        if (x.name() == u"workbookPr") {
            const QString v = attr(x, u"date1904").trimmed();
            *date1904 = v == u"1" || v.compare(u"true", Qt::CaseInsensitive) == 0;
        } else if (x.name() == u"sheet" && firstSheetId->isNull()) {
            *firstSheetId = attr(x, u"id");
        }
    }
}

// The workbook part: its date system and the relationship of its first sheet.
void readWorkbookPart(const XlsxPackage& pkg, const QString& part, bool* date1904, QString* firstSheetId) {
    std::string store;
    // What a token does here it has done before the next mark.
    const auto lean = [&](LeanXml& x, const PartDevice&) {
        for (;;) {
            x.mark();
            const LeanXml::Token token = x.next();
            if (token == LeanXml::EndDocument) return;
            if (token != LeanXml::StartElement) continue;
            if (same(x.name(), "workbookPr")) {
                const QString v = attributeText(x, "date1904", &store).trimmed();
                *date1904 = v == u"1" || v.compare(u"true", Qt::CaseInsensitive) == 0;
            } else if (same(x.name(), "sheet") && firstSheetId->isNull()) {
                *firstSheetId = attributeText(x, "id", &store);
            }
        }
    };
    const auto strict = [&] {
        const auto device = pkg.open(part);
        if (!device) throw InputError{notWorkbookMessage(pkg.name())};
        PartXmlReader x(device.get(), *device);
        readWorkbookFrom(x, date1904, firstSheetId);
        checkXml(x, *device, pkg, part);
    };
    readLeanly(
        pkg, part, lean,
        [&] {
            *date1904 = false;
            *firstSheetId = QString();
        },
        strict, [&](PartXmlReader& x, const PartDevice&) { readWorkbookFrom(x, date1904, firstSheetId); });
}

}  // namespace

bool namedAsWritten(const QXmlStreamReader& x) {
    if (!x.qualifiedName().isValidUtf16() || x.name().size() <= 0) return false;
    for (const QXmlStreamAttribute& a : x.attributes()) {
        const qsizetype prefix = a.prefix().size();
        if (prefix < 0 || a.name().size() <= 0 || !a.qualifiedName().isValidUtf16() ||
            a.qualifiedName().size() != (prefix ? prefix + 1 : 0) + a.name().size())
            return false;
    }
    for (const QXmlStreamNamespaceDeclaration& d : x.namespaceDeclarations())
        if (d.prefix().size() < 0) return false;
    return true;
}

void readXlsx(const QString& path, const QString& name, const WorkbookLimits& limits, Workbook* sheet) {
    const XlsxPackage pkg(path, name, limits.bytes);
    ReadBudget budget(name, limits);
    const QString workbookPart = readRelationships(pkg, QString()).byType.value(QStringLiteral("officeDocument"),
                                                                                QStringLiteral("xl/workbook.xml"));
    if (!pkg.has(workbookPart))
        throw InputError{notWorkbookMessage(name)};

    // The workbook: its date system and its first sheet.
    bool date1904 = false;
    QString firstSheetId;
    readWorkbookPart(pkg, workbookPart, &date1904, &firstSheetId);
    const Relationships rels = readRelationships(pkg, workbookPart);
    const QString dir = workbookPart.section(u'/', 0, -2);
    const QString prefix = dir.isEmpty() ? QString() : dir + u'/';
    const QString sheetPart = rels.byId.value(firstSheetId, prefix + QStringLiteral("worksheets/sheet1.xml"));
    const QString stringsPart = rels.byType.value(QStringLiteral("sharedStrings"), prefix + QStringLiteral("sharedStrings.xml"));
    const QString stylesPart = rels.byType.value(QStringLiteral("styles"), prefix + QStringLiteral("styles.xml"));
    // A sheet that is the workbook itself, a relationships part or another part read for what
    // it is would import as an empty sheet: the package is damaged.
    bool sheetIsAnotherPart = sheetPart.endsWith(QStringLiteral(".rels"), Qt::CaseInsensitive);
    for (const QString& other : {workbookPart, stringsPart, stylesPart})
        sheetIsAnotherPart = sheetIsAnotherPart || pkg.samePart(sheetPart, other);
    if (!pkg.has(sheetPart) || sheetIsAnotherPart) throw InputError{damagedMessage(name, QStringLiteral("找不到第一个工作表"))};

    readSharedStrings(pkg, stringsPart, budget, sheet);
    const QVector<bool> dateStyles = readDateStyles(pkg, stylesPart, budget);
    readSheet(pkg, sheetPart, dateStyles, date1904, limits, budget, sheet);
}

}  // namespace WorkbookReaders

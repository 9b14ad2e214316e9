// The .xlsx reader: the zip through libzip, its XML parts through QXmlStreamReader.
// Parts are found through their relationships: _rels/.rels names the workbook, the
// workbook's own relationships name its first sheet, the shared strings and the styles.
#include "core/inputerror.h"
#include "core/workbook_p.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>

namespace WorkbookReaders {

namespace {

class XlsxPackage {
public:
    // Parts larger than `maxPartBytes` are refused rather than inflated.
    XlsxPackage(const QString& path, const QString& name, qint64 maxPartBytes)
        : m_name(name), m_maxPartBytes(zip_uint64_t(std::max<qint64>(0, maxPartBytes))) {
        int error = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
        if (!m_zip) {
            zip_error_t e;
            zip_error_init_with_code(&e, error);
            const QString reason = QString::fromLocal8Bit(zip_error_strerror(&e));
            zip_error_fini(&e);
            throw InputError{damagedMessage(name, reason)};
        }
    }
    ~XlsxPackage() { zip_discard(m_zip); }
    XlsxPackage(const XlsxPackage&) = delete;
    XlsxPackage& operator=(const XlsxPackage&) = delete;

    bool has(const QString& part) const { return zip_name_locate(m_zip, part.toUtf8().constData(), ZIP_FL_NOCASE) >= 0; }

    // The bytes of a part; empty when the package has no such part.
    QByteArray read(const QString& part) const {
        const QByteArray entry = part.toUtf8();
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(m_zip, entry.constData(), ZIP_FL_NOCASE, &st) != 0) return {};
        if ((st.valid & ZIP_STAT_SIZE) && st.size > m_maxPartBytes) throw InputError{tooLarge()};
        zip_file_t* f = zip_fopen(m_zip, entry.constData(), ZIP_FL_NOCASE);
        if (!f) throw InputError{damagedMessage(m_name, QString::fromLocal8Bit(zip_strerror(m_zip)))};
        QByteArray out;
        if (st.valid & ZIP_STAT_SIZE) out.reserve(qsizetype(st.size));
        char buf[65536];
        for (;;) {
            const zip_int64_t n = zip_fread(f, buf, sizeof buf);
            if (n < 0) {
                const QString reason = QString::fromLocal8Bit(zip_file_strerror(f));
                zip_fclose(f);
                throw InputError{damagedMessage(m_name, QStringLiteral("%1：%2").arg(part, reason))};
            }
            if (n == 0) break;
            if (zip_uint64_t(out.size()) + zip_uint64_t(n) > m_maxPartBytes) {
                zip_fclose(f);
                throw InputError{tooLarge()};
            }
            out.append(buf, qsizetype(n));
        }
        zip_fclose(f);
        return out;
    }

    const QString& name() const { return m_name; }

private:
    InputError tooLarge() const { return {tooLargeMessage(m_name, qint64(m_maxPartBytes), true)}; }

    zip_t* m_zip = nullptr;
    QString m_name;
    zip_uint64_t m_maxPartBytes;
};

// An attribute by its local name (prefixes such as r: are ignored).
QString attr(const QXmlStreamReader& x, QStringView local) {
    for (const auto& a : x.attributes())
        if (a.name() == local) return a.value().toString();
    return {};
}

void checkXml(const QXmlStreamReader& x, const XlsxPackage& pkg, const QString& part) {
    if (x.hasError())
        throw InputError{damagedMessage(pkg.name(), QStringLiteral("%1 第%2行：%3").arg(part).arg(x.lineNumber()).arg(x.errorString()))};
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
QString readStringItem(QXmlStreamReader& x) {
    QString out;
    int depth = 1;
    while (depth > 0 && !x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == u"rPh") x.skipCurrentElement();
            else if (x.name() == u"t") out += x.readElementText();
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

Relationships readRelationships(const XlsxPackage& pkg, const QString& part) {
    Relationships rels;
    const QString dir = part.section(u'/', 0, -2);
    const QString relsPart = (dir.isEmpty() ? QString() : dir + u'/') + QStringLiteral("_rels/") + part.section(u'/', -1) +
                             QStringLiteral(".rels");
    const QByteArray xml = pkg.read(relsPart);
    if (xml.isEmpty()) return rels;
    QXmlStreamReader x(xml);
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement() || x.name() != u"Relationship") continue;
        QString target = attr(x, u"Target");
        if (attr(x, u"TargetMode") == u"External") continue;
        target = target.startsWith(u'/') ? target.mid(1) : QDir::cleanPath((dir.isEmpty() ? QString() : dir + u'/') + target);
        rels.byId.insert(attr(x, u"Id"), target);
        const QString type = attr(x, u"Type").section(u'/', -1);
        if (!rels.byType.contains(type)) rels.byType.insert(type, target);
    }
    checkXml(x, pkg, relsPart);
    return rels;
}

QStringList readSharedStrings(const XlsxPackage& pkg, const QString& part) {
    QStringList strings;
    const QByteArray xml = pkg.read(part);
    if (xml.isEmpty()) return strings;
    QXmlStreamReader x(xml);
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"si") strings << readStringItem(x);
    }
    checkXml(x, pkg, part);
    return strings;
}

// For every cell format (the s attribute of a cell): whether it shows a date or time.
QVector<bool> readDateStyles(const XlsxPackage& pkg, const QString& part) {
    QHash<int, QString> custom;
    QVector<bool> dated;
    const QByteArray xml = pkg.read(part);
    if (xml.isEmpty()) return dated;
    QXmlStreamReader x(xml);
    bool inCellXfs = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == u"numFmt") {
                custom.insert(attr(x, u"numFmtId").toInt(), attr(x, u"formatCode"));
            } else if (x.name() == u"cellXfs") {
                inCellXfs = true;
            } else if (inCellXfs && x.name() == u"xf") {
                const int id = attr(x, u"numFmtId").toInt();
                dated << WorkbookIsDateFormat(id, custom.value(id));
            }
        } else if (x.isEndElement() && x.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    checkXml(x, pkg, part);
    return dated;
}

// "AB12" -> column 28, row 12; a missing part gives 0 ("" gives 0 and 0). False for anything
// else, and for a place beyond the sheet limits.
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

void readSheet(const XlsxPackage& pkg, const QString& part, const QStringList& shared, const QVector<bool>& dateStyles,
               bool date1904, const WorkbookLimits& limits, Workbook* sheet) {
    QXmlStreamReader x(pkg.read(part));
    int row = 0, column = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isEndElement() && x.name() == u"sheetData") break;
        if (!x.isStartElement()) continue;
        if (x.name() == u"row") {
            const QString given = attr(x, u"r").trimmed();
            bool ok = false;
            const qint64 r = given.toLongLong(&ok);
            if (!given.isEmpty() && (!ok || r > kWorkbookMaxRows)) throw InputError{outsideSheetMessage(pkg.name(), given)};
            row = r > 0 ? int(r) : row + 1;
            if (row > kWorkbookMaxRows) throw InputError{outsideSheetMessage(pkg.name(), QString::number(row))};
            column = 0;
            continue;
        }
        if (x.name() != u"c") continue;
        const QString ref = attr(x, u"r");
        int refRow = 0, refColumn = 0;
        if (!parseCellRef(QStringView(ref).trimmed(), &refRow, &refColumn))
            throw InputError{outsideSheetMessage(pkg.name(), ref)};
        column = refColumn > 0 ? refColumn : column + 1;
        if (refRow > 0) row = refRow;
        if (row > kWorkbookMaxRows || column > kWorkbookMaxColumns)
            throw InputError{outsideSheetMessage(pkg.name(), ref)};
        const QString type = attr(x, u"t");
        const int style = attr(x, u"s").toInt();
        QString v, inlineText;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isEndElement() && x.name() == u"c") break;
            if (!x.isStartElement()) continue;
            if (x.name() == u"v") v = x.readElementText();
            else if (x.name() == u"is") inlineText = readStringItem(x);
            else x.skipCurrentElement();
        }
        QVariant value;
        if (type == u"s") {
            bool ok = false;
            const int i = v.toInt(&ok);
            if (ok && i >= 0 && i < shared.size()) value = shared[i];
        } else if (type == u"inlineStr") {
            value = inlineText;
        } else if (type == u"str" || type == u"e") {
            value = unescapeOoxml(v);
        } else if (type == u"b") {
            value = v.trimmed() == u"1" || v.trimmed().compare(u"true", Qt::CaseInsensitive) == 0;
        } else if (type == u"d") {
            const QDateTime dt = QDateTime::fromString(v.trimmed(), Qt::ISODateWithMs);
            if (dt.isValid()) value = dt;
        } else {
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (ok) {
                value = d;
                if (style >= 0 && style < dateStyles.size() && dateStyles[style]) {
                    const QDateTime dt = WorkbookSerialToDateTime(d, date1904);
                    if (dt.isValid()) value = dt;
                }
            }
        }
        if (row > limits.rows && value.isValid() && !(value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty()))
            throw InputError{tooManyRowsMessage(pkg.name(), limits.rows)};
        sheet->setValue(row, column, value);
    }
    checkXml(x, pkg, part);
}

}  // namespace

void readXlsx(const QString& path, const QString& name, const WorkbookLimits& limits, Workbook* sheet) {
    const XlsxPackage pkg(path, name, limits.bytes);
    const QString workbookPart = readRelationships(pkg, QString()).byType.value(QStringLiteral("officeDocument"),
                                                                                QStringLiteral("xl/workbook.xml"));
    if (!pkg.has(workbookPart))
        throw InputError{notWorkbookMessage(name)};

    // The workbook: its date system and its first sheet.
    bool date1904 = false;
    QString firstSheetId;
    {
        QXmlStreamReader x(pkg.read(workbookPart));
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement()) continue;
            if (x.name() == u"workbookPr") {
                const QString v = attr(x, u"date1904").trimmed();
                date1904 = v == u"1" || v.compare(u"true", Qt::CaseInsensitive) == 0;
            } else if (x.name() == u"sheet" && firstSheetId.isNull()) {
                firstSheetId = attr(x, u"id");
            }
        }
        checkXml(x, pkg, workbookPart);
    }
    const Relationships rels = readRelationships(pkg, workbookPart);
    const QString dir = workbookPart.section(u'/', 0, -2);
    const QString prefix = dir.isEmpty() ? QString() : dir + u'/';
    const QString sheetPart = rels.byId.value(firstSheetId, prefix + QStringLiteral("worksheets/sheet1.xml"));
    if (!pkg.has(sheetPart)) throw InputError{damagedMessage(name, QStringLiteral("找不到第一个工作表"))};

    const QStringList shared =
        readSharedStrings(pkg, rels.byType.value(QStringLiteral("sharedStrings"), prefix + QStringLiteral("sharedStrings.xml")));
    const QVector<bool> dateStyles = readDateStyles(pkg, rels.byType.value(QStringLiteral("styles"), prefix + QStringLiteral("styles.xml")));
    readSheet(pkg, sheetPart, shared, dateStyles, date1904, limits, sheet);
}

}  // namespace WorkbookReaders

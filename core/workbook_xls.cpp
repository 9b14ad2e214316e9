// The .xls readers: compound documents (Excel 5 to 2003) through freexl, and the BIFF2
// worksheet stream that the program's own exports and templates write (freexl reads only
// compound documents).
#include "core/inputerror.h"
#include "core/pinyin.h"
#include "core/workbook_p.h"

#include <QFile>
#include <QHash>
#include <QtEndian>

#include <freexl.h>

#include <algorithm>
#include <cstring>

namespace WorkbookReaders {

namespace {

// A value beyond the rows one read may take refuses the file.
void checkRow(int row, const QVariant& v, const QString& name, const WorkbookLimits& limits) {
    if (row <= limits.rows || !v.isValid() || v.isNull()) return;
    if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()) return;
    throw InputError{tooManyRowsMessage(name, limits.rows)};
}

}  // namespace

// ---------------------------------------------------------------- compound documents

namespace {

constexpr quint32 kEndOfChain = 0xFFFFFFFE;

quint16 u16(const uchar* p) { return qFromLittleEndian<quint16>(p); }
quint32 u32(const uchar* p) { return qFromLittleEndian<quint32>(p); }

// The workbook stream ("Workbook", or "Book" of Excel 5) of a compound document, followed
// through the document's allocation tables with every step checked. Throws InputError
// (damaged) when the document cannot be followed.
class CompoundDocument {
public:
    CompoundDocument(const uchar* data, qint64 size, const QString& name) : m_p(data), m_size(size), m_name(name) {}

    QByteArray workbookStream() {
        if (m_size < 512) fail();
        const int shift = u16(m_p + 30);
        if (shift != 9 && shift != 12) fail();
        m_sector = 1 << shift;
        m_miniSector = 1 << std::min<int>(u16(m_p + 32), 12);
        m_sectors = quint32(std::max<qint64>(0, (m_size - m_sector) / m_sector));
        // The sectors of the allocation table: 109 in the header, the rest in a chain of their own.
        const quint32 fatSectors = u32(m_p + 44);
        if (fatSectors > m_sectors) fail();
        QVector<quint32> fatAt;
        for (int i = 0; i < 109 && quint32(fatAt.size()) < fatSectors; ++i) fatAt << u32(m_p + 76 + 4 * i);
        quint32 difat = u32(m_p + 68);
        for (quint32 steps = 0; quint32(fatAt.size()) < fatSectors; ++steps) {
            if (difat >= m_sectors || steps > m_sectors) fail();
            const uchar* d = sector(difat);
            const int per = m_sector / 4 - 1;
            for (int i = 0; i < per && quint32(fatAt.size()) < fatSectors; ++i) fatAt << u32(d + 4 * i);
            difat = u32(d + 4 * per);
        }
        m_fat.reserve(qsizetype(fatSectors) * (m_sector / 4));
        for (const quint32 fatSector : fatAt) {
            if (fatSector >= m_sectors) fail();
            const uchar* f = sector(fatSector);
            for (int i = 0; i < m_sector / 4; ++i) m_fat << u32(f + 4 * i);
        }
        const QByteArray directory = chain(u32(m_p + 48), -1);
        if (directory.size() < 128) fail();
        const quint32 cutoff = u32(m_p + 56);
        for (qsizetype at = 0; at + 128 <= directory.size(); at += 128) {
            const auto* e = reinterpret_cast<const uchar*>(directory.constData() + at);
            const int nameBytes = std::min<int>(u16(e + 64), 64);
            const QString entry = QString::fromUtf16(reinterpret_cast<const char16_t*>(e), std::max(0, nameBytes / 2 - 1));
            if (e[66] != 2 || (entry.compare(u"Workbook", Qt::CaseInsensitive) != 0 && entry.compare(u"Book", Qt::CaseInsensitive) != 0))
                continue;
            const quint32 start = u32(e + 116);
            const qint64 size = u32(e + 120);
            if (size > m_size) fail();
            if (size >= cutoff) return chain(start, size);
            // A small stream lives in the mini stream, whose sectors the root entry holds.
            const auto* root = reinterpret_cast<const uchar*>(directory.constData());
            const QByteArray mini = chain(u32(root + 116), -1);
            const QByteArray miniFatBytes = chain(u32(m_p + 60), -1);
            QByteArray out;
            quint32 next = start;
            for (quint32 steps = 0; out.size() < size; ++steps) {
                if ((qint64(next) + 1) * m_miniSector > mini.size() || qint64(next) * 4 + 4 > miniFatBytes.size() ||
                    steps > quint32(mini.size() / m_miniSector))
                    fail();
                out.append(mini.constData() + qint64(next) * m_miniSector, m_miniSector);
                next = u32(reinterpret_cast<const uchar*>(miniFatBytes.constData()) + 4 * qint64(next));
            }
            return out.left(size);
        }
        fail();
    }

private:
    [[noreturn]] void fail() const { throw InputError{damagedMessage(m_name, QStringLiteral("找不到其中的工作簿"))}; }

    const uchar* sector(quint32 i) const { return m_p + qint64(i + 1) * m_sector; }

    // The bytes of a chain of sectors from `start`: `size` of them, or the whole chain (-1).
    QByteArray chain(quint32 start, qint64 size) const {
        QByteArray out;
        if (size > 0) out.reserve(size);
        quint32 at = start;
        for (quint32 steps = 0; at != kEndOfChain && (size < 0 || out.size() < size); ++steps) {
            if (at >= m_sectors || at >= quint32(m_fat.size()) || steps > m_sectors) fail();
            out.append(reinterpret_cast<const char*>(sector(at)), m_sector);
            at = m_fat.at(at);
        }
        if (size >= 0 && out.size() < size) fail();
        return size >= 0 ? out.left(size) : out;
    }

    const uchar* m_p;
    qint64 m_size;
    QString m_name;
    int m_sector = 512, m_miniSector = 64;
    quint32 m_sectors = 0;
    QVector<quint32> m_fat;
};

// A BIFF8 unicode string read across the records that continue it: where the characters
// break into the next record, that record starts with a flags byte of its own.
class RecordChain {
public:
    explicit RecordChain(QList<QByteArrayView> pieces) : m_pieces(std::move(pieces)) {}
    bool atEnd() const { return m_piece >= m_pieces.size(); }
    bool read(void* out, int n) {
        auto* o = static_cast<char*>(out);
        while (n > 0) {
            if (atEnd()) return false;
            const QByteArrayView p = m_pieces.at(m_piece);
            const int take = int(std::min<qsizetype>(n, p.size() - m_at));
            if (o) std::memcpy(o, p.data() + m_at, size_t(take));
            if (o) o += take;
            n -= take;
            m_at += take;
            if (m_at >= p.size()) {
                ++m_piece;
                m_at = 0;
            }
        }
        return true;
    }
    bool skip(qint64 n) {
        while (n > 0) {
            const int step = int(std::min<qint64>(n, 1 << 20));
            if (!read(nullptr, step)) return false;
            n -= step;
        }
        return true;
    }
    bool string(QString* text) {
        quint8 head[3];
        if (!read(head, 3)) return false;
        const int count = head[0] | (head[1] << 8);
        bool wide = head[2] & 0x01;
        quint16 runs = 0;
        quint32 extra = 0;
        if ((head[2] & 0x08) && !read(&runs, 2)) return false;
        if ((head[2] & 0x04) && !read(&extra, 4)) return false;
        text->clear();
        for (int i = 0; i < count; ++i) {
            if (!atEnd() && m_at == 0 && i > 0) {   // the characters go on in the next record
                quint8 flags;
                if (!read(&flags, 1)) return false;
                wide = flags & 0x01;
            }
            quint8 c[2] = {0, 0};
            if (!read(c, wide ? 2 : 1)) return false;
            *text += QChar(char16_t(c[0] | (c[1] << 8)));
        }
        return skip(qint64(qFromLittleEndian(runs)) * 4) && skip(qFromLittleEndian(extra));
    }

private:
    QList<QByteArrayView> m_pieces;
    qsizetype m_piece = 0, m_at = 0;
};

// Whether a text at `at` of a record's body lies whole within it: its count of characters (two
// bytes, or one for `shortCount`), then in Excel 97 a flags byte (one byte a character, or
// two) with no other flag set, then the characters.
bool textFits(QByteArrayView body, qsizetype at, bool biff8, bool shortCount) {
    const auto* b = reinterpret_cast<const uchar*>(body.data());
    const qsizetype countBytes = shortCount ? 1 : 2;
    if (at + countBytes > body.size()) return false;
    const qsizetype count = shortCount ? b[at] : u16(b + at);
    at += countBytes;
    if (!biff8) return at + count <= body.size();
    if (at + 1 > body.size() || (b[at] & ~0x01)) return false;
    return at + 1 + count * ((b[at] & 0x01) ? 2 : 1) <= body.size();
}

// What the workbook stream declares, read before the library holds it: the cells its sheets
// declare and the shared strings, counted against the read's budget; and the text cells of
// the first sheet that hold a NUL, which the library would cut there (their text without it).
QHash<QPair<int, int>, QString> scanWorkbookStream(const QByteArray& stream, const QString& name, ReadBudget& budget) {
    const auto* p = reinterpret_cast<const uchar*>(stream.constData());
    const qsizetype size = stream.size();
    // A workbook stream of Excel 5 to 2003 begins with the start of its globals.
    if (size < 8 || u16(p) != 0x0809 || (u16(p + 4) != 0x0500 && u16(p + 4) != 0x0600))
        throw InputError{damagedMessage(name, QStringLiteral("找不到其中的工作簿"))};
    QHash<QPair<int, int>, QString> texts;
    QHash<quint32, QString> sharedWithNul;
    bool biff8 = false, first = true;
    qint64 firstSheetAt = -1, substream = -1;
    for (qsizetype at = 0; at + 4 <= size;) {
        const int type = u16(p + at);
        const int len = u16(p + at + 2);
        if (at + 4 + len > size) break;
        const uchar* b = p + at + 4;
        const QByteArrayView body(b, len);
        // The texts the library reads must lie within their records; it does not look.
        const bool textOk = type == 0x0204   ? textFits(body, 6, biff8, false)
                            : type == 0x00D6 ? textFits(body, 6, biff8, false)
                            : type == 0x041E ? textFits(body, 2, biff8, !biff8)
                            : type == 0x0085 ? textFits(body, 6, biff8, true)
                            : type == 0x0031 ? textFits(body, 14, biff8, true)
                                             : true;
        if (!textOk) throw InputError{damagedMessage(name, QStringLiteral("其中的文字记录不完整"))};
        if (type == 0x0809) {
            if (first && len >= 2) biff8 = u16(b) == 0x0600;
            first = false;
            substream = at;
        } else if (type == 0x0085 && len >= 6 && firstSheetAt < 0 && b[5] == 0) {
            firstSheetAt = u32(b);
        } else if (type == 0x0200) {
            const qint64 rows = biff8 ? (len >= 14 ? u32(b + 4) : 0) : (len >= 10 ? u16(b + 2) : 0);
            const qint64 columns = biff8 ? (len >= 14 ? u16(b + 10) : 0) : (len >= 10 ? u16(b + 6) : 0);
            // An Excel 97-2003 sheet has at most 65,536 rows and 256 columns.
            if (rows > 65536 || columns > 256)
                throw InputError{damagedMessage(name, QStringLiteral("工作表声明了%1行、%2列，超出Excel 97-2003工作表的大小").arg(rows).arg(columns))};
            budget.take(rows * columns * 16);   // what the library keeps for every declared cell
        } else if (type == 0x00FC && biff8 && len >= 8) {
            const quint32 count = u32(b + 4);
            budget.take(qint64(count) * kTextBytes);
            QList<QByteArrayView> pieces{body.sliced(8)};
            for (qsizetype next = at + 4 + len; next + 4 <= size && u16(p + next) == 0x003C;) {
                const int l = u16(p + next + 2);
                if (next + 4 + l > size) break;
                pieces << QByteArrayView(p + next + 4, l);
                next += 4 + l;
            }
            RecordChain strings(pieces);
            QString text;
            for (quint32 i = 0; i < count; ++i) {
                // Every string the table counts is there, whole.
                if (!strings.string(&text)) throw InputError{damagedMessage(name, QStringLiteral("其中的共享文字不完整"))};
                if (text.contains(QChar(0))) sharedWithNul.insert(i, text.remove(QChar(0)));
            }
        } else if (biff8 && substream == firstSheetAt && len >= 6) {
            const QPair<int, int> place(u16(b), u16(b + 2));
            if ((type == 0x0204 || type == 0x00D6) && len >= 9) {
                RecordChain chain(QList<QByteArrayView>{body.sliced(6)});
                QString text;
                if (chain.string(&text) && text.contains(QChar(0))) texts.insert(place, text.remove(QChar(0)));
            } else if (type == 0x00FD && len >= 10 && sharedWithNul.contains(u32(b + 6))) {
                texts.insert(place, sharedWithNul.value(u32(b + 6)));
            }
        }
        at += 4 + len;
    }
    return texts;
}

// The reason of a cell the library cannot give.
QString cellReason(int row, int column) { return QStringLiteral("第%1行第%2列的单元格无法读取").arg(row).arg(column); }

}  // namespace

void readCompoundXls(const QString& path, const QString& name, const WorkbookLimits& limits, Workbook* sheet) {
    ReadBudget budget(name, limits);
    QHash<QPair<int, int>, QString> nulTexts;
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) throw InputError{damagedMessage(name, QStringLiteral("无法读取"))};
        const qint64 size = f.size();
        const uchar* data = size > 0 ? f.map(0, size) : nullptr;
        if (!data) throw InputError{damagedMessage(name, QStringLiteral("无法读取"))};
        const QByteArray stream = CompoundDocument(data, size, name).workbookStream();
        f.unmap(const_cast<uchar*>(data));
        nulTexts = scanWorkbookStream(stream, name, budget);
    }
    const void* handle = nullptr;
    const int opened = freexl_open(QFile::encodeName(path).constData(), &handle);
    struct Closer {
        const void* h;
        ~Closer() {
            if (h) freexl_close(h);
        }
    } closer{handle};
    // The library may answer success and give no workbook: that too is a file it cannot read.
    if (opened != FREEXL_OK || !handle)
        throw InputError{damagedMessage(name, QStringLiteral("无法读取其中的工作表"))};
    unsigned int info = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        throw InputError{QStringLiteral("Excel文件“%1”设有密码，无法读取。请在Excel中取消密码后再试。").arg(name)};
    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        throw InputError{damagedMessage(name, QStringLiteral("找不到其中的工作表"))};
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
        throw InputError{damagedMessage(name, QStringLiteral("无法读取第一个工作表"))};
    // An Excel 97-2003 sheet has at most 65,536 rows and 256 columns.
    if (rows > 65536 || columns > 256)
        throw InputError{damagedMessage(name, QStringLiteral("工作表声明了%1行、%2列，超出Excel 97-2003工作表的大小").arg(rows).arg(columns))};
    for (unsigned int r = 0; r < rows; ++r) {
        if (limits.progress && r % 4096 == 0) limits.progress(r, rows);
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK)
                throw InputError{damagedMessage(name, cellReason(int(r) + 1, int(c) + 1))};
            QVariant v;
            switch (cell.type) {
            case FREEXL_CELL_INT: v = double(cell.value.int_value); break;
            case FREEXL_CELL_DOUBLE: v = cell.value.double_value; break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT: {
                QString text = QString::fromUtf8(cell.value.text_value);
                // A NUL in the text ends it for the library: the whole text, the NUL dropped.
                const QString whole = nulTexts.value({int(r), int(c)});
                if (!whole.isNull() && whole.startsWith(text)) text = whole;
                v = text;
                break;
            }
            case FREEXL_CELL_DATE:
                v = QDateTime(QDate::fromString(QString::fromLatin1(cell.value.text_value), QStringLiteral("yyyy-MM-dd")),
                              QTime(0, 0));
                break;
            case FREEXL_CELL_DATETIME:
                v = QDateTime::fromString(QString::fromLatin1(cell.value.text_value), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                break;
            case FREEXL_CELL_TIME:
                v = QDateTime(QDate(1899, 12, 30),
                              QTime::fromString(QString::fromLatin1(cell.value.text_value), QStringLiteral("HH:mm:ss")));
                break;
            default: break;
            }
            if (v.typeId() == QMetaType::QDateTime && !v.toDateTime().isValid()) continue;
            if (!v.isValid() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())) continue;
            checkRow(int(r) + 1, v, name, limits);
            budget.take(Workbook::kCellBytes + (v.typeId() == QMetaType::QString ? kTextBytes + 2 * v.toString().size() : 0));
            sheet->setValue(int(r) + 1, int(c) + 1, v);
        }
    }
}

namespace {

QString biffErrorText(int code) {
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    default: return QStringLiteral("#N/A");
    }
}

}  // namespace

void readBiff2(const QByteArray& bytes, const QString& name, const WorkbookLimits& limits, Workbook* sheet) {
    struct NumberCell {
        int row, column, format;
        double value;
    };
    ReadBudget budget(name, limits);
    QStringList formats;
    QVector<NumberCell> numbers;   // dated once all formats and the date system are known
    bool date1904 = false;
    bool ended = false;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    qsizetype at = 0;
    while (!ended && at + 4 <= bytes.size()) {
        const int type = qFromLittleEndian<quint16>(p + at);
        const int len = qFromLittleEndian<quint16>(p + at + 2);
        if (at + 4 + len > bytes.size()) break;
        const uchar* b = p + at + 4;
        at += 4 + len;
        // Cell records: row, column, three attribute bytes (the second holds the format index).
        const bool isCell = type >= 0x0002 && type <= 0x0005 && len >= 8;
        const int row = isCell ? qFromLittleEndian<quint16>(b) + 1 : 0;
        const int column = isCell ? qFromLittleEndian<quint16>(b + 2) + 1 : 0;
        const int format = isCell ? (b[5] & 0x3F) : 0;
        if (column > kWorkbookMaxColumns)
            throw InputError{outsideSheetMessage(name, QStringLiteral("R%1C%2").arg(row).arg(column))};
        const auto set = [&](const QVariant& v) {
            checkRow(row, v, name, limits);
            budget.take(Workbook::kCellBytes + (v.typeId() == QMetaType::QString ? kTextBytes + 2 * v.toString().size() : 0));
            sheet->setValue(row, column, v);
        };
        switch (type) {
        case 0x000A: ended = true; break;
        case 0x001E:
            if (len >= 1) budget.take(kTextBytes + 2 * len);
            if (len >= 1) formats << FromGbk(QByteArray(reinterpret_cast<const char*>(b + 1), std::min(int(b[0]), len - 1)));
            break;
        case 0x0022:
            if (len >= 2) date1904 = qFromLittleEndian<quint16>(b) != 0;
            break;
        case 0x0002:
            if (isCell && len >= 9) {
                budget.take(Workbook::kCellBytes + qint64(sizeof(NumberCell)));
                numbers.append({row, column, format, double(qFromLittleEndian<quint16>(b + 7))});
            }
            break;
        case 0x0003:
            if (isCell && len >= 15) {
                double d;
                const quint64 bits = qFromLittleEndian<quint64>(b + 7);
                std::memcpy(&d, &bits, 8);
                budget.take(Workbook::kCellBytes + qint64(sizeof(NumberCell)));
                numbers.append({row, column, format, d});
            }
            break;
        case 0x0004:
            if (isCell) set(FromGbk(QByteArray(reinterpret_cast<const char*>(b + 8), std::min(int(b[7]), len - 8))));
            break;
        case 0x0005:
            if (isCell && len >= 9) set(b[8] ? QVariant(biffErrorText(b[7])) : QVariant(b[7] != 0));
            break;
        default: break;
        }
    }
    if (!ended) throw InputError{damagedMessage(name, QStringLiteral("文件不完整"))};
    for (const NumberCell& n : numbers) {
        QVariant v = n.value;
        if (n.format < formats.size() && WorkbookIsDateFormat(-1, formats[n.format])) {
            const QDateTime dt = WorkbookSerialToDateTime(n.value, date1904);
            if (dt.isValid()) v = dt;
        }
        checkRow(n.row, v, name, limits);
        sheet->setValue(n.row, n.column, v);
    }
}

}  // namespace WorkbookReaders

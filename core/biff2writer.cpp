/*
 * Turns a table of field values into a binary sheet file, one record at a time. WriteXlsSheet
 * drives a Biff2Writer: create opens the file and writes the leading records, the cell methods put
 * a value behind the bytes from cellHeader, and close appends the end record. All output goes
 * through record, which does nothing once m_ok is false, so callers need not test each write. m_ok
 * starts false, so create has to come first.
 */
#include "core/biff2writer.h"

#include "core/formats.h"
#include "core/pinyin.h"

#include <QtEndian>

#include <cstring>

namespace {

// A cell picks its format by position in this list, so the order matters. The size must agree with
// the count that create writes ahead of the formats.
const char* const kBuiltinFormats[21] = {
    "General",
    "0",
    "0.00",
    "#,##0",
    "#,##0.00",
    "/\"$/\"#,##0_);//(/\"$/\"#,##0//)",
    "/\"$/\"#,##0_);[Red]//(/\"$/\"#,##0//)",
    "/\"$/\"#,##0.00_);//(/\"$/\"#,##0.00//)",
    "/\"$/\"#,##0.00_);[Red]//(/\"$/\"#,##0.00//)",
    "0%",
    "0.00%",
    "0.00E+00",
    "m/d/yy",
    "d//-mmm//-yy",
    "d//-mmm",
    "mmm//-yy",
    "h:mm// AM/PM",
    "h:mm:ss// AM/PM",
    "h:mm",
    "h:mm:ss",
    "m/d/yy// h:mm",
};

void put16(QByteArray& b, quint16 v) {
    char x[2];
    qToLittleEndian(v, x);
    b.append(x, 2);
}

}  // namespace

Biff2Writer::~Biff2Writer() {
    if (m_file.isOpen()) m_file.close();
}

bool Biff2Writer::create(const QString& fileName) {
    if (m_file.isOpen()) m_file.close();
    m_attr[0] = m_attr[1] = m_attr[2] = 0;
    m_error.clear();
    m_file.setFileName(fileName);
    m_ok = m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (!m_ok) {
        m_error = m_file.errorString();
        return false;
    }
    QByteArray bof;
    put16(bof, 0x0005);
    put16(bof, 0x0010);
    record(0x0009, bof);
    QByteArray count;
    put16(count, 21);
    record(0x001F, count);
    for (const char* f : kBuiltinFormats) writeFormat(QString::fromLatin1(f));
    return m_ok;
}

// Puts type and body length, both 16-bit, before the body; the length leaves out these four bytes.
// The integer 5 at row 1, column 2 has a 9-byte body and takes 13 bytes in the file.
void Biff2Writer::record(quint16 type, const QByteArray& body) {
    if (!m_ok) return;
    QByteArray r;
    r.reserve(4 + body.size());
    put16(r, type);
    put16(r, quint16(body.size()));
    r.append(body);
    if (m_file.write(r) != r.size()) {
        m_ok = false;
        m_error = m_file.errorString();
    }
}

void Biff2Writer::writeFormat(const QString& text) {
    const QByteArray t = labelBytes(text);
    QByteArray body;
    body.append(char(t.size()));
    body.append(t);
    record(0x001E, body);
}

// Row and column must already be in range, because the casts keep only the low 16 bits: row 65536
// would become row 0.
QByteArray Biff2Writer::cellHeader(int row, int column) const {
    QByteArray b;
    put16(b, quint16(row));
    put16(b, quint16(column));
    b.append(reinterpret_cast<const char*>(m_attr), 3);
    return b;
}

void Biff2Writer::writeInteger(int row, int column, qint64 value) {
    if (value < 0 || value > 65535) {
        writeNumber(row, column, double(value));
        return;
    }
    QByteArray b = cellHeader(row, column);
    put16(b, quint16(value));
    record(0x0002, b);
}

void Biff2Writer::writeNumber(int row, int column, double value) {
    QByteArray b = cellHeader(row, column);
    quint64 bits;
    std::memcpy(&bits, &value, 8);
    char x[8];
    qToLittleEndian(bits, x);
    b.append(x, 8);
    record(0x0003, b);
}

void Biff2Writer::writeLabel(int row, int column, const QString& text) {
    const QByteArray t = labelBytes(text);
    QByteArray b = cellHeader(row, column);
    // The length field is a single byte, which the cap in labelBytes guarantees is enough.
    b.append(char(t.size()));
    b.append(t);
    record(0x0004, b);
}

QByteArray Biff2Writer::labelBytes(const QString& text) {
    QByteArray g = ToGbk(text);
    if (g.size() <= kMaxLabelBytes) return g;
    // Walk the characters so the cut never falls inside a two-byte character.
    int i = 0;
    while (i < g.size()) {
        // A lead byte with nothing after it counts as one byte. For 128 two-byte characters (256
        // bytes) the walk stops at 254, since 254 + 2 exceeds 255.
        const int len = (static_cast<unsigned char>(g[i]) >= 0x81 && i + 1 < g.size()) ? 2 : 1;
        if (i + len > kMaxLabelBytes) break;
        i += len;
    }
    g.truncate(i);
    return g;
}

QMetaType::Type CellKind(const QVariant& v) {
    if (Fmt::isIntegerType(v.typeId())) return QMetaType::LongLong;
    if (Fmt::isNumberType(v.typeId())) return QMetaType::Double;
    return QMetaType::QString;
}

void Biff2Writer::writeValue(int row, int column, const QVariant& value, QMetaType::Type nullType) {
    const QMetaType::Type kind = value.isNull() ? nullType : CellKind(value);
    switch (kind) {
    case QMetaType::LongLong: writeInteger(row, column, value.isNull() ? 0 : value.toLongLong()); break;
    case QMetaType::Double: writeNumber(row, column, value.isNull() ? 0.0 : value.toDouble()); break;
    default: writeLabel(row, column, Fmt::cell(value)); break;
    }
}

bool Biff2Writer::close() {
    if (!m_file.isOpen()) return false;
    record(0x000A, {});
    // Writes are buffered, so an error such as a full disk may show only here. An earlier error
    // message is kept.
    if (!m_file.flush()) {
        if (m_ok) m_error = m_file.errorString();
        m_ok = false;
    }
    m_file.close();
    return m_ok;
}

bool WriteXlsSheet(const QString& fileName, const QStringList& titles, const QVector<QVector<QVariant>>& rows,
                   QString* error) {
    // The extra row is the title, so 65535 data rows fit. Checking before create leaves an
    // existing file untouched on refusal.
    if (rows.size() + 1 > Biff2Writer::kMaxRows || titles.size() > Biff2Writer::kMaxColumns) {
        if (error) *error = QStringLiteral("数据共%1行，超过xls文件最多能容纳的%2行。").arg(rows.size()).arg(Biff2Writer::kMaxRows - 1);
        return false;
    }
    // A column holding only nulls stays text. In a column of null, 5, null the nulls become 0.
    QVector<QMetaType::Type> kinds(titles.size(), QMetaType::QString);
    for (int c = 0; c < titles.size(); ++c) {
        for (const auto& r : rows) {
            if (c < r.size() && !r[c].isNull()) {
                kinds[c] = CellKind(r[c]);
                break;
            }
        }
    }
    Biff2Writer w;
    const bool created = w.create(fileName);
    w.writeFormat(QStringLiteral("yyyy-mm-dd hh:mm:ss"));
    for (int c = 0; c < titles.size(); ++c) w.writeLabel(0, c, titles[c]);
    for (int r = 0; r < rows.size() && w.ok(); ++r)
        for (int c = 0; c < rows[r].size() && c < titles.size(); ++c) w.writeValue(r + 1, c, rows[r][c], kinds[c]);
    const bool ok = w.close();
    if (!ok) {
        if (error) *error = w.errorString().isEmpty() ? QStringLiteral("无法创建文件。") : w.errorString();
        // After a failed create the name may belong to a file that could not be opened, so only a
        // later failure deletes the incomplete sheet.
        if (created) QFile::remove(fileName);
    }
    return ok;
}

#pragma once
// Byte builders for workbooks made by hand, right or deliberately wrong: an Excel 97 workbook
// (a compound document holding a BIFF8 stream) and the parts of an .xlsx package. Used by the
// tests and the benchmarks to make files no spreadsheet program would write.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QtEndian>

#include <zip.h>

#include <cstring>

namespace crafted {

inline QByteArray le16(quint32 v) {
    QByteArray b(2, 0);
    qToLittleEndian<quint16>(quint16(v), b.data());
    return b;
}
inline QByteArray le32(quint32 v) {
    QByteArray b(4, 0);
    qToLittleEndian<quint32>(v, b.data());
    return b;
}
// A double as its eight bytes, little-endian (the number cells of every BIFF version).
inline QByteArray leDouble(double v) {
    QByteArray b(8, 0);
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    qToLittleEndian(bits, b.data());
    return b;
}
inline QByteArray utf16(const QString& s) {
    QByteArray b(s.size() * 2, 0);
    for (qsizetype i = 0; i < s.size(); ++i) qToLittleEndian<quint16>(s.at(i).unicode(), b.data() + 2 * i);
    return b;
}

// ---- BIFF8 records

inline QByteArray rec(int type, const QByteArray& body) { return le16(type) + le16(quint32(body.size())) + body; }

// dt 0x0005: the workbook globals; 0x0010: a worksheet.
inline QByteArray bof(int dt) { return rec(0x0809, le16(0x0600) + le16(dt) + le16(0x0DBB) + le16(0x07CC) + le32(0) + le32(6)); }
inline QByteArray eof() { return rec(0x000A, {}); }
inline QByteArray codepage(int cp) { return rec(0x0042, le16(cp)); }

// A shared-string table of `count` entries, each `text` (UTF-16).
inline QByteArray sst(const QList<QString>& strings) {
    QByteArray body = le32(quint32(strings.size())) + le32(quint32(strings.size()));
    for (const QString& s : strings) body += le16(quint32(s.size())) + QByteArray(1, 1) + utf16(s);
    return rec(0x00FC, body);
}

// The used range: rows [0, rows), columns [0, columns).
inline QByteArray dimension(quint32 rows, quint32 columns) {
    return rec(0x0200, le32(0) + le32(rows) + le16(0) + le16(columns) + le16(0));
}

inline QByteArray cellHead(int row, int column) { return le16(row) + le16(column) + le16(0); }
inline QByteArray labelSst(int row, int column, quint32 index) { return rec(0x00FD, cellHead(row, column) + le32(index)); }
inline QByteArray number(int row, int column, double v) { return rec(0x0203, cellHead(row, column) + leDouble(v)); }
// A text cell holding its own string (UTF-16).
inline QByteArray label(int row, int column, const QString& s) {
    return rec(0x0204, cellHead(row, column) + le16(quint32(s.size())) + QByteArray(1, 1) + utf16(s));
}

// A workbook stream: the globals (BOF, `globals`, the sheet's entry, EOF) and one sheet
// (BOF, `sheet`, EOF).
inline QByteArray workbookStream(const QByteArray& globals, const QByteArray& sheet) {
    const QByteArray name = QByteArray("Sheet1");
    const QByteArray boundsheetBody = [&](quint32 at) {
        return le32(at) + QByteArray(1, 0) + QByteArray(1, 0) + QByteArray(1, char(name.size())) + QByteArray(1, 0) + name;
    }(0);
    const QByteArray head = bof(0x0005) + globals;
    const quint32 sheetAt = quint32(head.size() + 4 + boundsheetBody.size() + 4);
    const QByteArray boundsheet = rec(0x0085, le32(sheetAt) + boundsheetBody.mid(4));
    return head + boundsheet + eof() + bof(0x0010) + sheet + eof();
}

// ---- the compound document around a stream named "Workbook"

inline QByteArray compoundDocument(QByteArray stream) {
    const quint32 kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFat = 0xFFFFFFFD;
    // Streams under 4096 bytes would live in the mini stream: keep it in whole sectors.
    if (stream.size() < 4096) stream += QByteArray(4096 - stream.size(), 0);
    const quint32 size = quint32(stream.size());
    stream += QByteArray((512 - stream.size() % 512) % 512, 0);
    const quint32 n = quint32(stream.size() / 512);
    quint32 fats = 1;
    while (fats * 128 < fats + 1 + n) ++fats;
    QByteArray fat;
    for (quint32 i = 0; i < fats; ++i) fat += le32(kFat);
    fat += le32(kEnd);   // the directory
    for (quint32 i = 0; i < n; ++i) fat += le32(i + 1 < n ? fats + 2 + i : kEnd);
    while (fat.size() < qsizetype(fats) * 512) fat += le32(kFree);

    QByteArray header = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(16, 0) + le16(0x3E) + le16(3) +
                        le16(0xFFFE) + le16(9) + le16(6) + QByteArray(6, 0) + le32(0) + le32(fats) + le32(fats) +
                        le32(0) + le32(0x1000) + le32(kEnd) + le32(0) + le32(kEnd) + le32(0);
    for (quint32 i = 0; i < 109; ++i) header += le32(i < fats ? i : kFree);

    auto entry = [&](const QString& name, int type, quint32 child, quint32 start, quint32 bytes) {
        QByteArray e = utf16(name);
        e += QByteArray(64 - e.size(), 0);
        e += le16(name.isEmpty() ? 0 : quint32(name.size() + 1) * 2);
        e += QByteArray(1, char(type)) + QByteArray(1, 1);
        e += le32(kFree) + le32(kFree) + le32(child);
        e += QByteArray(16 + 4 + 8 + 8, 0);
        e += le32(start) + le32(bytes) + le32(0);
        return e;
    };
    QByteArray directory = entry(QStringLiteral("Root Entry"), 5, 1, kEnd, 0) +
                           entry(QStringLiteral("Workbook"), 2, kFree, fats + 1, size) + entry({}, 0, kFree, 0, 0) +
                           entry({}, 0, kFree, 0, 0);
    return header + fat + directory + stream;
}

// A one-sheet Excel 97 workbook.
inline QByteArray xls(const QByteArray& globals, const QByteArray& sheet) {
    return compoundDocument(workbookStream(globals, sheet));
}

// ---- .xlsx

// A package of the given parts (name, bytes), each compressed by `method` (ZIP_CM_STORE keeps
// them as they are). False when the file cannot be written.
inline bool writePackage(const QString& path, const QList<QPair<const char*, QByteArray>>& parts,
                         zip_int32_t method = ZIP_CM_DEFAULT) {
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) return false;
    for (const auto& [name, bytes] : parts) {
        zip_source_t* src = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        const zip_int64_t at = src ? zip_file_add(z, name, src, ZIP_FL_OVERWRITE) : -1;
        if (at < 0 || zip_set_file_compression(z, zip_uint64_t(at), method, 0) < 0) {
            if (src && at < 0) zip_source_free(src);
            zip_discard(z);
            return false;
        }
    }
    return zip_close(z) == 0;   // reads the buffers, which `parts` keeps alive
}

// A package of a workbook, its first sheet (`sheet`, the whole XML) and, when given, its
// shared strings (`strings`, the whole XML); with `emptyParts` an empty sheet or string part
// is written as an empty file rather than left out. False when the file cannot be written.
inline bool writeXlsx(const QString& path, const QByteArray& sheet, const QByteArray& strings = {},
                      bool emptyParts = false, zip_int32_t method = ZIP_CM_DEFAULT) {
    QList<QPair<const char*, QByteArray>> parts = {{"xl/workbook.xml", R"(<workbook><sheets><sheet name="a"/></sheets></workbook>)"}};
    if (!sheet.isEmpty() || emptyParts) parts.append({"xl/worksheets/sheet1.xml", sheet});
    if (!strings.isEmpty() || emptyParts) parts.append({"xl/sharedStrings.xml", strings});
    return writePackage(path, parts, method);
}

// The package with the checksum of its entry `name` made wrong, in both places the zip holds it
// (the data left as they are). False when the file holds no such entry.
inline bool spoilChecksum(const QString& path, const QByteArray& name) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) return false;
    QByteArray zip = f.readAll();
    int spoilt = 0;
    // The local header (the CRC-32 at 14, the name at 30) and the central directory's (16, 46).
    const struct {
        QByteArray signature;
        int crcAt, nameAt;
    } headers[] = {{QByteArray("PK\x03\x04"), 14, 30}, {QByteArray("PK\x01\x02"), 16, 46}};
    for (const auto& h : headers)
        for (qsizetype at = zip.indexOf(h.signature); at >= 0; at = zip.indexOf(h.signature, at + 4))
            if (zip.mid(at + h.nameAt, name.size()) == name) {
                zip[at + h.crcAt] = char(zip[at + h.crcAt] ^ 1);
                ++spoilt;
            }
    return spoilt == 2 && f.seek(0) && f.write(zip) == zip.size();
}

// A sheet of the given rows: each row its cells' XML (<c .../> elements).
inline QByteArray sheetXml(const QList<QByteArray>& rows) {
    QByteArray xml = "<worksheet><sheetData>";
    int r = 0;
    for (const QByteArray& cells : rows) xml += "<row r=\"" + QByteArray::number(++r) + "\">" + cells + "</row>";
    return xml + "</sheetData></worksheet>";
}

// A cell of inline text (as XML writes it: `text` may hold _xHHHH_ escapes) and of a number.
inline QByteArray textCell(const char* ref, const QByteArray& text) {
    return QByteArray("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}
inline QByteArray numberCell(const char* ref, double v) {
    return QByteArray("<c r=\"") + ref + "\"><v>" + QByteArray::number(v, 'g', 17) + "</v></c>";
}

}  // namespace crafted

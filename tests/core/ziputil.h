/*
 * Loads a whole archive into memory and returns the contents of its entries keyed by name, so a
 * caller can look up one part directly. A file that does not open or has no end record gives an
 * empty map.
 */
#pragma once
#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>
#include <QtEndian>

#include <zlib.h>

// Reads the entries of a zip file (stored or deflated) through its central directory.
inline QMap<QString, QByteArray> ReadZip(const QString& path) {
    QMap<QString, QByteArray> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return out;
    const QByteArray z = f.readAll();
    auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(z.constData() + at); };
    auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(z.constData() + at); };
    // The end record takes 22 bytes plus an optional comment, so the search starts there and steps
    // back; a file of 10 bytes starts at -12 and finds nothing.
    qsizetype eocd = z.size() - 22;
    while (eocd >= 0 && u32(eocd) != 0x06054b50) --eocd;
    if (eocd < 0) return out;
    const int count = u16(eocd + 10);
    qsizetype at = u32(eocd + 16);
    for (int i = 0; i < count && u32(at) == 0x02014b50; ++i) {
        const int method = u16(at + 10);
        const quint32 csize = u32(at + 20), usize = u32(at + 24);
        const int nlen = u16(at + 28), elen = u16(at + 30), clen = u16(at + 32);
        const QString name = QString::fromUtf8(z.mid(at + 46, nlen));
        const qsizetype local = u32(at + 42);
        // The lengths come from the local header, whose extra field may differ from the central
        // one.
        const qsizetype data = local + 30 + u16(local + 26) + u16(local + 28);
        QByteArray body;
        if (method == 0) {
            body = z.mid(data, csize);
        } else if (method == 8) {
            body.resize(usize);
            z_stream s{};
            // Negative window bits select raw deflate data without a zlib header, as zip stores
            // it.
            inflateInit2(&s, -MAX_WBITS);
            s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(z.constData() + data));
            s.avail_in = csize;
            s.next_out = reinterpret_cast<Bytef*>(body.data());
            s.avail_out = usize;
            inflate(&s, Z_FINISH);
            inflateEnd(&s);
        }
        out.insert(name, body);
        at += 46 + nlen + elen + clen;
    }
    return out;
}

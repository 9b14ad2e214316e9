#include "core/pictures.h"

#include "core/query.h"
#include "core/tablewrite.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

namespace Pictures {

QString OpenFilter() {
    return QStringLiteral(
        "所有图片 (*.jpg *.jpeg *.bmp *.png *.ico *.emf *.wmf);;JPEG 图片 (*.jpg);;JPEG 图片 (*.jpeg);;"
        "位图 (*.bmp);;PNG 图片 (*.png);;图标 (*.ico);;增强型图元文件 (*.emf);;图元文件 (*.wmf)");
}

QString SaveFilter() {
    return QStringLiteral("JPEG 图片 (*.jpg);;JPEG 图片 (*.jpeg);;所有文件 (*.*)");
}

namespace {

bool isJpeg(const QByteArray& b) {
    return b.size() > 3 && uchar(b[0]) == 0xFF && uchar(b[1]) == 0xD8 && uchar(b[2]) == 0xFF;
}

// Enhanced metafiles carry " EMF" at offset 40; Windows metafiles start with the placeable
// key or a memory/disk metafile header.
bool isMetafile(const QString& path, const QByteArray& b) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("emf") || ext == QLatin1String("wmf")) return true;
    if (b.size() >= 44 && b.mid(40, 4) == QByteArrayLiteral(" EMF")) return true;
    if (b.startsWith(QByteArray::fromHex("d7cdc69a"))) return true;
    return b.startsWith(QByteArray::fromHex("01000900")) || b.startsWith(QByteArray::fromHex("02000900"));
}

QImage decodeAny(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

}  // namespace

QByteArray EncodeJpeg(const QImage& image) {
    // JPEG has no transparency: transparent parts become white, not black.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter p(&flat);
        p.drawImage(0, 0, image);
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    flat.save(&buffer, "JPEG", 90);
    return out;
}

QByteArray JpegFromFile(const QString& path, QString* refusal) {
    auto refuse = [&](const QString& why) {
        if (refusal) *refusal = why;
        return QByteArray();
    };
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return refuse(QStringLiteral("无法读取图片文件：%1").arg(path));
    const QByteArray bytes = f.readAll();
    if (isMetafile(path, bytes))
        return refuse(QStringLiteral("不能使用EMF/WMF图元文件，请选择JPG、BMP、PNG或ICO图片！"));
    const QImage image = decodeAny(bytes);
    if (image.isNull()) return refuse(QStringLiteral("无法识别的图片文件：%1").arg(path));
    if (isJpeg(bytes)) return bytes;
    return EncodeJpeg(image);
}

QImage Decode(const QByteArray& bytes) {
    if (bytes.isEmpty()) return {};
    QImage image;
    image.loadFromData(bytes, "JPEG");
    return image;
}

bool WriteFile(const QString& path, const QByteArray& bytes, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush()) {
        if (error) *error = f.errorString();
        return false;
    }
    return true;
}

void List(Query& q, const PictureTable& t, const QString& key) {
    q.sql(QStringLiteral("select * from %1 where %2= :key order by iid ").arg(t.table, t.keyColumn))
        .bind(QStringLiteral("key"), key)
        .open();
}

qint64 Append(const PictureTable& t, const QString& key, const QString& name, const QByteArray& jpeg,
              const QList<QPair<QString, QVariant>>& extra) {
    ColumnValues v{{t.keyColumn, key}, {t.blobColumn, jpeg}};
    if (!t.nameColumn.isEmpty()) v.append({t.nameColumn, name});
    v.append(extra);
    return InsertRow(t.table, v);
}

void DeleteAll(const PictureTable& t, const QString& key) { DeleteRows(t.table, {{t.keyColumn, key}}); }

void Rekey(const PictureTable& t, const QString& from, const QString& to) {
    UpdateRows(t.table, {{t.keyColumn, to}}, {{t.keyColumn, from}});
}

}  // namespace Pictures

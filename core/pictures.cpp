#include "core/pictures.h"

#include "core/query.h"
#include "core/tablewrite.h"

#include <QBuffer>
#include <QDir>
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

// Bounds of a picture taken in. Phones take 48 to 108 megapixels: such a picture is read
// (a JPEG decoded straight at its stored size), and stored no larger than kLongSide pixels on
// its long side, which keeps a driving licence legible.
constexpr int kLongSide = 2000;
constexpr qint64 kStoredBytes = 2 * 1024 * 1024;        // a larger JPEG is stored scaled down
constexpr qint64 kFileBytes = 256 * 1024 * 1024;        // files read at all
constexpr qint64 kPixels = 120'000'000;                 // a picture read at all
constexpr int kAllocationMb = 512;                      // kPixels at 4 bytes a pixel

// The toolkit refuses images above 128 MB by default: raised once so that phone pictures read.
void allowPhonePictures() {
    static const bool done = [] {
        QImageReader::setAllocationLimit(kAllocationMb);
        return true;
    }();
    (void)done;
}

// Why the reader could not read a picture, in words for the clerk.
QString unreadable(const QImageReader& reader, const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    if (reader.error() == QImageReader::UnsupportedFormatError)
        return QStringLiteral("无法识别的图片文件：%1（不是JPG、BMP、PNG、GIF或ICO图片）").arg(shown);
    return QStringLiteral("无法识别的图片文件：%1（图片数据已损坏或不完整）").arg(shown);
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
    allowPhonePictures();
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (!info.exists()) return refuse(QStringLiteral("无法读取图片文件：%1（文件不存在）").arg(shown));
    if (info.isDir()) return refuse(QStringLiteral("无法读取图片文件：%1（这是一个文件夹）").arg(shown));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return refuse(QStringLiteral("无法读取图片文件：%1（没有读取权限）").arg(shown));
    if (f.size() > kFileBytes)
        return refuse(QStringLiteral("图片文件太大：%1（%2 MB，最大 %3 MB）")
                          .arg(shown)
                          .arg(f.size() / (1024 * 1024))
                          .arg(kFileBytes / (1024 * 1024)));
    if (f.size() == 0) return refuse(QStringLiteral("无法识别的图片文件：%1（文件是空的）").arg(shown));
    if (isMetafile(path, f.peek(64)))
        return refuse(QStringLiteral("不能使用EMF/WMF图元文件，请选择JPG、BMP、PNG或ICO图片！"));
    // Read from the file itself: only a picture kept byte for byte is held in memory whole.
    QImageReader reader(&f);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);   // a phone's picture stands as it was taken
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kPixels)
        return refuse(QStringLiteral("图片太大：%1（%2×%3 像素，最多 %4 万像素）")
                          .arg(shown)
                          .arg(size.width())
                          .arg(size.height())
                          .arg(kPixels / 10000));
    const bool large = !size.isValid() || std::max(size.width(), size.height()) > kLongSide;
    if (large && size.isValid()) reader.setScaledSize(size.scaled(kLongSide, kLongSide, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull()) return refuse(unreadable(reader, path));
    // A JPEG within the bounds is kept byte for byte; anything else is stored as a JPEG of
    // at most kLongSide pixels.
    if (!large && f.size() <= kStoredBytes && f.seek(0)) {
        const QByteArray bytes = f.readAll();
        if (isJpeg(bytes)) return bytes;
    }
    if (std::max(image.width(), image.height()) > kLongSide)
        return EncodeJpeg(image.scaled(kLongSide, kLongSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return EncodeJpeg(image);
}

QImage Decode(const QByteArray& bytes) {
    if (bytes.isEmpty()) return {};
    allowPhonePictures();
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

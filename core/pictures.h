#pragma once
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class Query;

// Pictures kept in the database (vehicle, driver and accident photos): every stored
// picture is the bytes of a JPEG image. No widgets here; the picture box and the viewer
// are in core/ui/picturewidgets.h.
namespace Pictures {

// The filter of the dialogs that choose a picture file.
QString OpenFilter();
// The filter of the dialogs that save a picture.
QString SaveFilter();

// The bytes to store for a picture file: a JPEG of at most 2,000 pixels on its long side and
// 2 MB byte for byte; any other image the platform reads (BMP, PNG, ICO, GIF), and a larger
// JPEG such as a phone's photo, encoded as JPEG at quality 90 and scaled down to 2,000
// pixels on its long side, transparent parts on white. Metafiles (EMF, WMF), files that
// cannot be read or decoded and pictures beyond 120 megapixels or 256 MB give an empty array
// and *refusal says why, in words for the user.
QByteArray JpegFromFile(const QString& path, QString* refusal);

// The JPEG bytes of an image (quality 90).
QByteArray EncodeJpeg(const QImage& image);

// The image of stored bytes; a null image when they do not decode (no message).
QImage Decode(const QByteArray& bytes);

// Writes stored bytes to a file as they are; false with *error filled when the file
// cannot be written.
bool WriteFile(const QString& path, const QByteArray& bytes, QString* error);

// A table of named pictures kept for one subject (a plate, a licence number, ...).
struct PictureTable {
    QString table;        // the subject's pictures table
    QString keyColumn;    // cphm: the subject
    QString blobColumn;   // cltp: the JPEG bytes
    QString nameColumn;   // tpmc: the picture's name (empty where the table keeps none)
};

// The subject's pictures in the order they were stored.
void List(Query& q, const PictureTable& t, const QString& key);
// Appends one picture; `extra` are further columns of the row. Returns the new row's iid.
qint64 Append(const PictureTable& t, const QString& key, const QString& name, const QByteArray& jpeg,
              const QList<QPair<QString, QVariant>>& extra = {});
// Every picture of the subject goes.
void DeleteAll(const PictureTable& t, const QString& key);
// The subject's pictures move to another key (a renamed plate or licence number).
void Rekey(const PictureTable& t, const QString& from, const QString& to);

}  // namespace Pictures

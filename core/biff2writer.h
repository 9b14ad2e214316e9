#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// Writer of the BIFF2 worksheet format (Excel 2.x .xls): BOF, the 21 built-in FORMAT
// records, cell records (INTEGER, NUMBER, LABEL) and EOF. Every cell carries the writer's
// three attribute bytes, which are zero (format 0 "General", font 0, no borders).
//
// The functions of the old unit map onto it: XlsCreate = create, XlsWriteFormat =
// writeFormat, XlsWriteInteger/Number/Label = writeInteger/Number/Label, XlsClose = close.
//
// Every write is checked: after a failure the writer stops writing and ok() is false;
// close() reports whether the whole file was written.
class Biff2Writer {
public:
    // Rows a sheet can hold (row numbers are 16-bit).
    static constexpr int kMaxRows = 65536;
    static constexpr int kMaxColumns = 256;
    // A LABEL holds at most this many bytes of text.
    static constexpr int kMaxLabelBytes = 255;

    Biff2Writer() = default;
    ~Biff2Writer();
    Biff2Writer(const Biff2Writer&) = delete;
    Biff2Writer& operator=(const Biff2Writer&) = delete;

    // Creates (overwrites) the file and writes BOF, FORMATCOUNT and the built-in formats.
    bool create(const QString& fileName);
    void writeFormat(const QString& text);
    // 0..65535; other values are written as a NUMBER of the same value.
    void writeInteger(int row, int column, qint64 value);
    void writeNumber(int row, int column, double value);
    // Text in GBK, cut at a character boundary to 255 bytes.
    void writeLabel(int row, int column, const QString& text);
    // A field value by its type: integers as INTEGER (or NUMBER out of range), floating
    // point as NUMBER, anything else as LABEL of its display text (dates yyyy-MM-dd).
    // A null value is written as the kind `nullType` names (integer 0, number 0 or "").
    void writeValue(int row, int column, const QVariant& value, QMetaType::Type nullType = QMetaType::QString);
    // Writes EOF and closes; true when every write succeeded.
    bool close();

    bool ok() const { return m_ok; }
    QString errorString() const { return m_error; }

    // GBK bytes of a label: at most 255, never splitting a two-byte character.
    static QByteArray labelBytes(const QString& text);

private:
    void record(quint16 type, const QByteArray& body);
    QByteArray cellHeader(int row, int column) const;
    QFile m_file;
    bool m_ok = false;
    QString m_error;
    unsigned char m_attr[3] = {0, 0, 0};
};

// The kind of cell a field value makes: integer, floating point or text.
QMetaType::Type CellKind(const QVariant& v);

// Writes a whole sheet: a title row (row 0) and the rows below it, cell kinds by value
// type (a null cell takes the kind of its column's first non-null value). Returns false
// with *error set when the file cannot be written or has more rows than the format holds.
bool WriteXlsSheet(const QString& fileName, const QStringList& titles, const QVector<QVector<QVariant>>& rows,
                   QString* error = nullptr);

#pragma once
// The format readers behind Workbook::read (one per file format). Each fills the sheet or
// throws InputError with the reason; `name` is the file name shown in messages.
#include "core/inputerror.h"
#include "core/workbook.h"

#include <QByteArray>

class QXmlStreamReader;

namespace WorkbookReaders {

// Whether .xlsx sheets are read through the lean XML reader first (true; tests compare it with
// QXmlStreamReader alone), how many parts it has left to QXmlStreamReader, and how many of
// those QXmlStreamReader read again from their start.
extern bool xlsxLeanReading;
extern int xlsxLeanFallbacks;
extern int xlsxWholeRereads;

void readXlsx(const QString& path, const QString& name, const WorkbookLimits& limits, Workbook* sheet);
// Whether the names of the element that starts in `x` are read as written. QXmlStreamReader
// (Qt 6.4) misreads a name of 4,098 characters with a prefix (its parts have sizes that do not
// add up, or below zero) or whose first character is beyond 16 bits (it keeps half of it).
// The lean reader leaves such names to it, and the .xlsx reading refuses them as damage.
bool namedAsWritten(const QXmlStreamReader& x);
// A compound-document .xls (Excel 5 to 2003), through freexl.
void readCompoundXls(const QString& path, const QString& name, const WorkbookLimits& limits, Workbook* sheet);
// A BIFF2 worksheet stream (the program's own .xls files).
void readBiff2(const QByteArray& bytes, const QString& name, const WorkbookLimits& limits, Workbook* sheet);

// The shared messages.
QString damagedMessage(const QString& name, const QString& reason);
QString notWorkbookMessage(const QString& name);
// A value in a row after limits.rows; a file, an inflated part or a sheet (what it holds once
// read) larger than limits.bytes.
QString tooManyRowsMessage(const QString& name, int rows);
enum class Oversize { File, Inflated, Sheet };
QString tooLargeMessage(const QString& name, qint64 bytes, Oversize what);

// What a read holds (cells, texts, the cells a sheet declares), counted against limits.bytes
// before it is held.
class ReadBudget {
public:
    ReadBudget(const QString& name, const WorkbookLimits& limits) : m_name(name), m_limit(limits.bytes), m_left(limits.bytes) {}
    void take(qint64 bytes) {
        m_left -= bytes;
        if (m_left < 0) throw InputError{tooLargeMessage(m_name, m_limit, Oversize::Sheet)};
    }
    // What is left, and going back to it.
    qint64 left() const { return m_left; }
    void setLeft(qint64 left) { m_left = left; }

private:
    QString m_name;
    qint64 m_limit, m_left;
};
// What a held text takes besides its characters (two bytes each).
constexpr qint64 kTextBytes = 32;
// A cell reference outside the sheet limits.
QString outsideSheetMessage(const QString& name, const QString& reference);

}  // namespace WorkbookReaders

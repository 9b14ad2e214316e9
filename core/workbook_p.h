#pragma once
// The format readers behind Workbook::read (one per file format). Each fills the sheet or
// throws InputError with the reason; `name` is the file name shown in messages.
#include "core/workbook.h"

#include <QByteArray>

namespace WorkbookReaders {

void readXlsx(const QString& path, const QString& name, const WorkbookLimits& limits, Workbook* sheet);
// A compound-document .xls (Excel 5 to 2003), through freexl.
void readCompoundXls(const QString& path, const QString& name, const WorkbookLimits& limits, Workbook* sheet);
// A BIFF2 worksheet stream (the program's own .xls files).
void readBiff2(const QByteArray& bytes, const QString& name, const WorkbookLimits& limits, Workbook* sheet);

// The shared messages.
QString damagedMessage(const QString& name, const QString& reason);
QString notWorkbookMessage(const QString& name);
// A value in a row after limits.rows; a file or an inflated part larger than limits.bytes.
QString tooManyRowsMessage(const QString& name, int rows);
QString tooLargeMessage(const QString& name, qint64 bytes, bool inflated);
// A cell reference outside the sheet limits.
QString outsideSheetMessage(const QString& name, const QString& reference);

}  // namespace WorkbookReaders

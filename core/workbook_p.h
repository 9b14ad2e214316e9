#pragma once
// The format readers behind Workbook::read (one per file format). Each fills the sheet or
// throws InputError with the reason; `name` is the file name shown in messages.
#include "core/workbook.h"

#include <QByteArray>

namespace WorkbookReaders {

void readXlsx(const QString& path, const QString& name, Workbook* sheet);
// A compound-document .xls (Excel 5 to 2003), through freexl.
void readCompoundXls(const QString& path, const QString& name, Workbook* sheet);
// A BIFF2 worksheet stream (the program's own .xls files).
void readBiff2(const QByteArray& bytes, const QString& name, Workbook* sheet);

// The shared messages.
QString damagedMessage(const QString& name, const QString& reason);
QString notWorkbookMessage(const QString& name);

}  // namespace WorkbookReaders

#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

// The program's own date and number texts (the system locale is never changed).
// Lets the C library keep the local time zone loaded instead of reading the zone file
// again for every local date and time it converts (long lists convert hundreds of
// thousands). Call once at the start of main, before any thread starts.
void UseCachedLocalTimeZone();
// The program's own locale is Chinese (China) whatever the desktop's: month and day names,
// the sizes and texts Qt's widgets format. Called at the start of main, before any widget.
void UseChineseLocale();

namespace Fmt {

// Writes "yyyy-MM-dd" of a date of the years 1 to 9999 into out[0..9] without the locale
// (long lists feel QDate::toString); false, writing nothing, for any other date.
bool writeDate(const QDate& d, char16_t* out);
QString date(const QDate& d);                 // yyyy-MM-dd
QString dateTime(const QDateTime& dt);        // yyyy-MM-dd, plus " H:mm:ss" when not midnight
QString time(const QTime& t);                 // H:mm:ss
// Strict yyyy-MM-dd (one- or two-digit month and day accepted); 2023-02-29 is refused.
bool parseDate(const QString& text, QDate* out);
// A date with an optional time, as the forms write them: yyyy-MM-dd, optionally followed
// by H:mm or H:mm:ss.
bool parseDateTime(const QString& text, QDateTime* out = nullptr);
// The date of a typed text; a text that is no date ends the handler with a message
// (throws InputError, see Guarded).
QDate requireDate(const QString& text);
// Shortest text with 15 significant digits: 500 -> "500", 0.1+0.2 -> "0.3".
QString number(double v);
// Whether a field value of this type is a number (integer or floating point).
bool isNumberType(int typeId);
bool isIntegerType(int typeId);

// A field value as a grid or export shows it.
QString cell(const QVariant& v);

}  // namespace Fmt

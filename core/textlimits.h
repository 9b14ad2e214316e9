#pragma once
#include "core/database.h"

#include <QList>
#include <QString>

// Texts are held to the declared length of their column (text(n) in the schema) before they
// reach the database, so that both databases behave alike: SQLite would keep a longer text,
// PostgreSQL refuse it with its own error.

struct FieldText {
    QString column;
    QString label;   // named in the message; the column when empty
    QString text;
};

// The number of characters of a text as the database counts them.
int TextLength(const QString& text);

// A NUL character and a surrogate half without its pair cannot be stored alike on both
// databases (PostgreSQL refuses a NUL, SQLite loses the character after a lone half). Every
// text bound to a statement (typed, pasted, imported, searched for) passes StorableText on its
// way to either database, which drops them; the rest of the text stays as it was.
bool IsStorableText(QStringView text);
QString StorableText(const QString& text);

// "<label>不能超过N个字！" for the first text longer than its column of `table` takes, or an
// empty text. *column (when given) receives that text's column.
QString TooLongMessage(const QString& table, const QList<FieldText>& fields, QString* column = nullptr,
                       const QString& connection = kMainDb);

// "“<the text's first characters>…”不能超过N个字！": a text too long for its column where the
// field's caption is not known (the check every table write makes, see core/tablewrite.h).
QString TooLongTextMessage(const QString& text, int limit);

// Numbers are held to one range (Money::inRange) before they reach either database.
// "<label>必须在-99999999999.9999到99999999999.9999之间！", the field named as the length
// check names it.
QString OutOfRangeMessage(const QString& label);
// The same for a number whose field's caption is not known (the check every write makes):
// "数值“<the number>”必须在…之间！".
QString NumberOutOfRangeMessage(double value);
// Throws InputError with OutOfRangeMessage(label) when `value` lies outside the range.
void RequireInRange(double value, const QString& label);

// Throws InputError with that message.
void RequireTextsFit(const QString& table, const QList<FieldText>& fields, const QString& connection = kMainDb);

#pragma once
#include "core/db/database.h"

#include <QHash>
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

// The captions of the fields of the form whose save is under way, by column: a range or
// length check that knows only a column names it by its field's caption (never by the
// column) and says which field to focus (InputError::column). A form's save holds one while
// it runs; they nest, the innermost first. Per thread.
class FieldCaptions {
public:
    explicit FieldCaptions(const QHash<QString, QString>& byColumn);   // columns in any case
    ~FieldCaptions();
    FieldCaptions(const FieldCaptions&) = delete;
    FieldCaptions& operator=(const FieldCaptions&) = delete;
    // The caption of the column's field; empty when no form in hand has one.
    static QString of(const QString& column);

private:
    QHash<QString, QString> m_byColumn;   // by lower-case column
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
// empty text (a field without a label is named by its caption, FieldCaptions, else by its
// column). *column (when given) receives that text's column.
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
// Throws InputError with OutOfRangeMessage(label) when `value` lies outside the range;
// `column` is the field to focus.
void RequireInRange(double value, const QString& label, const QString& column = {});

// The checks of a value written into `column` where the caller gave no caption: the field's
// caption when a form in hand has one (FieldCaptions), else the value itself.
void RequireValueInRange(double value, const QString& column);
void RequireTextFits(const QString& text, int limit, const QString& column);

// Throws InputError with that message.
void RequireTextsFit(const QString& table, const QList<FieldText>& fields, const QString& connection = kMainDb);

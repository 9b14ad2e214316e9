#pragma once
#include "core/query.h"
#include "masterdata/masterrules.h"

#include <QDateTime>
#include <QString>

// What the finance rules share: reading the typed amounts and dates of a form, and the
// date range and fleet choice of the lists and statistics.
namespace Finance {

using Master::Refusal;
using Master::Texts;

// The text of a form field, never null: an empty field is stored as the empty text.
QString Field(const Texts& fields, const QString& column);

// Refuses (InputError "<label>不能超过N个字！") the first text of `fields` longer than its
// column of `table` takes; `labels` pairs each column checked with its label.
void RequireFit(const QString& table, const Texts& fields, const QList<QPair<QString, QString>>& labels,
                const QString& connection = kMainDb);

// A typed amount that must be a number: throws InputError with the text, or, for an empty
// text, with `label` + "不能为空！", or, for a number outside Money::inRange, naming `label`.
// The error names `column`, so the form puts the focus into its field.
double ReadNumber(const QString& text, const QString& label = {}, const QString& column = {});
// A typed date, optionally with a time, read the same way.
QDateTime ReadDateTime(const QString& text, const QString& label = {}, const QString& column = {});

// " and column>= :from" / " and column<= :to" for the filled date boxes (each read as a date;
// a text that is no date throws InputError before anything runs).
void AddDateRange(Query& q, const QString& column, const QString& from, const QString& to,
                  const QString& fromParam = QStringLiteral("rq0"), const QString& toParam = QStringLiteral("rq1"));

// The fleet condition of a statistics window whose fleet box shows `chosen`: an operator of one
// fleet gets his own fleet whatever the box shows; for every other operator the box's text
// applies unless it is "管理所有车队".
void AddFleetChoice(Query& q, const QString& chosen, const QString& column = QStringLiteral("sscd"));

// The sum of one numeric field over every row of an open query (what a grid footer and a
// printed total show).
double SumOf(const Query& q, const QString& field);

}  // namespace Finance

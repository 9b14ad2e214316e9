#pragma once
#include <QChar>
#include <QStringList>

// Rounds x to n decimals; a value exactly halfway rounds to the even neighbour. The
// halfway test is made on the exact value of the double, so 2.675 (stored just below)
// gives 2.67 and 0.125 (exact) gives 0.12.
double RoundTo(int n, double x);

// Key filter of numeric edits: "-", ".", digits, backspace and escape pass; any other
// character becomes the null character.
void FilterNumericKey(QChar& key);

// Splits at a one-character separator; the text after the last separator is always an
// item, even when empty.
QStringList SplitString(const QString& text, QChar separator);


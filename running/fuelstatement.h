#pragma once
#include "core/workbook.h"
#include "running/fuelimport.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

// The lines of a fuel-card statement, read and checked before the import writes anything
// (see fuelimport.h). No database: the lengths of the columns the texts go to are given.
namespace FuelImport {

// Statement columns.
enum Column { Serial = 1, Card = 2, LineKind = 5, Amount = 6, After = 7, Date = 10, Station = 11, Grade = 12, Litres = 14 };

// One statement line, read and checked.
struct Line {
    int row = 0;
    QString serial, card, station, grade;
    bool imported = true;   // false: a top-up of another kind (its earlier import still goes)
    double amount = 0, litres = 1, after = 0;
    QDateTime date;
};

// The most characters a statement column's text may have where the import stores it, by
// Column (absent or 0: no limit).
using TextLimits = QHash<int, int>;

// Reads every line from row 2 on. Its texts are as the database stores them (StorableText:
// no NUL, no surrogate half alone), so that they match the rows the import writes. A line without a transaction number is skipped (counted in
// *skipped), and so is a top-up line of another kind (kept, not imported). A line whose amount,
// litres, balance or date does not read, or whose text is longer than its column takes
// ("第3行第11列（加油站）不能超过100个字！"), is refused: InputError lists the first ten
// refusals and nothing is imported.
QList<Line> ReadLines(Kind kind, const Workbook& wb, const TextLimits& limits, int* skipped);

}  // namespace FuelImport

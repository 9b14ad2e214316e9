#pragma once
#include <QString>
#include <QStringList>

#include <functional>

// The import of a fuel-card statement workbook: its fuel lines become fuel records (paid
// "油卡", with their ledger rows and the card's debit), its top-up lines ("圈存(进)") card
// top-ups that set the card's balance. No widgets.
//
// The whole workbook is read and every line checked before anything is written; a line
// whose amount, litres, balance or date does not read is refused with its row number and
// nothing is imported. The import is one transaction. A line is found again by its
// transaction number (column 1): importing a statement a second time replaces the rows of
// its first import, which give their debits back first, so a card's balance is the same
// after one or two imports of one file. Rows entered by hand are never replaced.
namespace FuelImport {

enum class Kind { Fuel, TopUp };

// What one import reads at most: the rows of the sheet (its title row included), and the
// bytes of the file and of each of its parts once inflated. A statement beyond them is
// refused with the limit named; it can be imported in several files.
constexpr int kMaxRows = 100000;
constexpr qint64 kMaxBytes = 64ll * 1024 * 1024;

struct Result {
    int imported = 0;
    int skipped = 0;   // lines without a transaction number, top-ups of another kind
};

// Throws InputError for a file that is no workbook and for lines that do not read, DbError
// when the database refuses; nothing is written then. `progress` is told now and then how far
// the import has come, done of kProgressSteps: the file read first, then each line written.
constexpr int kProgressSteps = 1000;
Result Run(Kind kind, const QString& file, const std::function<void(int done, int total)>& progress = {});

// The columns an imported fill is written with, and those of its ledger row, in the order
// the import gives their values.
const QStringList& FillColumns();
const QStringList& LedgerColumns();

// "导入成功" with the counts.
QString ResultMessage(const Result& r);

}  // namespace FuelImport

// The row checks of the fuel-card statement import: any sheet is read without harm, and
// the lines it gives are the ones an import may write (a transaction number, a date, an
// amount and litres that read, texts within their columns and as the database stores them),
// or it refuses with its reasons.
// The input is the sheet: the first byte chooses fuel or top-up lines, then one line a row
// and cells split by tabs; a cell "=x" is the number x, "~x" the date of serial x, else text.
#include "core/inputerror.h"
#include "core/textlimits.h"
#include "core/workbook.h"
#include "running/fuelstatement.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    using namespace FuelImport;
    const Kind kind = data[0] & 1 ? Kind::TopUp : Kind::Fuel;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    Workbook wb;
    int row = 0;
    for (const QString& line : text.split(u'\n')) {
        ++row;
        int column = 0;
        for (const QString& cell : line.split(u'\t')) {
            ++column;
            bool ok = false;
            if (cell.startsWith(u'=')) {
                const double d = cell.mid(1).toDouble(&ok);
                if (ok) wb.setValue(row, column, d);
            } else if (cell.startsWith(u'~')) {
                const QDateTime dt = WorkbookSerialToDateTime(cell.mid(1).toDouble(&ok), false);
                if (ok) wb.setValue(row, column, dt);
            } else {
                wb.setValue(row, column, cell);
            }
        }
    }
    const TextLimits limits = {{Serial, 50}, {Card, 20}, {Station, 100}, {Grade, 10}};
    int skipped = 0;
    try {
        const QList<Line> lines = ReadLines(kind, wb, limits, &skipped);
        // A top-up of another kind is both kept (its earlier import goes) and counted as skipped.
        const int body = qMax(0, wb.rowCount() - 1);
        if (skipped < 0 || skipped > body || lines.size() > body) abort();
        for (const Line& l : lines) {
            if (l.serial.isEmpty() || l.row < 2 || l.row > wb.rowCount()) abort();
            // The texts are as the database stores them: the import finds its rows by them.
            if (!IsStorableText(l.serial) || !IsStorableText(l.card) || !IsStorableText(l.station) ||
                !IsStorableText(l.grade))
                abort();
            if (!l.imported) continue;
            if (!l.date.isValid() || !std::isfinite(l.amount) || l.litres == 0 || !std::isfinite(l.litres)) abort();
            if (TextLength(l.serial) > 50 || TextLength(l.card) > 20 || TextLength(l.station) > 100 ||
                TextLength(l.grade) > 10)
                abort();
        }
    } catch (const InputError& e) {
        if (!e.message.endsWith(QStringLiteral("没有导入任何记录，请改正后再导入。"))) abort();
    }
    return 0;
}

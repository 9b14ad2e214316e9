/*
 * Turns a statement sheet into checked lines in one pass over its rows. The lambdas share one
 * error list: a bad cell adds a message and reading goes on, so the operator sees several mistakes
 * at once. After the last row the errors are thrown together or, when there are none, the lines
 * are returned.
 */
#include "running/fuelstatement.h"

#include "core/importtemplates.h"
#include "core/inputerror.h"
#include "core/money.h"
#include "core/textlimits.h"

#include <QStringList>

namespace FuelImport {

namespace {

const QString kTopUpKind = QStringLiteral("圈存(进)");

}  // namespace

// *skipped is added to, not reset, so the caller sets it first; it may have grown even when the
// call ends in an InputError.
QList<Line> ReadLines(Kind kind, const Workbook& wb, const TextLimits& limits, int* skipped) {
    QList<Line> lines;
    QStringList errors;
    auto refuse = [&](int row, const char* what) {
        errors << QStringLiteral("第%1行的%2不对！").arg(row).arg(QString::fromUtf8(what));
    };
    const QStringList captions = kind == Kind::Fuel ? ImportTemplates::fuelHeader() : ImportTemplates::topUpHeader();
    // A text longer than its column names its row and column.
    auto fits = [&](int row, int column, const QString& text) {
        // Columns count from 1 and captions from 0, so column 11 takes captions.value(10). A
        // column absent from limits gives 0 here.
        const int limit = limits.value(column);
        if (limit <= 0 || TextLength(text) <= limit) return;
        errors << QStringLiteral("第%1行第%2列（%3）不能超过%4个字！")
                      .arg(row)
                      .arg(column)
                      .arg(captions.value(column - 1))
                      .arg(limit);
    };
    // A text as the database will store it: the import finds its rows again by these texts.
    auto text = [&](int row, int column) { return StorableText(wb.text(row, column)).trimmed(); };
    // A number outside the range of money names its row and column the same way.
    auto inRange = [&](int row, int column, double value) {
        if (Money::inRange(value)) return;
        errors << OutOfRangeMessage(
            QStringLiteral("第%1行第%2列（%3）").arg(row).arg(column).arg(captions.value(column - 1)));
    };
    for (int row = 2; row <= wb.rowCount(); ++row) {
        Line l;
        l.row = row;
        l.serial = text(row, Serial);
        if (l.serial.isEmpty()) {
            ++*skipped;
            continue;
        }
        l.card = text(row, Card);
        // The line keeps just its row, serial and card. It leaves before the checks below, so a
        // bad amount or date in it refuses nothing.
        if (kind == Kind::TopUp && wb.text(row, LineKind) != kTopUpKind) {
            l.imported = false;
            ++*skipped;
            lines << l;
            continue;
        }
        fits(row, Serial, l.serial);
        fits(row, Card, l.card);
        bool ok = false;
        l.amount = wb.number(row, Amount, &ok);
        if (!ok) refuse(row, "金额");
        else inRange(row, Amount, l.amount);
        l.date = wb.dateTime(row, Date);
        if (!l.date.isValid()) refuse(row, "日期");
        if (kind == Kind::Fuel) {
            l.station = text(row, Station);
            l.grade = text(row, Grade);
            fits(row, Station, l.station);
            fits(row, Grade, l.grade);
            if (!wb.text(row, Litres).isEmpty()) {
                l.litres = wb.number(row, Litres, &ok);
                if (!ok) refuse(row, "加油量");
                else inRange(row, Litres, l.litres);
                // Litres end up as 1 for an empty cell, by the default in Line, and for a written
                // 0; 35.5 stays 35.5.
                if (l.litres == 0) l.litres = 1;
            }
        } else {
            l.after = wb.number(row, After, &ok);
            if (!ok) refuse(row, "充值后余额");
            else inRange(row, After, l.after);
        }
        lines << l;
    }
    if (!errors.isEmpty()) {
        const int shown = 10;
        // With 12 refusals the message has the first ten and then the total of 12; with exactly
        // ten no total is added.
        QStringList text = errors.mid(0, shown);
        if (errors.size() > shown) text << QStringLiteral("……共%1处错误").arg(errors.size());
        text << QStringLiteral("没有导入任何记录，请改正后再导入。");
        throw InputError{text.join(QLatin1Char('\n'))};
    }
    return lines;
}

}  // namespace FuelImport

// What the workbook harnesses ask of any file: it reads without harm, a sheet that reads stays
// within the limits of the read, and every refusal says why.
#pragma once

#include "core/inputerror.h"
#include "core/workbook.h"

#include <QString>

#include <algorithm>
#include <cstdlib>

inline WorkbookLimits FuzzLimits() {
    WorkbookLimits limits;
    limits.rows = 1000;
    limits.bytes = 1024 * 1024;
    return limits;
}

// What a read ends with: the refusal's message, or every cell of the sheet's first 40 rows and
// columns with its type.
inline QString WorkbookReadOutcome(const QString& file) {
    try {
        const Workbook wb = Workbook::read(file, FuzzLimits());
        QString out = QStringLiteral("%1x%2").arg(wb.rowCount()).arg(wb.columnCount());
        for (int r = 1; r <= std::min(wb.rowCount(), 40); ++r)
            for (int c = 1; c <= std::min(wb.columnCount(), 40); ++c) {
                const QVariant v = wb.value(r, c);
                if (v.isValid()) out += QStringLiteral("|%1,%2:%3:%4").arg(r).arg(c).arg(v.typeId()).arg(wb.text(r, c));
            }
        return out;
    } catch (const InputError& e) {
        return e.message;
    }
}

inline void CheckWorkbookRead(const QString& file) {
    const WorkbookLimits limits = FuzzLimits();
    try {
        const Workbook wb = Workbook::read(file, limits);
        if (wb.rowCount() < 0 || wb.rowCount() > limits.rows || wb.columnCount() < 0 ||
            wb.columnCount() > kWorkbookMaxColumns)
            abort();
        for (int r = 1; r <= std::min(wb.rowCount(), 40); ++r)
            for (int c = 1; c <= std::min(wb.columnCount(), 40); ++c) {
                bool ok = false;
                wb.text(r, c);
                wb.number(r, c, &ok);
                wb.dateTime(r, c);
            }
    } catch (const InputError& e) {
        if (e.message.isEmpty()) abort();
    }
}

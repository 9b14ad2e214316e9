// What the workbook harnesses ask of any file: it reads without harm, a sheet that reads stays
// within the limits of the read, and every refusal says why.
#pragma once

#include "core/inputerror.h"
#include "core/workbook.h"

#include <QString>

#include <algorithm>
#include <cstdlib>

inline void CheckWorkbookRead(const QString& file) {
    WorkbookLimits limits;
    limits.rows = 1000;
    limits.bytes = 1024 * 1024;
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

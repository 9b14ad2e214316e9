// The .xls readers (a compound document through freexl, the program's own BIFF2 files, and
// the tests of a file's first bytes): any file reads without harm, and a sheet that reads
// stays within the limits of the read.
#include "core/inputerror.h"
#include "core/workbook.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString dir = QDir::tempPath() + QStringLiteral("/jyclgl_xls_fuzz_%1").arg(getpid());
    static const bool made = QDir().mkpath(dir);
    (void)made;
    const QString file = dir + QStringLiteral("/in.xls");
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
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
    return 0;
}

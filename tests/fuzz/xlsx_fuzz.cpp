// The .xlsx reader: any package reads without harm, a sheet that reads stays within the
// limits of the read, and the lean reading of the sheet ends as QXmlStreamReader alone does,
// without QXmlStreamReader where that reads it. The input is a whole file when it starts as a
// zip does; otherwise it is the XML of the first sheet (before the first NUL byte, the shared
// strings after it), put into a package here, so the fuzzer reaches the XML rather than the
// zip's checksums.
#include "tests/support/craftedbooks.h"
#include "workbookcheck.h"

#include "core/workbook_p.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString dir = QDir::tempPath() + QStringLiteral("/jyclgl_xlsx_fuzz_%1").arg(getpid());
    static const bool made = QDir().mkpath(dir);
    (void)made;
    const QString file = dir + QStringLiteral("/in.xlsx");
    const QByteArray in(reinterpret_cast<const char*>(data), qsizetype(size));
    if (in.startsWith("PK")) {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(in);
    } else {
        const qsizetype nul = in.indexOf('\0');
        const QByteArray sheet = nul < 0 ? in : in.left(nul);
        const QByteArray strings = nul < 0 ? QByteArray() : in.mid(nul + 1);
        if (!crafted::writeXlsx(file, sheet, strings, true)) return 0;
    }
    CheckWorkbookRead(file);
    WorkbookReaders::xlsxLeanReading = false;
    const QString full = WorkbookReadOutcome(file);
    WorkbookReaders::xlsxLeanReading = true;
    const int fallbacks = WorkbookReaders::xlsxLeanFallbacks;
    const QString lean = WorkbookReadOutcome(file);
    if (lean != full) {
        fprintf(stderr, "lean: %s\nfull: %s\n", qPrintable(lean), qPrintable(full));
        abort();
    }
    // A sheet that QXmlStreamReader reads, the lean reading reads to the end itself.
    if (!in.startsWith("PK") && full.front().isDigit() && WorkbookReaders::xlsxLeanFallbacks != fallbacks) {
        fprintf(stderr, "read through QXmlStreamReader: %s\n", qPrintable(full));
        abort();
    }
    return 0;
}

// The .xls readers (a compound document through freexl, the program's own BIFF2 files, and
// the tests of a file's first bytes): any file reads without harm, and a sheet that reads
// stays within the limits of the read.
#include "workbookcheck.h"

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
    CheckWorkbookRead(file);
    return 0;
}

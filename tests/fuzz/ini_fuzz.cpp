// The settings file reader: any file reads without harm, and a value the program assigns
// (one line, no surrounding blanks) is read back as written.
#include "core/inifile.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString dir = QDir::tempPath() + QStringLiteral("/jyclgl_ini_fuzz_%1").arg(getpid());
    static const bool made = QDir().mkpath(dir);
    (void)made;
    const QString in = dir + QStringLiteral("/in.ini");
    const QString out = dir + QStringLiteral("/out.ini");
    {
        QFile f(in);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    IniFile ini;
    ini.load(in);
    for (const QString& key : ini.keys(QStringLiteral("judge"))) ini.value(QStringLiteral("judge"), key);

    // The first line of the input as a value the program assigns.
    QString value = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).section(u'\n', 0, 0);
    value.remove(u'\r');
    value = value.trimmed();
    ini.setValue(QStringLiteral("Judge"), QStringLiteral("s_gsmc"), value);
    if (!ini.save(out)) return 0;
    IniFile back;
    back.load(out);
    if (back.value(QStringLiteral("judge"), QStringLiteral("s_gsmc")) != value) abort();
    return 0;
}

// The report template reader: any file is read or refused with ReportError, and a template
// it accepts is written and read back to the same JSON.
#include "core/report/reporttemplate.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray json(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const ReportTemplate t = ReportTemplates::parse(json, QStringLiteral("fuzz.json"));
        const QByteArray written = ReportTemplates::toJson(t);
        const ReportTemplate back = ReportTemplates::parse(written, QStringLiteral("fuzz.json"));
        if (ReportTemplates::toJson(back) != written) abort();
    } catch (const ReportError&) {
    }
    return 0;
}

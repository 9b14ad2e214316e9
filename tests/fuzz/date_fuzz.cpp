// The strict date reader of typed dates: any text is read or refused without harm, and a
// date it accepts is written back as the same date.
#include "core/formats.h"
#include "core/ui/guard.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QDate d;
    if (Fmt::parseDate(text, &d)) {
        if (!d.isValid()) abort();
        QDate again;
        if (!Fmt::parseDate(Fmt::date(d), &again) || again != d) abort();
    }
    try {
        Fmt::requireDate(text);
    } catch (const InputError&) {
    }
    return 0;
}

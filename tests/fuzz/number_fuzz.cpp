// Number texts: rounding to any count of decimals, the grid's number text and the report
// formats ("0.00", "#,##0.##", ...) for any value and any format text.
#include "core/formats.h"
#include "core/helpers.h"
#include "core/report/reportlayout.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 12) return 0;
    double v;
    int32_t n;
    std::memcpy(&v, data, 8);
    std::memcpy(&n, data + 8, 4);
    const double r = RoundTo(n, v);
    if (std::isfinite(v) && !std::isfinite(r)) abort();
    Fmt::number(v);
    const QString format = QString::fromUtf8(reinterpret_cast<const char*>(data + 12), qsizetype(size - 12));
    FormatReportValue(v, format);
    FormatReportValue(format, format);
    return 0;
}

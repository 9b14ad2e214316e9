#include "core/helpers.h"

#include <cfenv>
#include <cmath>

double RoundTo(int n, double x) {
    if (!std::isfinite(x)) return x;
    // From 343 decimals on, 10^n times the smallest double already exceeds 2^63: nothing is
    // left to round (and 10^n would overflow).
    if (n > 400) return x;
    long double p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    // The product of a double and a power of ten up to 10^27 is exact in the 64-bit mantissa
    // of long double, so the halfway test sees the double's true value.
    const long double product = static_cast<long double>(x) * p;
    if (std::fabs(product) >= 9.2e18L) return x;   // a whole number already
    const int old = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const long double r = std::nearbyintl(product);
    std::fesetround(old);
    // Up to 10^22 the power is exact as a double too, and one division rounds once.
    return n <= 22 ? static_cast<double>(r) / static_cast<double>(p) : static_cast<double>(r / p);
}

void FilterNumericKey(QChar& key) {
    const char16_t c = key.unicode();
    const bool pass = c == u'-' || c == u'.' || (c >= u'0' && c <= u'9') || c == 8 || c == 27;
    if (!pass) key = QChar(0);
}

QStringList SplitString(const QString& text, QChar separator) {
    QStringList out;
    QString rest = text;
    qsizetype i = rest.indexOf(separator);
    while (i >= 0) {
        out << rest.left(i);
        rest.remove(0, i + 1);
        i = rest.indexOf(separator);
    }
    out << rest;
    return out;
}

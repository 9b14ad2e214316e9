/*
 * Writes a double as decimal text by rounding it to whole units first and working in integers from
 * there.
 */
#include "core/money.h"

namespace Money {

QString text(double v) {
    // The negated test also catches NaN, which fails both comparisons and must not reach the
    // integer conversion in units().
    if (!(v > -kLargest && v < kLargest)) return QString::number(v, 'g', 15);
    qint64 u = units(v);
    if (u == 0) return QStringLiteral("0");
    const bool negative = u < 0;
    if (negative) u = -u;
    char buf[32];
    int n = 0;
    // The decimals, trailing zeros dropped.
    qint64 frac = u % kUnit;
    int places = kScale;
    while (places > 0 && frac % 10 == 0) {
        frac /= 10;
        --places;
    }
    char digits[24];
    int d = 0;
    // Digits are gathered from the right and reversed at the end: -0.5 is 5000 units after the
    // sign, frac shrinks to 5 with one place, and digits holds 5, point, 0.
    for (int i = 0; i < places; ++i, frac /= 10) digits[d++] = char('0' + frac % 10);
    if (places > 0) digits[d++] = '.';
    qint64 whole = u / kUnit;
    do {
        digits[d++] = char('0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    if (negative) buf[n++] = '-';
    while (d > 0) buf[n++] = digits[--d];
    return QString::fromLatin1(buf, n);
}

}  // namespace Money

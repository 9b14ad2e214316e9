#pragma once
#include <QString>
#include <QtGlobal>

// Money (and every other `float` column) is a decimal of four places on both databases:
// PostgreSQL stores numeric(18,4); SQLite stores the double nearest to the four-decimal
// value, rounded at every write (bound values here, computed ones by round(..., 4) in the
// statement). In the program a value is a double that is the nearest one to its decimal;
// arithmetic on two of them is brought back to the scale with Money::exact before it is
// compared, shown or written. See docs/architecture.md ("Money").
namespace Money {

constexpr int kScale = 4;
constexpr qint64 kUnit = 10000;   // units of the scale in one yuan
// Beyond this a double no longer holds every four-decimal value apart; such values are
// left as they are.
constexpr double kLargest = 9.0e11;

// The value in units of the scale (59.02 -> 590200); only for |v| < kLargest.
inline qint64 units(double v) {
    const double x = v * double(kUnit);
    return qint64(x < 0 ? x - 0.5 : x + 0.5);
}
inline double fromUnits(qint64 u) { return double(u) / double(kUnit); }

// The double nearest to v rounded to the scale: 59.019999999999982 -> 59.02,
// 2.7755575615628914e-17 -> 0. Non-finite and very large values stay as they are.
inline double exact(double v) {
    if (!(v > -kLargest && v < kLargest)) return v;
    return fromUnits(units(v));
}

// -1, 0 or 1 comparing the two values at the scale: an amount equal to the balance compares
// equal however either was computed.
inline int compare(double a, double b) {
    const qint64 x = units(exact(a)), y = units(exact(b));
    return x < y ? -1 : x > y ? 1 : 0;
}
inline bool isZero(double v) { return compare(v, 0) == 0; }

// Every amount a save writes lies strictly between -kRange and kRange (at the scale), alike
// on both databases: far inside what PostgreSQL's numeric(18,4) holds, and small enough that
// SQLite's double keeps every four-decimal value apart. Infinite and NaN values lie outside.
constexpr double kRange = 1.0e11;
inline bool inRange(double v) {
    const double e = exact(v);
    return e > -kRange && e < kRange;
}

// The exact decimal of a value at the scale, trailing zeros dropped: "59.02", "0",
// "-0.5", "25526011.27"; very large values in the 15-digit form.
QString text(double v);

// The SQL of `expr` rounded to the scale, for values a statement computes itself
// (a relative balance update, a difference, a sum written into a work table).
inline QString sql(const QString& expr) { return QStringLiteral("round(") + expr + QStringLiteral(", 4)"); }

}  // namespace Money

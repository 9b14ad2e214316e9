// The number and date formats of printed values.
#include "core/report/reportformat.h"

#include "core/formats.h"
#include "core/helpers.h"
#include "core/report/reportlayout.h"

#include <QDateTime>

using namespace ReportFormat;

namespace {

// Plain decimal text ("3500", "-12.50") read without the general parser, which costs far
// more than the rest of laying out the value. At most 15 digits: the digits as a whole
// number divided by a power of ten up to 10^15 are both exact, so the one division gives
// the same correctly rounded double as the general parser.
bool plainDecimal(QStringView s, double* out) {
    static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    qsizetype i = 0;
    const qsizetype n = s.size();
    const bool negative = n > 0 && s[0] == u'-';
    if (negative || (n > 0 && s[0] == u'+')) ++i;
    qint64 digits = 0;
    int count = 0, decimals = 0;
    bool dot = false;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c >= u'0' && c <= u'9') {
            if (++count > 15) return false;
            digits = digits * 10 + (c - u'0');
            if (dot) ++decimals;
        } else if (c == u'.' && !dot) {
            dot = true;
        } else {
            return false;
        }
    }
    if (count == 0) return false;
    const double d = double(digits) / kPow10[decimals];
    *out = negative ? -d : d;
    return true;
}

QString groupThousands(const QString& digits) {
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += QLatin1Char(',');
        out += digits[i];
    }
    return out;
}

QString formatNumber(double v, const QString& fmt) {
    const NumberFormat f(fmt);
    const int required = f.required, optional = f.optional;
    const int decimals = required + optional;
    QString s = QString::number(RoundTo(decimals, v), 'f', decimals);
    if (optional > 0) {
        int keep = int(s.size());
        int dropped = 0;
        while (dropped < optional && s[keep - 1] == QLatin1Char('0')) {
            --keep;
            ++dropped;
        }
        s.truncate(keep);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    if (s == QStringLiteral("-0") || (s.startsWith(QStringLiteral("-0.")) && s.mid(1).toDouble() == 0)) s.remove(0, 1);
    if (f.grouped) {
        const bool neg = s.startsWith(QLatin1Char('-'));
        if (neg) s.remove(0, 1);
        const int p = s.indexOf(QLatin1Char('.'));
        const QString whole = p < 0 ? s : s.left(p);
        s = groupThousands(whole) + (p < 0 ? QString() : s.mid(p));
        if (neg) s.prepend(QLatin1Char('-'));
    }
    return s;
}

}  // namespace

namespace ReportFormat {

bool toNumber(const QVariant& v, double* out) {
    if (v.isNull()) return false;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        *out = v.toDouble();
        return true;
    default:
        break;
    }
    if (v.typeId() == QMetaType::QString && plainDecimal(*static_cast<const QString*>(v.constData()), out)) return true;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (ok) *out = d;
    return ok;
}

// Whether a text already reads as formatNumber would print it: no sign but a minus of a
// number other than zero, no leading zero, exactly the required decimals, at most 15 digits
// (so that reading and printing it again gives the same digits).
bool printsAsItself(const QString& t, const NumberFormat& f) {
    if (f.optional > 0 || f.grouped) return false;
    auto digit = [&t](qsizetype i) { return i < t.size() && t[i] >= u'0' && t[i] <= u'9'; };
    qsizetype i = t.startsWith(QLatin1Char('-')) ? 1 : 0;
    const qsizetype whole = i;
    bool nonZero = false;
    int digits = 0;
    for (; digit(i); ++i, ++digits) nonZero |= t[i] != u'0';
    const qsizetype wholeDigits = i - whole;
    if (wholeDigits == 0 || (wholeDigits > 1 && t[whole] == QLatin1Char('0'))) return false;
    if (f.required > 0) {
        if (i == t.size() || t[i] != QLatin1Char('.')) return false;
        const qsizetype dot = i++;
        for (; digit(i); ++i, ++digits) nonZero |= t[i] != u'0';
        if (i - dot - 1 != f.required) return false;
    }
    return i == t.size() && digits <= 15 && (whole == 0 || nonZero);
}

bool isDateFormat(const QString& fmt) {
    return fmt.contains(QLatin1Char('y')) || fmt.contains(QLatin1Char('M')) || fmt.contains(QLatin1Char('d')) ||
           fmt.contains(QLatin1Char('H'));
}

}  // namespace ReportFormat

QString FormatReportValue(const QVariant& value, const QString& format) {
    if (format.isEmpty()) return Fmt::cell(value);
    if (value.isNull()) return {};
    if (isDateFormat(format)) {
        QDateTime dt;
        if (value.typeId() == QMetaType::QDateTime) dt = value.toDateTime();
        else if (value.typeId() == QMetaType::QDate) dt = value.toDate().startOfDay();
        else {
            const QString t = value.toString().trimmed();
            dt = QDateTime::fromString(t, Qt::ISODate);
            if (!dt.isValid()) dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            QDate d;
            if (!dt.isValid() && Fmt::parseDate(t, &d)) dt = d.startOfDay();
            if (!dt.isValid()) return t;
        }
        return dt.toString(format);
    }
    if (value.typeId() == QMetaType::QString) {
        // Amounts the print tables keep as text are mostly printed as they were written.
        const QString& t = *static_cast<const QString*>(value.constData());
        if (printsAsItself(t, NumberFormat(format))) return t;
    }
    double d = 0;
    if (!toNumber(value, &d)) return value.toString();
    return formatNumber(d, format);
}

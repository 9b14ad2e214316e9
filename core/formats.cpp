/*
 * Converts dates, times and numbers to the program's texts and parses typed dates back. cell picks
 * the formatter by the type of the value, and dateTime puts its text together from date and time.
 * Parsing goes through parseDate, which parseDateTime uses for its date part and requireDate wraps
 * to throw instead of returning false. The two functions outside the namespace set process-wide
 * state.
 */
#include "core/formats.h"

#include "core/inputerror.h"
#include "core/money.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

void UseCachedLocalTimeZone() {
    // A TZ already set by the environment is kept; an empty one counts as unset.
    if (qEnvironmentVariableIsEmpty("TZ") && QFile::exists(QStringLiteral("/etc/localtime")))
        qputenv("TZ", ":/etc/localtime");
}

void UseChineseLocale() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }

namespace Fmt {

bool writeDate(const QDate& d, char16_t* out) {
    int y = 0, m = 0, day = 0;
    if (!d.isValid()) return false;
    d.getDate(&y, &m, &day);
    if (y < 1 || y > 9999) return false;
    // Fills the digits from the right, padding with zeros: put(5, 3, 2) writes 3 into out[6], then
    // 0 into out[5].
    const auto put = [out](int at, int value, int digits) {
        for (int i = at + digits - 1; i >= at; --i, value /= 10) out[i] = char16_t(u'0' + value % 10);
    };
    put(0, y, 4);
    out[4] = u'-';
    put(5, m, 2);
    out[7] = u'-';
    put(8, day, 2);
    return true;
}

QString date(const QDate& d) {
    char16_t out[10];
    if (writeDate(d, out)) return QString(reinterpret_cast<const QChar*>(out), 10);
    // A valid date outside the years 1 to 9999 does not fit the ten characters and takes the
    // slower way.
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString time(const QTime& t) { return t.isValid() ? t.toString(QStringLiteral("H:mm:ss")) : QString(); }

QString dateTime(const QDateTime& dt) {
    if (!dt.isValid()) return {};
    if (dt.time() == QTime(0, 0)) return date(dt.date());
    return date(dt.date()) + u' ' + time(dt.time());
}

bool parseDate(const QString& text, QDate* out) {
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return false;
    // The pattern checks only the shape; QDate refuses a month 13 or a 30 February.
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid()) return false;
    if (out) *out = d;
    return true;
}

bool parseDateTime(const QString& text, QDateTime* out) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{4}-\\d{1,2}-\\d{1,2})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return false;
    QDate d;
    if (!parseDate(m.captured(1), &d)) return false;
    QTime t(0, 0);
    if (!m.captured(2).isEmpty()) {
        // Hour and minute come together or not at all, and missing seconds count as 0: "8:5" is
        // 08:05:00, while "24:00" is refused.
        t = QTime(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).isEmpty() ? 0 : m.captured(4).toInt());
        if (!t.isValid()) return false;
    }
    if (out) *out = QDateTime(d, t);
    return true;
}

QDate requireDate(const QString& text) {
    QDate d;
    if (!parseDate(text, &d)) throw InputError{QStringLiteral("“%1”不是正确的日期！").arg(text)};
    return d;
}

QString number(double v) {
    // Catches negative zero too, which would otherwise keep its sign.
    if (v == 0) return QStringLiteral("0");
    // Money and the sums of it show their exact decimal, without the binary noise an
    // addition of doubles leaves (59.02, not 59.019999999999982; 0, not 1.77e-15); other
    // numbers (a ratio, a third) keep their 15 digits.
    if (v > -Money::kLargest && v < Money::kLargest) {
        const double e = Money::exact(v);
        const double d = v - e;
        // The tolerance is 1e-9 up to 100 and grows with the value beyond that, 1e-5 at a million,
        // because the noise of a sum grows with its size. A value further from its money reading
        // is no amount and falls through to 15 digits.
        if (d == 0 || std::fabs(d) <= std::max(1e-9, std::fabs(v) * 1e-11)) return Money::text(e);
    }
    return QString::number(v, 'g', 15);
}

bool isIntegerType(int typeId) {
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isNumberType(int typeId) {
    return isIntegerType(typeId) || typeId == QMetaType::Double || typeId == QMetaType::Float;
}

QString cell(const QVariant& v) {
    // Must come before the switch: a null of type double would otherwise show as 0.
    if (v.isNull()) return {};
    switch (v.typeId()) {
    case QMetaType::QDateTime: return dateTime(v.toDateTime());
    case QMetaType::QDate: return date(v.toDate());
    case QMetaType::QTime: return time(v.toTime());
    case QMetaType::Double:
    case QMetaType::Float: return number(v.toDouble());
    default: return v.toString();
    }
}

}  // namespace Fmt

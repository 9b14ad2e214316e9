#pragma once
// What the layout shares of the formats of printed values (reportformat.cpp); printing a
// value as a whole is FormatReportValue (reportlayout.h).
#include <QString>
#include <QVariant>

namespace ReportFormat {

// What a number format asks for: decimals always shown, decimals shown when not zero,
// thousands separators.
struct NumberFormat {
    int required = 0;
    int optional = 0;
    bool grouped = false;
    NumberFormat() = default;
    explicit NumberFormat(const QString& fmt) {
        const int dot = int(fmt.indexOf(QLatin1Char('.')));
        if (dot >= 0)
            for (int i = dot + 1; i < fmt.size(); ++i) {
                if (fmt[i] == QLatin1Char('0')) ++required;
                else if (fmt[i] == QLatin1Char('#')) ++optional;
            }
        grouped = fmt.contains(QLatin1Char(','));
    }
};

// A value read as a number: numeric types as they are, a text when it reads as a number.
bool toNumber(const QVariant& v, double* out);
// Whether a text already prints as the number format would print it.
bool printsAsItself(const QString& t, const NumberFormat& f);
// Whether a format is a date pattern ("yyyy-MM-dd", "HH:mm") rather than a number format.
bool isDateFormat(const QString& fmt);

}  // namespace ReportFormat

#include "core/textlimits.h"

#include "core/inputerror.h"
#include "core/money.h"


int TextLength(const QString& text) {
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
        ++n;
    }
    return n;
}

bool IsStorableText(QStringView text) {
    const char16_t* p = text.utf16();
    const char16_t* end = p + text.size();
    for (; p < end; ++p) {
        const char16_t c = *p;
        if (c >= 0x20 && (c < 0xD800 || c > 0xDFFF)) continue;
        if (c == 0) return false;
        if (c >= 0xD800 && c <= 0xDBFF && p + 1 < end && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            ++p;   // a pair
            continue;
        }
        if (c >= 0xD800) return false;   // a half alone
    }
    return true;
}

QString StorableText(const QString& text) {
    if (IsStorableText(text)) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() == 0) continue;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        if (c.isSurrogate()) continue;
        out += c;
    }
    return out;
}

QString TooLongMessage(const QString& table, const QList<FieldText>& fields, QString* column,
                       const QString& connection) {
    for (const FieldText& f : fields) {
        const int limit = Database::textLength(connection, table, f.column);
        if (limit <= 0 || TextLength(f.text) <= limit) continue;
        if (column) *column = f.column;
        return QStringLiteral("%1不能超过%2个字！").arg(f.label.isEmpty() ? f.column : f.label).arg(limit);
    }
    return {};
}

QString TooLongTextMessage(const QString& text, int limit) {
    constexpr int kShown = 12;
    QString shown = text.simplified();
    if (TextLength(shown) > kShown) {
        qsizetype cut = kShown;
        if (shown.at(cut - 1).isHighSurrogate()) ++cut;
        shown = shown.left(cut) + QStringLiteral("…");
    }
    return QStringLiteral("“%1”不能超过%2个字！").arg(shown).arg(limit);
}

namespace {

QString rangeText() {
    const QString largest = Money::text(Money::fromUnits(qint64(Money::kRange) * Money::kUnit - 1));
    return QStringLiteral("必须在-%1到%1之间！").arg(largest);
}

}  // namespace

QString OutOfRangeMessage(const QString& label) { return label + rangeText(); }

QString NumberOutOfRangeMessage(double value) {
    return QStringLiteral("数值“%1”").arg(QString::number(value, 'g', 15)) + rangeText();
}

void RequireInRange(double value, const QString& label) {
    if (!Money::inRange(value)) throw InputError{OutOfRangeMessage(label)};
}

void RequireTextsFit(const QString& table, const QList<FieldText>& fields, const QString& connection) {
    const QString message = TooLongMessage(table, fields, nullptr, connection);
    if (!message.isEmpty()) throw InputError{message};
}

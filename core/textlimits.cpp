/*
 * Counts and filters text the way the databases take it, and turns an over-long text or
 * out-of-range number into a user message or a thrown InputError. The checks look up a column's
 * caption in a per-thread stack that FieldCaptions objects push to and pop from. With a caption
 * found, the error names the field and carries its column; without one, the value checks quote the
 * value itself.
 */
#include "core/textlimits.h"

#include "core/inputerror.h"
#include "core/money.h"


// Counts a surrogate pair as one character and a lone half as one too: "a", an emoji and "b" are 4
// UTF-16 units but give 3.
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
        // The common case leaves early. Control characters 0x01 to 0x1F fall through the later
        // tests and are accepted as well.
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
    // Text that needs no change is returned as it is, so the rebuild below runs just for text that
    // loses something.
    if (IsStorableText(text)) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() == 0) continue;
        // Pairs must be tested before single halves, or the next check would drop both parts of a
        // valid character.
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

namespace {
// Holds pointers into living FieldCaptions objects, so each object must be destroyed on the thread
// that created it.
thread_local QList<const QHash<QString, QString>*> t_captions;   // innermost last
}  // namespace

// Empty captions are left out, so a lookup goes on to an outer form's caption for that column.
FieldCaptions::FieldCaptions(const QHash<QString, QString>& byColumn) {
    for (auto i = byColumn.constBegin(); i != byColumn.constEnd(); ++i)
        if (!i.value().isEmpty()) m_byColumn.insert(i.key().toLower(), i.value());
    t_captions.append(&m_byColumn);
}

FieldCaptions::~FieldCaptions() { t_captions.removeOne(&m_byColumn); }

QString FieldCaptions::of(const QString& column) {
    if (t_captions.isEmpty() || column.isEmpty()) return {};
    const QString key = column.toLower();
    for (qsizetype i = t_captions.size() - 1; i >= 0; --i)
        if (const auto found = t_captions.at(i)->constFind(key); found != t_captions.at(i)->constEnd()) return *found;
    return {};
}

namespace {
QString tooLong(const QString& label, int limit) { return QStringLiteral("%1不能超过%2个字！").arg(label).arg(limit); }
}  // namespace

// Stops at the first text that is too long; *column is untouched when all fit. A limit of zero or
// less means no check.
QString TooLongMessage(const QString& table, const QList<FieldText>& fields, QString* column,
                       const QString& connection) {
    for (const FieldText& f : fields) {
        const int limit = Database::textLength(connection, table, f.column);
        if (limit <= 0 || TextLength(f.text) <= limit) continue;
        if (column) *column = f.column;
        QString label = f.label.isEmpty() ? FieldCaptions::of(f.column) : f.label;
        return tooLong(label.isEmpty() ? f.column : label, limit);
    }
    return {};
}

QString TooLongTextMessage(const QString& text, int limit) {
    constexpr int kShown = 12;
    QString shown = text.simplified();
    if (TextLength(shown) > kShown) {
        qsizetype cut = kShown;
        // Twelve UTF-16 units may end inside a pair: after 11 letters and an emoji, the cut moves
        // to 13 to keep it whole.
        if (shown.at(cut - 1).isHighSurrogate()) ++cut;
        shown = shown.left(cut) + QStringLiteral("…");
    }
    return QStringLiteral("“%1”不能超过%2个字！").arg(shown).arg(limit);
}

namespace {

QString rangeText() {
    // The bound shown is one unit below kRange, and the single arg fills both %1 places.
    const QString largest = Money::text(Money::fromUnits(qint64(Money::kRange) * Money::kUnit - 1));
    return QStringLiteral("必须在-%1到%1之间！").arg(largest);
}

}  // namespace

QString OutOfRangeMessage(const QString& label) { return label + rangeText(); }

QString NumberOutOfRangeMessage(double value) {
    return QStringLiteral("数值“%1”").arg(QString::number(value, 'g', 15)) + rangeText();
}

void RequireInRange(double value, const QString& label, const QString& column) {
    if (!Money::inRange(value)) throw InputError{OutOfRangeMessage(label), column};
}

void RequireValueInRange(double value, const QString& column) {
    if (Money::inRange(value)) return;
    const QString caption = FieldCaptions::of(column);
    if (!caption.isEmpty()) throw InputError{OutOfRangeMessage(caption), column};
    // Without a caption the error carries no column, so there is no field to focus.
    throw InputError{NumberOutOfRangeMessage(value)};
}

void RequireTextFits(const QString& text, int limit, const QString& column) {
    if (limit <= 0 || text.size() <= limit || TextLength(text) <= limit) return;   // UTF-16 units never undercount
    const QString caption = FieldCaptions::of(column);
    if (!caption.isEmpty()) throw InputError{tooLong(caption, limit), column};
    throw InputError{TooLongTextMessage(text, limit)};
}

void RequireTextsFit(const QString& table, const QList<FieldText>& fields, const QString& connection) {
    QString column;
    const QString message = TooLongMessage(table, fields, &column, connection);
    if (!message.isEmpty()) throw InputError{message, column};
}

#include "core/textlimits.h"

#include "core/inputerror.h"


int TextLength(const QString& text) {
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
        ++n;
    }
    return n;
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

void RequireTextsFit(const QString& table, const QList<FieldText>& fields, const QString& connection) {
    const QString message = TooLongMessage(table, fields, nullptr, connection);
    if (!message.isEmpty()) throw InputError{message};
}

#include "masterdata/masterrules.h"

#include "core/formats.h"
#include "core/guard.h"
#include "core/textlimits.h"

#include <QRegularExpression>

#include <cmath>

namespace Master {

QString Pattern(const QString& text, Match match) {
    switch (match) {
    case Match::Prefix: return Dialect::likeLiteral(text) + QStringLiteral("%");
    case Match::Contains: return QStringLiteral("%") + Dialect::likeLiteral(text) + QStringLiteral("%");
    case Match::Exact: break;
    }
    return text;
}

void BuildSearch(Query& q, const SearchSpec& desc, const QStringList& boxes) {
    q.sql(desc.head);
    QList<QPair<QString, QString>> binds;
    for (const SearchPiece& p : desc.pieces) {
        const QString text = p.box < boxes.size() ? boxes.at(p.box) : QString();
        if (text.isEmpty() && !p.always) continue;
        q.add(p.condition);
        for (const QString& name : p.params) binds.append({name, Pattern(text, p.match)});
    }
    for (const auto& b : binds) q.bind(b.first, b.second);
    if (desc.extra) desc.extra(q, boxes);
    if (!desc.tail.isEmpty()) q.add(desc.tail);
}

bool ParseDateTimeText(const QString& text, QDateTime* out) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{4}-\\d{1,2}-\\d{1,2})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return false;
    QDate d;
    if (!Fmt::parseDate(m.captured(1), &d)) return false;
    QTime t(0, 0);
    if (!m.captured(2).isEmpty()) {
        t = QTime(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).isEmpty() ? 0 : m.captured(4).toInt());
        if (!t.isValid()) return false;
    }
    if (out) *out = QDateTime(d, t);
    return true;
}

QVariant BindValue(const Column& column, const QString& text) {
    switch (column.kind) {
    case Kind::Text: return text;
    case Kind::Number: {
        double v = 0;
        if (!ParseNumberText(text, &v)) throw InputError{QStringLiteral("“%1”不是有效的数值。").arg(text)};
        return v;
    }
    case Kind::DateTime: {
        if (text.trimmed().isEmpty()) return QVariant();
        QDateTime dt;
        if (!ParseDateTimeText(text, &dt)) throw InputError{QStringLiteral("“%1”不是有效的日期。").arg(text)};
        return dt;
    }
    }
    return text;
}

bool ParseNumberText(const QString& text, double* out) {
    const QString t = text.trimmed();
    double v = 0;
    bool ok = true;
    if (!t.isEmpty()) v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return false;
    if (out) *out = v;
    return true;
}

QString TextOf(const Texts& texts, const QString& column) {
    const auto it = texts.constFind(column);
    if (it != texts.constEnd()) return *it;
    for (auto i = texts.constBegin(); i != texts.constEnd(); ++i)
        if (i.key().compare(column, Qt::CaseInsensitive) == 0) return i.value();
    return {};
}

std::optional<Refusal> RunChecks(const QList<Check>& checks, const Texts& texts) {
    for (const Check& c : checks) {
        const QString text = TextOf(texts, c.column);
        bool failed = false;
        switch (c.type) {
        case Check::Required: failed = text.trimmed().isEmpty(); break;
        case Check::DateTime: failed = !text.trimmed().isEmpty() && !ParseDateTimeText(text); break;
        case Check::Number: failed = !ParseNumberText(text); break;
        case Check::NotEqual: failed = text == c.value; break;
        }
        if (failed) return Refusal{c.message, c.focus ? c.column : QString()};
    }
    return std::nullopt;
}

namespace {

QList<QVariant> bindValues(const RecordSpec& desc, const Texts& texts) {
    // Every value is converted before the first statement runs, so a bad number or date
    // writes nothing.
    QList<QVariant> values;
    for (const Column& c : desc.columns) values << BindValue(c, TextOf(texts, c.name));
    return values;
}

}  // namespace

bool HasDuplicate(const RecordSpec& desc, const Texts& texts, qint64 exceptIid) {
    if (desc.duplicateColumns.isEmpty()) return false;
    Query q;
    q.sql(QStringLiteral("select count(*) as expr1001 from %1 where 1=1").arg(desc.table));
    for (int i = 0; i < desc.duplicateColumns.size(); ++i) {
        const QString& col = desc.duplicateColumns.at(i);
        q.add(QStringLiteral(" and %1= :d%2").arg(col).arg(i));
        q.bind(QStringLiteral("d%1").arg(i), TextOf(texts, col));
    }
    if (exceptIid > 0) q.add(QStringLiteral(" and iid<> :iid")).bind(QStringLiteral("iid"), exceptIid);
    q.open();
    return q.integer(QStringLiteral("expr1001")) > 0;
}

Texts TrimmedKeys(const RecordSpec& desc, const Texts& texts) {
    QStringList keys = desc.duplicateColumns;
    for (const Check& c : desc.checks)
        if (c.type == Check::Required) keys << c.column;
    Texts out = texts;
    for (auto it = out.begin(); it != out.end(); ++it)
        if (keys.contains(it.key(), Qt::CaseInsensitive)) *it = it->trimmed();
    return out;
}

std::optional<Refusal> CheckLengths(const RecordSpec& desc, const Texts& texts) {
    QList<FieldText> fields;
    for (const Column& c : desc.columns)
        if (c.kind == Kind::Text) fields << FieldText{c.name, c.label, TextOf(texts, c.name)};
    QString column;
    const QString message = TooLongMessage(desc.table, fields, &column);
    if (message.isEmpty()) return std::nullopt;
    return Refusal{message, column};
}

namespace {

// The checks every save runs before it writes; the values to bind come back in *values.
std::optional<Refusal> checkAll(const RecordSpec& desc, const Texts& texts, QList<QVariant>* values) {
    if (auto r = RunChecks(desc.checks, texts)) return r;
    if (auto r = CheckLengths(desc, texts)) return r;
    *values = bindValues(desc, texts);
    return std::nullopt;
}

}  // namespace

std::optional<Refusal> InsertRecord(const RecordSpec& desc, const Texts& typed, qint64* newIid) {
    const Texts texts = TrimmedKeys(desc, typed);
    QList<QVariant> values;
    if (auto r = checkAll(desc, texts, &values)) return r;
    QStringList names, params;
    for (const Column& c : desc.columns) {
        names << c.name;
        params << QStringLiteral(":") + c.name;
    }
    Transaction tx;
    if (!desc.duplicateColumns.isEmpty()) {
        Database::holdLock(kMainDb, QStringLiteral("insert:") + desc.table);
        if (HasDuplicate(desc, texts, 0)) return Refusal{desc.duplicateMessage, desc.duplicateFocus};
    }
    Query q;
    q.sql(QStringLiteral("insert into %1(%2) values(%3)").arg(desc.table, names.join(u','), params.join(u',')));
    for (int i = 0; i < desc.columns.size(); ++i) q.bind(desc.columns.at(i).name, values.at(i));
    try {
        const qint64 id = q.insertReturningId();
        tx.commit();
        if (newIid) *newIid = id;
    } catch (const DbError& e) {
        if (e.isUniqueViolation() && !desc.duplicateMessage.isEmpty())
            return Refusal{desc.duplicateMessage, desc.duplicateFocus};
        throw;
    }
    return std::nullopt;
}

std::optional<Refusal> UpdateRecord(const RecordSpec& desc, const Texts& typed, qint64 iid) {
    const Texts texts = TrimmedKeys(desc, typed);
    QList<QVariant> values;
    if (auto r = checkAll(desc, texts, &values)) return r;
    if (desc.checkDuplicateOnUpdate && HasDuplicate(desc, texts, iid)) return Refusal{desc.duplicateMessage, desc.duplicateFocus};
    QStringList sets;
    for (const Column& c : desc.columns) sets << QStringLiteral("%1= :%1").arg(c.name);
    Query q;
    q.sql(QStringLiteral("update %1 set %2 where iid= :iid").arg(desc.table, sets.join(u',')));
    for (int i = 0; i < desc.columns.size(); ++i) q.bind(desc.columns.at(i).name, values.at(i));
    q.bind(QStringLiteral("iid"), iid);
    try {
        q.exec();
    } catch (const DbError& e) {
        if (e.isUniqueViolation() && !desc.duplicateMessage.isEmpty()) return Refusal{desc.duplicateMessage, {}};
        throw;
    }
    return std::nullopt;
}

int DeleteRow(const QString& table, qint64 iid) {
    return Query().sql(QStringLiteral("delete from %1 where iid= :iid").arg(table)).bind(QStringLiteral("iid"), iid).exec();
}

QString DeleteQuestion(const QString& name) {
    return QStringLiteral("您确定要删除") + name + QStringLiteral("记录吗？");
}

}  // namespace Master

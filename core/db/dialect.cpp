// What differs between SQLite and PostgreSQL in the text of a statement and in its values:
// DDL types, `like`, dates, the errors each reports, sums of detail rows, and the step that
// brings an earlier database's numbers to the scale of money.
#include "core/db/dialect.h"

#include "core/db/database_p.h"
#include "core/formats.h"
#include "core/money.h"
#include "core/textlimits.h"

#include <QMap>
#include <QRegularExpression>
#include <QSqlQuery>

using namespace DataLayer;

namespace Dialect {

QString ddl(const QString& statement, DbKind kind) {
    QString s = statement;
    const bool pg = kind == DbKind::Postgres;
    s.replace(QRegularExpression(QStringLiteral("\\bIDENTITY\\b")),
              pg ? QStringLiteral("serial primary key") : QStringLiteral("integer primary key autoincrement"));
    s.replace(QRegularExpression(QStringLiteral("\\btext\\((\\d+)\\)"), QRegularExpression::CaseInsensitiveOption),
              QStringLiteral("varchar(\\1)"));
    s.replace(QRegularExpression(QStringLiteral("\\bdatetime\\b"), QRegularExpression::CaseInsensitiveOption),
              pg ? QStringLiteral("timestamp") : QStringLiteral("datetime"));
    s.replace(QRegularExpression(QStringLiteral("\\bfloat\\b"), QRegularExpression::CaseInsensitiveOption),
              pg ? QStringLiteral("numeric(18,4)") : QStringLiteral("double"));
    s.replace(QRegularExpression(QStringLiteral("\\bblob\\b"), QRegularExpression::CaseInsensitiveOption),
              pg ? QStringLiteral("bytea") : QStringLiteral("blob"));
    s.replace(QRegularExpression(QStringLiteral("\\bbit\\b"), QRegularExpression::CaseInsensitiveOption),
              QStringLiteral("smallint"));
    s.replace(QRegularExpression(QStringLiteral("\\bmemo\\b"), QRegularExpression::CaseInsensitiveOption),
              QStringLiteral("text"));
    return s;
}

QString likeLiteral(const QString& text) {
    QString out;
    out.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_') out += u'\\';
        out += c;
    }
    return out;
}

namespace {

// `like :param` gets the escape character written out: PostgreSQL takes the backslash
// without it, SQLite has none unless told.
QString withLikeEscape(const QString& sql) {
    if (!sql.contains(QStringLiteral("like"), Qt::CaseInsensitive)) return sql;
    static const QRegularExpression re(QStringLiteral("\\b(i?like\\s+:\\w+)\\b(?!\\s+escape\\b)"),
                                       QRegularExpression::CaseInsensitiveOption);
    QString out = sql;
    out.replace(re, QStringLiteral("\\1 escape '\\'"));
    return out;
}

}  // namespace

QString statement(const QString& text, DbKind kind) {
    const QString sql = withLikeEscape(text);
    if (kind != DbKind::Postgres) return sql;
    QString out;
    out.reserve(sql.size() + 8);
    bool quoted = false;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == u'\'') quoted = !quoted;
        if (!quoted && (c == u'l' || c == u'L') && sql.mid(i, 4).compare(QStringLiteral("like"), Qt::CaseInsensitive) == 0) {
            const bool startsWord = i == 0 || !(sql[i - 1].isLetterOrNumber() || sql[i - 1] == u'_');
            const bool endsWord = i + 4 >= sql.size() || !(sql[i + 4].isLetterOrNumber() || sql[i + 4] == u'_');
            if (startsWord && endsWord) {
                out += QStringLiteral("ilike");
                i += 3;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString canonicalDateTime(const QDateTime& dt) {
    const QTime t = dt.time();
    char16_t out[19];
    // Digits written directly: QDateTime::toString goes through the locale, which long
    // writes of work tables feel.
    if (!t.isValid() || !Fmt::writeDate(dt.date(), out)) return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    out[10] = u' ';
    const int hms[] = {t.hour(), t.minute(), t.second()};
    for (int k = 0; k < 3; ++k) {
        out[11 + 3 * k] = char16_t(u'0' + hms[k] / 10);
        out[12 + 3 * k] = char16_t(u'0' + hms[k] % 10);
        if (k < 2) out[13 + 3 * k] = u':';
    }
    return QString(reinterpret_cast<const QChar*>(out), 19);
}

QVariant toDb(const QVariant& v, DbKind) {
    switch (v.typeId()) {
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        return d.isValid() ? QVariant(d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"))
                           : QVariant(QMetaType::fromType<QString>());
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.isValid() ? QVariant(canonicalDateTime(dt)) : QVariant(QMetaType::fromType<QString>());
    }
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::QString: {
        const QString& text = *static_cast<const QString*>(v.constData());
        return IsStorableText(text) ? v : QVariant(StorableText(text));
    }
    case QMetaType::Double:
        // Every number is written at the scale of money (see core/money.h).
        return v.isNull() ? v : QVariant(Money::exact(*static_cast<const double*>(v.constData())));
    default:
        return v;
    }
}

bool dateFromText(const QString& s, DbKind kind, QDate* date, QTime* time) {
    // SQLite keeps dates as the canonical text the program writes; anything else stays text.
    if (kind != DbKind::Sqlite || s.size() != 19 || s[4] != u'-' || s[7] != u'-' || s[10] != u' ' ||
        s[13] != u':' || s[16] != u':')
        return false;
    // Read the digits directly: QDateTime::fromString is far too slow for long lists.
    auto num = [&s](int at, int len) {
        int n = 0;
        for (int i = at; i < at + len; ++i) {
            const char16_t c = s[i].unicode();
            if (c < u'0' || c > u'9') return -1;
            n = n * 10 + (c - u'0');
        }
        return n;
    };
    const QDate d(num(0, 4), num(5, 2), num(8, 2));
    const QTime t(num(11, 2), num(14, 2), num(17, 2));
    if (!d.isValid() || !t.isValid()) return false;
    *date = d;
    *time = t;
    return true;
}

QVariant fromDb(const QVariant& v, DbKind kind, bool textMayBeDate) {
    if (textMayBeDate && v.typeId() == QMetaType::QString) {
        QDate d;
        QTime t;
        if (dateFromText(v.toString(), kind, &d, &t)) return QDateTime(d, t);
    }
    if (v.typeId() == QMetaType::QDateTime && !v.isNull()) {
        // Both backends hand back wall-clock time without a zone.
        QDateTime dt = v.toDateTime();
        return QDateTime(dt.date(), dt.time());
    }
    return v;
}

QString describe(const QSqlError& e) {
    QString t = e.driverText();
    if (!e.databaseText().isEmpty()) t += (t.isEmpty() ? QString() : QStringLiteral("：")) + e.databaseText();
    return t.simplified();   // one line, however the driver wrapped it
}

bool isBusy(const QSqlError& e, DbKind kind) {
    const QString code = e.nativeErrorCode();
    if (kind == DbKind::Postgres)
        return code == QStringLiteral("40001") || code == QStringLiteral("40P01");
    const int primary = code.toInt() & 0xff;
    return primary == 5 || primary == 6 || e.databaseText().contains(QStringLiteral("database is locked"));
}

QString moneyRounded(const QString& expr) {
    // Four places (Money::kScale): the whole number of ten-thousandths, half away from zero,
    // over 10000.0 is the double nearest to the rounded decimal, as round() gives it.
    return QStringLiteral("(case when %1 < 0 then -cast(0.5 - %1 * 10000 as integer) "
                          "else cast(%1 * 10000 + 0.5 as integer) end / 10000.0)")
        .arg(expr);
}

DetailSumSql detailSums(const QList<DetailSum>& sums, const QString& outerKey, DbKind kind) {
    QStringList columns;
    QString joins;
    for (qsizetype i = 0; i < sums.size(); ++i) {
        const DetailSum& d = sums.at(i);
        if (kind == DbKind::Postgres) {
            const QString alias = QStringLiteral("ds%1").arg(i);
            columns << QStringLiteral("coalesce(%1.s, 0) as %2").arg(alias, d.name);
            joins += QStringLiteral(" left join (select %1, sum(%2) as s from %3 group by %1) %4 on %4.%1 = %5")
                         .arg(d.key, d.amount, d.table, alias, outerKey);
        } else {
            // SQLite adds doubles: the sum comes back to the scale of money.
            columns << QStringLiteral("coalesce((select %1 from %2 d where d.%3 = %4), 0) as %5")
                           .arg(moneyRounded(QStringLiteral("sum(d.%1)").arg(d.amount)), d.table, d.key, outerKey, d.name);
        }
    }
    return {columns.join(QStringLiteral(", ")), joins};
}

bool detailSumsByKey(DbKind kind) { return kind != DbKind::Postgres; }

void bringNumbersToScale(const QString& connection) {
    // Names come from the database's own catalogue; each is quoted as an identifier.
    const auto quoted = [](const QString& name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; };
    // Runs one statement of the step, inside the migration's transaction; a refused statement
    // throws as every statement of the data module does.
    QSqlQuery q(Database::handle(connection));
    q.setForwardOnly(true);
    const auto run = [&](const QString& sql, const QString& table = {}) {
        Database::AnswerWatch watch(connection);
        bool ran = false;
        Database::awaitAnswer(connection, [&] {
            // Without a parameter the statement runs directly: PostgreSQL cannot prepare DDL.
            if (table.isNull()) {
                ran = q.exec(sql);
            } else {
                ran = q.prepare(sql);
                q.addBindValue(table);
                ran = ran && q.exec();
            }
        });
        if (ran) return;
        const QSqlError e = q.lastError();
        if (watch.end() || Database::connectionLost(connection, e))
            throw DbError(withDetail(QStringLiteral("与数据库服务器的连接在保存过程中断开了，这次保存没有完成，请再保存一次。"),
                                     Dialect::describe(e)),
                          DbError::Kind::ConnectionLost);
        throw Database::statementError(connection, e);
    };
    QMap<QString, QStringList> columns;   // table -> its double columns
    const bool pg = Database::kind(connection) == DbKind::Postgres;
    if (pg) {
        run(QStringLiteral("select table_name, column_name from information_schema.columns "
                           "where table_schema = current_schema() and data_type = 'double precision' "
                           "order by table_name, ordinal_position"));
        while (q.next()) columns[q.value(0).toString()] << q.value(1).toString();
    } else {
        run(QStringLiteral("select name from sqlite_master where type = 'table' and name not like 'sqlite%' order by name"));
        QStringList tables;
        while (q.next()) tables << q.value(0).toString();
        for (const QString& t : tables) {
            run(QStringLiteral("select name, type from pragma_table_info(?)"), t);
            while (q.next())
                if (q.value(1).toString().compare(QStringLiteral("double"), Qt::CaseInsensitive) == 0)
                    columns[t] << q.value(0).toString();
        }
    }
    q.finish();
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        QStringList parts;
        for (const QString& c : it.value())
            parts << (pg ? QStringLiteral("alter column %1 type numeric(18,4) using round(%1::numeric, 4)").arg(quoted(c))
                         : QStringLiteral("%1= round(%1, 4)").arg(quoted(c)));
        run(pg ? QStringLiteral("alter table %1 ").arg(quoted(it.key())) + parts.join(QStringLiteral(", "))
               : QStringLiteral("update %1 set ").arg(quoted(it.key())) + parts.join(QStringLiteral(", ")));
    }
}

bool isUniqueViolation(const QSqlError& e, DbKind kind) {
    if (kind == DbKind::Postgres) return e.nativeErrorCode() == QStringLiteral("23505");
    const QString code = e.nativeErrorCode();
    return code == QStringLiteral("2067") || code == QStringLiteral("1555") ||
           e.databaseText().contains(QStringLiteral("UNIQUE constraint failed"), Qt::CaseInsensitive);
}

}  // namespace Dialect

// The rows of a PostgreSQL query read from the client library's own result, and the
// reading of PostgreSQL's text of a value.
#include "core/db/serverrows.h"

#include "core/db/database_p.h"
#include "core/money.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <charconv>
#include <libpq-fe.h>
#include <vector>

using namespace DataLayer;

// PostgreSQL's text of a value, read without Qt's driver (see Database::readServerRows).
namespace pgtext {

constexpr Oid kName = 19, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kBpchar = 1042, kVarchar = 1043,
              kDate = 1082, kTimestamp = 1114, kNumeric = 1700;

// `n` digits at s; false at anything else.
bool digits(const char* s, int n, int* out) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    *out = v;
    return true;
}

// "2024-03-05" as DateStyle ISO writes it (no era, four-digit year).
bool date(const char* s, int len, QDate* d) {
    int y, m, day;
    if (len < 10 || s[4] != '-' || s[7] != '-' || !digits(s, 4, &y) || !digits(s + 5, 2, &m) ||
        !digits(s + 8, 2, &day))
        return false;
    *d = QDate(y, m, day);
    return d->isValid();
}

// "2024-03-05 12:34:56", whole seconds; anything else (fractions, eras) is left to the driver.
bool timestamp(const char* s, int len, QDate* d, QTime* t) {
    int h, mi, sec;
    if (len != 19 || s[10] != ' ' || s[13] != ':' || s[16] != ':' || !date(s, 10, d) || !digits(s + 11, 2, &h) ||
        !digits(s + 14, 2, &mi) || !digits(s + 17, 2, &sec))
        return false;
    *t = QTime(h, mi, sec);
    return t->isValid();
}

// A numeric with no more decimals than the scale of money, as units of the scale; false for
// anything else and for amounts beyond 2^33 yuan (there the driver's double is brought to
// the scale as every other double).
bool moneyUnits(const char* s, int len, qint64* units) {
    const char* p = s;
    const char* end = s + len;
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    qint64 v = 0;
    int whole = 0, places = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p, ++whole) v = v * 10 + (*p - '0');
    if (whole == 0 || whole > 10) return false;
    if (p < end) {
        if (*p != '.') return false;
        for (++p; p < end && *p >= '0' && *p <= '9'; ++p, ++places) {
            if (places == Money::kScale) return false;
            v = v * 10 + (*p - '0');
        }
        if (p != end) return false;
    }
    for (; places < Money::kScale; ++places) v *= 10;
    if (v >= (qint64(1) << 33) * Money::kUnit) return false;
    *units = negative ? -v : v;
    return true;
}

}  // namespace pgtext

namespace Database {

bool readServerRows(QSqlQuery& q, RowStore::Builder& rows, int limit) {
    const QSqlResult* result = q.result();
    if (!result || !q.isActive() || !q.driver()) return false;
    const auto currentResult = [result] { return pgResult(result->handle()); };
    PGconn* conn = pgConnection(q.driver()->handle());
    if (!currentResult() || !conn) return false;
    // Texts come as UTF-8, as the driver asks the server for them; else the driver reads them.
    const bool utf8 = qstrcmp(pg_encoding_to_char(PQclientEncoding(conn)), "UTF8") == 0;
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    std::vector<int> nullType(std::size_t(n), 0);   // the type a null of the column has
    for (int i = 0; i < n; ++i) nullType[std::size_t(i)] = rec.field(i).metaType().id();
    QVarLengthArray<QChar, 512> wide;
    QStringDecoder fromUtf8(QStringDecoder::Utf8);
    QDate d;
    QTime t;
    for (int read = 0; (limit <= 0 || read < limit) && q.next(); ++read) {
        PGresult* res = currentResult();
        const int row = q.isForwardOnly() ? 0 : q.at();
        const bool direct = res && PQnfields(res) == n && row >= 0 && row < PQntuples(res);
        for (int i = 0; i < n; ++i) {
            if (direct) {
                if (PQgetisnull(res, row, i)) {
                    rows.addNull(nullType[std::size_t(i)]);
                    continue;
                }
                const char* s = PQgetvalue(res, row, i);
                const int len = PQgetlength(res, row, i);
                bool done = true;
                switch (PQftype(res, i)) {
                case pgtext::kNumeric: {
                    qint64 units;
                    if ((done = pgtext::moneyUnits(s, len, &units))) rows.addDouble(Money::fromUnits(units));
                    break;
                }
                case pgtext::kInt2:
                case pgtext::kInt4: {
                    int v = 0;
                    if ((done = std::from_chars(s, s + len, v).ptr == s + len)) rows.addInt(v);
                    break;
                }
                case pgtext::kInt8: {
                    qint64 v = 0;
                    // As the driver gives them: a negative one as a signed, any other as an
                    // unsigned integer.
                    if ((done = std::from_chars(s, s + len, v).ptr == s + len)) {
                        if (v < 0)
                            rows.addLongLong(v);
                        else
                            rows.add(QVariant(qulonglong(v)));
                    }
                    break;
                }
                case pgtext::kTimestamp:
                    if ((done = pgtext::timestamp(s, len, &d, &t))) rows.addDateTime(d, t);
                    break;
                case pgtext::kDate:
                    if ((done = len == 10 && pgtext::date(s, len, &d))) rows.add(QVariant(d));
                    break;
                case pgtext::kText:
                case pgtext::kVarchar:
                case pgtext::kBpchar:
                case pgtext::kName:
                    if ((done = utf8)) {
                        // Into a buffer of the row's reading, not a new text per value.
                        if (wide.size() < len) wide.resize(len);
                        fromUtf8.resetState();
                        QChar* out = wide.data();
                        int k = 0;
                        while (k < len && static_cast<unsigned char>(s[k]) < 0x80) {
                            out[k] = QLatin1Char(s[k]);
                            ++k;
                        }
                        QChar* end = k == len ? out + len : fromUtf8.appendToBuffer(out + k, QByteArrayView(s + k, len - k));
                        rows.addText(QStringView(out, end - out));
                    }
                    break;
                default:
                    done = false;
                }
                if (done) continue;
            }
            // Every other value as the driver gives it; a double at the scale of money.
            const QVariant v = q.value(i);
            if (v.typeId() == QMetaType::Double && !v.isNull())
                rows.addDouble(Money::exact(*static_cast<const double*>(v.constData())));
            else
                rows.add(v);
        }
        rows.endRow();
    }
    return true;
}

}  // namespace Database

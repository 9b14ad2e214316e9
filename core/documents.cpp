/*
 * Keeps the lines of an open document in a local buffer table and writes whole documents under one
 * number. A LineBuffer holds names, not rows, so row changes go straight to its table. An editor
 * starts with reset or load, changes lines by iid and reads them back with lines. SaveDocument
 * supplies transaction and number to the caller's write, the place for InsertLines, which filters
 * through SavedLines.
 */
#include "core/documents.h"

#include "core/inputerror.h"
#include "core/query.h"
#include "core/textlimits.h"

namespace Documents {

LineBuffer::LineBuffer(QString table, QList<LineColumn> columns, QString numberColumn, QString connection)
    : m_table(std::move(table)), m_columns(std::move(columns)), m_numberColumn(std::move(numberColumn)),
      m_conn(std::move(connection)) {}

// The pointer looks into m_columns, so it lasts no longer than this buffer; an unknown name gives
// nullptr.
const LineColumn* LineBuffer::column(const QString& name) const {
    for (const LineColumn& c : m_columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

void LineBuffer::clear() const { Query(m_conn).sql(QStringLiteral("delete from ") + m_table).exec(); }

qint64 LineBuffer::append(const QString& number) const {
    ColumnValues values{{m_numberColumn, number}};
    // The QLatin1String makes the text empty but not null, which a plain QString() would be.
    for (const LineColumn& c : m_columns)
        values.append({c.name, c.kind == LineColumn::Number ? QVariant() : QVariant(QString(QLatin1String("")))});
    return InsertRow(m_table, values, m_conn);
}

void LineBuffer::reset(const QString& number, int blank) const {
    Transaction tx(m_conn);
    clear();
    for (int i = 0; i < blank; ++i) append(number);
    tx.commit();
}

void LineBuffer::load(const QString& mainTable, const QString& number) const {
    // Opened before clear runs, so an error thrown here leaves the buffer's old lines in place.
    Query stored;
    stored.sql(QStringLiteral("select * from %1 where %2= :djh order by iid").arg(mainTable, m_numberColumn))
        .bind(QStringLiteral("djh"), number)
        .open();
    Transaction tx(m_conn);
    clear();
    for (stored.first(); !stored.eof(); stored.next()) {
        ColumnValues values{{m_numberColumn, stored.value(m_numberColumn)}};
        // A buffer column that the main table lacks is left out of the insert. The stored iid is
        // not carried over unless listed as a column, so later updates need the iid from lines().
        for (const LineColumn& c : m_columns)
            if (stored.fieldIndex(c.name) >= 0) values.append({c.name, stored.value(c.name)});
        InsertRow(m_table, values, m_conn);
    }
    tx.commit();
}

QList<Line> LineBuffer::lines() const {
    Query q(m_conn);
    q.sql(QStringLiteral("select * from %1 order by iid").arg(m_table)).open();
    QList<Line> out;
    out.reserve(q.rowCount());
    const QStringList fields = q.fieldNames();
    for (q.first(); !q.eof(); q.next()) {
        Line line;
        line.iid = q.integer(QStringLiteral("iid"));
        // Lower case because Line::value lowers the name it looks up; a key with capitals would
        // not be found.
        for (const QString& f : fields) line.values.insert(f.toLower(), q.value(f));
        out << line;
    }
    return out;
}

void LineBuffer::update(qint64 iid, const ColumnValues& values) const {
    UpdateRows(m_table, values, {{QStringLiteral("iid"), iid}}, m_conn);
}

void LineBuffer::remove(qint64 iid) const { DeleteRows(m_table, {{QStringLiteral("iid"), iid}}, m_conn); }

double LineBuffer::total(const QString& column) const {
    Query q(m_conn);
    q.sql(QStringLiteral("select sum(%1) as expr1001 from %2").arg(column, m_table)).open();
    return q.num(QStringLiteral("expr1001"));
}

void LineBuffer::stamp(const QString& number) const {
    Query(m_conn)
        .sql(QStringLiteral("update %1 set %2= :djh").arg(m_table, m_numberColumn))
        .bind(QStringLiteral("djh"), number)
        .exec();
}

QVariant NumberCell(const QString& text, const QString& caption) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return {};
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok) throw InputError{QStringLiteral("%1“%2”不是有效的数值！").arg(caption, text)};
    RequireInRange(v, caption);
    return v;
}

QList<Line> SavedLines(const QList<Line>& lines, const QString& keyColumn) {
    QList<Line> out;
    for (const Line& l : lines)
        if (!l.text(keyColumn).trimmed().isEmpty()) out << l;
    return out;
}

void InsertLines(const LineTarget& target, const QList<Line>& lines, const QString& number, const ColumnValues& common) {
    for (const Line& line : SavedLines(lines, target.keyColumn)) {
        ColumnValues values{{target.numberColumn, number}};
        values += common;
        // A name the line does not hold raises no error: it is written as 0 or as empty text.
        for (const LineColumn& c : target.columns)
            values.append({c.name, c.kind == LineColumn::Number ? QVariant(line.number(c.name))
                                                                : QVariant(line.text(c.name))});
        InsertRow(target.table, values);
    }
}

QString SaveDocument(const Save& save) {
    // The number may differ from the one shown, so write must use its argument, not save.number.
    if (!save.isEdit) return SaveWithDocumentNo(save.kind, save.write, save.number);
    if (save.number.isEmpty()) throw InputError{QStringLiteral("单据号不能为空！")};
    QString saved;
    RunInTransaction([&] {
        // Deleting must come first: if write inserts 4 lines into a table left out of ownTables
        // that holds 3, 7 remain.
        for (const QString& table : save.ownTables) DeleteRows(table, {{save.numberColumn, save.number}});
        save.write(save.number);
        saved = save.number;
    });
    return saved;
}

}  // namespace Documents

#pragma once
#include "core/db/database.h"
#include "core/numbering.h"
#include "core/tablewrite.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// Documents with line items: a header row and its lines, saved together under one document
// number. While an editor is open its lines live in a buffer table of the local work
// database (one per workstation), so a half-typed document survives nothing but also costs
// the main database nothing; the save copies them into the main tables in one transaction.
namespace Documents {

// A column of the lines, as the buffer keeps it and the save binds it.
struct LineColumn {
    enum Kind { Text, Number };
    QString name;
    Kind kind = Text;
};

// One line of the buffer: its buffer row id and its values by column (lower case).
struct Line {
    qint64 iid = 0;
    QHash<QString, QVariant> values;

    QVariant value(const QString& column) const { return values.value(column.toLower()); }
    QString text(const QString& column) const { return value(column).toString(); }
    // A number column: Null or empty gives 0.
    double number(const QString& column) const { return value(column).toDouble(); }
};

// The lines of the document open in an editor, in a table of the local work database with
// the columns iid (entry order), the number column and the line columns.
class LineBuffer {
public:
    LineBuffer(QString table, QList<LineColumn> columns, QString numberColumn = QStringLiteral("djh"),
               QString connection = kLocalDb);

    const QString& table() const { return m_table; }
    const QList<LineColumn>& columns() const { return m_columns; }
    const QString& numberColumn() const { return m_numberColumn; }
    const QString& connection() const { return m_conn; }
    const LineColumn* column(const QString& name) const;

    // Empties the buffer and puts `blank` blank lines carrying `number` in it (texts empty,
    // numbers Null).
    void reset(const QString& number, int blank) const;
    // Empties the buffer and copies the stored lines of a document into it: the rows of
    // `mainTable` whose number column holds `number`, in iid order.
    void load(const QString& mainTable, const QString& number) const;
    void clear() const;

    // Every line in entry order.
    QList<Line> lines() const;
    // A blank line at the end carrying `number`; its iid.
    qint64 append(const QString& number) const;
    // Writes values of one line (columns of the buffer only).
    void update(qint64 iid, const ColumnValues& values) const;
    void remove(qint64 iid) const;
    // Σ of a number column over all lines (0 when none).
    double total(const QString& column) const;
    // Gives every line the document's number (lines typed into an appended row included).
    void stamp(const QString& number) const;

private:
    QString m_table;
    QList<LineColumn> m_columns;
    QString m_numberColumn;
    QString m_conn;
};

// Reads a number cell as typed: empty gives Null; a text that is no number is refused
// (InputError naming `caption`), and so is a number outside Money::inRange.
QVariant NumberCell(const QString& text, const QString& caption);

// Where the lines of a document go in the main database.
struct LineTarget {
    QString table;                       // the table of the stored lines
    QString keyColumn;                   // a line without a text here is not saved
    QList<LineColumn> columns;           // the buffer's columns written (a Null number as 0)
    QString numberColumn = QStringLiteral("djh");
};

// The lines that are saved: those whose key column is not empty after trimming.
QList<Line> SavedLines(const QList<Line>& lines, const QString& keyColumn);

// Inserts the saved lines into target.table: the number, the header's `common` values (date,
// plate, ...) and the line's columns, in entry order. Run inside the save's transaction.
void InsertLines(const LineTarget& target, const QList<Line>& lines, const QString& number,
                 const ColumnValues& common = {});

// A save of a whole document.
struct Save {
    DocKind kind;                        // the numbering of a new document
    QString number;                      // the number the editor shows
    bool isEdit = false;                 // false: a new document
    // The tables whose rows carry the document's number (header, lines, dependent rows):
    // an edit deletes them first and writes them again.
    QStringList ownTables;
    QString numberColumn = QStringLiteral("djh");
    // Writes the header, its lines and its dependent rows under `number`.
    std::function<void(const QString& number)> write;
};

// Runs the save in one transaction. A new document takes the shown number unless another
// workstation saved it meanwhile, then the next free one (SaveWithDocumentNo); an edit
// deletes the document's rows and writes them again. Any error leaves the database as it
// was and is thrown on. Returns the number saved.
QString SaveDocument(const Save& save);

}  // namespace Documents

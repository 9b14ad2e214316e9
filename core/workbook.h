#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <functional>
#include <vector>

// The first worksheet of a spreadsheet file, read into memory without a spreadsheet program.
//
// Formats, chosen by the file's first bytes (never by its extension):
// - .xls of Excel 97 to 2003 and Excel 5/95 (a compound document), read through freexl;
// - .xls in the BIFF2 format that this program's own exports and templates write;
// - .xlsx (a zip of XML parts), read through libzip and QXmlStreamReader.
// Anything else (an HTML page or text file saved as .xls, a broken zip, a missing file) is
// refused: read() throws InputError with a Chinese message naming the file, which the
// caller shows before it has written anything.
//
// Rows and columns are counted from 1, as a spreadsheet shows them. A cell holds one of:
// - nothing (an invalid QVariant): no cell, a blank cell or a text that trims to nothing;
// - QString: text, trimmed of surrounding white space;
// - double: a number;
// - bool: TRUE or FALSE;
// - QDateTime: a number whose format shows a date or time (both the 1900 and the 1904 date
//   system); a time of day alone lies on 1899-12-30.
//
// A reference beyond the sheet limits (kWorkbookMaxRows rows, kWorkbookMaxColumns columns)
// refuses the file as damaged. Only the cells that hold a value take memory, 16 bytes each
// and their texts.

constexpr int kWorkbookMaxRows = 1048576;
constexpr int kWorkbookMaxColumns = 16384;

// What one read may take: a value in a row after `rows` refuses the file, and so do a file
// or a part of it (inflated) larger than `bytes`, and a sheet whose cells, texts and declared
// size would take more than `bytes` to hold. Each is counted before it is held, so that a
// small file cannot take memory or time out of proportion. The limit is named in the message.
//
// `progress`, when given, is told now and then how far the read has come (done of total).
struct WorkbookLimits {
    int rows = kWorkbookMaxRows;
    qint64 bytes = 512ll * 1024 * 1024;
    std::function<void(qint64 done, qint64 total)> progress;
};

class Workbook {
public:
    Workbook() = default;

    // Throws InputError when the file cannot be read as a workbook or goes beyond `limits`.
    static Workbook read(const QString& path, const WorkbookLimits& limits = {});

    // The last row and column that hold a value (0 for an empty sheet).
    int rowCount() const { return m_rowCount; }
    int columnCount() const { return m_columns; }

    QVariant value(int row, int column) const;
    bool isDate(int row, int column) const;

    // The cell as a spreadsheet shows it: text as stored (trimmed), numbers in their shortest
    // form (WorkbookNumberText), dates yyyy-MM-dd plus " H:mm:ss" when not midnight, a time of
    // day alone H:mm:ss, TRUE/FALSE; "" for an empty cell.
    QString text(int row, int column) const;

    // The cell read as a number: a number cell, or a text that reads as one ("300", " 7.5").
    // *ok is false (and the result 0) for anything else, dates included.
    double number(int row, int column, bool* ok = nullptr) const;

    // The cell read as a date and time: a date cell, or a text yyyy-MM-dd or yyyy/M/d,
    // optionally followed by H:mm or H:mm:ss. Invalid for anything else.
    QDateTime dateTime(int row, int column) const;

    // Builds a sheet from cells (used by the readers). Strings are trimmed; empty ones and
    // invalid values leave the cell empty. Rows and columns from 1; a place outside the sheet
    // limits is no cell (the readers refuse such references before). A place set twice holds
    // what was set last.
    void setValue(int row, int column, const QVariant& v);
    void setNumber(int row, int column, double v);
    void setText(int row, int column, const QString& text);
    // A text kept once for many cells: addText keeps it (trimmed) and gives its index, which
    // setTextAt puts into a cell (an empty text leaves the cell empty).
    int addText(const QString& text);
    void setTextAt(int row, int column, int index);
    qsizetype textCount() const { return m_texts.size(); }
    QString textAt(int index) const { return m_texts.value(index); }
    // The cells set so far (a place set twice counts twice until it is read).
    qsizetype cellCount() const { return qsizetype(m_cells.size()); }

    // What a held cell is counted at: its 16 bytes, and the room it takes while the cells are
    // put in order and their rows indexed.
    static constexpr qint64 kCellBytes = 32;

private:
    enum Kind : quint8 { Number, Text, Flag, Stamp };
    struct Cell {
        quint32 row;
        quint16 column;
        Kind kind;
        union {
            double number;
            qint64 stamp;   // Julian day * 86400000 + milliseconds of the day
            qint32 text;
            bool flag;
        };
    };
    static_assert(sizeof(Cell) == 16);
    void add(int row, int column, const Cell& c);
    // Orders the cells by place (the last of a place set twice kept) and indexes the rows.
    void index() const;
    const Cell* find(int row, int column) const;

    mutable std::deque<Cell> m_cells;
    mutable std::vector<quint32> m_rowStart;   // row r: cells [m_rowStart[r - 1], m_rowStart[r])
    mutable bool m_indexed = true;
    QStringList m_texts;
    int m_rowCount = 0;
    int m_columns = 0;
};

// A number as a spreadsheet cell shows it in the General format: at most 15 significant
// digits, the shortest text ("0.3" for 0.1 + 0.2), and a whole number always in plain digits
// ("123456789012345000", never "1.23456789012345e+17").
QString WorkbookNumberText(double v);

// The date and time of a spreadsheet date serial number (days since the epoch of the date
// system, the fraction the time of day, rounded to the second). In the 1900 system serial 1
// is 1900-01-01 and serial 60 the 1900-02-29 that spreadsheets count (read as 1900-02-28);
// in the 1904 system serial 0 is 1904-01-01. Invalid for a negative or too large serial.
QDateTime WorkbookSerialToDateTime(double serial, bool date1904);

// Whether a number format shows a date or time. A format text decides when there is one: a
// day, month, year, hour or second code outside quoted text, escapes and [colour] brackets
// ("yyyy-mm-dd", "m/d/yy h:mm", "[h]:mm"). Without a text the built-in format number does:
// 14-22, 27-36, 45-47 and 50-58.
bool WorkbookIsDateFormat(int builtinId, const QString& formatText = {});

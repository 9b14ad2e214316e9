/*
 * Turns a spreadsheet file into a flat list of cells and answers questions about single cells by
 * row and column. Workbook::read picks a reader from the first bytes, and cells come in through
 * the set methods, which all end in add. They are appended in whatever order they arrive; the
 * first lookup after a change sorts them and drops repeats, so a const read may rearrange the
 * store. The typed reads all go through value, and a text cell holds only an index into a shared
 * list.
 */
#include "core/workbook.h"

#include "core/formats.h"
#include "core/inputerror.h"
#include "core/workbook_p.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// The day given to a time without a date. WorkbookSerialToDateTime sets it and text() tests for
// it; if the two differed, a time alone would be shown with a date.
const QDate kTimeOnlyDate(1899, 12, 30);

bool startsWith(const QByteArray& head, const char* magic, int n) { return head.startsWith(QByteArray(magic, n)); }

// A BOF record of a BIFF2 worksheet stream: type 0x0009, a body of 4 to 8 bytes.
bool isBiff2Stream(const QByteArray& head) {
    if (head.size() < 8 || head[0] != 0x09 || head[1] != 0x00) return false;
    // The length is stored low byte first: 04 00 gives 4.
    const int len = quint8(head[2]) | (quint8(head[3]) << 8);
    return len >= 4 && len <= 8;
}

// BOF of a BIFF3, BIFF4 or BIFF5/8 stream outside a compound document.
bool isOtherBiffStream(const QByteArray& head) {
    return head.size() >= 4 && head[0] == 0x09 && (head[1] == 0x02 || head[1] == 0x04 || head[1] == 0x08);
}

// Markup (an HTML page, an XML spreadsheet) after an optional byte-order mark and white space.
bool looksLikeMarkup(const QByteArray& head) {
    QByteArray h = head;
    if (h.startsWith("\xEF\xBB\xBF")) h = h.mid(3);
    else if (h.startsWith("\xFF\xFE") || h.startsWith("\xFE\xFF")) h = QString::fromUtf16(reinterpret_cast<const char16_t*>(h.constData() + 2), (h.size() - 2) / 2).toUtf8();
    return h.trimmed().startsWith('<');
}

}  // namespace

namespace WorkbookReaders {

QString damagedMessage(const QString& name, const QString& reason) {
    // Both values go in by one arg call, so a "%2" inside the file name is left as it is and not
    // filled with the reason.
    return QStringLiteral("文件“%1”已损坏，无法作为Excel工作簿读取（%2）。").arg(name, reason);
}

QString notWorkbookMessage(const QString& name) {
    return QStringLiteral("文件“%1”不是Excel工作簿（.xls或.xlsx），无法读取。").arg(name);
}

QString tooManyRowsMessage(const QString& name, int rows) {
    return QStringLiteral("文件“%1”超过%2行，无法读取：一次最多读取%2行。请把它分成几个文件后再导入。").arg(name).arg(rows);
}

QString tooLargeMessage(const QString& name, qint64 bytes, Oversize what) {
    // The largest unit that fits is used, in whole numbers: 536870912 bytes show as 512MB.
    const QString size = bytes >= 1024 * 1024 ? QStringLiteral("%1MB").arg(bytes / (1024 * 1024))
                         : bytes >= 1024   ? QStringLiteral("%1KB").arg(bytes / 1024)
                                           : QStringLiteral("%1字节").arg(bytes);
    const QString which = what == Oversize::Inflated ? QStringLiteral("的内容解压后")
                          : what == Oversize::Sheet  ? QStringLiteral("的工作表读入后")
                                                     : QString();
    return QStringLiteral("文件“%1”%2超过%3，无法读取：一次最多读取%3。请把它分成几个文件后再导入。").arg(name, which, size);
}

QString outsideSheetMessage(const QString& name, const QString& reference) {
    const QString shown = reference.size() > 24 ? reference.left(24) + QStringLiteral("…") : reference;
    return damagedMessage(name, QStringLiteral("单元格“%1”超出工作表的范围（%2行、%3列）")
                                    .arg(shown).arg(kWorkbookMaxRows).arg(kWorkbookMaxColumns));
}

}  // namespace WorkbookReaders

Workbook Workbook::read(const QString& path, const WorkbookLimits& limits) {
    const QString name = QFileInfo(path).fileName();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        // The open has already failed; these tests only choose the reason to show. Existence comes
        // first, since a missing file is not readable either.
        const QFileInfo info(path);
        const QString reason = !info.exists()     ? QStringLiteral("文件不存在")
                               : info.isDir()     ? QStringLiteral("这是一个文件夹")
                               : !info.isReadable() ? QStringLiteral("没有读取它的权限")
                                                  : QStringLiteral("它正被其他程序使用或无法访问");
        throw InputError{QStringLiteral("无法打开文件“%1”：%2。").arg(name, reason)};
    }
    // Tested before anything is read, so an oversized file costs no memory; a file of exactly
    // limits.bytes passes.
    if (f.size() > limits.bytes)
        throw InputError{WorkbookReaders::tooLargeMessage(name, limits.bytes, WorkbookReaders::Oversize::File)};
    const QByteArray head = f.read(512);
    Workbook sheet;
    // This reader and the zip one are given the path, not the open file, so the handle is closed
    // before they start.
    if (startsWith(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
        f.close();
        WorkbookReaders::readCompoundXls(path, name, limits, &sheet);
    } else if (startsWith(head, "PK\x03\x04", 4) || startsWith(head, "PK\x05\x06", 4)) {
        f.close();
        WorkbookReaders::readXlsx(path, name, limits, &sheet);
    } else if (isBiff2Stream(head)) {
        // Reading `head` has moved the file position, so readAll returns only what follows;
        // joining the two gives the stream from its first byte.
        WorkbookReaders::readBiff2(head + f.readAll(), name, limits, &sheet);
    } else if (isOtherBiffStream(head)) {
        throw InputError{QStringLiteral("文件“%1”是早期版本Excel的工作表，无法读取。请用Excel将它另存为“Excel 97-2003 工作簿(*.xls)”或“Excel 工作簿(*.xlsx)”后再试。").arg(name)};
    } else if (looksLikeMarkup(head)) {
        throw InputError{QStringLiteral("文件“%1”是网页或XML文件，不是Excel工作簿，无法读取。请用Excel将它另存为“Excel 97-2003 工作簿(*.xls)”或“Excel 工作簿(*.xlsx)”后再试。").arg(name)};
    } else {
        throw InputError{WorkbookReaders::notWorkbookMessage(name)};
    }
    return sheet;
}

void Workbook::add(int row, int column, const Cell& c) {
    // Every setter passes here, so no stored cell lies outside the limits, and the casts below
    // cannot cut a row or column short.
    if (row < 1 || column < 1 || row > kWorkbookMaxRows || column > kWorkbookMaxColumns) return;
    Cell cell = c;
    cell.row = quint32(row);
    cell.column = quint16(column);
    m_cells.push_back(cell);
    // The new cell may be out of order or repeat a place, so the next find has to index again.
    m_indexed = false;
    m_rowCount = std::max(m_rowCount, row);
    m_columns = std::max(m_columns, column);
}

void Workbook::setNumber(int row, int column, double v) {
    // NaN and infinity leave no cell, so a stored number is finite.
    if (!std::isfinite(v)) return;
    Cell c{};
    c.kind = Number;
    c.number = v;
    add(row, column, c);
}

int Workbook::addText(const QString& text) {
    // An empty text is kept too, so that it uses up an index and later ones do not shift. setText
    // appends to the same list, so a call to it in between also takes an index.
    m_texts.append(text.trimmed());
    return int(m_texts.size() - 1);
}

void Workbook::setTextAt(int row, int column, int index) {
    if (index < 0 || index >= m_texts.size() || m_texts.at(index).isEmpty()) return;
    Cell c{};
    c.kind = Text;
    c.text = index;
    add(row, column, c);
}

void Workbook::setText(int row, int column, const QString& text) {
    const QString t = text.trimmed();
    // The range is tested here as well as in add, so that no text is kept for a cell that would be
    // dropped.
    if (t.isEmpty() || row < 1 || column < 1 || row > kWorkbookMaxRows || column > kWorkbookMaxColumns) return;
    m_texts.append(t);
    setTextAt(row, column, int(m_texts.size() - 1));
}

void Workbook::setValue(int row, int column, const QVariant& v) {
    if (!v.isValid() || v.isNull()) return;
    switch (v.typeId()) {
    // A string stays text even when it reads as a number; number() converts it when asked.
    case QMetaType::QString: setText(row, column, v.toString()); return;
    case QMetaType::Bool: {
        Cell c{};
        c.kind = Flag;
        c.flag = v.toBool();
        add(row, column, c);
        return;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid()) return;
        Cell c{};
        c.kind = Stamp;
        // Day and time share one integer, which value() takes apart with / and %: noon adds
        // 43200000 to its day. A time zone is not kept.
        c.stamp = dt.date().toJulianDay() * 86400000 + dt.time().msecsSinceStartOfDay();
        add(row, column, c);
        return;
    }
    default: {
        bool ok = false;
        // Integers and other convertible types are stored as doubles; a value that does not
        // convert leaves no cell.
        const double d = v.toDouble(&ok);
        if (ok) setNumber(row, column, d);
    }
    }
}

void Workbook::index() const {
    if (m_indexed) return;
    const auto before = [](const Cell& a, const Cell& b) { return a.row != b.row ? a.row < b.row : a.column < b.column; };
    // Cells set in order skip the sort. It must be stable: cells of one place have to stay in the
    // order they were set for the loop below to keep the right one.
    if (!std::is_sorted(m_cells.begin(), m_cells.end(), before)) std::stable_sort(m_cells.begin(), m_cells.end(), before);
    // Of a place set more than once, the last stays.
    auto out = m_cells.begin();
    // Packs the list in place: a cell is skipped when the next has the same place. If B2 was set
    // to 5 and then 7, the 5 is skipped and the 7 kept.
    for (auto in = m_cells.begin(); in != m_cells.end(); ++in) {
        const auto next = std::next(in);
        if (next != m_cells.end() && next->row == in->row && next->column == in->column) continue;
        *out++ = *in;
    }
    m_cells.erase(out, m_cells.end());
    m_cells.shrink_to_fit();
    // Counts the cells of each row, then sums the counts. Cells in rows 1, 1 and 3 count as
    // 0,2,0,1 and sum to 0,2,2,3, so row 1 is [0,2), row 2 the empty [2,2) and row 3 [2,3).
    m_rowStart.assign(size_t(m_rowCount) + 1, 0);
    for (const Cell& c : m_cells) ++m_rowStart[c.row];
    for (size_t r = 1; r < m_rowStart.size(); ++r) m_rowStart[r] += m_rowStart[r - 1];
    m_indexed = true;
}

const Workbook::Cell* Workbook::find(int row, int column) const {
    // This also protects m_rowStart: a sheet without cells has a row count of 0 and returns here,
    // its row index never built.
    if (row < 1 || row > m_rowCount || column < 1 || column > m_columns) return nullptr;
    index();
    const auto first = m_cells.begin() + m_rowStart[size_t(row) - 1];
    const auto last = m_cells.begin() + m_rowStart[size_t(row)];
    // A binary search within the row, which relies on index() having ordered it by column. The
    // pointer returned holds only until the cells are next indexed.
    const auto at = std::lower_bound(first, last, column, [](const Cell& c, int col) { return c.column < col; });
    return at != last && at->column == column ? &*at : nullptr;
}

QVariant Workbook::value(int row, int column) const {
    const Cell* c = find(row, column);
    if (!c) return {};
    switch (c->kind) {
    case Number: return c->number;
    case Text: return m_texts.at(c->text);
    case Flag: return c->flag;
    case Stamp:
        return QDateTime(QDate::fromJulianDay(c->stamp / 86400000), QTime::fromMSecsSinceStartOfDay(int(c->stamp % 86400000)));
    }
    return {};
}

bool Workbook::isDate(int row, int column) const { return value(row, column).typeId() == QMetaType::QDateTime; }

QString Workbook::text(int row, int column) const {
    const QVariant v = value(row, column);
    switch (v.typeId()) {
    case QMetaType::Double: return WorkbookNumberText(v.toDouble());
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // The date of a time alone is only a placeholder, so it is left out.
        return dt.date() == kTimeOnlyDate ? Fmt::time(dt.time()) : Fmt::dateTime(dt);
    }
    default: return v.toString();
    }
}

double Workbook::number(int row, int column, bool* ok) const {
    const QVariant v = value(row, column);
    bool good = false;
    double d = 0;
    if (v.typeId() == QMetaType::Double) {
        d = v.toDouble();
        good = true;
    } else if (v.typeId() == QMetaType::QString) {
        d = v.toString().toDouble(&good);
        // The text may parse as "inf" or "nan", and one too large fails with an infinite result;
        // all are turned into 0 and not ok.
        if (!good || !std::isfinite(d)) {
            good = false;
            d = 0;
        }
    }
    if (ok) *ok = good;
    return d;
}

QDateTime Workbook::dateTime(int row, int column) const {
    const QVariant v = value(row, column);
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    if (v.typeId() != QMetaType::QString) return {};
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})(?:[ T]+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?$"));
    const auto m = re.match(v.toString());
    if (!m.hasMatch()) return {};
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Seconds left out are captured as an empty text, which toInt reads as 0: "2024/3/5 7:08"
    // gives 7:08:00.
    const QTime t = m.captured(4).isEmpty() ? QTime(0, 0)
                                            : QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // The pattern checks only the count of digits; 2024-02-30 or 25:00 matches it and is refused
    // here.
    if (!d.isValid() || !t.isValid()) return {};
    return QDateTime(d, t);
}

QString WorkbookNumberText(double v) {
    const QString s = Fmt::number(v);
    // Only whole numbers are written out; a small fraction keeps its exponent.
    if (!s.contains(u'e') || std::trunc(v) != v) return s;
    // A whole number of 16 digits or more: the 15 significant digits, then zeros.
    const QString e = QString::number(std::fabs(v), 'e', 14);   // d.dddddddddddddde+XX
    const int exponent = e.mid(e.indexOf(u'e') + 1).toInt();
    QString digits = e.left(e.indexOf(u'e')).remove(u'.');
    // For 1.23456789012345e+17 there are 15 digits and the exponent is 17, so 17 + 1 - 15 = 3
    // zeros follow: 123456789012345000.
    digits += QString(std::max(0, exponent + 1 - int(digits.size())), u'0');
    return v < 0 ? u'-' + digits : digits;
}

QDateTime WorkbookSerialToDateTime(double serial, bool date1904) {
    // In the 1900 system 2958465 is 9999-12-31, the last day accepted. NaN needs the isfinite
    // test, since it passes both comparisons.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466) return {};
    // Rounded before day and time are split, so that a carry reaches the day: 1.999999 gives
    // 172800 seconds, which is day 2 at 0:00, not day 1 at 24:00.
    const qint64 seconds = std::llround(serial * 86400.0);
    const qint64 days = seconds / 86400;
    const QTime time = QTime(0, 0).addSecs(int(seconds % 86400));
    QDate date;
    if (days == 0) date = kTimeOnlyDate;                        // a time of day alone
    else if (date1904) date = QDate(1904, 1, 1).addDays(days);
    else if (days > 60) date = QDate(1899, 12, 30).addDays(days);
    else if (days == 60) date = QDate(1900, 2, 28);              // the 1900-02-29 spreadsheets count
    else date = QDate(1899, 12, 31).addDays(days);
    return QDateTime(date, time);
}

bool WorkbookIsDateFormat(int builtinId, const QString& formatText) {
    if (formatText.isEmpty())
        return (builtinId >= 14 && builtinId <= 22) || (builtinId >= 27 && builtinId <= 36) ||
               (builtinId >= 45 && builtinId <= 47) || (builtinId >= 50 && builtinId <= 58);
    // Matches the whole bracket content, so [hh] counts as elapsed time while a colour such as
    // [Red] does not, for all its d.
    static const QRegularExpression elapsed(QStringLiteral("^(h+|m+|s+)$"), QRegularExpression::CaseInsensitiveOption);
    // Looks for the first date or time letter shown as a code. In [Red]0.00"days" the bracket and
    // the quoted text are jumped over and no letter is left, so the result is false.
    for (qsizetype i = 0; i < formatText.size(); ++i) {
        const QChar c = formatText[i];
        if (c == u'"') {
            const qsizetype end = formatText.indexOf(u'"', i + 1);
            // A quote that is never closed ends the scan, and the format counts as no date.
            if (end < 0) break;
            i = end;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;   // the next character is shown as it is
        } else if (c == u'[') {
            const qsizetype end = formatText.indexOf(u']', i + 1);
            if (end < 0) break;
            if (elapsed.match(formatText.mid(i + 1, end - i - 1)).hasMatch()) return true;
            i = end;
        } else if (QStringLiteral("ymdhsYMDHS").contains(c)) {
            return true;
        }
    }
    return false;
}

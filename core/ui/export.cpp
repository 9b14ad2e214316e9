/*
 * Exports the rows of a DataGrid, in the order shown, to .xls, .xlsx, text, CSV, HTML or RTF. The
 * exported functions check that there are rows, ask for a file name through Prompt, take the
 * visible columns from outColumns and read each cell through cellValue. Workbooks are written
 * through a StagedFile and the plain formats through QSaveFile, so the target is replaced only at
 * the final commit. WorkProgress is stepped once per record; a cancel there ends the export
 * without a message, while a failure is reported with its reason. The query must stay open and
 * unchanged throughout, since cells are read from it as they are written.
 */
#include "core/ui/export.h"

#include "core/biff2writer.h"
#include "core/ui/datagrid.h"
#include "core/formats.h"
#include "core/ui/prompt.h"
#include "core/ui/waitbox.h"
#include "core/query.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <filesystem>

namespace {

const QString kExporting = QStringLiteral("正在导出数据，请稍候…");

// An export is written beside its file under a passing name and takes the file's place only
// when whole: a failed or cancelled export leaves no part of a file, and the file it was to
// replace stays as it was.
class StagedFile {
public:
    // Opening the temporary file reserves a unique name, such as .list.xlsx.Ab12Cd for list.xlsx.
    // It lies in the target's own folder so that the later rename stays within one file system.
    explicit StagedFile(const QString& target) : m_target(target) {
        const QFileInfo info(target);
        QTemporaryFile probe(info.absoluteDir().filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".XXXXXX")));
        // Without this the file would vanish with `probe` at the end of the constructor; from here
        // on the destructor of StagedFile removes it.
        probe.setAutoRemove(false);
        if (probe.open()) m_part = probe.fileName();
    }
    ~StagedFile() {
        // commit() clears m_part once the file is in place, so only an export that was not
        // completed is deleted here.
        if (!m_part.isEmpty()) QFile::remove(m_part);
    }
    // Where to write; empty when the folder takes no file (the writer then fails on `target`).
    QString path() const { return m_part.isEmpty() ? m_target : m_part; }
    // Puts the written file in the target's place.
    bool commit(QString* error) {
        // Without a temporary file the writer worked on the target itself, and nothing has to be
        // moved.
        if (m_part.isEmpty()) return true;
        // The temporary file is the owner's alone; the export gets the rights of the file it
        // replaces, or those of a new file.
        QFile::setPermissions(m_part, QFileInfo::exists(m_target)
                                          ? QFile::permissions(m_target)
                                          : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                                QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        std::error_code ec;
        // This rename replaces an existing file, which QFile::rename refuses to do. The error_code
        // form reports a failure instead of throwing. The writer must have closed the file before.
        std::filesystem::rename(QFile::encodeName(m_part).toStdString(), QFile::encodeName(m_target).toStdString(), ec);
        if (ec) {
            *error = QStringLiteral("原文件无法替换，可能正被其它程序打开。");
            // m_part stays set, so the destructor removes the new file and the old target remains.
            return false;
        }
        m_part.clear();
        return true;
    }

private:
    QString m_target;
    QString m_part;
};

// The file name an export suggests: the caption of the window that shows the grid.
QString suggestedName(DataGrid* grid, const QString& extension) {
    QString title;
    // Walks up from the grid to the nearest widget with a title; the name is suggested from an
    // empty title if there is none.
    for (QWidget* w = grid; w && title.isEmpty(); w = w->parentWidget()) title = w->windowTitle();
    return Prompt::suggestedFileName(title, extension);
}

// Also accepts a null grid. outColumns reads row 0 without checking, so callers must pass this
// test first.
bool hasRows(DataGrid* grid) {
    return grid && grid->query() && grid->query()->isOpen() && !grid->query()->isEmpty();
}

// The visible columns of a grid from `start` on: grid index and field index in the query.
struct OutColumn {
    // Position among all columns of the grid, hidden ones counted; exportBiff uses it as the sheet
    // column.
    int gridIndex;
    int field;   // -1: the query has no such field
    QString title;
    // One type for the whole column, taken from its data; it stays QString when the query lacks
    // the field.
    QMetaType::Type kind;
};

// Needs a grid whose query has at least one row. `start` counts hidden columns too.
QList<OutColumn> outColumns(DataGrid* grid, int start) {
    const Query& q = *grid->query();
    QList<OutColumn> out;
    const auto& cols = grid->columns();
    for (int c = start; c < cols.size(); ++c) {
        if (cols[c].flags & Col::Hidden) continue;
        OutColumn o{c, q.fieldIndex(cols[c].field), cols[c].title, QMetaType::QString};
        if (o.field >= 0) {
            // The field's type: that of its first non-null value (a typed null otherwise).
            const QVariant first = q.valueAt(0, o.field);
            o.kind = CellKind(first);
            for (int r = 0; r < q.rowCount(); ++r) {
                const QVariant& v = q.valueAt(r, o.field);
                if (!v.isNull()) {
                    o.kind = CellKind(v);
                    break;
                }
            }
        }
        // A column whose field is missing is still exported, with its title above empty cells.
        out << o;
    }
    return out;
}

// Maps the shown row to the query's row, so the export follows the grid's sort. A missing field
// gives a null value.
QVariant cellValue(DataGrid* grid, int shownRow, const OutColumn& c) {
    if (c.field < 0) return {};
    return grid->query()->valueAt(grid->queryRow(shownRow), c.field);
}

void showWriteFailure(const QString& file, const QString& why) {
    Prompt::error(QStringLiteral("导出失败，文件没有写成：") + QDir::toNativeSeparators(file) +
                  (why.isEmpty() ? QString() : QStringLiteral("\n") + why));
}

QString folderOf(const QString& file) { return QFileInfo(file).absolutePath(); }

// Writes the rows as .xlsx: title in row 0, visible columns without gaps, nulls left empty.
bool writeXlsx(DataGrid* grid, const QString& target, int maxRecords, QString* error, bool* cancelled) {
    *cancelled = false;
    // Declared ahead of the workbook work, so its destructor runs on each return, after
    // workbook_close has let go of the file.
    StagedFile staged(target);
    const QString file = staged.path();
    const QList<OutColumn> cols = outColumns(grid, 0);
    // Records beyond maxRecords are left out: 70000 rows with a limit of 65535 give 65535 records.
    const int n = std::min(grid->rowCount(), maxRecords);
    // Sheets longer than an .xls holds go out row by row: libxlsxwriter otherwise keeps every
    // cell in memory until the end (over a gigabyte for a million ledger rows). Their texts
    // are then stored in the cells instead of the shared table.
    lxw_workbook_options options{};
    // The title takes a row of its own, so n records need n + 1 rows, and n equal to kMaxRows is
    // the first count that no longer fits an .xls.
    options.constant_memory = n >= Biff2Writer::kMaxRows ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(QFile::encodeName(file).constData(), &options);
    if (!wb) {
        *error = QStringLiteral("无法创建文件。");
        return false;
    }
    // About a tenth is added to the total for closing the workbook: 1000 records give 1101 steps,
    // and the rows use up only the first 1000.
    WorkProgress progress(grid, kExporting, n + n / 10 + 1);
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    for (int c = 0; c < cols.size(); ++c) worksheet_write_string(ws, 0, lxw_col_t(c), cols[c].title.toUtf8().constData(), nullptr);
    // Rows must be the outer loop: in constant-memory mode a row is flushed when the next one
    // begins and can't be written to again.
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < cols.size(); ++c) {
            const QVariant v = cellValue(grid, r, cols[c]);
            if (v.isNull()) continue;
            // The type is decided cell by cell here, not by the column. Anything but a number,
            // dates included, is stored as the text the grid would format.
            const auto kind = CellKind(v);
            if (kind == QMetaType::LongLong || kind == QMetaType::Double)
                worksheet_write_number(ws, lxw_row_t(r + 1), lxw_col_t(c), v.toDouble(), nullptr);
            else
                worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c), Fmt::cell(v).toUtf8().constData(), nullptr);
        }
        if (!progress.step(r)) break;
    }
    if (progress.cancelled()) {
        // Closing is also what frees the workbook, so it is needed after a cancel too; the file it
        // leaves is deleted by `staged`.
        workbook_close(wb);
        *cancelled = true;
        return false;
    }
    progress.step(n);   // the workbook is packed as it closes
    // libxlsxwriter assembles the file only now, so a full disk or an unwritable path shows up in
    // this result.
    const lxw_error e = workbook_close(wb);
    if (e != LXW_NO_ERROR) {
        *error = QString::fromUtf8(lxw_strerror(e));
        return false;
    }
    // Comes after the close, when the file is complete and no longer held open.
    return staged.commit(error);
}

// Asks for an .xlsx name, normalises its extension, asks before overwriting.
// Returns the name, or empty (with *cancelled set when the dialog was cancelled).
QString askXlsxName(DataGrid* grid, bool* cancelled) {
    *cancelled = false;
    QString file = Prompt::saveFileName(grid->window(), QString(), suggestedName(grid, QStringLiteral("xlsx")),
                                        QStringLiteral("Excel 文件 (*.xlsx)"));
    if (file.trimmed().isEmpty()) {
        *cancelled = true;
        return {};
    }
    if (!file.endsWith(QStringLiteral(".xlsx"))) file += QStringLiteral(".xlsx");
    // Checked after the extension was added, so the question is about the file really written. A
    // refusal returns an empty name with *cancelled still false, which lets the caller tell it
    // from a closed dialog.
    if (QFileInfo::exists(file) && !Prompt::ask(QStringLiteral("该文件已经存在，要覆盖吗？"))) return {};
    return file;
}

// Writes an .xls with each column at its grid index, so hidden columns and those before `start`
// leave empty columns in the sheet. Returns silently when there are no rows.
void exportBiff(DataGrid* grid, int start) {
    if (!hasRows(grid)) return;
    const int records = grid->rowCount();
    // The added 1 is the title row.
    if (records + 1 > Biff2Writer::kMaxRows) {
        if (!Prompt::ask(QStringLiteral("数据共%1行，超过xls文件最多能容纳的%2行。是否改为导出为xlsx文件？")
                             .arg(records)
                             .arg(Biff2Writer::kMaxRows - 1)))
            return;
        bool cancelled;
        const QString file = askXlsxName(grid, &cancelled);
        if (file.isEmpty()) return;
        QString error;
        bool stopped = false;
        if (!writeXlsx(grid, file, records, &error, &stopped)) {
            // A cancel also returns false, but leaves no error to show.
            if (!stopped) showWriteFailure(file, error);
            return;
        }
        Prompt::info(QStringLiteral("数据导出完毕！"));
        Prompt::openPath(folderOf(file));
        return;
    }
    QString file = Prompt::saveFileName(grid->window(), QString(), suggestedName(grid, QStringLiteral("xls")),
                                        QStringLiteral("Excel 文件 (*.xls)"));
    if (file.trimmed().isEmpty()) return;
    // Only a name without a suffix is completed: report becomes report.xls.
    if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".xls");

    const QList<OutColumn> cols = outColumns(grid, start);
    QString error;
    {
        // The enclosing block ends the staged file and the progress box before any message is
        // shown.
        StagedFile staged(file);
        WorkProgress progress(grid, kExporting, records);
        Biff2Writer w;
        w.create(staged.path());
        w.writeFormat(QStringLiteral("yyyy-mm-dd hh:mm:ss"));
        for (const OutColumn& c : cols) w.writeLabel(0, c.gridIndex, c.title);
        // ok() ends the loop at the first failed write; close() below then tells whether the file
        // is whole.
        for (int r = 0; r < records && w.ok(); ++r) {
            if (!progress.step(r)) break;
            for (const OutColumn& c : cols) w.writeValue(r + 1, c.gridIndex, cellValue(grid, r, c), c.kind);
        }
        const bool whole = w.close();
        if (progress.cancelled()) return;   // the part written goes with `staged`
        if (!whole) {
            error = w.errorString();
            if (error.isEmpty()) error = QStringLiteral("无法创建文件。");
        } else {
            // A failed replacement fills `error`, which is tested after the block like a write
            // error.
            staged.commit(&error);
        }
    }
    if (!error.isEmpty()) {
        showWriteFailure(file, error);
        return;
    }
    Prompt::info(QStringLiteral("数据导出完毕！"));
    Prompt::openPath(folderOf(file));
}

QString htmlEscape(const QString& s) { return s.toHtmlEscaped(); }

// Quotes a field only if it holds a comma, a quote or a line break, and doubles the quotes inside:
// a"b becomes "a""b".
QString csvField(const QString& s) {
    if (!s.contains(u',') && !s.contains(u'"') && !s.contains(u'\n') && !s.contains(u'\r')) return s;
    QString q = s;
    q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

QString rtfText(const QString& s) {
    QString out;
    for (const QChar ch : s) {
        const ushort u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') out += u'\\' + QString(ch);
        else if (u == '\n') out += QStringLiteral("\\line ");
        else if (u == '\r') continue;
        else if (u < 0x80) out += ch;
        else out += QStringLiteral("\\u%1?").arg(qint16(u));
    }
    return out;
}

// The text of a grid as one of the plain formats (txt, csv, htm, rtf); empty when the
// progress box was cancelled.
QByteArray textExport(DataGrid* grid, const QString& ext, WorkProgress& progress) {
    const QList<OutColumn> cols = outColumns(grid, 0);
    const int n = grid->rowCount();
    auto cell = [&](int r, const OutColumn& c) { return Fmt::cell(cellValue(grid, r, c)); };
    QString out;
    if (ext == QStringLiteral("txt") || ext == QStringLiteral("csv")) {
        const bool csv = ext == QStringLiteral("csv");
        const QString sep = csv ? QStringLiteral(",") : QStringLiteral("\t");
        QStringList line;
        for (const OutColumn& c : cols) line << (csv ? csvField(c.title) : c.title);
        out += line.join(sep) + QStringLiteral("\r\n");
        for (int r = 0; r < n; ++r) {
            // An empty result alone doesn't say why; the caller must ask `progress` whether it was
            // cancelled.
            if (!progress.step(r)) return {};
            line.clear();
            for (const OutColumn& c : cols) {
                QString t = cell(r, c);
                // Tab and line break separate the fields and records of a .txt, so they can't stay
                // in a cell: a line feed becomes a space and a carriage return is dropped. CSV
                // keeps them by quoting.
                if (!csv) t.replace(u'\t', u' ').replace(u'\n', u' ').remove(u'\r');
                line << (csv ? csvField(t) : t);
            }
            out += line.join(sep) + QStringLiteral("\r\n");
        }
        // The byte order mark lets programs such as Excel recognise the text as UTF-8.
        return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
    }
    if (ext == QStringLiteral("htm")) {
        out += QStringLiteral("<html>\r\n<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head>\r\n"
                              "<body>\r\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\r\n<tr>");
        for (const OutColumn& c : cols) out += QStringLiteral("<th>") + htmlEscape(c.title) + QStringLiteral("</th>");
        out += QStringLiteral("</tr>\r\n");
        for (int r = 0; r < n; ++r) {
            if (!progress.step(r)) return {};
            out += QStringLiteral("<tr>");
            for (const OutColumn& c : cols) {
                // Aligned by the column's type, so every cell of a column lines up the same way.
                const bool number = c.kind == QMetaType::LongLong || c.kind == QMetaType::Double;
                out += (number ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>")) + htmlEscape(cell(r, c)) +
                       QStringLiteral("</td>");
            }
            out += QStringLiteral("</tr>\r\n");
        }
        out += QStringLiteral("</table>\r\n</body>\r\n</html>\r\n");
        return out.toUtf8();
    }
    // rtf: one table row per record.
    QString rowDef = QStringLiteral("\\trowd\\trgaph60");
    int x = 0;
    const auto& gcols = grid->columns();
    for (const OutColumn& c : cols) {
        // \cellx takes the cell's right edge from the row's start, not its width, hence the
        // running sum. Widths of 80 and 10 pixels give 1200 and then 1500, as 10 is raised to 20
        // and a pixel counts 15 twips.
        x += std::max(gcols[c.gridIndex].width, 20) * 15;
        rowDef += QStringLiteral("\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx%1").arg(x);
    }
    out += QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil SimSun;}}\\uc1\\f0\\fs18\r\n");
    out += rowDef + QStringLiteral("\\b ");
    for (const OutColumn& c : cols) out += QStringLiteral("\\intbl ") + rtfText(c.title) + QStringLiteral("\\cell ");
    out += QStringLiteral("\\b0\\row\r\n");
    for (int r = 0; r < n; ++r) {
        if (!progress.step(r)) return {};
        // RTF rows don't inherit the cell borders and edges reliably, so the definition is
        // repeated for each.
        out += rowDef;
        for (const OutColumn& c : cols) out += QStringLiteral("\\intbl ") + rtfText(cell(r, c)) + QStringLiteral("\\cell ");
        out += QStringLiteral("\\row\r\n");
    }
    out += QStringLiteral("}\r\n");
    // Loses nothing, since rtfText has already turned every character beyond ASCII into an escape.
    return out.toLatin1();
}

// The order must match the filters offered in ExportGridToFile, with xls first because index 0 has
// its own branch there. Each has three letters, the number ExportFileName compares.
const char* const kFileExts[5] = {"xls", "txt", "csv", "htm", "rtf"};

}  // namespace

void ExportGridEhToXls(DataGrid* grid) { exportBiff(grid, 0); }
void ExportGridToXls(DataGrid* grid) { exportBiff(grid, 0); }
// Skips the grid's first column; the sheet's first column stays empty, as the others keep their
// places.
void ExportGridToXlsFromColumn1(DataGrid* grid) { exportBiff(grid, 1); }

// Returns true when the file was written and also when the user cancelled the name dialog or the
// progress box. False means no rows, a refused question or a failed write.
bool ExportGridToExcelOle(DataGrid* grid) {
    if (!hasRows(grid)) return false;
    if (grid->rowCount() > 65536 &&
        !Prompt::ask(QStringLiteral("需要导出的数据过大，Excel最大只能容纳65536行,是否还要继续？")))
        return false;
    bool cancelled;
    const QString file = askXlsxName(grid, &cancelled);
    if (file.isEmpty()) return cancelled;
    QString error;
    bool stopped = false;
    // 65535 records and the title row make up the 65536 rows named in the question above.
    if (!writeXlsx(grid, file, 65535, &error, &stopped)) {
        if (!stopped) showWriteFailure(file, error);
        return stopped;
    }
    Prompt::openPath(file);
    return true;
}

// Appends the filter's extension unless the name already ends in its letters, in either case: list
// with index 2 becomes list.csv, list.XLS with index 0 stays, and list.xls with index 2 becomes
// list.xls.csv.
QString ExportFileName(const QString& name, int filterIndex) {
    const QString ext = QString::fromLatin1(kFileExts[std::clamp(filterIndex, 0, 4)]);
    if (name.right(3).toUpper() != ext.toUpper()) return name + u'.' + ext;
    return name;
}

void ExportGridToFile(DataGrid* grid) {
    if (!hasRows(grid)) {
        Prompt::info(QStringLiteral("没有可导出的数据"), QStringLiteral("提示"));
        return;
    }
    int filter = 0;
    const QString chosen = Prompt::saveFileName(
        grid->window(), QString(), suggestedName(grid, QStringLiteral("xls")),
        QStringLiteral("Excel 文档 (*.xls);;文本文件 (*.txt);;逗号分隔值文件 (*.csv);;网页文件 (*.htm);;"
                       "Word 文档 (*.rtf)"),
        &filter);
    if (chosen.trimmed().isEmpty()) return;
    // The index comes from the dialog and is used on kFileExts below, so it is kept within the
    // array.
    filter = std::clamp(filter, 0, 4);
    const QString file = ExportFileName(chosen, filter);
    if (QFileInfo::exists(file) && !Prompt::ask(QStringLiteral("文件名已存在，是否覆盖   "), QStringLiteral("提示")))
        return;
    QString error;
    {
        WorkProgress progress(grid, kExporting, grid->rowCount());
        if (filter == 0) {
            const QList<OutColumn> cols = outColumns(grid, 0);
            const int n = grid->rowCount();
            // Too many rows or columns for an .xls end in an error here; there is no change to
            // .xlsx as in exportBiff.
            if (n + 1 > Biff2Writer::kMaxRows || cols.size() > Biff2Writer::kMaxColumns) {
                error = QStringLiteral("数据共%1行，超过xls文件最多能容纳的%2行。").arg(n).arg(Biff2Writer::kMaxRows - 1);
            } else {
                StagedFile staged(file);
                Biff2Writer w;
                w.create(staged.path());
                w.writeFormat(QStringLiteral("yyyy-mm-dd hh:mm:ss"));
                // Columns are numbered as exported, so unlike in exportBiff hidden ones leave no
                // gaps.
                for (int c = 0; c < cols.size(); ++c) w.writeLabel(0, c, cols[c].title);
                for (int r = 0; r < n && w.ok(); ++r) {
                    if (!progress.step(r)) break;
                    for (int c = 0; c < cols.size(); ++c) w.writeValue(r + 1, c, cellValue(grid, r, cols[c]), cols[c].kind);
                }
                const bool whole = w.close();
                if (progress.cancelled()) return;
                if (!whole) error = w.errorString().isEmpty() ? QStringLiteral("无法创建文件。") : w.errorString();
                else staged.commit(&error);
            }
        } else {
            const QByteArray text = textExport(grid, QString::fromLatin1(kFileExts[filter]), progress);
            // Must come before the file is opened: a cancelled export returns empty text, which
            // would otherwise replace the target.
            if (progress.cancelled()) return;
            // Writes to a temporary file and replaces the target only in commit(); if an earlier
            // step fails, the old file stays.
            QSaveFile out(file);
            if (!out.open(QIODevice::WriteOnly) || out.write(text) < 0 || !out.commit()) error = out.errorString();
        }
    }
    if (!error.isEmpty()) {
        Prompt::error(QStringLiteral("导出失败：") + error, QStringLiteral("错误"));
        return;
    }
    Prompt::info(QStringLiteral("导出成功  "), QStringLiteral("提示"));
    Prompt::openPath(folderOf(file));
}

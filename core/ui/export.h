#pragma once
#include <QString>

class DataGrid;

// Saving the rows of a list grid as a file. The old calls took the data set and the grid;
// here the grid alone is passed, as it knows its query. Every export reads the grid's query in the
// order the grid shows, and the grid's visible columns with their titles. Messages, file
// dialogs and the opening of the folder afterwards go through Prompt.
//
// Every export shows its progress (WorkProgress, core/ui/waitbox.h) with 取消 while it writes,
// and writes beside the chosen file, putting it in place only when whole: a failed or
// cancelled export leaves no part of a file and an earlier file of that name as it was. A
// cancelled export shows no message.
//
// The .xls exports (BIFF2, see core/biff2writer.h). They do nothing for a closed or empty
// list; the save dialog does not ask before overwriting. A title row, then one row per
// record; the sheet column is the grid column's index, so a hidden column leaves its sheet
// column empty. Strings are labels, integers INTEGER (NUMBER outside 0..65535), floating
// point NUMBER, anything else its display text. "数据导出完毕！" and the folder opened in
// the file manager follow only a file written whole; a failure shows why and removes the
// partial file. More rows than an .xls holds: the operator may save an .xlsx instead.
void ExportGridEhToXls(DataGrid* grid);
void ExportGridToXls(DataGrid* grid);
// As ExportGridToXls without the grid's first column (sheet column 0 stays empty).
void ExportGridToXlsFromColumn1(DataGrid* grid);

// The workbook export: an .xlsx file (written with libxlsxwriter), the visible columns
// numbered without gaps, title in the first row, null fields left empty, at most 65535
// records (asks first when the list has more than 65536). ".xlsx" is appended when the name
// does not end with it, before the "already exists" question. Opens the saved workbook with
// the desktop's application. Returns true when saved or when the save dialog or the writing
// was cancelled.
bool ExportGridToExcelOle(DataGrid* grid);

// The file export of the transport window: .xls, .txt (tab-separated), .csv, .htm or .rtf
// by the filter chosen in the save dialog, all rows and visible columns.
void ExportGridToFile(DataGrid* grid);

// What ExportGridToFile appends to a name for filter `filterIndex` (0 .. 4): the name with
// "." + extension unless its last three characters already are the extension (any case).
QString ExportFileName(const QString& name, int filterIndex);

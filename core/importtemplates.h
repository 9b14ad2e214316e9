#pragma once
#include <QString>
#include <QStringList>

// The template workbooks of the fuel-card statement imports: a heading row that shows the
// columns the imports read (first worksheet, row 1; the imports start at row 2). They lie in
// the folder 导入模板 among the program's own files (AppPaths::shippedFolder); the build writes
// them with Biff2Writer.
namespace ImportTemplates {

inline const QString kFolder = QStringLiteral("导入模板");
inline const QString kFuelFile = QStringLiteral("加油记录模板.xls");
inline const QString kTopUpFile = QStringLiteral("油卡充值记录模板.xls");

// The headings of row 1, column 1 first.
QStringList fuelHeader();
QStringList topUpHeader();

// <the program's own files>/导入模板, and a template file in it.
QString folder();
QString filePath(const QString& file);

// Writes both templates into `folder` (created when missing); false with *error on failure.
bool write(const QString& folder, QString* error = nullptr);

}  // namespace ImportTemplates

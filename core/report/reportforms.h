#pragma once
#include "core/report/reportlayout.h"

class Query;
class QWidget;
class ReportPreview;

// The fixed report forms of the statistics windows, built in code on the report engine.
// Their data is the list query of the window, as the data set "data".
namespace FixedForms {

inline const QString kDataSet = QStringLiteral("data");

// A4 portrait in `columns` columns: CompanyName, the title and "页码：" on every page; one group per
// plate (`cphm`) with "车牌号：", the boxed headings "费用类别" and "金额" and one boxed line per
// row (item and amount as stored); "小计金额：" with the sum over the group and, after all,
// "  总金额：" with the sum over the report, both in `sumFormat` (empty: general format).
ReportTemplate groupedSummary(const QString& title, const QString& itemField, const QString& amountField,
                              const QString& sumFormat, int columns);

// The leave statistics: A4 portrait table with CompanyName, "病事假统计表", "页码:" and the
// ruled column titles on every page, one line per leave, "打印日期:" and the date at the end.
ReportTemplate leaveStatistics();

// Lays out a fixed form over the rows of an open query with what the caller hands in to print
// besides the rows (Reports::context() for the print buttons).
ReportDocument prepare(const ReportTemplate& form, const Query& rows, const ReportContext& ctx);
// Shows a fixed form over the rows of an open query in the report preview (null after a message;
// a window of the engine, library jyreport).
ReportPreview* preview(const ReportTemplate& form, const Query& rows, QWidget* parent = nullptr);

}  // namespace FixedForms

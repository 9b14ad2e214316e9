#pragma once
#include "core/report/reportlayout.h"

class QPrinter;
class QWidget;
class ReportDesigner;
class ReportPreview;

// What the print buttons call: the report named by its template ("sdg", "104", "st",
// "105", "sdgck2w_dz" under <program folder>/report), with its data sets read fresh from
// the print work tables of the local database.
namespace Reports {

// What a print shows besides its data, as it stands now: the report header of the settings
// (s_gsmc, s_gsdh, s_gsdz), CompanyName and today.
ReportContext context();

// Loads the template, reads its data and lays it out. Throws ReportError or DbError.
ReportDocument prepare(const QString& name);

// Shows the preview. A missing or broken template, or a data error, is shown as a
// message and gives null.
ReportPreview* preview(const QString& name, QWidget* parent = nullptr);
// Shows a prepared fixed form (or any template over given data) in the preview.
ReportPreview* preview(const ReportTemplate& tpl, const ReportData& data, QWidget* parent = nullptr);

// Prints without the preview on `printer`, or on the default printer when null. False
// (after a message) when the report or the printer fails.
bool printDirect(const QString& name, QPrinter* printer = nullptr);

// Opens the designer on the template; null (after a message) when it cannot be read.
ReportDesigner* design(const QString& name, QWidget* parent = nullptr);

}  // namespace Reports

#pragma once
#include "core/report/reportlayout.h"

#include <QGlyphRun>
#include <QImage>

class QPainter;
class QPrinter;

// Paints the page model with QPainter: on screen, to a printer (paper or PDF) and to images.
namespace ReportRender {

// Paints one page with its top-left corner at the painter's origin, `pxPerMm` device
// pixels to the millimetre.
void paintPage(QPainter& painter, const ReportPage& page, double pxPerMm);

// The glyphs of a text item that needs shaping (ReportText::needsShaping), as paintPage draws
// them on `device` (null: 96 dpi): each line shaped, in the direction of its first letter,
// placed in the item's box by its alignment, in device pixels.
QList<QGlyphRun> shapedGlyphs(const PageItem& item, double pxPerMm, const QPaintDevice* device);

// Sets the printer's paper, orientation and full-page mode from the report's page setup.
void setupPrinter(QPrinter& printer, const ReportPageSetup& page);
// Prints pages [from, to] (0-based, inclusive; to < 0: to the last). False with *error
// when the printer cannot be started.
bool print(const ReportDocument& doc, QPrinter& printer, QString* error = nullptr, int from = 0, int to = -1);

// Writes the report as a PDF file; throws ReportError when the file cannot be written.
void exportPdf(const ReportDocument& doc, const QString& path);
// One page as an image at `dpi` dots per inch, on white.
QImage pageImage(const ReportDocument& doc, int page, int dpi = 150);
// Every page as an image file: "<path without suffix>_<n>.<suffix>" when there are several
// pages, the path itself for one page. `format` is "PNG" or "JPG". Returns the files.
QStringList exportImages(const ReportDocument& doc, const QString& path, const char* format, int dpi = 150);

// Writes the report's rows (ReportDocument::tableHeader and tableRows) as an .xls
// worksheet: the titles, then one row per printed line; texts that are plain numbers are
// written as numbers. Throws ReportError when the rows do not fit a worksheet or the file
// cannot be written (a partly written file is removed).
void exportXls(const ReportDocument& doc, const QString& path);

}  // namespace ReportRender

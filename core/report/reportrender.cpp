/*
 * Draws laid-out pages, given in millimetres, with QPainter. Printer, PDF and image output share
 * one painting routine, paintPage(), and differ in the device and the pixels per millimetre handed
 * to it. A PDF is a print job: exportPdf() configures a QPrinter and passes it to print(), which
 * paints page after page. Images go through pageImage(), one picture a page. The device's
 * resolution has to be set before painting starts, because the fonts are scaled by it.
 */
#include "core/report/reportrender.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

namespace ReportRender {

namespace {

QPageSize::PageSizeId pageSizeId(const QString& paper) {
    if (paper == QStringLiteral("A3")) return QPageSize::A3;
    if (paper == QStringLiteral("A5")) return QPageSize::A5;
    if (paper == QStringLiteral("B5")) return QPageSize::B5;
    if (paper == QStringLiteral("Letter")) return QPageSize::Letter;
    return QPageSize::A4;
}

// At 300 dpi and 300 / 25.4 = 11.81 pixels per mm, 10 points are 3.53 mm or 41.7 pixels, which the
// device calls 10 points again. At twice the scale on the same device the result is 20 points, so
// text grows with the boxes.
QFont makeFont(const ReportFont& f, double pxPerMm, const QPaintDevice* device) {
    QFont font(f.family);
    font.setStyleStrategy(QFont::PreferAntialias);
    const int dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96;
    // Points on paper -> device pixels -> points of the device.
    font.setPointSizeF(std::max(1.0, f.size * 25.4 / 72.0 * pxPerMm * 72.0 / dpi));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return font;
}

}  // namespace

void paintPage(QPainter& painter, const ReportPage& page, double pxPerMm) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    auto mm = [pxPerMm](const QRectF& r) {
        return QRectF(r.x() * pxPerMm, r.y() * pxPerMm, r.width() * pxPerMm, r.height() * pxPerMm);
    };
    // Fonts are built again only when the spec changes from one text to the next. haveFont is
    // needed for the first text: its font may equal the default ReportFont in lastSpec while
    // lastFont has not been made yet.
    QFont lastFont;
    ReportFont lastSpec;
    bool haveFont = false;
    for (const PageItem& it : page.items) {
        const QRectF r = mm(it.rect);
        // At least half a pixel wide, so that thin lines stay visible at small scales: 0.2 mm at 2
        // pixels per mm would be 0.4.
        QPen pen(Qt::black, std::max(0.5, it.lineWidth * pxPerMm));
        // Square caps extend a line by half its width, which fills the corners where two borders
        // meet.
        pen.setCapStyle(Qt::SquareCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        switch (it.kind) {
        case PageItem::Kind::Line:
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        case PageItem::Kind::Rect:
            painter.drawRect(r);
            break;
        case PageItem::Kind::Text: {
            // The borders come before the test for empty text, so an empty cell still gets its
            // frame.
            if (it.borderLeft) painter.drawLine(r.topLeft(), r.bottomLeft());
            if (it.borderTop) painter.drawLine(r.topLeft(), r.topRight());
            if (it.borderRight) painter.drawLine(r.topRight(), r.bottomRight());
            if (it.borderBottom) painter.drawLine(r.bottomLeft(), r.bottomRight());
            if (it.text.isEmpty()) break;
            if (!haveFont || !(lastSpec == it.font)) {
                lastFont = makeFont(it.font, pxPerMm, painter.device());
                lastSpec = it.font;
                haveFont = true;
            }
            painter.setFont(lastFont);
            // The same 0.8 mm as ReportText::kTextPad. The layout breaks lines for this inner
            // width, so the two must change together.
            const double pad = 0.8 * pxPerMm;
            const QRectF inner = r.adjusted(pad, 0, -pad, 0);
            int flags = int(it.align);
            if (it.wrap) flags |= Qt::TextWordWrap;
            painter.drawText(inner, flags, it.text);
            break;
        }
        }
    }
    painter.restore();
}

void setupPrinter(QPrinter& printer, const ReportPageSetup& page) {
    // Item positions count from the corner of the paper and already include the margins, hence the
    // full page and zero printer margins.
    printer.setFullPage(true);
    QPageLayout layout(QPageSize(pageSizeId(page.paper)),
                       page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
    printer.setPageLayout(layout);
}

// Pages count from 0 and `to` is included; a negative or too large `to` means the last page. Of 5
// pages, from = 7 and to = -1 print page 4 alone. A document without pages returns true before the
// printer is touched, which also keeps the clamp's upper bound from going below 0.
bool print(const ReportDocument& doc, QPrinter& printer, QString* error, int from, int to) {
    if (doc.pages.isEmpty()) return true;
    if (to < 0 || to >= doc.pageCount()) to = doc.pageCount() - 1;
    from = std::clamp(from, 0, to);
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error) *error = QStringLiteral("打印机不能开始打印");
        return false;
    }
    const double pxPerMm = printer.resolution() / 25.4;
    for (int p = from; p <= to; ++p) {
        // begin() has already opened the first sheet; a newPage() before it would put out a blank
        // one.
        if (p > from) printer.newPage();
        paintPage(painter, doc.pages[p], pxPerMm);
    }
    painter.end();
    return true;
}

void exportPdf(const ReportDocument& doc, const QString& path) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setCreator(QStringLiteral("jyclgl"));
    printer.setDocName(doc.title);
    setupPrinter(printer, doc.page);
    QString error;
    if (!print(doc, printer, &error) || !QFileInfo::exists(path))
        throw ReportError(QStringLiteral("不能写入文件：%1").arg(QDir::toNativeSeparators(path)));
}

// `page` counts from 0 and must exist. A4 at 96 dpi gives 794 x 1123 pixels.
QImage pageImage(const ReportDocument& doc, int page, int dpi) {
    const ReportPage& p = doc.pages.at(page);
    const double pxPerMm = dpi / 25.4;
    QImage img(QSize(qRound(p.width * pxPerMm), qRound(p.height * pxPerMm)), QImage::Format_RGB32);
    // makeFont() reads the resolution back from the image, so it is set before the painter opens;
    // otherwise the text would not match the size of its boxes.
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    img.fill(Qt::white);
    QPainter painter(&img);
    paintPage(painter, p, pxPerMm);
    return img;
}

// A single page is saved under `path` itself; several are numbered from 1, so "out/list.png"
// becomes "out/list_1.png", "out/list_2.png" and so on. The first page that cannot be saved
// throws, and the pages saved before it stay on disk.
QStringList exportImages(const ReportDocument& doc, const QString& path, const char* format, int dpi) {
    QStringList files;
    const QFileInfo fi(path);
    for (int p = 0; p < doc.pageCount(); ++p) {
        QString file = path;
        if (doc.pageCount() > 1)
            file = fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral("_%1.").arg(p + 1) + fi.suffix();
        if (!pageImage(doc, p, dpi).save(file, format, 90))
            throw ReportError(QStringLiteral("不能写入文件：%1").arg(QDir::toNativeSeparators(file)));
        files.append(file);
    }
    return files;
}

}  // namespace ReportRender

/*
 * Draws laid-out report pages with QPainter and writes them to a printer, a PDF, image files or an
 * xls worksheet. Page items are measured in millimetres; paintPage scales them by a factor that
 * print and pageImage derive from their device's resolution, so both share one drawing path. Text
 * takes one of two routes there: drawText with shaping off, or glyph runs placed by shapedGlyphs.
 * exportPdf sets up a printer and calls print, which corrects the text maps of the finished PDF
 * after the painter has ended. exportXls leaves the pages aside and works from the document's
 * table rows.
 */
#include "core/report/ui/reportrender.h"

#include "core/biff2writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextLayout>
#include <QSaveFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <memory>

namespace ReportRender {

namespace {

// The match is exact and case-sensitive; any other name, the empty one included, gives A4.
QPageSize::PageSizeId pageSizeId(const QString& paper) {
    if (paper == QStringLiteral("A3")) return QPageSize::A3;
    if (paper == QStringLiteral("A5")) return QPageSize::A5;
    if (paper == QStringLiteral("B5")) return QPageSize::B5;
    if (paper == QStringLiteral("Letter")) return QPageSize::Letter;
    return QPageSize::A4;
}

QFont makeFont(const ReportFont& f, double pxPerMm, const QPaintDevice* device, bool shaped = false) {
    QFont font(f.family);
    // Without shaping unless the text needs it: the CJK fonts otherwise substitute digits
    // after Latin letters with glyphs that PDF text extraction cannot name ("YS2024" would
    // read "YS").
    font.setStyleStrategy(shaped ? QFont::PreferAntialias : QFont::StyleStrategy(QFont::PreferAntialias | QFont::PreferNoShaping));
    // Hinting would fit glyphs to the pixel grid; without it shaped lines keep their proportions
    // at every scale, in step with the design metrics set in shapedGlyphs.
    if (shaped) font.setHintingPreference(QFont::PreferNoHinting);
    // Qt turns a point size into pixels with the device's logical dpi, so that dpi is divided out
    // here. At 96 dpi and 3.78 pixels per mm a 12 pt font is 16 pixels high and stays 12 pt; at
    // twice that scale it is set to 24 pt.
    const int dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96;
    // Points on paper -> device pixels -> points of the device.
    font.setPointSizeF(std::max(1.0, f.size * 25.4 / 72.0 * pxPerMm * 72.0 / dpi));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return font;
}

// The CJK fonts draw a radical and the ideograph it looks like with one glyph, and the PDF
// writer names the glyph by the lowest code point that uses it: the radical. Text read back
// from the file (search, copy, pdftotext) would then hold U+2ECB for 车. Gives the ideograph
// for each radical of U+2E80..U+2FDF (and the blank for the tab).
const QHash<ushort, ushort>& radicalMap() {
    // Built on the first call and kept for the life of the process, because it looks up the glyphs
    // of some 21,000 ideographs.
    static const QHash<ushort, ushort> map = [] {
        QHash<ushort, ushort> m;
        const QRawFont font = QRawFont::fromFont(QFont(QStringLiteral("Noto Sans CJK SC"), 12));
        QHash<quint32, ushort> byGlyph;
        if (font.isValid()) {
            QString ideographs;
            for (ushort u = 0x4E00; u <= 0x9FFF; ++u) ideographs += QChar(u);
            const QList<quint32> glyphs = font.glyphIndexesForString(ideographs);
            // Each ideograph in the string is a single UTF-16 unit, so index i stands for U+4E00 +
            // i. Glyph 0 means the font lacks the character and must not link unrelated ones.
            // Where ideographs share a glyph, the lowest code point wins.
            for (int i = 0; i < glyphs.size(); ++i)
                if (glyphs[i] && !byGlyph.contains(glyphs[i])) byGlyph.insert(glyphs[i], ushort(0x4E00 + i));
        }
        for (ushort u = 0x2E80; u <= 0x2FDF; ++u) {
            const QString radical(QChar{u});
            ushort target = 0;
            if (font.isValid()) {
                const QList<quint32> g = font.glyphIndexesForString(radical);
                if (!g.isEmpty() && g[0]) target = byGlyph.value(g[0]);
            }
            // Without a shared glyph, compatibility normalisation may still know the ideograph:
            // U+2F00 becomes U+4E00. A radical that has no such mapping normalises to itself,
            // below U+4E00, and stays out of the map.
            if (!target) {
                const QString n = radical.normalized(QString::NormalizationForm_KC);
                if (n.size() == 1 && n[0].unicode() >= 0x4E00) target = n[0].unicode();
            }
            if (target) m.insert(u, target);
        }
        m.insert(0x0009, 0x0020);   // the blank shares its glyph with the tab
        return m;
    }();
    return map;
}

// Rewrites the text maps (ToUnicode CMaps, written as plain text) of a PDF file so that
// radicals read as their ideographs. Every value keeps its four hex digits, so no offset
// of the file moves.
void fixPdfTextMaps(const QString& path) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) return;
    QByteArray data = in.readAll();
    in.close();
    const QHash<ushort, ushort>& map = radicalMap();
    bool changed = false;
    // Looks for values of exactly four hex digits between angle brackets, so <2ECB> becomes
    // <8F66>. Longer values, such as surrogate pairs, do not have the closing bracket at that
    // place and are passed over.
    auto fix = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i + 6 <= to; ++i) {
            if (data[i] != '<' || data[i + 5] != '>') continue;
            bool ok = false;
            const ushort u = QByteArray(data.constData() + i + 1, 4).toUShort(&ok, 16);
            if (!ok || !map.contains(u)) continue;
            // Padding keeps the width at four digits: the tab's 0009 maps to hex 20, which is
            // written as 0020.
            data.replace(i + 1, 4, QByteArray::number(map.value(u), 16).toUpper().rightJustified(4, '0'));
            changed = true;
        }
    };
    qsizetype pos = 0;
    while ((pos = data.indexOf("begincmap", pos)) >= 0) {
        const qsizetype end = data.indexOf("endcmap", pos);
        // A map without an end stops the scan; replacements made in earlier maps are still
        // written.
        if (end < 0) break;
        // Only the targets: the second value of bfchar lines and the arrays of bfrange lines.
        qsizetype line = pos;
        QByteArray section;
        bool inArray = false;
        while (line < end) {
            qsizetype eol = data.indexOf('\n', line);
            if (eol < 0 || eol > end) eol = end;
            const QByteArray text = data.mid(line, eol - line).trimmed();
            // The opening line of a section begins with its number of entries, as in "12
            // beginbfchar", so the keyword is tested at the end of the line.
            if (text.endsWith("beginbfchar")) section = "char";
            else if (text.endsWith("beginbfrange")) section = "range";
            else if (text.startsWith("endbf")) section.clear();
            else if (section == "char") {
                // In "<0012> <2ECB>" the first value is the character code used in the page
                // content. It has to stay even if it looks like a radical, so fixing starts at the
                // second bracket.
                const qsizetype second = data.indexOf('<', data.indexOf('>', line));
                if (second >= 0 && second < eol) fix(second, eol);
            } else if (section == "range") {
                // An array may run over several lines, so inArray carries over until the closing
                // bracket. On the line that opens it, fixing starts at the bracket and spares the
                // two range codes before it. Range lines without an array are left alone.
                const qsizetype bracket = data.indexOf('[', line);
                if (bracket >= 0 && bracket < eol) inArray = true;
                if (inArray) fix(bracket >= 0 && bracket < eol ? bracket : line, eol);
                if (text.contains(']')) inArray = false;
            }
            line = eol + 1;
        }
        pos = end;
    }
    if (!changed) return;
    // QSaveFile replaces the target only on commit, so after a failed or short write the PDF is
    // still whole, with its text maps as they were.
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly) && out.write(data) == data.size()) out.commit();
}

}  // namespace

// Works in two passes, because vertical alignment needs the height of all lines: the first lays
// out each line and stacks it from 0, the second shifts every glyph to its place in the box.
QList<QGlyphRun> shapedGlyphs(const PageItem& item, double pxPerMm, const QPaintDevice* device) {
    QList<QGlyphRun> out;
    const QFont font = makeFont(item.font, pxPerMm, device, true);
    const double pad = ReportText::kTextPad * pxPerMm;
    const QRectF inner = QRectF(item.rect.x() * pxPerMm, item.rect.y() * pxPerMm, item.rect.width() * pxPerMm,
                                item.rect.height() * pxPerMm)
                             .adjusted(pad, 0, -pad, 0);
    const QStringList lines = item.text.split(QLatin1Char('\n'));
    std::vector<std::unique_ptr<QTextLayout>> layouts;
    double height = 0;
    for (const QString& line : lines) {
        auto layout = std::make_unique<QTextLayout>(line, font, const_cast<QPaintDevice*>(device));
        QTextOption o;
        o.setUseDesignMetrics(true);
        o.setWrapMode(QTextOption::NoWrap);
        o.setTextDirection(line.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        // Placed in the box as the item is aligned, whatever the line's direction.
        o.setAlignment(Qt::AlignAbsolute | (item.align & Qt::AlignHorizontal_Mask));
        layout->setTextOption(o);
        layout->beginLayout();
        QTextLine l = layout->createLine();
        if (l.isValid()) {
            // The padding can use up a narrow box, so the width is held to at least one pixel.
            // Wrapping is off, so the width serves the alignment and does not break the line.
            l.setLineWidth(std::max(1.0, inner.width()));
            l.setPosition(QPointF(0, height));
            height += l.height();
        }
        layout->endLayout();
        layouts.push_back(std::move(layout));
    }
    // For a box from 10 to 50 and two lines of 12 pixels, bottom alignment starts at 26 and
    // centring at 18. Text taller than the box runs out over the top when aligned to the bottom.
    double top = inner.top();
    if (item.align & Qt::AlignBottom) top = inner.bottom() - height;
    else if (item.align & Qt::AlignVCenter) top = inner.center().y() - height / 2;
    for (const auto& layout : layouts) {
        const QPointF at(inner.left(), top);
        // The offset goes into the glyph positions themselves, so paintPage can draw each run at
        // the origin.
        for (QGlyphRun run : layout->glyphRuns()) {
            QList<QPointF> positions = run.positions();
            for (QPointF& p : positions) p += at;
            run.setPositions(positions);
            out.append(run);
        }
    }
    return out;
}

void paintPage(QPainter& painter, const ReportPage& page, double pxPerMm) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    auto mm = [pxPerMm](const QRectF& r) {
        return QRectF(r.x() * pxPerMm, r.y() * pxPerMm, r.width() * pxPerMm, r.height() * pxPerMm);
    };
    // The last font is reused while successive unshaped texts have the same font id; shaped texts
    // build their own in shapedGlyphs.
    QFont lastFont;
    PageFont lastSpec;
    bool haveFont = false;
    for (const PageItem& it : page.items) {
        const QRectF r = mm(it.rect);
        // Half a pixel is the least width, so thin rules stay visible at low resolution: 0.1 mm at
        // 96 dpi would be 0.38 pixels. The same pen gives the text its colour.
        QPen pen(Qt::black, std::max(0.5, it.lineWidth * pxPerMm));
        // Square caps lengthen each line by half the pen width, which closes the corners where
        // separately drawn borders meet.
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
            if (it.borderLeft) painter.drawLine(r.topLeft(), r.bottomLeft());
            if (it.borderTop) painter.drawLine(r.topLeft(), r.topRight());
            if (it.borderRight) painter.drawLine(r.topRight(), r.bottomRight());
            if (it.borderBottom) painter.drawLine(r.bottomLeft(), r.bottomRight());
            // The borders are already drawn, so an empty cell still shows its frame.
            if (it.text.isEmpty()) break;
            // This route breaks lines only at newlines; the item's wrap setting has no effect on
            // it.
            if (ReportText::needsShaping(it.text)) {
                for (const QGlyphRun& run : shapedGlyphs(it, pxPerMm, painter.device())) painter.drawGlyphRun(QPointF(), run);
                break;
            }
            if (!haveFont || lastSpec.id() != it.font.id()) {
                lastFont = makeFont(it.font, pxPerMm, painter.device());
                lastSpec = it.font;
                haveFont = true;
            }
            painter.setFont(lastFont);
            const double pad = ReportText::kTextPad * pxPerMm;
            const QRectF inner = r.adjusted(pad, 0, -pad, 0);
            int flags = int(it.align);
            // The layout has broken the text into lines that fit: never cut what a screen
            // font draws a hair wider.
            if (it.wrap) flags |= Qt::TextWordWrap;
            else flags |= Qt::TextDontClip;
            painter.drawText(inner, flags, it.text);
            break;
        }
        }
    }
    painter.restore();
}

// Full-page mode with zero margins puts the origin at the corner of the paper, which is where the
// page's millimetres are counted from. Call it before print, so that the first page already has
// this layout.
void setupPrinter(QPrinter& printer, const ReportPageSetup& page) {
    printer.setFullPage(true);
    QPageLayout layout(QPageSize(pageSizeId(page.paper)),
                       page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
    printer.setPageLayout(layout);
}

bool print(const ReportDocument& doc, QPrinter& printer, QString* error, int from, int to) {
    // With no pages the printer is never started, so no job or file comes into being.
    if (doc.pages.isEmpty()) return true;
    // The end is settled first because the start is clamped against it. With five pages, from 7
    // and to -1 become 4 and 4, and the last page is printed.
    if (to < 0 || to >= doc.pageCount()) to = doc.pageCount() - 1;
    from = std::clamp(from, 0, to);
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error) *error = QStringLiteral("打印机不能开始打印");
        return false;
    }
    const double pxPerMm = printer.resolution() / 25.4;
    for (int p = from; p <= to; ++p) {
        // Starting the painter has already opened the first page; a new page here as well would
        // put a blank sheet in front.
        if (p > from) printer.newPage();
        paintPage(painter, doc.pages[p], pxPerMm);
    }
    // Ending the painter completes the PDF on disk, so this has to come before the text maps are
    // read back and rewritten.
    painter.end();
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        fixPdfTextMaps(printer.outputFileName());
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
    // print also succeeds for a document without pages, although it writes nothing; the existence
    // test reports that as an error when there is no file at the path.
    if (!print(doc, printer, &error) || !QFileInfo::exists(path))
        throw ReportError(QStringLiteral("不能写入文件：%1").arg(QDir::toNativeSeparators(path)));
}

// The page index must be valid, since at() does not recover from one out of range. An A4 page at
// 150 dpi gives 1240 by 1754 pixels.
QImage pageImage(const ReportDocument& doc, int page, int dpi) {
    const ReportPage& p = doc.pages.at(page);
    const double pxPerMm = dpi / 25.4;
    QImage img(QSize(qRound(p.width * pxPerMm), qRound(p.height * pxPerMm)), QImage::Format_RGB32);
    // Set before the painter starts, because makeFont reads the image's logical dpi; the saved
    // file also carries it as its print size.
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    // A new QImage has undefined pixels, and paintPage draws no background.
    img.fill(Qt::white);
    QPainter painter(&img);
    paintPage(painter, p, pxPerMm);
    return img;
}

QStringList exportImages(const ReportDocument& doc, const QString& path, const char* format, int dpi) {
    QStringList files;
    const QFileInfo fi(path);
    for (int p = 0; p < doc.pageCount(); ++p) {
        QString file = path;
        // Three pages to "a.b.png" give "a.b_1.png" to "a.b_3.png", as only the last suffix is
        // split off. If a page fails, the files of the pages before it remain.
        if (doc.pageCount() > 1)
            file = fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral("_%1.").arg(p + 1) + fi.suffix();
        if (!pageImage(doc, p, dpi).save(file, format, 90))
            throw ReportError(QStringLiteral("不能写入文件：%1").arg(QDir::toNativeSeparators(file)));
        files.append(file);
    }
    return files;
}

void exportXls(const ReportDocument& doc, const QString& path) {
    const qsizetype rows = doc.tableRows.size() + 1;
    // The title row counts towards the limit. The test comes before the file is created, so a
    // report that is too long leaves an existing file untouched.
    if (rows > Biff2Writer::kMaxRows)
        throw ReportError(QStringLiteral("报表共%1行，超过xls文件最多能容纳的%2行，不能导出。")
                              .arg(doc.tableRows.size())
                              .arg(Biff2Writer::kMaxRows - 1));
    // Leading zeros keep a text such as "007" a label, so codes are not shortened. The whole part
    // may have 15 digits, which a double holds exactly; a 16-digit number stays text. "12.50" is
    // written as the number 12.5.
    static const QRegularExpression plainNumber(QStringLiteral("^-?(0|[1-9][0-9]{0,14})(\\.[0-9]+)?$"));
    Biff2Writer w;
    const bool created = w.create(path);
    // Columns beyond the worksheet's limit are left out without an error, here and in the rows
    // below, whereas too many rows stop the export.
    for (int c = 0; c < doc.tableHeader.size() && c < Biff2Writer::kMaxColumns; ++c) w.writeLabel(0, c, doc.tableHeader[c]);
    for (int r = 0; r < doc.tableRows.size() && w.ok(); ++r) {
        const qsizetype columns = doc.tableRows.columnCount(r);
        for (int c = 0; c < columns && c < Biff2Writer::kMaxColumns; ++c) {
            const QString text = doc.tableRows.cell(r, c);
            if (text.isEmpty()) continue;
            if (plainNumber.match(text).hasMatch()) w.writeNumber(r + 1, c, text.toDouble());
            else w.writeLabel(r + 1, c, text);
        }
    }
    if (!w.close()) {
        const QString error = w.errorString();
        // The file is removed only if create succeeded; otherwise whatever stands at the path is
        // not this call's to delete.
        if (created) QFile::remove(path);
        throw ReportError(QStringLiteral("不能写入文件：%1（%2）")
                              .arg(QDir::toNativeSeparators(path), error.isEmpty() ? QStringLiteral("无法创建文件") : error));
    }
}

}  // namespace ReportRender

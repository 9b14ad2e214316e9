/*
 * Builds the two report forms in code, as templates of bands and positioned elements, and runs one
 * of them over the rows of an open query. The small helpers make elements and bands bound to the
 * data set kDataSet; the two form functions assemble these into a ReportTemplate without touching
 * any data. prepare() then reads the rows into a data set of that same name and hands both to
 * LayoutReport, so the name is what ties form and rows together.
 */
#include "core/report/reportforms.h"

#include "core/query.h"

namespace FixedForms {

namespace {

// Callers pass the horizontal alignment alone; vertical centring is added here for every element
// built on this helper.
ReportElement text(const QString& s, double x, double y, double w, double h, Qt::Alignment a = Qt::AlignLeft) {
    ReportElement e;
    e.kind = ReportElement::Kind::Text;
    e.text = s;
    e.x = x;
    e.y = y;
    e.w = w;
    e.h = h;
    e.align = a | Qt::AlignVCenter;
    return e;
}

// Stores the reference as "data.column", for example "data.cphm"; the layout splits it at the
// first dot to find data set and column.
ReportElement field(const QString& column, double x, double y, double w, double h, Qt::Alignment a = Qt::AlignLeft) {
    ReportElement e = text({}, x, y, w, h, a);
    e.kind = ReportElement::Kind::Field;
    e.field = kDataSet + QLatin1Char('.') + column;
    return e;
}

// `value` is a name the layout looks up, such as "page" or "CompanyName"; one it does not know
// prints as empty text.
ReportElement system(const QString& value, double x, double y, double w, double h, Qt::Alignment a = Qt::AlignLeft) {
    ReportElement e = text({}, x, y, w, h, a);
    e.kind = ReportElement::Kind::System;
    e.system = value;
    return e;
}

ReportElement line(double x, double y, double w, double width) {
    ReportElement e;
    e.kind = ReportElement::Kind::Line;
    e.x = x;
    e.y = y;
    e.w = w;
    e.h = 0;
    e.lineWidth = width;
    return e;
}

// A data band must name its data set, or the layout stops with a ReportError.
ReportBand band(BandType type, double height) {
    ReportBand b;
    b.type = type;
    b.height = height;
    if (ReportTemplates::isDataBand(type)) b.dataset = kDataSet;
    return b;
}

// The family stays empty, so the layout fills in the template's own.
ReportFont bold(double size) { return ReportFont{{}, size, true, false}; }

}  // namespace

ReportTemplate groupedSummary(const QString& title, const QString& itemField, const QString& amountField,
                              const QString& sumFormat, int columns) {
    ReportTemplate t;
    t.title = title;
    // At least one column, since the column width below is divided by this count.
    t.page.columns = std::max(1, columns);
    t.page.columnGap = 8;
    // W spans the page, for the bands printed once across it; cw is one column, for the group and
    // its rows. With W = 190 and two columns, cw = (190 - 8) / 2 = 91.
    const double W = t.page.contentWidth();
    const double cw = (W - (t.page.columns - 1) * t.page.columnGap) / t.page.columns;

    ReportBand header = band(BandType::PageHeader, 30);
    ReportElement company = system(QStringLiteral("CompanyName"), 0, 0, W, 10, Qt::AlignHCenter);
    company.font = bold(18);
    header.elements << company;
    ReportElement caption = text(title, 0, 11, W, 8, Qt::AlignHCenter);
    caption.font = bold(13);
    header.elements << caption;
    header.elements << text(QStringLiteral("页码："), W - 32, 20, 14, 6, Qt::AlignRight)
                    << system(QStringLiteral("page"), W - 18, 20, 18, 6);
    header.elements << line(0, 27, W, 0.8);
    t.bands << header;

    // A group ends where the plate changes from one row to the next, so the query must deliver the
    // rows of a plate together; a plate that comes back later opens a second group. The heading is
    // repeated when a group carries on in a new column or page.
    ReportBand group = band(BandType::GroupHeader, 15);
    group.groupField = kDataSet + QStringLiteral(".cphm");
    ReportElement plateCaption = text(QStringLiteral("车牌号："), 0, 1, 20, 7);
    plateCaption.font = bold(10);
    ReportElement plate = field(QStringLiteral("cphm"), 20, 1, cw - 20, 7);
    plate.font = bold(10);
    // Same 0.6 / 0.4 split as the detail boxes, and ending at the band's height (8 + 7 = 15), so
    // headings and rows join into one table.
    ReportElement h1 = text(QStringLiteral("费用类别"), 0, 8, cw * 0.6, 7, Qt::AlignHCenter);
    ReportElement h2 = text(QStringLiteral("金额"), cw * 0.6, 8, cw * 0.4, 7, Qt::AlignHCenter);
    h1.setAllBorders(true);
    h2.setAllBorders(true);
    group.elements << plateCaption << plate << h1 << h2;
    t.bands << group;

    ReportBand detail = band(BandType::MasterData, 7);
    ReportElement item = field(itemField, 0, 0, cw * 0.6, 7);
    ReportElement amount = field(amountField, cw * 0.6, 0, cw * 0.4, 7, Qt::AlignRight);
    item.setAllBorders(true);
    amount.setAllBorders(true);
    detail.elements << item << amount;
    t.bands << detail;

    ReportBand footer = band(BandType::GroupFooter, 10);
    footer.elements << text(QStringLiteral("小计金额："), 0, 1, cw * 0.6, 7, Qt::AlignRight);
    // Made as a field to get its column reference, then turned into a sum. Each sum element has
    // its own running total, which restarts once printed: rows of 100 and 50, then 30 for the next
    // plate, give subtotals 150 and 30.
    ReportElement subtotal = field(amountField, cw * 0.6, 1, cw * 0.4, 7, Qt::AlignRight);
    subtotal.kind = ReportElement::Kind::Sum;
    subtotal.format = sumFormat;
    footer.elements << subtotal;
    t.bands << footer;

    ReportBand summary = band(BandType::Summary, 12);
    summary.elements << line(0, 1, W, 0.5);
    ReportElement totalCaption = text(QStringLiteral("  总金额："), 0, 3, 40, 8);
    totalCaption.font = bold(11);
    // Printed once after all groups, so this sum runs over the whole report: 180 in the example
    // above, and 0 without rows.
    ReportElement total = field(amountField, 40, 3, 60, 8);
    total.kind = ReportElement::Kind::Sum;
    total.format = sumFormat;
    total.font = bold(11);
    summary.elements << totalCaption << total;
    t.bands << summary;
    return t;
}

ReportTemplate leaveStatistics() {
    ReportTemplate t;
    t.title = QStringLiteral("病事假统计表");
    const double W = t.page.contentWidth();
    struct Col {
        const char* title;
        const char* field;
        double width;
    };
    // Each column as wide as what it holds: the times whole ("2026-07-25 13:00:00") and the
    // titles on one line; the remark takes what is left and wraps. Rows in 9 points.
    const Col cols[] = {{"车牌号", "cphm", 20}, {"驾驶员", "jsrxm", 18}, {"假期类别", "sjmc", 17},
                        {"起始时间", "kssj", 33}, {"结束时间", "jssj", 33}, {"完假标志", "wjbz", 17},
                        {"备注", "bz", 0}};
    // The titles sit at 28 and are 8 high, filling the band to its end at 36, so the first row
    // touches them.
    ReportBand header = band(BandType::PageHeader, 36);
    ReportElement company = system(QStringLiteral("CompanyName"), 0, 0, W, 10, Qt::AlignHCenter);
    company.font = bold(16);
    ReportElement caption = text(QStringLiteral("病事假统计表"), 0, 11, W, 8, Qt::AlignHCenter);
    caption.font = bold(14);
    header.elements << company << caption;
    header.elements << text(QStringLiteral("页码:"), W - 30, 21, 12, 6, Qt::AlignRight)
                    << system(QStringLiteral("page"), W - 18, 21, 18, 6);
    ReportBand detail = band(BandType::MasterData, 7);
    detail.fitColumns = true;   // long names take what the remark leaves
    double x = 0;
    for (const Col& c : cols) {
        // Width 0 means the rest of the line, which works for the last column alone: here W less
        // the 138 taken before it.
        const double w = c.width > 0 ? c.width : W - x;
        ReportElement h = text(QString::fromUtf8(c.title), x, 28, w, 8, Qt::AlignHCenter);
        h.setAllBorders(true);
        h.font = bold(10);
        header.elements << h;
        // Field and title need the same x and width: the column fitting recognises a heading by
        // them and moves it along with its field.
        ReportElement f = field(QString::fromUtf8(c.field), x, 0, w, 7);
        f.font.size = 9;
        // No upper border: the title box or the row above already draws that edge.
        f.borderLeft = f.borderRight = f.borderBottom = true;
        detail.elements << f;
        x += w;
    }
    // Appending copies the bands, so this comes after the loop has filled both.
    t.bands << header << detail;
    ReportBand summary = band(BandType::Summary, 12);
    summary.elements << text(QStringLiteral("打印日期:"), 0, 3, 20, 7) << system(QStringLiteral("date"), 20, 3, 40, 7);
    t.bands << summary;
    return t;
}

// Every field is resolved before the first page is laid out, so a column the query lacks throws a
// ReportError even when there are no rows.
ReportDocument prepare(const ReportTemplate& form, const Query& rows, const ReportContext& ctx) {
    ReportData data;
    data.add(ReportData::fromQuery(kDataSet, rows));
    return LayoutReport(form, data, ctx);
}

}  // namespace FixedForms

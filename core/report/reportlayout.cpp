#include "core/report/reportlayout.h"

#include "core/formats.h"
#include "core/helpers.h"
#include "core/session.h"
#include "core/settings.h"

#include <QDir>

#include <algorithm>

QStringList ReportPage::texts() const {
    QStringList out;
    for (const PageItem& i : items)
        if (i.kind == PageItem::Kind::Text) out.append(i.text);
    return out;
}

int ReportDocument::findText(const QString& text, int fromPage) const {
    if (text.isEmpty()) return -1;
    for (int p = std::max(0, fromPage); p < pages.size(); ++p)
        for (const PageItem& i : pages[p].items)
            if (i.kind == PageItem::Kind::Text && i.text.contains(text, Qt::CaseInsensitive)) return p;
    return -1;
}

QString ReportDocument::allText() const {
    QStringList out;
    for (const ReportPage& p : pages) out += p.texts();
    return out.join(QLatin1Char('\n'));
}

ReportContext ReportContext::current() {
    ReportContext c;
    if (const TGlobal* s = TGlobal::instance()) {
        c.gsmc = s->s_gsmc;
        c.gsdh = s->s_gsdh;
        c.gsdz = s->s_gsdz;
    }
    c.companyName = CompanyName;
    c.printDate = QDate::currentDate();
    return c;
}

namespace {

// Plain decimal text ("3500", "-12.50") read without the general parser, which costs far
// more than the rest of laying out the value. At most 15 digits: the digits as a whole
// number divided by a power of ten up to 10^15 are both exact, so the one division gives
// the same correctly rounded double as the general parser.
bool plainDecimal(QStringView s, double* out) {
    static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    qsizetype i = 0;
    const qsizetype n = s.size();
    const bool negative = n > 0 && s[0] == u'-';
    if (negative || (n > 0 && s[0] == u'+')) ++i;
    qint64 digits = 0;
    int count = 0, decimals = 0;
    bool dot = false;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c >= u'0' && c <= u'9') {
            if (++count > 15) return false;
            digits = digits * 10 + (c - u'0');
            if (dot) ++decimals;
        } else if (c == u'.' && !dot) {
            dot = true;
        } else {
            return false;
        }
    }
    if (count == 0) return false;
    const double d = double(digits) / kPow10[decimals];
    *out = negative ? -d : d;
    return true;
}

bool toNumber(const QVariant& v, double* out) {
    if (v.isNull()) return false;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        *out = v.toDouble();
        return true;
    default:
        break;
    }
    if (v.typeId() == QMetaType::QString && plainDecimal(*static_cast<const QString*>(v.constData()), out)) return true;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (ok) *out = d;
    return ok;
}

QString groupThousands(const QString& digits) {
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += QLatin1Char(',');
        out += digits[i];
    }
    return out;
}

// What a number format asks for: decimals always shown, decimals shown when not zero,
// thousands separators.
struct NumberFormat {
    int required = 0;
    int optional = 0;
    bool grouped = false;
    explicit NumberFormat(const QString& fmt) {
        const int dot = int(fmt.indexOf(QLatin1Char('.')));
        if (dot >= 0)
            for (int i = dot + 1; i < fmt.size(); ++i) {
                if (fmt[i] == QLatin1Char('0')) ++required;
                else if (fmt[i] == QLatin1Char('#')) ++optional;
            }
        grouped = fmt.contains(QLatin1Char(','));
    }
};

// Whether a text already reads as formatNumber would print it: no sign but a minus of a
// number other than zero, no leading zero, exactly the required decimals, at most 15 digits
// (so that reading and printing it again gives the same digits).
bool printsAsItself(const QString& t, const NumberFormat& f) {
    if (f.optional > 0 || f.grouped) return false;
    auto digit = [&t](qsizetype i) { return i < t.size() && t[i] >= u'0' && t[i] <= u'9'; };
    qsizetype i = t.startsWith(QLatin1Char('-')) ? 1 : 0;
    const qsizetype whole = i;
    bool nonZero = false;
    int digits = 0;
    for (; digit(i); ++i, ++digits) nonZero |= t[i] != u'0';
    const qsizetype wholeDigits = i - whole;
    if (wholeDigits == 0 || (wholeDigits > 1 && t[whole] == QLatin1Char('0'))) return false;
    if (f.required > 0) {
        if (i == t.size() || t[i] != QLatin1Char('.')) return false;
        const qsizetype dot = i++;
        for (; digit(i); ++i, ++digits) nonZero |= t[i] != u'0';
        if (i - dot - 1 != f.required) return false;
    }
    return i == t.size() && digits <= 15 && (whole == 0 || nonZero);
}

QString formatNumber(double v, const QString& fmt) {
    const NumberFormat f(fmt);
    const int required = f.required, optional = f.optional;
    const int decimals = required + optional;
    QString s = QString::number(RoundTo(decimals, v), 'f', decimals);
    if (optional > 0) {
        int keep = int(s.size());
        int dropped = 0;
        while (dropped < optional && s[keep - 1] == QLatin1Char('0')) {
            --keep;
            ++dropped;
        }
        s.truncate(keep);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    if (s == QStringLiteral("-0") || (s.startsWith(QStringLiteral("-0.")) && s.mid(1).toDouble() == 0)) s.remove(0, 1);
    if (f.grouped) {
        const bool neg = s.startsWith(QLatin1Char('-'));
        if (neg) s.remove(0, 1);
        const int p = s.indexOf(QLatin1Char('.'));
        const QString whole = p < 0 ? s : s.left(p);
        s = groupThousands(whole) + (p < 0 ? QString() : s.mid(p));
        if (neg) s.prepend(QLatin1Char('-'));
    }
    return s;
}

bool isDateFormat(const QString& fmt) {
    return fmt.contains(QLatin1Char('y')) || fmt.contains(QLatin1Char('M')) || fmt.contains(QLatin1Char('d')) ||
           fmt.contains(QLatin1Char('H'));
}

}  // namespace

QString FormatReportValue(const QVariant& value, const QString& format) {
    if (format.isEmpty()) return Fmt::cell(value);
    if (value.isNull()) return {};
    if (isDateFormat(format)) {
        QDateTime dt;
        if (value.typeId() == QMetaType::QDateTime) dt = value.toDateTime();
        else if (value.typeId() == QMetaType::QDate) dt = value.toDate().startOfDay();
        else {
            const QString t = value.toString().trimmed();
            dt = QDateTime::fromString(t, Qt::ISODate);
            if (!dt.isValid()) dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            QDate d;
            if (!dt.isValid() && Fmt::parseDate(t, &d)) dt = d.startOfDay();
            if (!dt.isValid()) return t;
        }
        return dt.toString(format);
    }
    if (value.typeId() == QMetaType::QString) {
        // Amounts the print tables keep as text are mostly printed as they were written.
        const QString& t = *static_cast<const QString*>(value.constData());
        if (printsAsItself(t, NumberFormat(format))) return t;
    }
    double d = 0;
    if (!toNumber(value, &d)) return value.toString();
    return formatNumber(d, format);
}

namespace {

// Sets `it` to the element placed at `origin` (PageItemFor, on an item already in its page).
void FillPageItem(PageItem& it, const ReportElement& e, QPointF origin, const ReportFont& base);

struct Resolved {
    const ReportDataSet* set = nullptr;
    int column = -1;
    // The last text printed by this field and what it printed: a column repeats its
    // values from line to line (units, sheet numbers), which then cost no new text.
    QString lastText, lastPrinted;
    bool printed = false;
};

class Layouter {
public:
    Layouter(const ReportTemplate& t, const ReportData& d, const ReportContext& c) : m_t(t), m_data(d), m_ctx(c) {}

    ReportDocument run() {
        resolve();
        tableHeader();
        m_doc.title = m_t.title;
        m_doc.page = m_t.page;
        const ReportPageSetup& ps = m_t.page;
        m_colWidth = (ps.contentWidth() - (ps.columns - 1) * ps.columnGap) / ps.columns;
        m_pageFooter = m_t.band(BandType::PageFooter);
        m_columnFooter = m_t.band(BandType::ColumnFooter);
        m_bottom = ps.paperHeight() - ps.marginBottom - (m_pageFooter ? m_pageFooter->height : 0) -
                   (m_columnFooter ? m_columnFooter->height : 0);
        startPage();
        const ReportBand* master = m_t.band(BandType::MasterData);
        if (master) runMaster(*master);
        if (const ReportBand* s = m_t.band(BandType::Summary)) {
            m_y = std::max(m_y, m_pageMaxY);
            m_column = 0;
            emitBand(*s, false);
        }
        finishPage();
        const QString total = QString::number(m_doc.pages.size());
        for (const auto& [page, item, ofPages] : m_pageCountItems) {
            PageItem& it = m_doc.pages[page].items[item];
            it.text = ofPages ? QStringLiteral("第 %1 页 / 共 %2 页").arg(page + 1).arg(total) : total;
        }
        return std::move(m_doc);
    }

private:
    [[noreturn]] void fail(int line, const QString& what) const {
        if (m_t.path.isEmpty()) throw ReportError(what);
        if (line <= 0)   // an element added in the designer and not saved yet
            throw ReportError(QStringLiteral("报表模板 %1：%2").arg(QDir::toNativeSeparators(m_t.path), what));
        throw ReportError(QStringLiteral("报表模板 %1 第 %2 行：%3").arg(QDir::toNativeSeparators(m_t.path)).arg(line).arg(what));
    }

    Resolved resolveField(const QString& ref, int line) const {
        const int dot = ref.indexOf(QLatin1Char('.'));
        const QString setName = ref.left(dot);
        const QString column = ref.mid(dot + 1);
        Resolved r;
        r.set = m_data.find(setName);
        if (!r.set) fail(line, QStringLiteral("数据集“%1”没有数据").arg(setName));
        r.column = r.set->fieldIndex(column);
        if (r.column < 0) fail(line, QStringLiteral("数据集“%1”没有字段“%2”").arg(setName, column));
        return r;
    }

    void resolve() {
        for (const ReportBand& b : m_t.bands) {
            if (ReportTemplates::isDataBand(b.type) && !m_data.find(b.dataset))
                fail(b.sourceLine, QStringLiteral("数据集“%1”没有数据").arg(b.dataset));
            if (b.type == BandType::GroupHeader) m_groupKey = resolveField(b.groupField, b.sourceLine);
            for (const ReportElement& e : b.elements) {
                if (e.kind != ReportElement::Kind::Field && e.kind != ReportElement::Kind::Sum) continue;
                const Resolved r = resolveField(e.field, e.sourceLine);
                m_fields.insert(&e, r);
                if (e.kind == ReportElement::Kind::Sum) m_sumsBySet[r.set].append(&e);
            }
        }
    }

    double x0(bool columnar) const {
        return m_t.page.marginLeft + (columnar ? m_column * (m_colWidth + m_t.page.columnGap) : 0);
    }

    void startPage() {
        ReportPage p;
        p.width = m_t.page.paperWidth();
        p.height = m_t.page.paperHeight();
        // Pages of one report hold about as many items as the one before.
        if (!m_doc.pages.isEmpty()) p.items.reserve(m_doc.pages.last().items.size());
        m_doc.pages.append(std::move(p));
        m_y = m_t.page.marginTop;
        m_column = 0;
        if (m_doc.pages.size() == 1)
            if (const ReportBand* title = m_t.band(BandType::ReportTitle)) place(*title, x0(false), m_y);
        if (const ReportBand* header = m_t.band(BandType::PageHeader)) place(*header, x0(false), m_y);
        m_columnTop = m_y;
        m_pageMaxY = m_y;
    }

    void finishPage() {
        const double foot = m_t.page.paperHeight() - m_t.page.marginBottom;
        if (m_columnFooter) {
            double y = foot - m_columnFooter->height - (m_pageFooter ? m_pageFooter->height : 0);
            place(*m_columnFooter, x0(false), y);
        }
        if (m_pageFooter) {
            double y = foot - m_pageFooter->height;
            place(*m_pageFooter, x0(false), y);
        }
    }

    void newPage() {
        finishPage();
        startPage();
    }

    // Moves to the next column, or the next page, when the band does not fit.
    void makeRoom(const ReportBand& b, bool columnar) {
        if (m_y + b.height <= m_bottom + 1e-6 || m_y <= m_columnTop + 1e-6) return;
        if (columnar && m_column + 1 < m_t.page.columns) {
            m_pageMaxY = std::max(m_pageMaxY, m_y);
            ++m_column;
            m_y = m_columnTop;
            return;
        }
        newPage();
        // Column titles of the detail levels carry on at the top of the new page.
        if (b.type == BandType::DetailData || b.type == BandType::SubDetailData) repeat(BandType::DetailHeader);
        if (b.type == BandType::SubDetailData) repeat(BandType::SubDetailHeader);
    }

    void repeat(BandType t) {
        if (const ReportBand* h = m_t.band(t)) place(*h, x0(true), m_y);
    }

    void emitBand(const ReportBand& b, bool columnar) {
        makeRoom(b, columnar);
        place(b, x0(columnar), m_y);
        m_pageMaxY = std::max(m_pageMaxY, m_y);
    }

    QString valueText(const ReportElement& e) {
        Resolved& r = m_fields.find(&e).value();
        const int row = currentRow(r.set);
        if (row < 0) return {};
        QStringView utf16;
        QLatin1String latin1;
        if (!r.set->rows.text(row, r.column, &utf16, &latin1))
            return FormatReportValue(r.set->rows.value(row, r.column), e.format);
        if (!r.printed || (latin1.data() ? r.lastText != latin1 : r.lastText != utf16)) {
            r.lastText = latin1.data() ? QString(latin1) : utf16.toString();
            r.lastPrinted = FormatReportValue(r.lastText, e.format);
            r.printed = true;
        }
        return r.lastPrinted;
    }

    int currentRow(const ReportDataSet* set) const {
        auto it = m_current.constFind(set);
        if (it != m_current.constEnd()) return it.value();
        return set->rows.isEmpty() ? -1 : 0;   // before the first row: the first row
    }

    // Places a band at (x, y), advancing y by its height; sums printed on it restart.
    void place(const ReportBand& b, double x, double& y) {
        ReportPage& page = m_doc.pages.last();
        QStringList& rowTexts = m_rowTexts;
        rowTexts.clear();
        for (const ReportElement& e : b.elements) {
            // Built where it stays: a page of a long report holds thousands of items.
            PageItem& it = page.items.emplaceBack();
            FillPageItem(it, e, QPointF(x, y), m_t.font);
            switch (e.kind) {
            case ReportElement::Kind::Line:
            case ReportElement::Kind::Rect: break;
            case ReportElement::Kind::Text: it.text = e.text; break;
            case ReportElement::Kind::Field:
                it.text = valueText(e);
                if (ReportTemplates::isDataBand(b.type)) rowTexts.append(it.text);
                break;
            case ReportElement::Kind::Sum: {
                const double v = m_sums.value(&e);
                it.text = e.format.isEmpty() ? Fmt::number(v) : FormatReportValue(v, e.format);
                m_sums.remove(&e);
                break;
            }
            case ReportElement::Kind::System: it.text = systemText(e, int(page.items.size()) - 1); break;
            }
        }
        if (ReportTemplates::isDataBand(b.type) && isInnermost(b.type)) recordRow(b, rowTexts);
        y += b.height;
    }

    bool isInnermost(BandType t) {
        if (m_innermost < 0) {
            m_innermost = int(BandType::MasterData);
            if (m_t.band(BandType::DetailData)) m_innermost = int(BandType::DetailData);
            if (m_t.band(BandType::SubDetailData)) m_innermost = int(BandType::SubDetailData);
        }
        return int(t) == m_innermost;
    }

    // The spreadsheet rows: the field texts of the innermost data band from left to right,
    // headed by the column titles above them (a text of a header band whose middle lies over
    // the field), else by the column names.
    void tableHeader() {
        const ReportBand* data = nullptr;
        for (BandType t : {BandType::SubDetailData, BandType::DetailData, BandType::MasterData})
            if (!data) data = m_t.band(t);
        if (!data) return;
        QList<int> fields;
        for (int i = 0; i < data->elements.size(); ++i)
            if (data->elements[i].kind == ReportElement::Kind::Field) fields.append(i);
        std::stable_sort(fields.begin(), fields.end(),
                         [&](int a, int b) { return data->elements[a].x < data->elements[b].x; });
        QList<const ReportBand*> headers;
        for (BandType t : {BandType::SubDetailHeader, BandType::DetailHeader, BandType::MasterHeader,
                           BandType::GroupHeader, BandType::PageHeader})
            if (const ReportBand* h = m_t.band(t)) headers.append(h);
        for (int i : fields) {
            const ReportElement& f = data->elements[i];
            QString title;
            for (const ReportBand* h : headers) {
                for (const ReportElement& e : h->elements) {
                    const double mid = e.x + e.w / 2;
                    if (e.kind == ReportElement::Kind::Text && !e.text.trimmed().isEmpty() && mid >= f.x &&
                        mid <= f.x + f.w) {
                        title = e.text.trimmed();
                        break;
                    }
                }
                if (!title.isEmpty()) break;
            }
            m_doc.tableHeader.append(title.isEmpty() ? f.field.mid(f.field.indexOf(QLatin1Char('.')) + 1) : title);
            // Position of this field among the band's fields in element order.
            int k = 0;
            for (int j = 0; j < i; ++j) k += data->elements[j].kind == ReportElement::Kind::Field ? 1 : 0;
            m_tableOrder.append(k);
        }
    }

    void recordRow(const ReportBand&, const QStringList& texts) {
        QStringList row;
        row.reserve(m_tableOrder.size());
        for (int k : m_tableOrder) row.append(texts.value(k));
        m_doc.tableRows.append(std::move(row));
    }

    QString systemText(const ReportElement& e, int itemIndex) {
        const int pageNo = int(m_doc.pages.size());
        if (e.system == QStringLiteral("page")) return QString::number(pageNo);
        if (e.system == QStringLiteral("pages") || e.system == QStringLiteral("pageOfPages")) {
            m_pageCountItems.append({pageNo - 1, itemIndex, e.system == QStringLiteral("pageOfPages")});
            return {};
        }
        if (e.system == QStringLiteral("date"))
            return e.format.isEmpty() ? Fmt::date(m_ctx.printDate) : m_ctx.printDate.toString(e.format);
        if (e.system == QStringLiteral("s_gsmc")) return m_ctx.gsmc;
        if (e.system == QStringLiteral("s_gsdh")) return m_ctx.gsdh;
        if (e.system == QStringLiteral("s_gsdz")) return m_ctx.gsdz;
        if (e.system == QStringLiteral("CompanyName")) return m_ctx.companyName;
        return {};
    }

    void accumulate(const ReportDataSet* set, int row) {
        auto it = m_sumsBySet.constFind(set);
        if (it == m_sumsBySet.constEnd()) return;
        for (const ReportElement* e : it.value()) {
            double d = 0;
            if (toNumber(set->rows.value(row, m_fields.constFind(e)->column), &d)) m_sums[e] += d;
        }
    }

    void runMaster(const ReportBand& master) {
        const ReportDataSet* set = m_data.find(master.dataset);
        if (!set->master.isEmpty() && m_data.find(set->master))
            fail(master.sourceLine, QStringLiteral("数据集“%1”是明细数据集，不能放在主项数据区域").arg(master.dataset));
        const ReportBand* groupHeader = m_t.band(BandType::GroupHeader);
        const ReportBand* groupFooter = m_t.band(BandType::GroupFooter);
        if (const ReportBand* h = m_t.band(BandType::MasterHeader)) emitBand(*h, true);
        QString lastKey;
        int previous = -1;
        const QList<int>& rows = set->rowsFor(QVariant());
        for (int i = 0; i < rows.size(); ++i) {
            const int r = rows[i];
            if (groupHeader && m_groupKey.set) {
                const int keyRow = m_groupKey.set == set ? r : currentRow(m_groupKey.set);
                const QString key = keyRow < 0 ? QString() : Fmt::cell(m_groupKey.set->rows.value(keyRow, m_groupKey.column));
                if (previous < 0 || key != lastKey) {
                    if (previous >= 0 && groupFooter) {
                        m_current[set] = previous;
                        emitBand(*groupFooter, true);
                    }
                    m_current[set] = r;
                    if (master.newPage && previous >= 0) newPage();
                    emitBand(*groupHeader, true);
                    lastKey = key;
                } else if (master.newPage) {
                    newPage();
                }
            } else if (master.newPage && previous >= 0) {
                newPage();
            }
            m_current[set] = r;
            emitBand(master, true);
            accumulate(set, r);
            details(BandType::DetailData, set, r);
            previous = r;
        }
        if (previous >= 0 && groupHeader && groupFooter) emitBand(*groupFooter, true);
        if (const ReportBand* f = m_t.band(BandType::MasterFooter)) emitBand(*f, true);
    }

    void details(BandType dataType, const ReportDataSet* masterSet, int masterRow) {
        const ReportBand* band = m_t.band(dataType);
        if (!band) return;
        const ReportDataSet* set = m_data.find(band->dataset);
        if (set->master != masterSet->name)
            fail(band->sourceLine, QStringLiteral("数据集“%1”不是“%2”的明细").arg(band->dataset, masterSet->name));
        const int keyColumn = masterSet->fieldIndex(set->masterKey);
        const QVariant key = keyColumn < 0 ? QVariant() : masterSet->rows.value(masterRow, keyColumn);
        const bool sub = dataType == BandType::SubDetailData;
        const ReportBand* header = m_t.band(sub ? BandType::SubDetailHeader : BandType::DetailHeader);
        const ReportBand* footer = m_t.band(sub ? BandType::SubDetailFooter : BandType::DetailFooter);
        const QList<int>& rows = set->rowsFor(key);
        if (header) emitBand(*header, true);
        for (int r : rows) {
            m_current[set] = r;
            emitBand(*band, true);
            accumulate(set, r);
            if (!sub) details(BandType::SubDetailData, set, r);
        }
        if (footer) emitBand(*footer, true);
        m_current.remove(set);
    }

    const ReportTemplate& m_t;
    const ReportData& m_data;
    const ReportContext& m_ctx;
    ReportDocument m_doc;
    QHash<const ReportElement*, Resolved> m_fields;
    QHash<const ReportDataSet*, QList<const ReportElement*>> m_sumsBySet;
    QHash<const ReportElement*, double> m_sums;
    QHash<const ReportDataSet*, int> m_current;
    Resolved m_groupKey;
    QList<std::tuple<int, int, bool>> m_pageCountItems;
    const ReportBand* m_pageFooter = nullptr;
    const ReportBand* m_columnFooter = nullptr;
    double m_colWidth = 0;
    double m_bottom = 0;
    double m_y = 0;
    double m_columnTop = 0;
    double m_pageMaxY = 0;
    int m_column = 0;
    int m_innermost = -1;
    QList<int> m_tableOrder;
    QStringList m_rowTexts;   // the field texts of the band being placed
};

}  // namespace

ReportDocument LayoutReport(const ReportTemplate& tpl, const ReportData& data, const ReportContext& ctx) {
    return Layouter(tpl, data, ctx).run();
}

PageItem PageItemFor(const ReportElement& e, QPointF origin, const ReportFont& base) {
    PageItem it;
    FillPageItem(it, e, origin, base);
    return it;
}

namespace {

void FillPageItem(PageItem& it, const ReportElement& e, QPointF origin, const ReportFont& base) {
    it.kind = e.kind == ReportElement::Kind::Line   ? PageItem::Kind::Line
              : e.kind == ReportElement::Kind::Rect ? PageItem::Kind::Rect
                                                    : PageItem::Kind::Text;
    it.rect = QRectF(origin.x() + e.x, origin.y() + e.y, e.w, e.h);
    it.font = e.font;
    if (it.font.family.isEmpty()) it.font.family = base.family;
    if (it.font.size <= 0) it.font.size = base.size;
    it.align = e.align;
    it.wrap = e.wrap;
    it.borderLeft = e.borderLeft;
    it.borderTop = e.borderTop;
    it.borderRight = e.borderRight;
    it.borderBottom = e.borderBottom;
    it.lineWidth = e.lineWidth;
}

}  // namespace

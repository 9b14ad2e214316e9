// Report layout: a template's bands over its data sets, laid out into pages of placed items
// (texts, lines, pictures). How a text breaks into lines and fits its box is in reporttext.cpp,
// the number and date formats of printed values in reportformat.cpp.
#include "core/report/reportlayout.h"

#include "core/formats.h"
#include "core/helpers.h"
#include "core/report/reportformat.h"

#include <QDir>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QVarLengthArray>

#include <array>
#include <atomic>
#include <deque>
#include <memory>

#include <algorithm>

namespace {

// The fonts of page items, kept for the life of the program: a report uses a handful, and
// a figure fitted to its box one more for each size it is printed in. Numbers are handed
// out under the lock; a font once stored never moves, so reading one takes no lock.
struct PageFonts {
    static constexpr quint32 kChunk = 1024, kChunks = 1024;
    QMutex lock;
    QHash<QString, quint32> ids;
    quint32 count = 1;   // number 0: ReportFont{}
    std::atomic<ReportFont*> chunks[kChunks] = {};

    PageFonts() { chunks[0].store(new ReportFont[kChunk], std::memory_order_release); }

    static QString keyOf(const ReportFont& f) {
        return QString::number(f.size, 'g', 17) + (f.bold ? u'b' : u'-') + (f.italic ? u'i' : u'-') + f.family;
    }
};

PageFonts& pageFonts() {
    static PageFonts* fonts = new PageFonts;   // never freed: items may outlive any owner
    return *fonts;
}

}  // namespace

quint32 PageFont::idOf(const ReportFont& f) {
    if (f == ReportFont()) return 0;
    PageFonts& t = pageFonts();
    const QString key = PageFonts::keyOf(f);
    QMutexLocker locker(&t.lock);
    if (const auto it = t.ids.constFind(key); it != t.ids.constEnd()) return it.value();
    const quint32 id = t.count;
    const quint32 chunk = id / PageFonts::kChunk;
    if (chunk >= PageFonts::kChunks) throw ReportError(QStringLiteral("报表用到的字体太多"));
    ReportFont* fonts = t.chunks[chunk].load(std::memory_order_relaxed);
    if (!fonts) {
        fonts = new ReportFont[PageFonts::kChunk];
        t.chunks[chunk].store(fonts, std::memory_order_release);
    }
    fonts[id % PageFonts::kChunk] = f;
    t.ids.insert(key, id);
    ++t.count;
    return id;
}

const ReportFont& PageFont::fontOf(quint32 id) {
    // The number came from idOf, after the font was stored.
    return pageFonts().chunks[id / PageFonts::kChunk].load(std::memory_order_acquire)[id % PageFonts::kChunk];
}

QStringList ReportPage::texts() const {
    QStringList out;
    for (const PageItem& i : items)
        if (i.kind == PageItem::Kind::Text) out.append(i.text);
    return out;
}

qsizetype ReportTableRows::columnCount(qsizetype row) const {
    return m_placed.isEmpty() ? m_given[row].size() : m_items.size();
}

QString ReportTableRows::cell(qsizetype row, qsizetype column) const {
    if (m_placed.isEmpty()) return m_given[row].value(column);
    if (column < 0 || column >= m_items.size()) return {};
    if (!m_whole.isEmpty())
        if (const auto it = m_whole.constFind({row, column}); it != m_whole.constEnd()) return it.value();
    const Placed& p = m_placed[row];
    return m_pages[p.page].items[p.firstItem + m_items[column]].text;
}

QStringList ReportTableRows::at(qsizetype row) const {
    if (m_placed.isEmpty()) return m_given[row];
    QStringList out;
    out.reserve(m_items.size());
    for (qsizetype c = 0; c < m_items.size(); ++c) out.append(cell(row, c));
    return out;
}

void ReportTableRows::takeOverPlaced() {
    if (m_placed.isEmpty()) return;
    QList<QStringList> rows;
    rows.reserve(m_placed.size());
    for (qsizetype r = 0; r < m_placed.size(); ++r) rows.append(at(r));
    *this = ReportTableRows(rows);
}

void ReportTableRows::append(const QStringList& row) {
    takeOverPlaced();
    m_given.append(row);
}

void ReportTableRows::removeLast() {
    if (m_placed.isEmpty()) {
        m_given.removeLast();
        return;
    }
    const qsizetype last = m_placed.size() - 1;
    for (qsizetype c = 0; c < m_items.size(); ++c) m_whole.remove({last, c});
    m_placed.removeLast();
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

using ReportFormat::isDateFormat;
using ReportFormat::NumberFormat;
using ReportFormat::printsAsItself;
using ReportFormat::toNumber;

namespace {

// Sets `it` to the element placed at `origin` (PageItemFor, on an item already in its page).
void FillPageItem(PageItem& it, const ReportElement& e, QPointF origin, PageFont font);
// The element's font, with the family and size `base` gives where the element has none.
ReportFont ResolvedFont(const ReportElement& e, const ReportFont& base);

// The current row of each data set the layout walks, by the data set's place in the list:
// a report names a handful of data sets, and a field asks for its row once per line.
class CurrentRows {
public:
    static constexpr int kNone = -1;   // not set: the first row, when there is one
    int slotOf(const ReportDataSet* set) {
        for (qsizetype i = 0; i < m_sets.size(); ++i)
            if (m_sets[i] == set) return int(i);
        m_sets.append(set);
        m_rows.append(kNone);
        return int(m_sets.size() - 1);
    }
    int at(int slot) const { return m_rows[slot]; }
    void set(int slot, int row) { m_rows[slot] = row; }
    void clear(int slot) { m_rows[slot] = kNone; }

private:
    QVarLengthArray<const ReportDataSet*, 8> m_sets;
    QVarLengthArray<int, 8> m_rows;
};

struct Resolved {
    const ReportDataSet* set = nullptr;
    int column = -1;
    int slot = 0;   // of the data set among the current rows
    // Texts this field printed lately and what they printed, by a hash of the text: a column
    // repeats its values (units, goods, sheet numbers, quantities), which then cost no new
    // text, share one copy in the page model and are measured once. Two texts a hash slot,
    // the one printed last first. Made on first use.
    struct Recent {
        QString text, printed;
        qint8 oneLine = -1;   // whether the printed text is one line of the box (-1: not known yet)
        bool used = false;
    };
    static constexpr quint32 kRecentSlots = 128;
    std::vector<Recent> recent;   // kRecentSlots pairs
    // A number format, read once: a text already written as it prints is taken as it is.
    bool numberFormat = false;
    NumberFormat number;
};

class Layouter {
public:
    Layouter(const ReportTemplate& t, const ReportData& d, const ReportContext& c) : m_t(t), m_data(d), m_ctx(c) {}

    ReportDocument run() {
        for (BandType t = BandType::ReportTitle; t <= BandType::PageFooter; t = BandType(int(t) + 1))
            m_bands[size_t(t)] = m_t.band(t);
        resolve();
        plan();
        m_links.resize(size_t(m_t.bands.size()));
        tableHeader();
        m_doc.title = m_t.title;
        m_doc.page = m_t.page;
        const ReportPageSetup& ps = m_t.page;
        m_colWidth = (ps.contentWidth() - (ps.columns - 1) * ps.columnGap) / ps.columns;
        m_pageFooter = band(BandType::PageFooter);
        m_columnFooter = band(BandType::ColumnFooter);
        m_bottom = ps.paperHeight() - ps.marginBottom - (m_pageFooter ? m_pageFooter->height : 0) -
                   (m_columnFooter ? m_columnFooter->height : 0);
        startPage();
        const ReportBand* master = band(BandType::MasterData);
        if (master) runMaster(*master);
        if (const ReportBand* s = band(BandType::Summary)) {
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
        m_doc.tableRows.setPages(m_doc.pages);
        return std::move(m_doc);
    }

private:
    [[noreturn]] void fail(int line, const QString& what) const {
        if (m_t.path.isEmpty()) throw ReportError(what);
        if (line <= 0)   // an element added in the designer and not saved yet
            throw ReportError(QStringLiteral("报表模板 %1：%2").arg(QDir::toNativeSeparators(m_t.path), what));
        throw ReportError(QStringLiteral("报表模板 %1 第 %2 行：%3").arg(QDir::toNativeSeparators(m_t.path)).arg(line).arg(what));
    }

    Resolved resolveField(const QString& ref, int line) {
        const int dot = ref.indexOf(QLatin1Char('.'));
        const QString setName = ref.left(dot);
        const QString column = ref.mid(dot + 1);
        Resolved r;
        r.set = m_data.find(setName);
        if (!r.set) fail(line, QStringLiteral("数据集“%1”没有数据").arg(setName));
        r.column = r.set->fieldIndex(column);
        if (r.column < 0) fail(line, QStringLiteral("数据集“%1”没有字段“%2”").arg(setName, column));
        r.slot = m_current.slotOf(r.set);
        return r;
    }

    void resolve() {
        for (const ReportBand& b : m_t.bands) {
            if (ReportTemplates::isDataBand(b.type) && !m_data.find(b.dataset))
                fail(b.sourceLine, QStringLiteral("数据集“%1”没有数据").arg(b.dataset));
            if (b.type == BandType::GroupHeader) m_groupKey = resolveField(b.groupField, b.sourceLine);
            if (!b.totalField.isEmpty()) {
                const Resolved r = resolveField(b.totalField, b.sourceLine);
                if (r.set->name != b.dataset)
                    fail(b.sourceLine, QStringLiteral("合计行字段“%1”不在数据集“%2”中").arg(b.totalField, b.dataset));
                m_totals.insert(&b, r);
            }
            for (const ReportElement& e : b.elements) {
                if (e.kind != ReportElement::Kind::Field && e.kind != ReportElement::Kind::Sum) continue;
                const Resolved r = resolveField(e.field, e.sourceLine);
                m_fields.insert(&e, r);
                if (e.kind == ReportElement::Kind::Sum) m_sumsBySet[r.set].append(&e);
            }
        }
    }

    // The template's band of a type (the first), or null; asked for at every line.
    const ReportBand* band(BandType t) const { return m_bands[size_t(t)]; }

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
            if (const ReportBand* title = band(BandType::ReportTitle)) place(*title, x0(false), m_y);
        if (const ReportBand* header = band(BandType::PageHeader)) place(*header, x0(false), m_y);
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

    // Moves to the next column, or the next page, when a band `height` high does not fit
    // together with the `keep` millimetres that must follow it in the same column (the
    // first line under a heading, the totals after a last line) and the `keepBelow` that
    // must follow under all columns (the summary). A page or column that carries on inside
    // a group or a list repeats its headings first.
    void makeRoom(double height, double keep, double keepBelow, bool columnar) {
        constexpr double eps = 1e-6;
        const bool fitsHere = m_y + height + keep <= m_bottom + eps;
        const bool fitsBelow = keepBelow <= 0 || std::max(m_pageMaxY, m_y + height + keep) + keepBelow <= m_bottom + eps;
        if (fitsHere && fitsBelow) return;
        const bool atTop = m_y <= m_columnTop + eps;
        if (atTop && (m_column == 0 || fitsBelow)) return;   // moving on gains nothing
        if (!fitsHere && fitsBelow && columnar && m_column + 1 < m_t.page.columns) {
            m_pageMaxY = std::max(m_pageMaxY, m_y);
            ++m_column;
            m_y = m_columnTop;
        } else {
            newPage();
        }
        repeatHeadings();
    }

    void repeatHeadings() {
        if (m_masterHeaderOpen) repeat(BandType::MasterHeader);
        if (m_groupOpen) repeat(BandType::GroupHeader);
        if (m_masterRowOpen) repeat(BandType::MasterData);
        if (m_detailOpen) repeat(BandType::DetailHeader);
        if (m_subOpen) {
            repeat(BandType::DetailData);
            repeat(BandType::SubDetailHeader);
        }
    }

    void repeat(BandType t) {
        if (const ReportBand* h = band(t)) {
            place(*h, x0(true), m_y);
            m_pageMaxY = std::max(m_pageMaxY, m_y);
        }
    }

    void emitBand(const ReportBand& b, bool columnar, double keep = 0, double keepBelow = 0) {
        const Lease lease(*this);
        Prepared& p = lease.p;
        prepare(b, p);
        makeRoom(p.height, keep, keepBelow, columnar);
        put(b, x0(columnar), m_y, p);
        m_pageMaxY = std::max(m_pageMaxY, m_y);
    }

    // The height a band takes with the current rows.
    double measure(const ReportBand& b) {
        const Lease lease(*this);
        Prepared& p = lease.p;
        prepare(b, p, true);
        return p.height;
    }

    // A band's texts as they print, and for texts that need more lines than their box
    // holds, how far each element moves down (`shift`) and grows (`grow`): an element grows
    // by what the texts ending on its lower edge or above need, the elements below move.
    struct Prepared {
        QVarLengthArray<QString, 32> texts;
        QVarLengthArray<double, 32> shift, grow;   // empty when nothing grows
        QVarLengthArray<double, 32> sizes;         // type sizes of fitted figures (0: as designed); empty when none
        QVarLengthArray<PageFont, 32> fitted;      // their fonts
        QVarLengthArray<QString, 32> rowTexts;     // the innermost data band's field texts, by element
        double height = 0;
    };
    // The prepared band of each depth: a line reuses the buffers of the line before, and a
    // band waiting to be placed can have the headings of a new page prepared meanwhile.
    std::deque<Prepared> m_prepared;
    int m_preparing = 0;
    struct Lease {
        Layouter& l;
        Prepared& p;
        explicit Lease(Layouter& layouter) : l(layouter), p(layouter.nextPrepared()) {}
        ~Lease() { --l.m_preparing; }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
    };
    Prepared& nextPrepared() {
        if (m_preparing == int(m_prepared.size())) m_prepared.emplace_back();
        return m_prepared[size_t(m_preparing++)];
    }

    // What laying out an element needs again and again, worked out once per element.
    struct Plan {
        ReportFont font;            // family and size resolved
        PageFont pageFont;          // the same, as the page items hold it
        double lineHeight = 0;
        Resolved* field = nullptr;  // a field's column
        bool pageNumber = false;    // set when placed
        qint8 fixedOneLine = -1;    // a text or system value: whether it is one line (-1: not known yet)
        bool centred = false;
        // Texts longer than a line of the box, as broken for it: a column repeats its values.
        struct Broken {
            QStringList lines;
            QString joined;
            double lineHeight = 0;
            double size = 0;   // type size of a fitted figure; 0: as designed
            PageFont fitted;   // the font in that size
        };
        QHash<QString, Broken> broken;
    };

    void plan() {
        m_plans.resize(m_t.bands.size());
        for (qsizetype b = 0; b < m_t.bands.size(); ++b) {
            const ReportBand& band = m_t.bands[b];
            std::vector<Plan>& plans = m_plans[b];
            plans.resize(band.elements.size());
            for (qsizetype i = 0; i < band.elements.size(); ++i) {
                const ReportElement& e = band.elements[i];
                Plan& pl = plans[i];
                pl.font = ResolvedFont(e, m_t.font);
                pl.pageFont = pl.font;
                pl.centred = e.align & Qt::AlignHCenter;
                pl.pageNumber = e.kind == ReportElement::Kind::System && isPageNumber(e);
                if (e.kind == ReportElement::Kind::Field) {
                    pl.field = &m_fields.find(&e).value();
                    if (!e.format.isEmpty() && !isDateFormat(e.format)) {
                        pl.field->numberFormat = true;
                        pl.field->number = NumberFormat(e.format);
                    }
                }
                if (e.kind != ReportElement::Kind::Line && e.kind != ReportElement::Kind::Rect)
                    pl.lineHeight = ReportText::lineHeight(pl.font);
            }
        }
    }

    std::vector<Plan>& plansOf(const ReportBand& b) {
        const qsizetype at = &b - m_t.bands.constData();
        Q_ASSERT(at >= 0 && at < qsizetype(m_plans.size()));
        return m_plans[size_t(at)];
    }

    static bool isPageNumber(const ReportElement& e) {
        return e.system == QStringLiteral("page") || e.system == QStringLiteral("pages") ||
               e.system == QStringLiteral("pageOfPages");
    }

    // The lines of a text longer than a line of its box, a figure in the type that keeps it whole.
    const Plan::Broken& broken(Plan& pl, const ReportElement& e, const QString& t) {
        auto it = pl.broken.constFind(t);
        if (it != pl.broken.constEnd()) return it.value();
        if (pl.broken.size() >= 4096) pl.broken.clear();   // a column of ever new texts
        Plan::Broken out;
        out.lines = ReportText::lines(t, pl.font, e.w, pl.centred);
        out.lineHeight = pl.lineHeight;
        if (out.lines.size() > 1 && ReportText::isFigure(t)) {
            // A figure, date, document or phone number stays whole: its type is made
            // smaller until it fits its box, down to a size still read easily.
            ReportFont smaller = pl.font;
            smaller.size = ReportText::fittedSize(t, pl.font, e.w);
            out.lines = ReportText::lines(t, smaller, e.w);
            out.lineHeight = ReportText::lineHeight(smaller);
            out.size = smaller.size;
            out.fitted = smaller;
        }
        if (out.lines.size() > 1) out.joined = out.lines.join(QLatin1Char('\n'));
        return pl.broken.insert(t, std::move(out)).value();
    }

    // `measuring`: only the height is wanted; texts known to be one line are not kept.
    void prepare(const ReportBand& b, Prepared& p, bool measuring = false) {
        const qsizetype n = b.elements.size();
        std::vector<Plan>& plans = plansOf(b);
        p.texts.resize(n);
        p.sizes.clear();
        p.height = b.height;
        const bool rows = ReportTemplates::isDataBand(b.type) && isInnermost(b.type);
        if (rows) p.rowTexts.resize(n);
        // (upper edge of a box that grows, how much): what starts below that edge moves down by
        // as much, what spans it grows with it; boxes on one row grow together.
        QVarLengthArray<std::pair<double, double>, 4> growth;
        double slack = std::max(0.0, m_bottom - m_columnTop - b.height);   // what the band may grow
        for (qsizetype i = 0; i < n; ++i) {
            const ReportElement& e = b.elements[i];
            Plan& pl = plans[size_t(i)];
            QString& t = p.texts[i];
            // Where whether the text is one line is kept: a fixed text is measured once (a band
            // prints the same captions on every page), a field's value once while it repeats.
            qint8* known = nullptr;
            switch (e.kind) {
            case ReportElement::Kind::Line:
            case ReportElement::Kind::Rect:
                t.clear();   // what the buffer held for another band
                continue;
            case ReportElement::Kind::Text:
                if (measuring && pl.fixedOneLine == 1) continue;
                t = e.text;
                known = &pl.fixedOneLine;
                break;
            case ReportElement::Kind::Field: {
                const QString& value = valueText(e, *pl.field, &known);
                if (measuring && known && *known == 1) continue;
                t = value;
                if (rows && !p.rowTexts[i].isNull()) p.rowTexts[i] = QString();
                break;
            }
            case ReportElement::Kind::Sum: t = sumText(e); break;
            case ReportElement::Kind::System:
                if (pl.pageNumber) {   // set when placed
                    t.clear();
                    continue;
                }
                t = systemText(e, -1);
                known = &pl.fixedOneLine;
                break;
            }
            if (t.isEmpty()) continue;
            qsizetype lineCount = 1;
            double lineHeight = pl.lineHeight;
            if (!known || *known < 0) {
                const bool one = ReportText::surelyOneLine(t, pl.font, e.w) ||
                                 (!t.contains(QLatin1Char('\n')) && ReportText::isOneLine(t, pl.font, e.w));
                if (known) *known = one ? 1 : 0;
                if (!one) lineCount = 0;
            } else if (!*known) {
                lineCount = 0;
            }
            if (lineCount == 0) {
                const Plan::Broken& br = broken(pl, e, t);
                lineHeight = br.lineHeight;
                lineCount = br.lines.size();
                if (br.size > 0) {
                    if (p.sizes.isEmpty()) {
                        p.sizes.resize(n);
                        p.fitted.resize(n);
                        std::fill(p.sizes.begin(), p.sizes.end(), 0.0);
                    }
                    p.sizes[i] = br.size;
                    p.fitted[i] = br.fitted;
                }
                if (lineCount > 1) {
                    // The spreadsheet takes the text whole.
                    if (rows && e.kind == ReportElement::Kind::Field) p.rowTexts[i] = t;
                    // A band grows at most to the height a page holds: a longer text ends with "…".
                    const double room = e.h + slack;
                    const qsizetype most = std::max<qsizetype>(1, qsizetype((room - 0.6) / lineHeight));
                    if (lineCount > most) {
                        QStringList ls = br.lines;
                        ls.resize(most);
                        QString& end = ls.last();
                        end.chop(std::min<qsizetype>(2, end.size() - 1));
                        end += QChar(0x2026);
                        lineCount = most;
                        t = ls.join(QLatin1Char('\n'));
                    } else {
                        t = br.joined;
                    }
                }
            }
            const double needed = lineCount * lineHeight + (lineCount > 1 ? 0.6 : 0);
            if (needed <= e.h + kHeightSlack) continue;
            slack = std::max(0.0, slack - (needed - e.h));
            const double top = std::min(e.y, e.y + e.h);
            bool found = false;
            for (auto& [edge, more] : growth)
                if (std::abs(edge - top) < 0.01) {
                    more = std::max(more, needed - e.h);
                    found = true;
                }
            if (!found) growth.append({top, needed - e.h});
        }
        if (growth.isEmpty()) {
            p.shift.clear();
            p.grow.clear();
            return;
        }
        p.shift.resize(n);
        p.grow.resize(n);
        for (qsizetype i = 0; i < n; ++i) {
            const ReportElement& e = b.elements[i];
            const double top = std::min(e.y, e.y + e.h), bottom = std::max(e.y, e.y + e.h);
            double shift = 0, grow = 0;
            for (const auto& [edge, more] : growth) {
                if (top > edge + 0.01) shift += more;
                else if (bottom > edge + 0.01) grow += more;
            }
            p.shift[i] = shift;
            p.grow[i] = grow;
        }
        for (const auto& g : growth) p.height += g.second;
    }

    // Places a prepared band at (x, y), advancing y by its height; sums printed on it restart.
    void put(const ReportBand& b, double x, double& y, Prepared& p) {
        ReportPage& page = m_doc.pages.last();
        const std::vector<Plan>& plans = plansOf(b);
        const bool moved = !p.shift.isEmpty();
        // Built where they stay: a page of a long report holds thousands of items.
        const qsizetype first = page.items.size();
        page.items.resize(first + b.elements.size());
        PageItem* items = page.items.data() + first;
        for (qsizetype i = 0; i < b.elements.size(); ++i) {
            const ReportElement& e = b.elements[i];
            PageItem& it = items[i];
            FillPageItem(it, e, QPointF(x, y), !p.sizes.isEmpty() && p.sizes[i] > 0 ? p.fitted[i] : plans[size_t(i)].pageFont);
            it.wrap = false;   // broken into lines here
            if (moved) {
                it.rect.translate(0, p.shift[i]);
                it.rect.setHeight(it.rect.height() + p.grow[i]);
            }
            switch (e.kind) {
            case ReportElement::Kind::Line:
            case ReportElement::Kind::Rect: break;
            case ReportElement::Kind::Text:
            case ReportElement::Kind::Field: it.text = std::move(p.texts[i]); break;
            case ReportElement::Kind::Sum:
                it.text = std::move(p.texts[i]);
                m_sums.remove(&e);
                break;
            case ReportElement::Kind::System:
                it.text = plans[size_t(i)].pageNumber ? systemText(e, int(first + i)) : std::move(p.texts[i]);
                break;
            }
        }
        if (ReportTemplates::isDataBand(b.type) && isInnermost(b.type)) recordRow(int(first), p.rowTexts);
        y += p.height;
    }

    void place(const ReportBand& b, double x, double& y) {
        const Lease lease(*this);
        Prepared& p = lease.p;
        prepare(b, p);
        put(b, x, y, p);
    }

    QString sumText(const ReportElement& e) const {
        const double v = m_sums.value(&e);
        return e.format.isEmpty() ? Fmt::number(v) : FormatReportValue(v, e.format);
    }

    // The printed text of a field in the current row, valid until the next call; `oneLine`,
    // when given, is set to where the layout keeps whether that text is one line of the
    // field's box, or to null.
    const QString& valueText(const ReportElement& e, Resolved& r, qint8** oneLine = nullptr) {
        if (oneLine) *oneLine = nullptr;
        const int row = currentRow(r.set, r.slot);
        if (row < 0) return m_noText;
        QStringView utf16;
        QLatin1String latin1;
        if (!r.set->rows.text(row, r.column, &utf16, &latin1)) {
            if (r.set->rows.isNull(row, r.column)) return m_noText;   // a null prints nothing, whatever the format
            m_formatted = FormatReportValue(r.set->rows.value(row, r.column), e.format);
            return m_formatted;
        }
        // The row store keeps a text as Latin-1 exactly when all its characters are ASCII: a
        // text comes in one form only, and its stored bytes are hashed as they are.
        const size_t full = latin1.data() ? qHashBits(latin1.data(), size_t(latin1.size()))
                                          : qHashBits(utf16.data(), size_t(utf16.size()) * 2);
        const quint32 h = quint32(full ^ (full >> 32));
        if (r.recent.empty()) r.recent.resize(2 * Resolved::kRecentSlots);
        Resolved::Recent* pair = &r.recent[2 * ((h ^ (h >> 7)) % Resolved::kRecentSlots)];
        auto same = [&](const Resolved::Recent& k) {
            return k.used && (latin1.data() ? k.text == latin1 : k.text == utf16);
        };
        if (!same(pair[0])) {
            if (same(pair[1])) {
                std::swap(pair[0], pair[1]);
            } else {
                pair[1] = std::move(pair[0]);
                Resolved::Recent& k = pair[0];
                k.text = latin1.data() ? QString(latin1) : utf16.toString();
                // Without a format a text prints as it is.
                k.printed = e.format.isEmpty() || (r.numberFormat && printsAsItself(k.text, r.number))
                                ? k.text
                                : FormatReportValue(k.text, e.format);
                k.oneLine = -1;
                k.used = true;
            }
        }
        if (oneLine) *oneLine = &pair[0].oneLine;
        return pair[0].printed;
    }

    int currentRow(const ReportDataSet* set, int slot) const {
        const int row = m_current.at(slot);
        if (row != CurrentRows::kNone) return row;
        return set->rows.isEmpty() ? -1 : 0;   // before the first row: the first row
    }
    int currentRow(const ReportDataSet* set) { return currentRow(set, m_current.slotOf(set)); }
    void setCurrent(const ReportDataSet* set, int row) { m_current.set(m_current.slotOf(set), row); }
    void clearCurrent(const ReportDataSet* set) { m_current.clear(m_current.slotOf(set)); }

    bool isInnermost(BandType t) {
        if (m_innermost < 0) {
            m_innermost = int(BandType::MasterData);
            if (band(BandType::DetailData)) m_innermost = int(BandType::DetailData);
            if (band(BandType::SubDetailData)) m_innermost = int(BandType::SubDetailData);
        }
        return int(t) == m_innermost;
    }

    // The spreadsheet rows: the field texts of the innermost data band from left to right,
    // headed by the column titles above them (a text of a header band whose middle lies over
    // the field), else by the column names.
    void tableHeader() {
        const ReportBand* data = nullptr;
        for (BandType t : {BandType::SubDetailData, BandType::DetailData, BandType::MasterData})
            if (!data) data = band(t);
        if (!data) return;
        // Each row of its data set prints about once.
        if (const ReportDataSet* set = m_data.find(data->dataset)) m_doc.tableRows.reserve(set->rows.rowCount());
        QList<int> fields;
        for (int i = 0; i < data->elements.size(); ++i)
            if (data->elements[i].kind == ReportElement::Kind::Field) fields.append(i);
        std::stable_sort(fields.begin(), fields.end(),
                         [&](int a, int b) { return data->elements[a].x < data->elements[b].x; });
        QList<const ReportBand*> headers;
        for (BandType t : {BandType::SubDetailHeader, BandType::DetailHeader, BandType::MasterHeader,
                           BandType::GroupHeader, BandType::PageHeader})
            if (const ReportBand* h = band(t)) headers.append(h);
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
            m_tableOrder.append(i);
        }
        m_doc.tableRows.placeColumns(m_tableOrder);
    }

    // The row's texts are those of its items from `firstItem` on, but where a text was broken
    // into lines: that one is kept whole (`whole`, by element; null for the others).
    void recordRow(int firstItem, const QVarLengthArray<QString, 32>& whole) {
        m_doc.tableRows.appendPlaced(int(m_doc.pages.size() - 1), firstItem);
        for (qsizetype c = 0; c < m_tableOrder.size(); ++c) {
            const int i = m_tableOrder[c];
            if (i < whole.size() && !whole[i].isNull()) m_doc.tableRows.setWhole(c, whole[i]);
        }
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

    bool isTotalLine(const ReportBand& b, const Resolved& field, int row) const {
        return b.totalValues.contains(Fmt::cell(field.set->rows.value(row, field.column)).trimmed());
    }

    void accumulate(const ReportDataSet* set, int row) {
        auto it = m_sumsBySet.constFind(set);
        if (it == m_sumsBySet.constEnd()) return;
        for (const ReportElement* e : it.value()) {
            double d = 0;
            if (toNumber(set->rows.value(row, m_fields.constFind(e)->column), &d)) m_sums[e] += d;
        }
    }

    // The detail rows of a master row. A master row asks for them several times over (what its
    // band keeps with it, its heading, its lines): the last answer of each band is kept.
    const QList<int>* childRows(const ReportBand& child, const ReportDataSet* masterSet, int masterRow) {
        ChildLink& link = m_links[size_t(&child - m_t.bands.constData())];
        if (link.master == masterSet && link.masterRow == masterRow) return link.rows;
        if (!link.resolved || link.master != masterSet) {
            link.resolved = true;
            link.set = m_data.find(child.dataset);
            link.keyColumn = link.set && link.set->master == masterSet->name ? masterSet->fieldIndex(link.set->masterKey) : -2;
            link.group = -1;
        }
        link.master = masterSet;
        link.masterRow = masterRow;
        link.rows = link.keyColumn == -2 ? nullptr
                                         : &link.set->rowsFor(masterSet->rows, masterRow, link.keyColumn, &link.group);
        return link.rows;
    }
    struct ChildLink {
        bool resolved = false;
        const ReportDataSet* set = nullptr;
        int keyColumn = -1;   // of the master data set; -2: the band's data set is not its detail
        const ReportDataSet* master = nullptr;
        int masterRow = -1;
        const QList<int>* rows = nullptr;
        int group = -1;   // of the detail rows found last
    };
    std::vector<ChildLink> m_links;   // by band of the template

    // What must follow the band of a row on its page: the heading of its detail rows with
    // the first of them (and so on down), or the footer of an empty list; `tail` is what
    // follows the footer of the row's list when the row is the last of its own list (the
    // footers and totals further out). The row is current.
    double rowLead(BandType dataType, const ReportDataSet* set, int row, double tail = 0) {
        const BandType childType = dataType == BandType::MasterData   ? BandType::DetailData
                                   : dataType == BandType::DetailData ? BandType::SubDetailData
                                                                      : dataType;
        const ReportBand* child = childType == dataType ? nullptr : band(childType);
        if (!child) return 0;
        const bool sub = childType == BandType::SubDetailData;
        const ReportBand* header = band(sub ? BandType::SubDetailHeader : BandType::DetailHeader);
        const ReportBand* footer = band(sub ? BandType::SubDetailFooter : BandType::DetailFooter);
        const QList<int>* rows = childRows(*child, set, row);
        if (!rows) return 0;
        double lead = header ? measure(*header) : 0;
        if (rows->isEmpty()) return lead + (footer ? measure(*footer) : 0) + tail;
        const ReportDataSet* childSet = m_data.find(child->dataset);
        const int slot = m_current.slotOf(childSet);
        const int before = m_current.at(slot);
        m_current.set(slot, rows->first());
        // The first line keeps what it keeps when it is placed: the totals after it too
        // when it is the only one.
        const double after = rows->size() == 1 ? (footer ? measure(*footer) : 0) + tail : 0;
        lead += measure(*child) + lineKeep(childType, childSet, rows->first(), after);
        m_current.set(slot, before);
        return lead;
    }

    // What a line of `dataType` keeps with it: the lead of its own detail rows, or when it
    // has none, `after` (what follows it as the last of its list).
    double lineKeep(BandType dataType, const ReportDataSet* set, int row, double after) {
        const BandType childType = dataType == BandType::MasterData   ? BandType::DetailData
                                   : dataType == BandType::DetailData ? BandType::SubDetailData
                                                                      : dataType;
        const ReportBand* child = childType == dataType ? nullptr : band(childType);
        if (!child) return after;
        return rowLead(dataType, set, row, after);
    }

    void runMaster(const ReportBand& master) {
        const ReportDataSet* set = m_data.find(master.dataset);
        if (!set->master.isEmpty() && m_data.find(set->master))
            fail(master.sourceLine, QStringLiteral("数据集“%1”是明细数据集，不能放在主项数据区域").arg(master.dataset));
        const ReportBand* groupHeader = m_groupKey.set ? band(BandType::GroupHeader) : nullptr;
        const ReportBand* groupFooter = groupHeader ? band(BandType::GroupFooter) : nullptr;
        const ReportBand* masterHeader = band(BandType::MasterHeader);
        const ReportBand* masterFooter = band(BandType::MasterFooter);
        const ReportBand* summary = band(BandType::Summary);
        const bool hasDetails = band(BandType::DetailData) != nullptr;
        const bool severalColumns = m_t.page.columns > 1;
        const QList<int>& rows = set->rowsFor(QVariant());
        const qsizetype n = rows.size();
        auto keyOf = [&](qsizetype i) {
            const int keyRow = m_groupKey.set == set ? rows[i] : currentRow(m_groupKey.set);
            return keyRow < 0 ? QString() : Fmt::cell(m_groupKey.set->rows.value(keyRow, m_groupKey.column));
        };
        // Whether row i ends its group, and what follows it then: the group footer and, after
        // the last row, the master footer and the summary, as they print (`below`: the
        // summary under all columns of a page with several).
        auto endsGroupAt = [&](qsizetype i) {
            return groupHeader && (i + 1 == n || keyOf(i + 1) != keyOf(i));
        };
        auto tailOf = [&](qsizetype i, bool endsGroup, double* below) {
            double tail = 0;
            *below = 0;
            if (endsGroup && groupFooter) tail += measure(*groupFooter);
            if (i + 1 == n) {
                if (masterFooter) tail += measure(*masterFooter);
                if (summary) (severalColumns ? *below : tail) += measure(*summary);
            }
            return tail;
        };
        // A heading keeps with the first row under it, as that row keeps with what follows it.
        auto firstChunk = [&](qsizetype i, bool withGroupHeader, bool endsGroup, double* below) {
            setCurrent(set, rows[i]);
            double h = withGroupHeader && groupHeader ? measure(*groupHeader) : 0;
            const double tail = tailOf(i, endsGroup, below);
            h += measure(master) + lineKeep(BandType::MasterData, set, rows[i], tail);
            return h;
        };
        if (masterHeader) {
            double below = 0;
            const double keep = n > 0 ? firstChunk(0, true, endsGroupAt(0), &below) : 0;
            emitBand(*masterHeader, true, keep, below);
            clearCurrent(set);
            m_masterHeaderOpen = true;
        }
        QString key = groupHeader && n > 0 ? keyOf(0) : QString(), previousKey;
        for (qsizetype i = 0; i < n; ++i) {
            const int r = rows[i];
            const bool last = i + 1 == n;
            const QString nextKey = groupHeader && !last ? keyOf(i + 1) : QString();
            const bool startsGroup = groupHeader && (i == 0 || key != previousKey);
            const bool endsGroup = groupHeader && (last || nextKey != key);
            if (startsGroup) {
                if (i > 0 && groupFooter) {
                    setCurrent(set, rows[i - 1]);
                    emitBand(*groupFooter, true);
                }
                if (master.newPage && i > 0) newPage();
                double below = 0;
                const double keep = firstChunk(i, false, endsGroup, &below);
                emitBand(*groupHeader, true, keep, below);
                m_groupOpen = true;
            } else if (master.newPage && i > 0) {
                newPage();
            }
            setCurrent(set, r);
            // The last line of a group or of the report keeps with the totals after it.
            double below = 0;
            const double tail = endsGroup || last ? tailOf(i, endsGroup, &below) : 0;
            emitBand(master, true, lineKeep(BandType::MasterData, set, r, tail), hasDetails ? 0 : below);
            accumulate(set, r);
            if (hasDetails) {
                m_masterRowOpen = true;
                details(BandType::DetailData, set, r, tail, below);
                m_masterRowOpen = false;
            }
            previousKey = key;
            key = nextKey;
            if (endsGroup) m_groupOpen = false;
        }
        m_groupOpen = false;
        if (n > 0 && groupFooter) emitBand(*groupFooter, true);
        m_masterHeaderOpen = false;
        if (masterFooter) emitBand(*masterFooter, true);
    }

    void details(BandType dataType, const ReportDataSet* masterSet, int masterRow, double tail, double below) {
        const ReportBand* data = band(dataType);
        if (!data) return;
        const ReportDataSet* set = m_data.find(data->dataset);
        if (set->master != masterSet->name)
            fail(data->sourceLine, QStringLiteral("数据集“%1”不是“%2”的明细").arg(data->dataset, masterSet->name));
        const bool sub = dataType == BandType::SubDetailData;
        const ReportBand* header = band(sub ? BandType::SubDetailHeader : BandType::DetailHeader);
        const ReportBand* footer = band(sub ? BandType::SubDetailFooter : BandType::DetailFooter);
        const QList<int>& rows = *childRows(*data, masterSet, masterRow);
        bool& open = sub ? m_subOpen : m_detailOpen;
        // What follows the last line: the footer as it prints with the rows (a long note
        // makes it taller) and the totals further out.
        auto afterLast = [&] { return (footer ? measure(*footer) : 0) + tail; };
        if (header) {
            double keep = 0;
            if (rows.isEmpty()) {
                keep = afterLast();
            } else {
                setCurrent(set, rows.first());
                keep = measure(*data) + lineKeep(dataType, set, rows.first(), rows.size() == 1 ? afterLast() : 0);
                clearCurrent(set);
            }
            emitBand(*header, true, keep, rows.size() <= 1 ? below : 0);
        }
        open = true;
        const auto totals = m_totals.constFind(data);
        const Resolved* total = totals == m_totals.constEnd() ? nullptr : &totals.value();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const int r = rows[i];
            const bool last = i + 1 == rows.size();
            double after = last ? afterLast() : 0;
            // A line keeps the total lines right after it with it (and what follows the
            // last of them), so that no total opens a page alone.
            if (total && !sub && !band(BandType::SubDetailData)) {
                qsizetype j = i + 1;
                for (; j < rows.size() && isTotalLine(*data, *total, rows[j]); ++j) {
                    setCurrent(set, rows[j]);
                    after += measure(*data);
                }
                if (j > i + 1 && j == rows.size()) after += afterLast();
            }
            setCurrent(set, r);
            emitBand(*data, true, lineKeep(dataType, set, r, after), last ? below : 0);
            accumulate(set, r);
            if (!sub && band(BandType::SubDetailData)) details(BandType::SubDetailData, set, r, after, last ? below : 0);
        }
        open = false;
        if (footer) emitBand(*footer, true, tail, below);
        clearCurrent(set);
    }

    const ReportTemplate& m_t;
    std::array<const ReportBand*, size_t(BandType::PageFooter) + 1> m_bands{};
    const ReportData& m_data;
    const ReportContext& m_ctx;
    ReportDocument m_doc;
    QHash<const ReportElement*, Resolved> m_fields;
    QHash<const ReportDataSet*, QList<const ReportElement*>> m_sumsBySet;
    QHash<const ReportElement*, double> m_sums;
    CurrentRows m_current;
    Resolved m_groupKey;
    QHash<const ReportBand*, Resolved> m_totals;   // the total lines' field of a data band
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
    QList<int> m_tableOrder;   // the innermost data band's field elements from left to right
    const QString m_noText;
    QString m_formatted;       // a value that is no text, as valueText() printed it last
    std::vector<std::vector<Plan>> m_plans;   // by band and element of the template
    // Headings open at the current place: repeated on a page or column that carries on.
    bool m_masterHeaderOpen = false, m_groupOpen = false, m_masterRowOpen = false, m_detailOpen = false,
         m_subOpen = false;
    // A single line may stand a little taller than its box: the glyphs stay inside it.
    static constexpr double kHeightSlack = 0.3;
};

}  // namespace

namespace {

// The width a text needs on one line of its box (millimetres, with the box's padding).
double oneLineWidth(const QString& text, const ReportFont& font) {
    double w = 0;
    for (QStringView l : QStringView(text).split(QLatin1Char('\n'))) w = std::max(w, ReportText::width(l, font));
    return w * 1.03 + 2 * ReportText::kTextPad + 0.1;
}

// How deep a band lies among the lists: master 0, detail 1, sub-detail 2, the page's bands -1.
int levelOf(BandType t) {
    switch (t) {
    case BandType::MasterHeader:
    case BandType::MasterData:
    case BandType::MasterFooter: return 0;
    case BandType::DetailHeader:
    case BandType::DetailData:
    case BandType::DetailFooter: return 1;
    case BandType::SubDetailHeader:
    case BandType::SubDetailData:
    case BandType::SubDetailFooter: return 2;
    default: return -1;
    }
}

// Widens the boxes of each row of a band marked fitColumns whose texts would wrap, by what
// the boxes of the same row can spare (the width beyond their widest text and their heading),
// and moves the boxes right of them and the headings and totals over and under them along.
void FitColumns(ReportTemplate& t, const ReportData& data) {
    for (ReportBand& b : t.bands) {
        if (!b.fitColumns || !ReportTemplates::isDataBand(b.type)) continue;
        // The boxes of each row: same top and height, side by side.
        QMap<std::pair<double, double>, QList<int>> rows;
        for (int i = 0; i < b.elements.size(); ++i) {
            const ReportElement& e = b.elements[i];
            if (e.kind == ReportElement::Kind::Line || e.kind == ReportElement::Kind::Rect || e.w <= 0) continue;
            rows[{std::round(e.y * 10), std::round(e.h * 10)}].append(i);
        }
        for (QList<int>& row : rows) {
            std::sort(row.begin(), row.end(), [&](int a, int c) { return b.elements[a].x < b.elements[c].x; });
            bool apart = row.size() > 1;
            for (int k = 1; k < row.size(); ++k)
                apart &= b.elements[row[k]].x >= b.elements[row[k - 1]].x + b.elements[row[k - 1]].w - 0.01;
            if (!apart) continue;
            const qsizetype n = row.size();
            QVarLengthArray<double, 16> need(n), floor(n);
            QList<QList<ReportElement*>> along(n);   // headings and totals of the same box in other bands
            for (qsizetype k = 0; k < n; ++k) {
                const ReportElement& e = b.elements[row[k]];
                const ReportFont font = ResolvedFont(e, t.font);
                double widest = 0;
                bool fixed = e.kind == ReportElement::Kind::Sum || e.kind == ReportElement::Kind::System;
                if (e.kind == ReportElement::Kind::Text) widest = oneLineWidth(e.text, font);
                if (e.kind == ReportElement::Kind::Field) {
                    const qsizetype dot = e.field.indexOf(QLatin1Char('.'));
                    const ReportDataSet* set = data.find(e.field.left(dot));
                    const int column = set ? set->fieldIndex(e.field.mid(dot + 1)) : -1;
                    if (column < 0) {
                        fixed = true;
                    } else {
                        QSet<QString> seen;
                        for (int r = 0; r < set->rows.rowCount(); ++r) {
                            const QString text = FormatReportValue(set->rows.value(r, column), e.format);
                            if (text.isEmpty() || seen.contains(text)) continue;
                            seen.insert(text);
                            // A figure asks for no more than its box: it prints in smaller type.
                            const double w = oneLineWidth(text, font);
                            widest = std::max(widest, ReportText::isFigure(text) ? std::min(w, e.w) : w);
                        }
                    }
                }
                double heading = 0;
                for (ReportBand& other : t.bands) {
                    // Headings and totals of the band's own level or further out: not those of
                    // lists further in, nor other rows.
                    if (ReportTemplates::isDataBand(other.type) || levelOf(other.type) > levelOf(b.type)) continue;
                    for (ReportElement& o : other.elements)
                        if (o.kind != ReportElement::Kind::Line && std::abs(o.x - e.x) < 0.05 && std::abs(o.w - e.w) < 0.05) {
                            along[k].append(&o);
                            if (o.kind == ReportElement::Kind::Text) {
                                // A heading of four characters or more may take two lines.
                                const QString title = o.text.trimmed();
                                const qsizetype keep = title.size() <= 3 ? title.size() : (title.size() + 1) / 2;
                                heading = std::max(heading, oneLineWidth(title.left(keep), ResolvedFont(o, t.font)));
                            }
                            if (o.kind != ReportElement::Kind::Text) fixed = true;
                        }
                }
                need[k] = std::max(widest, heading);
                floor[k] = fixed ? e.w : std::min(e.w, need[k]);
            }
            double room = 0, want = 0;
            for (qsizetype k = 0; k < n; ++k) {
                const double w = b.elements[row[k]].w;
                room += w - floor[k];
                want += std::max(0.0, need[k] - w);
            }
            if (room <= 0.01 || want <= 0.01) continue;
            const double give = std::min(room, want);
            // The boxes that wrap share their width and what is given in proportion to the width
            // they need, so that they wrap into about as many lines; none narrower than designed.
            QVarLengthArray<double, 16> widths(n);
            QVarLengthArray<bool, 16> taking(n);
            double pool = give, needed = 0;
            for (qsizetype k = 0; k < n; ++k) {
                const double w = b.elements[row[k]].w;
                taking[k] = need[k] > w;
                widths[k] = taking[k] ? w : w - (w - floor[k]) * give / room;
                if (taking[k]) {
                    pool += w;
                    needed += need[k];
                }
            }
            for (bool again = true; again;) {
                again = false;
                for (qsizetype k = 0; k < n; ++k)
                    if (taking[k] && need[k] * pool / needed < b.elements[row[k]].w) {
                        taking[k] = false;   // keeps its width
                        pool -= b.elements[row[k]].w;
                        needed -= need[k];
                        again = true;
                    }
            }
            for (qsizetype k = 0; k < n; ++k)
                if (taking[k]) widths[k] = std::min(need[k], need[k] * pool / needed);
            double shift = 0;
            for (qsizetype k = 0; k < n; ++k) {
                ReportElement& e = b.elements[row[k]];
                const double w = e.w;
                const double nw = widths[k];
                const double x = e.x + shift;
                for (ReportElement* o : along[k]) {
                    o->x = x;
                    o->w = nw;
                }
                e.x = x;
                e.w = nw;
                shift += nw - w;
            }
        }
    }
}

}  // namespace

ReportDocument LayoutReport(const ReportTemplate& tpl, const ReportData& data, const ReportContext& ctx) {
    for (const ReportBand& b : tpl.bands)
        if (b.fitColumns) {
            ReportTemplate fitted = tpl;
            FitColumns(fitted, data);
            return Layouter(fitted, data, ctx).run();
        }
    return Layouter(tpl, data, ctx).run();
}

PageItem PageItemFor(const ReportElement& e, QPointF origin, const ReportFont& base) {
    PageItem it;
    FillPageItem(it, e, origin, ResolvedFont(e, base));
    return it;
}

namespace {

ReportFont ResolvedFont(const ReportElement& e, const ReportFont& base) {
    ReportFont font = e.font;
    if (font.family.isEmpty()) font.family = base.family;
    if (font.size <= 0) font.size = base.size;
    return font;
}

void FillPageItem(PageItem& it, const ReportElement& e, QPointF origin, PageFont font) {
    it.kind = e.kind == ReportElement::Kind::Line   ? PageItem::Kind::Line
              : e.kind == ReportElement::Kind::Rect ? PageItem::Kind::Rect
                                                    : PageItem::Kind::Text;
    it.rect = QRectF(origin.x() + e.x, origin.y() + e.y, e.w, e.h);
    it.font = font;
    it.align = e.align;
    it.wrap = e.wrap;
    it.borderLeft = e.borderLeft;
    it.borderTop = e.borderTop;
    it.borderRight = e.borderRight;
    it.borderBottom = e.borderBottom;
    it.lineWidth = e.lineWidth;
}

}  // namespace

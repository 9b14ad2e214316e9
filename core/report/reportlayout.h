#pragma once
#include "core/report/reportdata.h"
#include "core/report/reporttemplate.h"

#include <QDate>
#include <QMap>
#include <QRectF>

#include <iterator>

// The page model: a prepared report laid out into pages of positioned texts, lines and
// boxes (millimetres from the top-left corner of the paper). Painting, printing, the
// preview and the exports all work from this model.

// The font of a page item: each font is kept once for the whole program and the items
// refer to it by number, so that the hundreds of thousands of items of a long report hold
// no copy of it. Reads as the ReportFont it stands for.
class PageFont {
public:
    PageFont() = default;   // ReportFont{}
    PageFont(const ReportFont& f) : m_id(idOf(f)) {}
    PageFont& operator=(const ReportFont& f) {
        m_id = idOf(f);
        return *this;
    }
    operator const ReportFont&() const { return fontOf(m_id); }
    const ReportFont& get() const { return fontOf(m_id); }
    // Equal numbers: equal fonts, and the other way round.
    quint32 id() const { return m_id; }

private:
    quint32 m_id = 0;
    static quint32 idOf(const ReportFont& f);
    static const ReportFont& fontOf(quint32 id);
};

struct PageItem {
    enum class Kind : quint8 { Text, Line, Rect };
    QRectF rect;            // a line runs from rect.topLeft() to rect.bottomRight()
    QString text;
    double lineWidth = 0.2;
    PageFont font;          // resolved: family and size always set
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    Kind kind = Kind::Text;
    bool wrap = false;
    bool borderLeft = false, borderTop = false, borderRight = false, borderBottom = false;
};
// Moved as plain bytes when a page's item list grows.
Q_DECLARE_TYPEINFO(PageItem, Q_RELOCATABLE_TYPE);

struct ReportPage {
    double width = 210, height = 297;
    QList<PageItem> items;
    QStringList texts() const;   // the texts of the page, in the order they were placed
};

// The printed rows of the innermost data band (the spreadsheet export): each row the texts of
// its field elements from left to right. Reads as a list of rows. A laid-out report keeps no
// copy of the texts: it keeps where each row stands among the items of its pages, and apart
// only the whole text of a field that prints broken into lines. Rows may also be given outright.
class ReportTableRows {
public:
    ReportTableRows() = default;
    ReportTableRows(const QList<QStringList>& rows) : m_given(rows) {}

    qsizetype size() const { return m_placed.isEmpty() ? m_given.size() : m_placed.size(); }
    bool isEmpty() const { return size() == 0; }
    qsizetype columnCount(qsizetype row) const;
    // The text of a column of a row; empty beyond the row's columns.
    QString cell(qsizetype row, qsizetype column) const;
    QStringList at(qsizetype row) const;
    QStringList operator[](qsizetype row) const { return at(row); }
    void append(const QStringList& row);
    void removeLast();

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = QStringList;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = QStringList;
        const_iterator(const ReportTableRows* rows, qsizetype at) : m_rows(rows), m_at(at) {}
        QStringList operator*() const { return m_rows->at(m_at); }
        const_iterator& operator++() {
            ++m_at;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return m_at == o.m_at; }
        bool operator!=(const const_iterator& o) const { return m_at != o.m_at; }

    private:
        const ReportTableRows* m_rows;
        qsizetype m_at;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // What the layout records: column c of a placed row is the item `firstItem + items[c]` of
    // its page; the pages are handed over when they are complete.
    void placeColumns(const QList<int>& items) { m_items = items; }
    void reserve(qsizetype rows) { m_placed.reserve(rows); }
    void appendPlaced(int page, int firstItem) { m_placed.append({page, firstItem}); }
    // The whole text of a column of the row placed last, where its item holds it broken into lines.
    void setWhole(qsizetype column, const QString& text) { m_whole.insert({m_placed.size() - 1, column}, text); }
    void setPages(const QList<ReportPage>& pages) { m_pages = pages; }

private:
    struct Placed {
        int page, firstItem;
    };
    void takeOverPlaced();   // the placed rows as given rows
    QList<QStringList> m_given;
    QList<Placed> m_placed;
    QList<int> m_items;
    QMap<std::pair<qsizetype, qsizetype>, QString> m_whole;
    QList<ReportPage> m_pages;   // shared with the document's pages
};

struct ReportDocument {
    QString title;
    ReportPageSetup page;
    QList<ReportPage> pages;
    // The printed rows of the innermost data band: the texts of its field elements from
    // left to right, headed by the column titles printed above them (the spreadsheet export).
    QStringList tableHeader;
    ReportTableRows tableRows;

    int pageCount() const { return int(pages.size()); }
    // First page at or after `fromPage` with a text containing `text`; -1 when none.
    int findText(const QString& text, int fromPage = 0) const;
    QString allText() const;     // every text of every page, one per line (tests, search)
};

// The values a template can print besides its data.
struct ReportContext {
    QString gsmc, gsdh, gsdz;   // the report header of the settings
    QString companyName;
    QDate printDate;
    // The caller hands these in: the print buttons take them from Reports::context().
};

// Lays out a template over its data. A field naming a column that the data set does not
// have throws ReportError with the template's file and line.
ReportDocument LayoutReport(const ReportTemplate& tpl, const ReportData& data, const ReportContext& ctx);

// Formats one value for print: "0.00", "#,##0.00", "0", "0.##" for numbers (a text that
// is not a number prints as it is, an empty text prints nothing), date patterns such as
// "yyyy-MM-dd"; an empty format prints the value as the grid shows it.
QString FormatReportValue(const QVariant& value, const QString& format);

// How texts fit their boxes. A text box keeps kTextPad millimetres free at its left and
// right; the layout breaks every text into the lines that fit that width (at blanks and
// between Chinese characters, a word or number only when it is wider than the box) and
// lets the box grow to hold them, so that the painter never has to cut a text.
namespace ReportText {
inline constexpr double kTextPad = 0.8;
// Width of one line (millimetres) in the font as printed.
double width(QStringView line, const ReportFont& font);
// Height of one printed line (millimetres).
double lineHeight(const ReportFont& font);
// The lines of `text` in a box `boxWidth` millimetres wide ("\n" in the text starts a line).
// The last line never holds one character alone. `balanced` (centred texts, titles): lines
// of about equal width, broken between words.
QStringList lines(const QString& text, const ReportFont& font, double boxWidth, bool balanced = false);
// Whether `text` is one line in a box `boxWidth` millimetres wide, known without measuring
// it (short enough for any characters, no "\n"); false says nothing.
bool surelyOneLine(QStringView text, const ReportFont& font, double boxWidth);
// Whether `text`, without "\n", is one line in a box `boxWidth` millimetres wide, measured as
// lines() measures it first: true when lines() gives it back whole as its one line.
bool isOneLine(QStringView text, const ReportFont& font, double boxWidth);
// A figure, date, document number or phone number ("98,765,432,109.98", "2026-07-25 13:00:00",
// "0931-88886666-8012", "甘A12345", "冀A·D12345挂"): kept whole on one line, in smaller type if
// need be.
bool isFigure(QStringView text);
// The largest type size, at most the font's, at which `text` fits one line of the box; not
// below kMinFigureSize points.
inline constexpr double kMinFigureSize = 6;
double fittedSize(const QString& text, const ReportFont& font, double boxWidth);
// Whether a text needs shaping to print as it reads: letters that join or combine (Arabic,
// Uyghur, the Indic scripts, Thai, Tibetan, Mongolian, ...) or a right-to-left script. Such
// a text is measured, broken (the toolkit's line-breaking rules, between words) and drawn
// shaped, each line in its own direction; Chinese and Latin texts are measured and drawn
// glyph by glyph.
bool needsShaping(QStringView text);
// Whether the text of a page item shows whole in its box: every line within the width, the
// lines within the height.
bool fits(const PageItem& item);
}  // namespace ReportText

// The page item of an element placed with its band at `origin` (mm); the text is left
// empty for the caller. Font family and size missing on the element come from `base`.
PageItem PageItemFor(const ReportElement& e, QPointF origin, const ReportFont& base);

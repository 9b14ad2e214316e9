// Texts in their boxes: the printed width of a line in a report font (the font's own design
// metrics, so the preview, the PDF and the printer agree), line breaking (between words and
// Chinese characters, with the rules for marks that may not start or end a line), and the
// fitting of figures to one line. The layout (reportlayout.cpp) asks these for every text box.
#include "core/report/reportlayout.h"

#include <QFont>
#include <QMutex>
#include <QRawFont>
#include <QTextLayout>
#include <QVarLengthArray>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace ReportText {

namespace {

// Advances of one face of a font, in ems, read once per character from the font file as
// the printer lays it out (design metrics, no hinting).
struct Face {
    QRawFont raw;
    double ascentDescent = 1.45;   // line height in ems
    QHash<char16_t, float> advances;
    // Letters, digits and marks of the first 256 code points, looked up in a table: a report
    // measures them most (numbers, dates, document numbers); negative until read.
    float latin1[256];

    Face() { std::fill(std::begin(latin1), std::end(latin1), -1.0f); }

    float advance(char16_t c) {
        if (c < 256) {
            float& em = latin1[c];
            if (em < 0) em = read(c);
            return em;
        }
        auto it = advances.constFind(c);
        if (it != advances.constEnd()) return it.value();
        const float em = read(c);
        advances.insert(c, em);
        return em;
    }

    float read(char16_t c) const {
        float em = 1.0f;   // what the font has no glyph for is drawn from another font: reckon a full em
        if (raw.isValid()) {
            const QList<quint32> glyphs = raw.glyphIndexesForString(QString(QChar(c)));
            if (glyphs.size() == 1 && glyphs[0] != 0) {
                const QList<QPointF> a = raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
                if (!a.isEmpty() && raw.pixelSize() > 0) em = float(a[0].x() / raw.pixelSize());
            }
        }
        return em;
    }
};

Face& lookUpFace(const ReportFont& f);

Face& faceOf(const ReportFont& f) {
    // The face asked for last: a report asks for the same few again and again.
    thread_local struct {
        QString family;
        bool bold = false, italic = false;
        Face* face = nullptr;
    } last;
    if (last.face && last.bold == f.bold && last.italic == f.italic && last.family == f.family) return *last.face;
    Face& face = lookUpFace(f);
    last.family = f.family;
    last.bold = f.bold;
    last.italic = f.italic;
    last.face = &face;
    return face;
}

Face& lookUpFace(const ReportFont& f) {
    thread_local QHash<QString, Face*> faces;
    const QString key = f.family + (f.bold ? QStringLiteral("|b") : QStringLiteral("|")) + (f.italic ? QStringLiteral("i") : QString());
    auto it = faces.constFind(key);
    if (it != faces.constEnd()) return *it.value();
    auto* face = new Face;   // kept for the life of the thread: a handful of faces
    QFont font(f.family);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::PreferNoShaping));
    font.setPixelSize(100);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    face->raw = QRawFont::fromFont(font);
    if (face->raw.isValid() && face->raw.pixelSize() > 0) {
        const double h = (face->raw.ascent() + face->raw.descent() + std::max(0.0, face->raw.leading())) / face->raw.pixelSize();
        if (h > 0.5 && h < 3) face->ascentDescent = h;
    }
    faces.insert(key, face);
    return *face;
}

double emMm(const ReportFont& f) { return (f.size > 0 ? f.size : 10) * 25.4 / 72.0; }

// Reckoned a little wider than the font says: a preview at a small zoom rounds advances up.
constexpr double kSlack = 1.03;

bool shapedCharacter(char16_t c) {
    return (c >= 0x0590 && c < 0x1E00) || (c >= 0x200E && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || (c >= 0xA800 && c < 0xAC00) || (c >= 0xFB1D && c < 0xFE00) ||
           (c >= 0xFE70 && c < 0xFF00);
}

// Texts that need shaping are measured and broken by the text layout of the toolkit, in the
// report font at 100 pixels to the em and its design metrics; letters the font lacks come
// from the fonts the system has for their script, as when they are drawn.
QFont shapingFont(const ReportFont& f) {
    QFont font(f.family);
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setPixelSize(100);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return font;
}

// Lays `text` out at `limit` ems a line (no limit: one line), in the direction of its
// first letter; calls `line` with each line's start, length and width in ems.
template <typename Line>
void shapedLayout(const QString& text, const ReportFont& f, double limit, Line&& line) {
    QTextLayout layout(text, shapingFont(f));
    QTextOption o;
    o.setUseDesignMetrics(true);
    o.setWrapMode(limit > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    o.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(o);
    layout.beginLayout();
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        l.setLineWidth(limit > 0 ? limit * 100 : 1e9);
        line(l.textStart(), l.textLength(), l.naturalTextWidth() / 100);
    }
    layout.endLayout();
}

double shapedWidth(QStringView text, const ReportFont& f) {
    double w = 0;
    shapedLayout(text.toString(), f, 0, [&](int, int, double width) { w = std::max(w, width); });
    return w;
}

bool isWide(char16_t c) { return c >= 0x2E80; }
bool isHan(char16_t c) { return (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF); }
bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == 0x3000; }
// Marks that never begin a line, and those that never end one.
bool noLineStart(char16_t c) {
    static const QString s = QStringLiteral("，。、；：！？）》」』】〕,.;:!?)]}%");
    return s.contains(QChar(c));
}
bool noLineEnd(char16_t c) {
    static const QString s = QStringLiteral("（《「『【〔([{");
    return s.contains(QChar(c));
}

// Full-width marks that may end a line half outside its box: their glyph fills the left half.
bool hangs(char16_t c) {
    static const QString s = QStringLiteral("：，。、；");
    return s.contains(QChar(c));
}

// Where a word of a Chinese text ends (the dictionary of the text library): a title
// breaks between words. wordEnds[i] is true when a word ends before p[i].
QVarLengthArray<bool, 128> wordEnds(QStringView p) {
    QVarLengthArray<bool, 128> out(p.size() + 1);
    std::fill(out.begin(), out.end(), false);
    thread_local std::unique_ptr<icu::BreakIterator> words;
    UErrorCode status = U_ZERO_ERROR;
    if (!words) words.reset(icu::BreakIterator::createWordInstance(icu::Locale("zh"), status));
    if (!words || U_FAILURE(status)) {
        std::fill(out.begin(), out.end(), true);
        return out;
    }
    const icu::UnicodeString text(false, reinterpret_cast<const UChar*>(p.utf16()), int32_t(p.size()));
    words->setText(text);
    for (int32_t b = words->first(); b != icu::BreakIterator::DONE; b = words->next())
        if (b >= 0 && b <= p.size()) out[b] = true;
    return out;
}

// Breaks one paragraph into the lines that fit `avail` ems. `balanced` (a centred text such
// as a title): lines of about equal width, broken between words where the words allow it.
// Advance of a code unit in ems; the second half of a surrogate pair counts nothing.
float unitAdvance(Face& face, char16_t c) {
    return QChar::isLowSurrogate(c) ? 0.0f : QChar::isHighSurrogate(c) ? 1.0f : face.advance(c);
}

// Whether the whole paragraph `p` fits `avail` ems: its width, less half of a mark that may
// hang at its end. `total` is the width of the whole paragraph.
bool wholeFits(QStringView p, double total, float lastAdvance, double avail) {
    return (total - (hangs(p[p.size() - 1].unicode()) ? lastAdvance / 2 : 0)) * kSlack <= avail || p.size() <= 1;
}

void breakParagraph(QStringView p, Face& face, double avail, QStringList& out, bool balanced) {
    const qsizetype n = p.size();
    QVarLengthArray<float, 128> adv(n);   // of each code unit
    double total = 0;
    for (qsizetype i = 0; i < n; ++i) {
        adv[i] = unitAdvance(face, p[i].unicode());
        total += adv[i];
    }
    if (wholeFits(p, total, adv[n - 1], avail)) {
        out.append(p.toString());
        return;
    }
    auto canBreakBefore = [&](qsizetype i) {
        const char16_t prev = p[i - 1].unicode(), cur = p[i].unicode();
        if (QChar::isLowSurrogate(cur)) return false;
        if (isSpace(prev)) return !isSpace(cur);
        if (noLineStart(cur) || noLineEnd(prev)) return false;
        // A figure keeps its unit ("430元", "88号"), a word the bracket after it ("赵六(430元)").
        if (isWide(cur) && prev < 0x80 && QChar::isLetterOrNumber(prev)) return false;
        if (noLineEnd(cur)) return false;
        // A two-character name or word between marks, figures or blanks (",李四(300元)") stays whole.
        if (isHan(prev) && isHan(cur) && (i < 2 || !isHan(p[i - 2].unicode())) && (i + 1 >= n || !isHan(p[i + 1].unicode())))
            return false;
        return isWide(prev) || isWide(cur);
    };
    auto skipSpaces = [&](qsizetype i) {
        while (i < n && isSpace(p[i].unicode())) ++i;
        return i;
    };
    // Whether p[from, to) fits on a line `limit` ems wide (blanks at its end count nothing,
    // a mark that may hang half of its width).
    auto runFits = [&](qsizetype from, qsizetype to, double limit) {
        while (to > from && isSpace(p[to - 1].unicode())) --to;
        double w = 0;
        for (qsizetype k = from; k < to; ++k) w += adv[k];
        if (to > from && hangs(p[to - 1].unicode())) w -= adv[to - 1] / 2;
        return w * kSlack <= limit;
    };
    // Breaks after a blank or a mark that ends a phrase are taken first, as long as the line
    // stays at least half full; else a break between Chinese characters.
    auto strongBreak = [&](qsizetype i) {
        static const QString marks = QStringLiteral("，,、；;。！!？?）)】》」』");
        const char16_t prev = p[i - 1].unicode();
        return isSpace(prev) || marks.contains(QChar(prev));
    };
    QVarLengthArray<qsizetype, 8> starts;   // where each line starts
    qsizetype start = 0;
    while (start < n) {
        starts.append(start);
        // The longest run from `start` that fits, then back to its last break opportunity.
        double w = 0;
        qsizetype i = start, lastBreak = -1, lastStrong = -1;
        double strongWidth = 0;
        for (; i < n; ++i) {
            if (i > start && canBreakBefore(i)) {
                lastBreak = i;
                if (strongBreak(i)) {
                    lastStrong = i;
                    strongWidth = w;
                }
            }
            const double ink = hangs(p[i].unicode()) ? adv[i] / 2 : adv[i];
            if (i > start && !isSpace(p[i].unicode()) && (w + ink) * kSlack > avail) break;
            w += adv[i];
        }
        if (i >= n) break;
        qsizetype cut = lastStrong > start && strongWidth * kSlack >= avail / 2 ? lastStrong
                        : lastBreak > start                                    ? lastBreak
                                                                               : i;
        if (QChar::isLowSurrogate(p[cut].unicode())) --cut;
        if (cut <= start) cut = start + 1;
        start = skipSpaces(cut);
    }
    if (balanced && starts.size() > 1) {
        // The narrowest width at which the words still go into as many lines.
        const QVarLengthArray<bool, 128> ends = wordEnds(p);
        auto byWords = [&](double limit, QVarLengthArray<qsizetype, 8>* into) {
            into->clear();
            qsizetype from = 0;
            while (from < n) {
                into->append(from);
                if (into->size() > starts.size()) return false;
                qsizetype best = -1;
                for (qsizetype k = from + 1; k < n; ++k) {
                    if (!runFits(from, k, limit)) break;
                    if (ends[k] && canBreakBefore(k)) best = k;
                }
                if (runFits(from, n, limit)) break;
                if (best < 0) return false;
                from = skipSpaces(best);
            }
            return true;
        };
        QVarLengthArray<qsizetype, 8> found, tried;
        if (byWords(avail, &found)) {
            double lo = total * kSlack / double(starts.size()) * 0.8, hi = avail;
            for (int step = 0; step < 24 && hi - lo > 0.01; ++step) {
                const double mid = (lo + hi) / 2;
                if (byWords(mid, &tried)) {
                    hi = mid;
                    found = tried;
                } else {
                    lo = mid;
                }
            }
            starts = found;
        }
    }
    // One character never stands alone on the last line: the line before gives it company.
    if (starts.size() > 1) {
        const qsizetype last = starts.last(), before = starts[starts.size() - 2];
        qsizetype end = n;
        while (end > last && isSpace(p[end - 1].unicode())) --end;
        const qsizetype units = end - last;
        const bool lone = units == 1 || (units == 2 && QChar::isHighSurrogate(p[last].unicode()));
        if (lone)
            for (qsizetype k = last - 1; k > before + 1; --k)
                if (canBreakBefore(k) && !isSpace(p[k].unicode())) {
                    if (runFits(k, n, avail)) starts.last() = k;
                    break;
                }
    }
    for (qsizetype l = 0; l < starts.size(); ++l) {
        const qsizetype from = starts[l];
        qsizetype to = l + 1 < starts.size() ? starts[l + 1] : n;
        while (to > from && isSpace(p[to - 1].unicode())) --to;
        out.append(p.mid(from, to - from).toString());
    }
}

// Breaks a paragraph that needs shaping where the toolkit's line-breaking rules allow (between
// words; inside one only when it is wider than the box), measured shaped. The lines come in
// reading order.
void breakShaped(QStringView p, const ReportFont& font, double avail, QStringList& out) {
    const QString text = p.toString();
    if (shapedWidth(p, font) * kSlack <= avail) {
        out.append(text);
        return;
    }
    shapedLayout(text, font, std::max(0.5, avail / kSlack), [&](int start, int length, double) {
        QStringView l = QStringView(text).mid(start, length);
        while (!l.isEmpty() && l.back().isSpace()) l.chop(1);
        while (!l.isEmpty() && l.front().isSpace()) l = l.mid(1);
        if (!l.isEmpty()) out.append(l.toString());
    });
}

}  // namespace

bool needsShaping(QStringView text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x0590 && shapedCharacter(c.unicode())) return true;
    return false;
}

double width(QStringView line, const ReportFont& font) {
    if (needsShaping(line)) return shapedWidth(line, font) * emMm(font);
    Face& face = faceOf(font);
    double em = 0;
    for (const QChar c : line)
        em += QChar::isLowSurrogate(c.unicode()) ? 0.0 : QChar::isHighSurrogate(c.unicode()) ? 1.0 : face.advance(c.unicode());
    return em * emMm(font);
}

double lineHeight(const ReportFont& font) { return faceOf(font).ascentDescent * emMm(font); }

bool isFigure(QStringView text) {
    if (text.isEmpty() || text.size() > 40) return false;
    bool digit = false;
    int blanks = 0;
    const auto oneCharacter = [](char16_t c) { return c >= 0x80 && !QChar::isSurrogate(c); };
    // A plate: a province before it, a middle dot inside, one character after ("冀A·D12345挂").
    const bool plate = oneCharacter(text[0].unicode());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') digit = true;
        else if (c == u' ') ++blanks;
        else if (c > 0x20 && c < 0x7F) continue;
        else if (i == 0 && oneCharacter(c)) continue;   // one mark or character before it ("甘A12345")
        else if (plate && (c == u'\u00B7' || c == u'\u30FB')) continue;
        else if (!(plate && i == text.size() - 1 && i > 1 && oneCharacter(c))) return false;
    }
    return digit && blanks <= 2;
}

double fittedSize(const QString& text, const ReportFont& font, double boxWidth) {
    const double designed = font.size > 0 ? font.size : 10;
    const double avail = boxWidth - 2 * kTextPad;
    const double w = width(text, font) * kSlack;
    if (avail <= 0 || w <= 0) return designed;
    ReportFont f = font;
    f.size = std::min(designed, std::floor(designed * avail / w * 10) / 10);
    while (f.size > kMinFigureSize && lines(text, f, boxWidth).size() > 1) f.size -= 0.1;
    return std::max(kMinFigureSize, f.size);
}

namespace {

// Whether a text of one paragraph is one line in a box `avail` ems wide without measuring it.
bool oneLineUnmeasured(QStringView text, double avail) {
    // A box narrower than a character holds no text flow.
    if (avail < 1.0) return true;
    // Short texts fit whatever their characters: no glyph of the report fonts is wider than 1.1 em.
    return text.size() * 1.1 * kSlack <= avail;
}

double availEms(const ReportFont& font, double boxWidth) {
    return std::max(0.0, boxWidth - 2 * kTextPad) / emMm(font);
}

}  // namespace

bool surelyOneLine(QStringView text, const ReportFont& font, double boxWidth) {
    if (!oneLineUnmeasured(text, availEms(font, boxWidth))) return false;
    for (const QChar c : text)   // short: looked at here rather than searched for
        if (c == u'\n') return false;
    return true;
}

bool isOneLine(QStringView text, const ReportFont& font, double boxWidth) {
    const double avail = availEms(font, boxWidth);
    if (text.isEmpty() || oneLineUnmeasured(text, avail)) return true;
    Face& face = faceOf(font);
    double total = 0;
    float last = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x0590 && shapedCharacter(u)) return shapedWidth(text, font) * kSlack <= avail;
        last = unitAdvance(face, u);
        total += last;
    }
    return wholeFits(text, total, last, avail);
}

QStringList lines(const QString& text, const ReportFont& font, double boxWidth, bool balanced) {
    QStringList out;
    const double avail = availEms(font, boxWidth);   // in ems
    const bool multi = text.contains(QLatin1Char('\n'));
    if (!multi && oneLineUnmeasured(text, avail)) {
        out.append(text);
        return out;
    }
    Face& face = faceOf(font);
    auto paragraph = [&](QStringView p) {
        if (needsShaping(p)) breakShaped(p, font, avail, out);
        else breakParagraph(p, face, avail, out, balanced);
    };
    if (!multi) {
        paragraph(text);
        return out;
    }
    for (QStringView p : QStringView(text).split(QLatin1Char('\n'))) {
        if (p.endsWith(QLatin1Char('\r'))) p.chop(1);
        if (p.isEmpty()) out.append(QString());
        else paragraph(p);
    }
    return out;
}

bool fits(const PageItem& item) {
    if (item.kind != PageItem::Kind::Text || item.text.isEmpty()) return true;
    const QStringList ls = item.text.split(QLatin1Char('\n'));
    const double avail = item.rect.width() - 2 * kTextPad;
    for (const QString& l : ls) {
        double w = width(l, item.font);
        if (!l.isEmpty() && hangs(l.back().unicode())) w -= width(l.right(1), item.font) / 2;
        if (w > avail + 1e-6) return false;
    }
    return ls.size() * lineHeight(item.font) <= item.rect.height() + (ls.size() == 1 ? 0.3 : 0.05);
}

}  // namespace ReportText

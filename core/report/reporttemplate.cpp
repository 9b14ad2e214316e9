/*
 * Reads report templates from JSON, checks them, writes them back and decides which file a named
 * report comes from. loadNamed() picks the source with sourceOf(), and load() hands its bytes to
 * parse(), where a Parser builds the template or throws a ReportError naming file and line. Saving
 * runs the other way: toJson() makes the text, and save() parses it again before anything is
 * written. A user's own file in the report folder takes precedence over the template built into
 * the program, unless it is an unchanged copy of a shipped version.
 */
#include "core/report/reporttemplate.h"

#include "core/apppaths.h"
#include "core/report/reportdata.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMultiHash>
#include <QSaveFile>

#include <cmath>

namespace {

struct BandName {
    BandType type;
    const char* name;
    const char* caption;
};

// Used in both directions, for reading and for writing. A band type without a row here is refused
// by the parser and written with an empty name.
const BandName kBandNames[] = {
    {BandType::ReportTitle, "reportTitle", "报表标题"},
    {BandType::PageHeader, "pageHeader", "页眉"},
    {BandType::MasterHeader, "masterHeader", "主项头"},
    {BandType::MasterData, "masterData", "主项数据"},
    {BandType::MasterFooter, "masterFooter", "主项脚"},
    {BandType::DetailHeader, "detailHeader", "明细头"},
    {BandType::DetailData, "detailData", "明细数据"},
    {BandType::DetailFooter, "detailFooter", "明细脚"},
    {BandType::SubDetailHeader, "subDetailHeader", "子明细头"},
    {BandType::SubDetailData, "subDetailData", "子明细数据"},
    {BandType::SubDetailFooter, "subDetailFooter", "子明细脚"},
    {BandType::GroupHeader, "groupHeader", "分组头"},
    {BandType::GroupFooter, "groupFooter", "分组脚"},
    {BandType::ColumnFooter, "columnFooter", "栏脚"},
    {BandType::Summary, "summary", "报表合计"},
    {BandType::PageFooter, "pageFooter", "页脚"},
};

// The order must be that of ReportElement::Kind: readElement() turns the index into the enum value
// and toJson() indexes the table by it. "sum" at index 3 has to be the enum value 3.
const char* const kKinds[] = {"text", "field", "system", "sum", "line", "rect"};
const char* const kSystemValues[] = {"page", "pages", "pageOfPages", "date", "s_gsmc", "s_gsdh", "s_gsdz", "CompanyName"};
// Each name also needs its size in ReportPageSetup::paperWidth() and its id in the renderer's
// pageSizeId(); both treat a name they don't know as A4.
const char* const kPapers[] = {"A3", "A4", "A5", "B5", "Letter"};

// Line numbers of the keys of a JSON text, in document order, so that a band or an element
// (arrays keep their order) can be told apart in messages.
struct KeyLines {
    QList<int> type;   // "type" keys: bands
    QList<int> kind;   // "kind" keys: elements
};

// QJsonDocument keeps no positions, so the raw text is scanned once for them. A string counts as a
// key when a colon follows it: in {"kind": "type"} the first word is recorded and the second is
// not. The scan doesn't validate anything; run() leaves that to the JSON reader.
KeyLines scanKeyLines(const QByteArray& json) {
    KeyLines out;
    int line = 1;
    const int n = int(json.size());
    for (int i = 0; i < n; ++i) {
        const char c = json[i];
        if (c == '\n') ++line;
        if (c != '"') continue;
        const int start = i + 1;
        int j = start;
        while (j < n && json[j] != '"') {
            // A backslash takes the next character with it, so that \" does not end the string.
            if (json[j] == '\\') ++j;
            else if (json[j] == '\n') ++line;
            ++j;
        }
        const QByteArray word = json.mid(start, j - start);
        // Only k looks ahead. The loop goes on from the closing quote, so line breaks between a
        // key and its colon are counted once, by the loop itself.
        int k = j + 1;
        while (k < n && (json[k] == ' ' || json[k] == '\t' || json[k] == '\r' || json[k] == '\n')) ++k;
        if (k < n && json[k] == ':') {
            if (word == "type") out.type.append(line);
            else if (word == "kind") out.kind.append(line);
        }
        i = j;
    }
    return out;
}

int lineOfOffset(const QByteArray& json, int offset) {
    return int(json.left(offset).count('\n')) + 1;
}

// What the JSON reader found wrong, in the clerk's words.
QString jsonErrorText(QJsonParseError::ParseError e) {
    switch (e) {
    case QJsonParseError::UnterminatedObject: return QStringLiteral("对象没有结束，缺少“}”");
    case QJsonParseError::MissingNameSeparator: return QStringLiteral("名称后缺少“:”");
    case QJsonParseError::UnterminatedArray: return QStringLiteral("数组没有结束，缺少“]”");
    case QJsonParseError::MissingValueSeparator: return QStringLiteral("值之间缺少“,”");
    case QJsonParseError::IllegalValue: return QStringLiteral("无效的值");
    case QJsonParseError::TerminationByNumber: return QStringLiteral("数字后文件意外结束");
    case QJsonParseError::IllegalNumber: return QStringLiteral("无效的数字");
    case QJsonParseError::IllegalEscapeSequence: return QStringLiteral("无效的转义字符");
    case QJsonParseError::IllegalUTF8String: return QStringLiteral("文字不是有效的 UTF-8 编码");
    case QJsonParseError::UnterminatedString: return QStringLiteral("文字没有结束，缺少引号");
    case QJsonParseError::MissingObject: return QStringLiteral("应是一个对象");
    case QJsonParseError::DeepNesting: return QStringLiteral("嵌套层次太深");
    case QJsonParseError::DocumentTooLarge: return QStringLiteral("文件太大");
    case QJsonParseError::GarbageAtEnd: return QStringLiteral("结尾有多余的内容");
    default: return QStringLiteral("无法解析");
    }
}

// Bounds of a template. Nothing larger than the page can print, and no page shows more than
// this many elements; beyond them a template would only keep the preview busy for minutes.
constexpr int kMaxElements = 10000;
// Millimetres in one point, about 0.353.
constexpr double kPointMm = 25.4 / 72;

// Bands that every page carries, and bands repeated at the top of a page that carries on.
bool onEveryPage(BandType t) {
    return t == BandType::PageHeader || t == BandType::PageFooter || t == BandType::ColumnFooter;
}
// checkHeights() adds up the heights of these bands as if they all stood at the top of one page,
// which is the worst case. Master and detail rows are included along with the headings; sub-detail
// rows are not.
bool repeatedOnNewPage(BandType t) {
    return t == BandType::MasterHeader || t == BandType::GroupHeader || t == BandType::MasterData ||
           t == BandType::DetailHeader || t == BandType::DetailData || t == BandType::SubDetailHeader;
}

// A number for messages, with up to 6 significant digits and no trailing zeros: 12.5 gives "12.5",
// 297.0 gives "297".
QString mm(double v) { return QString::number(v, 'g', 6); }

// Reads one template and is used once, since its counters run on through the document. Bands and
// elements must be read in document order, because the nth one read takes the nth line number
// found by scanKeyLines().
class Parser {
public:
    Parser(const QByteArray& json, const QString& path) : m_json(json), m_path(path), m_keys(scanKeyLines(json)) {}

    ReportTemplate run() {
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(m_json, &err);
        if (err.error != QJsonParseError::NoError)
            fail(lineOfOffset(m_json, err.offset), QStringLiteral("格式错误（%1）").arg(jsonErrorText(err.error)));
        if (!doc.isObject()) fail(1, QStringLiteral("模板应是一个 JSON 对象"));
        const QJsonObject root = doc.object();
        ReportTemplate t;
        t.path = m_path;
        t.title = root.value(QStringLiteral("title")).toString();
        // The page comes first: it sets m_pageSide and m_usableHeight, which start at 0 and
        // against which the fonts, bands and elements are checked. Without a "page" object the
        // defaults apply: A4, upright, one column.
        readPage(root.value(QStringLiteral("page")).toObject(), &t.page);
        if (root.contains(QStringLiteral("font"))) readFont(root.value(QStringLiteral("font")).toObject(), &t.font, 1);
        // The template's font must be complete, because elements may leave out family or size and
        // take them from here.
        if (t.font.family.isEmpty()) t.font.family = QStringLiteral("Noto Sans CJK SC");
        if (t.font.size <= 0) t.font.size = 10;
        const QJsonArray bands = root.value(QStringLiteral("bands")).toArray();
        for (const QJsonValue& b : bands) t.bands.append(readBand(b.toObject()));
        // Runs last, since it needs the heights of all bands together.
        checkHeights(t);
        return t;
    }

private:
    [[noreturn]] void fail(int line, const QString& what) const {
        throw ReportError(QStringLiteral("报表模板 %1 第 %2 行：%3").arg(QDir::toNativeSeparators(m_path)).arg(line).arg(what));
    }

    // A missing key gives the default, but a key of another type is an error: "12" in quotes or
    // null is refused rather than read as 0.
    double number(const QJsonObject& o, const char* key, double def, int line) const {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) return def;
        if (!v.isDouble()) fail(line, QStringLiteral("%1 应是数字").arg(QLatin1String(key)));
        return v.toDouble();
    }

    // The bands must fit the page: each with the bands every page carries, and the headings a
    // page that carries on repeats, so that every page makes progress.
    void checkHeights(const ReportTemplate& t) const {
        const double usable = t.page.paperHeight() - t.page.marginTop - t.page.marginBottom;
        double fixed = 0, repeated = 0;
        for (const ReportBand& b : t.bands) {
            if (onEveryPage(b.type)) fixed += b.height;
            if (repeatedOnNewPage(b.type)) repeated += b.height;
        }
        for (const ReportBand& b : t.bands) {
            // `fixed` already holds the height of a band that every page carries, so it isn't
            // added twice. With A4 and margins of 10 mm above and below, 277 mm are usable; next
            // to a header of 20 and a footer of 10, a data band of 250 needs 280 and is refused.
            const double need = b.height + (onEveryPage(b.type) ? 0 : fixed);
            if (need > usable || (onEveryPage(b.type) && fixed > usable))
                fail(b.sourceLine, QStringLiteral("%1区域高 %2 毫米，加上每页都有的页眉页脚超出页面可用高度 %3 毫米")
                                       .arg(ReportTemplates::bandCaption(b.type), mm(b.height), mm(usable)));
        }
        if (fixed + repeated > usable)
            fail(1, QStringLiteral("页眉、页脚和换页时重复的标题区域共高 %1 毫米，超出页面可用高度 %2 毫米")
                        .arg(mm(fixed + repeated), mm(usable)));
    }

    // A size or position no larger than the page (in millimetres).
    void withinPage(double v, const char* key, int line) const {
        // The absolute value admits negative positions up to the page size. Written as a negated
        // comparison so that NaN, which compares false with everything, fails as well.
        if (!(std::abs(v) <= m_pageSide))
            fail(line, QStringLiteral("%1 为 %2 毫米，超出页面大小").arg(QLatin1String(key), mm(v)));
    }

    void readPage(const QJsonObject& o, ReportPageSetup* p) {
        p->paper = o.value(QStringLiteral("paper")).toString(QStringLiteral("A4"));
        bool known = false;
        for (const char* name : kPapers) known = known || p->paper == QLatin1String(name);
        if (!known) fail(1, QStringLiteral("未知的纸张“%1”").arg(p->paper));
        p->landscape = o.value(QStringLiteral("orientation")).toString() == QStringLiteral("landscape");
        const QJsonArray m = o.value(QStringLiteral("margins")).toArray();
        // Left, top, right, bottom. With any other number of entries the margins that
        // ReportPageSetup starts with stay in force.
        if (m.size() == 4) {
            p->marginLeft = m[0].toDouble();
            p->marginTop = m[1].toDouble();
            p->marginRight = m[2].toDouble();
            p->marginBottom = m[3].toDouble();
        }
        // Zero, a negative count or a value that isn't a whole number gives one column.
        p->columns = std::max(1, o.value(QStringLiteral("columns")).toInt(1));
        p->columnGap = o.value(QStringLiteral("columnGap")).toDouble(6);
        if (p->marginLeft < 0 || p->marginTop < 0 || p->marginRight < 0 || p->marginBottom < 0)
            fail(1, QStringLiteral("页边距不能为负数"));
        // More than 10 mm must remain in both directions. The limits computed below are therefore
        // positive, and the column check has a width to divide.
        if (p->contentWidth() <= 10 || p->paperHeight() - p->marginTop - p->marginBottom <= 10)
            fail(1, QStringLiteral("页边距太大"));
        m_pageSide = std::max(p->paperWidth(), p->paperHeight());
        m_usableHeight = p->paperHeight() - p->marginTop - p->marginBottom;
        if (!(p->columnGap >= 0 && p->columnGap <= p->contentWidth()))
            fail(1, QStringLiteral("栏间距 %1 毫米超出页面").arg(mm(p->columnGap)));
        // Each column needs at least 1 mm. For a content width of 190 mm and gaps of 6, 3 columns
        // get (190 - 12) / 3 = 59.3 mm each, while 30 columns would get (190 - 174) / 30 = 0.53
        // and are refused.
        if ((p->contentWidth() - (p->columns - 1) * p->columnGap) / p->columns < 1)
            fail(1, QStringLiteral("分栏太多（%1 栏），页面放不下").arg(p->columns));
    }

    // An empty family or a size of 0 means "not set": run() fills it in for the template's own
    // font, and an element leaves it to the base font. Needs m_usableHeight from readPage(); with
    // 277 mm usable, the largest size is about 785 points.
    void readFont(const QJsonObject& o, ReportFont* f, int line) const {
        f->family = o.value(QStringLiteral("family")).toString();
        f->size = number(o, "size", 0, line);
        if (!(f->size * kPointMm <= m_usableHeight))
            fail(line, QStringLiteral("字号 %1 磅超出页面可用高度").arg(mm(f->size)));
        f->bold = o.value(QStringLiteral("bold")).toBool();
        f->italic = o.value(QStringLiteral("italic")).toBool();
    }

    ReportBand readBand(const QJsonObject& o) {
        // The line of this band's "type" key, or 1 when the scan found fewer keys. A band without
        // a type doesn't shift the numbers of later ones, since it is refused right below.
        const int line = m_keys.type.value(m_band++, 1);
        ReportBand b;
        b.sourceLine = line;
        const QString type = o.value(QStringLiteral("type")).toString();
        if (!ReportTemplates::bandTypeFromName(type, &b.type)) fail(line, QStringLiteral("未知的区域类型“%1”").arg(type));
        b.height = number(o, "height", 8, line);
        if (b.height <= 0) fail(line, QStringLiteral("区域高度必须大于 0"));
        if (!(b.height <= m_usableHeight))
            fail(line, QStringLiteral("%1区域高 %2 毫米，超出页面可用高度 %3 毫米")
                           .arg(ReportTemplates::bandCaption(b.type), mm(b.height), mm(m_usableHeight)));
        b.dataset = o.value(QStringLiteral("dataset")).toString();
        b.groupField = o.value(QStringLiteral("groupField")).toString();
        b.newPage = o.value(QStringLiteral("newPage")).toBool();
        b.fitColumns = o.value(QStringLiteral("fitColumns")).toBool();
        b.totalField = o.value(QStringLiteral("totalField")).toString();
        for (const QJsonValue& v : o.value(QStringLiteral("totalValues")).toArray()) b.totalValues.append(v.toString());
        // Field names are written with their data set in front, as "dataset.field". The total
        // field is optional, so its form is checked when one is given.
        if (!b.totalField.isEmpty() && !b.totalField.contains(QLatin1Char('.')))
            fail(line, QStringLiteral("合计行字段需要写成“数据集.字段”"));
        if (ReportTemplates::isDataBand(b.type)) {
            if (b.dataset.isEmpty()) fail(line, QStringLiteral("数据区域没有指定数据集"));
            if (!ReportDataSets::isKnown(b.dataset)) fail(line, QStringLiteral("未知的数据集“%1”").arg(b.dataset));
        }
        if (b.type == BandType::GroupHeader) {
            if (!b.groupField.contains(QLatin1Char('.'))) fail(line, QStringLiteral("分组头需要分组字段（数据集.字段）"));
        }
        const QJsonArray elements = o.value(QStringLiteral("elements")).toArray();
        // Counted over the whole template, not per band, and before the elements are read, so that
        // an oversized template is refused without building this band's elements.
        m_elementCount += elements.size();
        if (m_elementCount > kMaxElements)
            fail(line, QStringLiteral("元素太多（超过 %1 个），一页显示不下").arg(kMaxElements));
        for (const QJsonValue& e : elements) b.elements.append(readElement(e.toObject()));
        return b;
    }

    ReportElement readElement(const QJsonObject& o) {
        const int line = m_keys.kind.value(m_element++, 1);
        ReportElement e;
        e.sourceLine = line;
        const QString kind = o.value(QStringLiteral("kind")).toString();
        int k = 0;
        // The index found is the enum value; running to the end of the table means the kind is
        // unknown.
        for (; k < int(std::size(kKinds)); ++k)
            if (kind == QLatin1String(kKinds[k])) break;
        if (k == int(std::size(kKinds))) fail(line, QStringLiteral("未知的元素类型“%1”").arg(kind));
        e.kind = ReportElement::Kind(k);
        // Missing positions are 0, and a missing size is 30 x 6 mm. The page limits below are
        // checked after the defaults are in place.
        e.x = number(o, "x", 0, line);
        e.y = number(o, "y", 0, line);
        e.w = number(o, "w", 30, line);
        e.h = number(o, "h", 6, line);
        e.text = o.value(QStringLiteral("text")).toString();
        e.field = o.value(QStringLiteral("field")).toString();
        e.system = o.value(QStringLiteral("system")).toString();
        e.format = o.value(QStringLiteral("format")).toString();
        e.wrap = o.value(QStringLiteral("wrap")).toBool();
        e.lineWidth = number(o, "lineWidth", 0.2, line);
        withinPage(e.x, "x", line);
        withinPage(e.y, "y", line);
        withinPage(e.w, "w", line);
        withinPage(e.h, "h", line);
        withinPage(e.lineWidth, "lineWidth", line);
        // An element without a font of its own keeps an unset one, which toJson() leaves out
        // again.
        if (o.contains(QStringLiteral("font"))) readFont(o.value(QStringLiteral("font")).toObject(), &e.font, line);
        const QString align = o.value(QStringLiteral("align")).toString(QStringLiteral("left"));
        Qt::Alignment h;
        if (align == QStringLiteral("left")) h = Qt::AlignLeft;
        else if (align == QStringLiteral("center")) h = Qt::AlignHCenter;
        else if (align == QStringLiteral("right")) h = Qt::AlignRight;
        else fail(line, QStringLiteral("未知的对齐方式“%1”").arg(align));
        // The file gives the horizontal alignment alone; vertically, text is centred.
        e.align = h | Qt::AlignVCenter;
        const QJsonValue borders = o.value(QStringLiteral("borders"));
        const QString bs = borders.toString();
        // Either "all" or a comma-separated list such as "left, bottom", with blanks around the
        // names allowed. A missing key reads as an empty string and gives no borders.
        if (bs == QStringLiteral("all")) e.setAllBorders(true);
        else {
            const QStringList parts = bs.split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (const QString& p : parts) {
                const QString s = p.trimmed();
                if (s == QStringLiteral("left")) e.borderLeft = true;
                else if (s == QStringLiteral("top")) e.borderTop = true;
                else if (s == QStringLiteral("right")) e.borderRight = true;
                else if (s == QStringLiteral("bottom")) e.borderBottom = true;
                else fail(line, QStringLiteral("未知的边框“%1”").arg(s));
            }
        }
        if (e.kind == ReportElement::Kind::Field || e.kind == ReportElement::Kind::Sum) {
            const int dot = e.field.indexOf(QLatin1Char('.'));
            // There must be text on both sides of the first dot: "ab", ".b" and "a." are refused.
            // The data set is checked here, the column not until LayoutReport() has the data.
            if (dot <= 0 || dot == e.field.size() - 1) fail(line, QStringLiteral("字段应写成“数据集.字段”：“%1”").arg(e.field));
            if (!ReportDataSets::isKnown(e.field.left(dot)))
                fail(line, QStringLiteral("未知的数据集“%1”").arg(e.field.left(dot)));
        }
        if (e.kind == ReportElement::Kind::System) {
            bool ok = false;
            for (const char* s : kSystemValues) ok = ok || e.system == QLatin1String(s);
            if (!ok) fail(line, QStringLiteral("未知的系统值“%1”").arg(e.system));
        }
        // Zero is allowed: a horizontal line has no height and a vertical one no width.
        if (e.w < 0 || e.h < 0) fail(line, QStringLiteral("宽度和高度不能为负数"));
        return e;
    }

    // A reference, so the bytes must outlive the parser. parse() keeps to this by creating and
    // running it in one expression.
    const QByteArray& m_json;
    QString m_path;
    KeyLines m_keys;
    // The next entries to take from m_keys.type and m_keys.kind. m_element runs on across bands,
    // because the line list covers the whole document.
    int m_band = 0;
    int m_element = 0;
    qsizetype m_elementCount = 0;
    double m_pageSide = 0;       // the longer side of the paper
    double m_usableHeight = 0;   // the paper's height inside the margins
};

// Unset values are left out, so that they read back as unset and still follow the template's font.
// An entirely unset font gives an empty object, by which toJson() knows to write none for an
// element.
QJsonObject fontJson(const ReportFont& f) {
    QJsonObject o;
    if (!f.family.isEmpty()) o.insert(QStringLiteral("family"), f.family);
    if (f.size > 0) o.insert(QStringLiteral("size"), f.size);
    if (f.bold) o.insert(QStringLiteral("bold"), true);
    if (f.italic) o.insert(QStringLiteral("italic"), true);
    return o;
}

}  // namespace

// sourceLine is left out on purpose: the same element read from two differently spaced files
// compares equal. A new property of an element has to be added here, or a change to it goes
// unnoticed in comparisons.
bool ReportElement::operator==(const ReportElement& o) const {
    return kind == o.kind && x == o.x && y == o.y && w == o.w && h == o.h && text == o.text && field == o.field &&
           system == o.system && format == o.format && font == o.font && align == o.align && wrap == o.wrap &&
           borderLeft == o.borderLeft && borderTop == o.borderTop && borderRight == o.borderRight &&
           borderBottom == o.borderBottom && lineWidth == o.lineWidth;
}

// The sizes are those of upright paper in millimetres, swapped for landscape. An unknown name
// counts as A4.
double ReportPageSetup::paperWidth() const {
    double w = 210, h = 297;
    if (paper == QStringLiteral("A3")) { w = 297; h = 420; }
    else if (paper == QStringLiteral("A5")) { w = 148; h = 210; }
    else if (paper == QStringLiteral("B5")) { w = 176; h = 250; }
    else if (paper == QStringLiteral("Letter")) { w = 215.9; h = 279.4; }
    return landscape ? h : w;
}

// The height is the width of the same paper turned round: A4 landscape is 297 wide, and turned
// upright it gives the height of 210.
double ReportPageSetup::paperHeight() const {
    ReportPageSetup other = *this;
    other.landscape = !landscape;
    return other.paperWidth();
}

// Each data set once, in the order in which the data bands first name it.
QStringList ReportTemplate::datasets() const {
    QStringList out;
    for (const ReportBand& b : bands)
        if (ReportTemplates::isDataBand(b.type) && !out.contains(b.dataset)) out.append(b.dataset);
    return out;
}

// The first band of this type, or null. The pointer leads into `bands` and holds until that list
// changes.
const ReportBand* ReportTemplate::band(BandType type) const {
    for (const ReportBand& b : bands)
        if (b.type == type) return &b;
    return nullptr;
}

namespace ReportTemplates {

QString folder() { return AppPaths::filePath(QStringLiteral("report")); }

QString pathOf(const QString& name) { return folder() + QLatin1Char('/') + name + QStringLiteral(".json"); }

// A path into the Qt resources, which are part of the program and can't be written to.
QString shippedPathOf(const QString& name) { return QStringLiteral(":/report/") + name + QStringLiteral(".json"); }

bool isShippedVersion(const QString& fileName, const QByteArray& bytes) {
    // Read once, on the first call. A multi-hash, because one file name can have a hash for each
    // version that was shipped. If the list can't be opened it stays empty, and every file then
    // counts as changed by the user.
    static const QMultiHash<QString, QByteArray> versions = [] {
        QMultiHash<QString, QByteArray> out;
        QFile f(QStringLiteral(":/report-versions.txt"));
        if (!f.open(QIODevice::ReadOnly)) return out;
        while (!f.atEnd()) {
            const QByteArray line = f.readLine().trimmed();
            if (line.isEmpty() || line.startsWith('#')) continue;
            // One entry a line: file name, blanks, SHA-256 in hex. The hash is lowered because
            // toHex() gives lower-case digits; lines with more or fewer than two parts are
            // skipped.
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() == 2) out.insert(QString::fromUtf8(parts[0]), parts[1].toLower());
        }
        return out;
    }();
    const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    return versions.contains(fileName, hash);
}

// Without a shipped template the own path is returned even when nothing is there, and load() then
// reports the missing file. With one, the own file counts only if its bytes differ from every
// listed version: an untouched copy of an older version gives way to the template now in the
// program.
QString sourceOf(const QString& name) {
    const QString own = pathOf(name);
    const QString shipped = shippedPathOf(name);
    if (!QFileInfo::exists(shipped)) return own;
    QFile f(own);
    if (!f.exists()) return shipped;
    // A file that cannot be read is the clerk's: load() names it rather than print another.
    if (!f.open(QIODevice::ReadOnly)) return own;
    return isShippedVersion(name + QStringLiteral(".json"), f.readAll()) ? shipped : own;
}

ReportTemplate loadNamed(const QString& name) {
    ReportTemplate t = load(sourceOf(name));
    // The path is the user's own even when the content came from the program, so that
    // saveDesigned() writes to the report folder and not into the resources. Errors raised while
    // loading name the file that was really read.
    t.path = pathOf(name);
    return t;
}

ReportTemplate load(const QString& path) {
    QFile f(path);
    if (!QFileInfo::exists(path))
        throw ReportError(QStringLiteral("报表模板文件不存在：%1").arg(QDir::toNativeSeparators(path)));
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("报表模板文件不能读取：%1（%2）").arg(QDir::toNativeSeparators(path), f.errorString()));
    return parse(f.readAll(), path);
}

ReportTemplate parse(const QByteArray& json, const QString& path) { return Parser(json, path).run(); }

// The counterpart of Parser. Values equal to the parser's defaults are mostly left out, so a
// default changed there must be changed here too, or saved templates read back differently.
// QJsonObject sorts its keys, so the order of the inserts does not show in the file.
QByteArray toJson(const ReportTemplate& t) {
    QJsonObject root;
    if (!t.title.isEmpty()) root.insert(QStringLiteral("title"), t.title);
    QJsonObject page;
    page.insert(QStringLiteral("paper"), t.page.paper);
    page.insert(QStringLiteral("orientation"), t.page.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    page.insert(QStringLiteral("margins"), QJsonArray{t.page.marginLeft, t.page.marginTop, t.page.marginRight, t.page.marginBottom});
    if (t.page.columns > 1) {
        page.insert(QStringLiteral("columns"), t.page.columns);
        page.insert(QStringLiteral("columnGap"), t.page.columnGap);
    }
    root.insert(QStringLiteral("page"), page);
    root.insert(QStringLiteral("font"), fontJson(t.font));
    QJsonArray bands;
    for (const ReportBand& b : t.bands) {
        QJsonObject bo;
        bo.insert(QStringLiteral("type"), bandTypeName(b.type));
        bo.insert(QStringLiteral("height"), b.height);
        if (!b.dataset.isEmpty()) bo.insert(QStringLiteral("dataset"), b.dataset);
        if (!b.groupField.isEmpty()) bo.insert(QStringLiteral("groupField"), b.groupField);
        if (b.newPage) bo.insert(QStringLiteral("newPage"), true);
        if (b.fitColumns) bo.insert(QStringLiteral("fitColumns"), true);
        // The values mean nothing without their field, so both are written or neither.
        if (!b.totalField.isEmpty()) {
            bo.insert(QStringLiteral("totalField"), b.totalField);
            bo.insert(QStringLiteral("totalValues"), QJsonArray::fromStringList(b.totalValues));
        }
        QJsonArray elements;
        for (const ReportElement& e : b.elements) {
            QJsonObject eo;
            eo.insert(QStringLiteral("kind"), QLatin1String(kKinds[int(e.kind)]));
            eo.insert(QStringLiteral("x"), e.x);
            eo.insert(QStringLiteral("y"), e.y);
            eo.insert(QStringLiteral("w"), e.w);
            eo.insert(QStringLiteral("h"), e.h);
            if (!e.text.isEmpty()) eo.insert(QStringLiteral("text"), e.text);
            if (!e.field.isEmpty()) eo.insert(QStringLiteral("field"), e.field);
            if (!e.system.isEmpty()) eo.insert(QStringLiteral("system"), e.system);
            if (!e.format.isEmpty()) eo.insert(QStringLiteral("format"), e.format);
            const QJsonObject fo = fontJson(e.font);
            if (!fo.isEmpty()) eo.insert(QStringLiteral("font"), fo);
            // Left is what the parser assumes without the key, so it isn't written.
            if (e.align & Qt::AlignHCenter) eo.insert(QStringLiteral("align"), QStringLiteral("center"));
            else if (e.align & Qt::AlignRight) eo.insert(QStringLiteral("align"), QStringLiteral("right"));
            if (e.wrap) eo.insert(QStringLiteral("wrap"), true);
            if (e.borderLeft && e.borderTop && e.borderRight && e.borderBottom) eo.insert(QStringLiteral("borders"), QStringLiteral("all"));
            else if (e.hasBorder()) {
                QStringList s;
                if (e.borderLeft) s << QStringLiteral("left");
                if (e.borderTop) s << QStringLiteral("top");
                if (e.borderRight) s << QStringLiteral("right");
                if (e.borderBottom) s << QStringLiteral("bottom");
                eo.insert(QStringLiteral("borders"), s.join(QLatin1Char(',')));
            }
            // An exact comparison works because the parser's default is the same literal 0.2.
            if (e.lineWidth != 0.2) eo.insert(QStringLiteral("lineWidth"), e.lineWidth);
            elements.append(eo);
        }
        bo.insert(QStringLiteral("elements"), elements);
        bands.append(bo);
    }
    root.insert(QStringLiteral("bands"), bands);
    // Indented output puts each key on its own line, which is what makes the line numbers in error
    // messages useful.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

void save(const ReportTemplate& t, const QString& path) {
    // What the reader would refuse is not written: a template saved here must open again.
    const QByteArray json = toJson(t);
    // This comes before the folder or file is touched, so a refused template leaves the disk as it
    // was. Line numbers in the message refer to the text that would have been written.
    try {
        parse(json, path);
    } catch (const ReportError& e) {
        throw ReportError(QStringLiteral("报表模板不能保存：%1").arg(e.message()));
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failed write
    // keeps the previous template whole.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(json) < 0 || !f.commit())
        throw ReportError(QStringLiteral("报表模板不能保存：%1（%2）").arg(QDir::toNativeSeparators(path), f.errorString()));
}

// A design equal to the shipped template is not stored. The own file is removed instead, and
// sourceOf() then leads to the shipped one, so the report follows later versions of the program
// again.
void saveDesigned(const ReportTemplate& t) {
    const QFileInfo file(t.path);
    const QString name = file.completeBaseName();
    // This applies to files lying directly in the report folder. A template saved anywhere else is
    // an ordinary file and is written even when it equals a shipped one.
    const bool ownOfAReport = file.suffix() == QStringLiteral("json") && QDir(file.absolutePath()) == QDir(folder());
    if (ownOfAReport && QFileInfo::exists(shippedPathOf(name)) && load(shippedPathOf(name)) == t) {
        QFile own(t.path);
        // A file that doesn't exist is fine here, but one that can't be removed is an error, since
        // it would go on standing in for the shipped template.
        if (own.exists() && !own.remove())
            throw ReportError(QStringLiteral("报表模板不能保存：%1（%2）").arg(QDir::toNativeSeparators(t.path), own.errorString()));
        return;
    }
    save(t, t.path);
}

QString bandTypeName(BandType t) {
    for (const BandName& b : kBandNames)
        if (b.type == t) return QLatin1String(b.name);
    return {};
}

// `out` is written only on success. Names must match exactly, including upper and lower case.
bool bandTypeFromName(const QString& name, BandType* out) {
    for (const BandName& b : kBandNames)
        if (name == QLatin1String(b.name)) {
            *out = b.type;
            return true;
        }
    return false;
}

QString bandCaption(BandType t) {
    for (const BandName& b : kBandNames)
        if (b.type == t) return QString::fromUtf8(b.caption);
    return {};
}

// The bands that print rows of a data set. The parser demands a known data set for them, and
// ReportTemplate::datasets() collects its names from them.
bool isDataBand(BandType t) {
    return t == BandType::MasterData || t == BandType::DetailData || t == BandType::SubDetailData;
}

}  // namespace ReportTemplates

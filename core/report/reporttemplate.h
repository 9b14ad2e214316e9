#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

// A report template: page setup, bands from top to bottom and the elements on them.
// Stored as one JSON file per report (report/<name>.json in the program folder); all
// positions and sizes are in millimetres, relative to the band (x from the left margin,
// or from the left edge of the current column on a page with several columns).

// A template that cannot be read, names a data set or column that does not exist, or a
// report that cannot be produced. The message is ready to show.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

struct ReportFont {
    QString family;     // empty: the template's default font
    double size = 0;    // points; 0: the default size
    bool bold = false;
    bool italic = false;
    bool operator==(const ReportFont&) const = default;
};

enum class BandType {
    ReportTitle,      // once, at the top of the first page
    PageHeader,       // at the top of every page
    MasterHeader,     // before the master rows
    MasterData,       // once per master row
    MasterFooter,     // after the master rows
    DetailHeader,     // before the detail rows of one master row (repeated on a new page)
    DetailData,       // once per detail row of the current master row
    DetailFooter,     // after the detail rows of one master row
    SubDetailHeader,  // the same one level further down (order -> items)
    SubDetailData,
    SubDetailFooter,
    GroupHeader,      // when the value of `groupField` of the master rows changes
    GroupFooter,      // after the last master row of a group
    ColumnFooter,     // at the foot of every page, above the page footer
    Summary,          // once, after everything
    PageFooter,       // at the bottom of every page
};

struct ReportElement {
    enum class Kind { Text, Field, System, Sum, Line, Rect };
    Kind kind = Kind::Text;
    double x = 0, y = 0, w = 30, h = 6;
    QString text;       // Text: the static text
    QString field;      // Field and Sum: "dataset.column"
    QString system;     // System: page, pages, pageOfPages, date, s_gsmc, s_gsdh, s_gsdz, CompanyName
    QString format;     // "0.00", "#,##0.00", "0", "yyyy-MM-dd", ...; empty: as stored
    ReportFont font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool wrap = false;
    // Borders of text boxes: any of left, top, right, bottom; rectangles always have all four.
    bool borderLeft = false, borderTop = false, borderRight = false, borderBottom = false;
    double lineWidth = 0.2;   // millimetres, for borders, lines and rectangles
    int sourceLine = 0;       // line of the template file (for messages), 0 when built in code

    bool hasBorder() const { return borderLeft || borderTop || borderRight || borderBottom; }
    void setAllBorders(bool on) { borderLeft = borderTop = borderRight = borderBottom = on; }
    bool operator==(const ReportElement& o) const;
};

struct ReportBand {
    BandType type = BandType::MasterData;
    double height = 8;
    QString dataset;      // data bands: the data set whose rows the band prints
    QString groupField;   // group header: "dataset.column" whose change starts a new group
    bool newPage = false; // data bands: every row after the first starts a new page
    // Data bands: the rows whose `totalField` ("dataset.column") holds one of `totalValues`
    // are total lines (小计, 总计): a total line never opens a page without the line before it.
    QString totalField;
    QStringList totalValues;
    // Data bands: the boxes of a row of the band (and the headings over them) give the width
    // that wrapping texts need from the boxes that hold theirs with room to spare.
    bool fitColumns = false;
    QList<ReportElement> elements;
    int sourceLine = 0;
    bool operator==(const ReportBand& o) const {
        return type == o.type && height == o.height && dataset == o.dataset && groupField == o.groupField &&
               newPage == o.newPage && totalField == o.totalField && totalValues == o.totalValues &&
               fitColumns == o.fitColumns &&
               elements == o.elements;
    }
};

struct ReportPageSetup {
    QString paper = QStringLiteral("A4");   // A3, A4, A5, B5, Letter
    bool landscape = false;
    double marginLeft = 15, marginTop = 12, marginRight = 15, marginBottom = 12;
    int columns = 1;      // columns of the data bands on a page
    double columnGap = 6;
    bool operator==(const ReportPageSetup&) const = default;

    double paperWidth() const;    // millimetres, with the orientation applied
    double paperHeight() const;
    double contentWidth() const { return paperWidth() - marginLeft - marginRight; }
};

struct ReportTemplate {
    QString title;        // shown in the preview's title bar
    ReportPageSetup page;
    ReportFont font{QStringLiteral("Noto Sans CJK SC"), 10, false, false};
    QList<ReportBand> bands;
    QString path;         // the file it was read from, or is saved to
    bool operator==(const ReportTemplate& o) const {
        return title == o.title && page == o.page && font == o.font && bands == o.bands;
    }

    // The data sets the bands print, in band order.
    QStringList datasets() const;
    const ReportBand* band(BandType type) const;
};

namespace ReportTemplates {

// The program ships its templates inside the executable (":/report/<name>.json"). The folder
// <program folder>/report holds the clerk's own templates, saved by the report designer. A
// report prints from the clerk's template when there is one; a file there that is byte for
// byte a template some version of the program shipped (resources/report-versions.txt) was laid
// there by an earlier program and never edited: it gives way to the template this program
// ships.

// The folder of the clerk's templates: <program folder>/report.
QString folder();
// The clerk's template file of a report name ("sdg", "104", "st", "105", "sdgck2w_dz"),
// where the designer saves it.
QString pathOf(const QString& name);
// The template the program ships for a report name (a resource path; may not exist).
QString shippedPathOf(const QString& name);
// Whether `bytes` are a version of the template file `fileName` ("104.json") that the program
// shipped, this version or an earlier one.
bool isShippedVersion(const QString& fileName, const QByteArray& bytes);
// The file a report name prints from: pathOf(name) when the clerk has a template of their
// own there (or when the program ships none of the name), else shippedPathOf(name).
QString sourceOf(const QString& name);
// Reads the template of a report name from sourceOf(name); its path is pathOf(name), so
// that the designer saves it as the clerk's.
ReportTemplate loadNamed(const QString& name);

// Reads and checks a template file. A missing file, bad JSON or an unknown band type,
// element kind, alignment or data set throws ReportError naming the file and the line.
ReportTemplate load(const QString& path);
ReportTemplate parse(const QByteArray& json, const QString& path);
// Writes the template (pretty-printed JSON); throws ReportError when the file cannot be written.
void save(const ReportTemplate& t, const QString& path);
// Saves what the designer holds to t.path. A report's template saved as the program ships it
// leaves no file of the clerk's (one there is removed), so the report goes on following the
// program's template; throws ReportError when the file cannot be written or removed.
void saveDesigned(const ReportTemplate& t);
QByteArray toJson(const ReportTemplate& t);

QString bandTypeName(BandType t);
bool bandTypeFromName(const QString& name, BandType* out);
QString bandCaption(BandType t);   // Chinese caption shown in the designer
bool isDataBand(BandType t);

}  // namespace ReportTemplates

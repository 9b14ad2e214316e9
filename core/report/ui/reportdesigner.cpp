/*
 * Lets the user edit a report template on screen: a canvas draws the bands to scale and handles
 * mouse and drop input, and a window surrounds it with a data tree, a toolbar and a property form.
 * The window holds a working copy of the template, and the canvas edits that same copy through a
 * pointer. The canvas keeps the selection as a band index and an element index, -1 meaning none.
 * Its signals make the form reload, and form edits are written back to the copy, with a loading
 * flag that stops a reload from counting as an edit. Saving and previewing both take the working
 * copy.
 */
#include "core/report/ui/reportdesigner.h"

#include "core/ui/guard.h"
#include "core/ui/prompt.h"
#include "core/report/reportdata.h"
#include "core/report/ui/reportpreview.h"
#include "core/report/ui/reportrender.h"
#include "core/report/ui/reports.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDrag>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The data tree writes this format and the canvas accepts drags by it, so both sides must share
// the constant. The payload is UTF-8 text of the form set.column, which becomes an element's field
// unchanged.
const char* const kMime = "application/x-jyclgl-report-field";
// Indexed by the integer value of ReportElement::Kind, so the order must follow that enum. The
// list of add buttons in the designer's constructor relies on the same order.
const char* const kKindCaptions[] = {"文本", "字段", "系统值", "合计", "直线", "矩形"};
// These strings are stored in an element as they stand and also fill the combo box. A newly placed
// system element starts with "page", so that entry has to stay in the list for the form to show
// it.
const char* const kSystemValues[] = {"page", "pages", "pageOfPages", "date", "s_gsmc", "s_gsdh", "s_gsdz", "CompanyName"};

// Rounds to the nearest half millimetre by doubling, rounding and halving: 12.3 becomes 24.6, then
// 25, then 12.5, while 12.2 ends as 12.0.
double snap(double mm) { return std::round(mm * 2) / 2; }

// A tree of data sets and columns whose columns can be dragged onto the canvas.
class DataTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    // Builds the payload from the first item only, joining the parent's text and its own with a
    // dot. A top-level item has no parent and stands for a whole data set, so it yields null, and
    // the view then starts no drag. The caller takes ownership of the returned object.
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override {
        if (items.isEmpty() || !items.first()->parent()) return nullptr;
        auto* m = new QMimeData;
        m->setData(QLatin1String(kMime), (items.first()->parent()->text(0) + QLatin1Char('.') + items.first()->text(0)).toUtf8());
        return m;
    }
};

}  // namespace

// The template is borrowed, not copied: the canvas writes straight into it, so it must stay alive
// for as long as the canvas is used.
ReportDesignCanvas::ReportDesignCanvas(ReportTemplate* tpl, QWidget* parent) : QWidget(parent), m_tpl(tpl) {
    setObjectName(QStringLiteral("canvas"));
    setAcceptDrops(true);
    setMouseTracking(true);
    // Accepting focus on click matters for the property form: a line edit that loses focus to the
    // canvas emits editingFinished, so its text is applied to the old selection before the press
    // changes it.
    setFocusPolicy(Qt::StrongFocus);
    relayout();
}

// Must run after a band height changes, since the height of the widget is the sum of its bands.
// The scroll area works from the widget's own size, so a repaint alone would leave the scroll
// range stale.
void ReportDesignCanvas::relayout() {
    resize(sizeHint());
    update();
}

// Adds a 10 pixel margin on each side, and for each band its caption, its height rounded up to
// whole pixels and a 4 pixel gap. bandTop and bandAt use the same sums, so a change to the spacing
// has to be made in all three.
QSize ReportDesignCanvas::sizeHint() const {
    int h = 10;
    for (const ReportBand& b : m_tpl->bands) h += kCaption + int(std::ceil(b.height * kPxPerMm)) + 4;
    return QSize(int(m_tpl->page.paperWidth() * kPxPerMm) + 20, h + 10);
}

// Returns the y of the band's white body, just below its caption, by adding up the bands before
// it. For band 0 that is 10 + kCaption. Subtract kCaption to get the top of the caption strip.
int ReportDesignCanvas::bandTop(int band) const {
    int y = 10;
    for (int i = 0; i < band && i < m_tpl->bands.size(); ++i)
        y += kCaption + int(std::ceil(m_tpl->bands[i].height * kPxPerMm)) + 4;
    return y + kCaption;
}

// Converts millimetres to widget pixels. Element positions count from the left page margin and
// from the top of the band body, not from the paper edge. Both indexes must be valid, as they are
// not checked here.
QRect ReportDesignCanvas::elementRect(int band, int element) const {
    const ReportElement& e = m_tpl->bands[band].elements[element];
    const double left = 10 + m_tpl->page.marginLeft * kPxPerMm;
    QRectF r(left + e.x * kPxPerMm, bandTop(band) + e.y * kPxPerMm, e.w * kPxPerMm, e.h * kPxPerMm);
    if (r.height() < 4) r.setHeight(4);   // lines stay clickable
    if (r.width() < 4) r.setWidth(4);
    return r.toRect();
}

// A band's zone covers its caption, its body and the 4 pixel gap below, so there are no dead
// strips between bands. Only y is tested, so a point beside the paper still hits a band. Above the
// first band or below the last the result is -1.
int ReportDesignCanvas::bandAt(int y) const {
    for (int i = 0; i < m_tpl->bands.size(); ++i) {
        const int top = bandTop(i) - kCaption;
        const int bottom = bandTop(i) + int(std::ceil(m_tpl->bands[i].height * kPxPerMm));
        if (y >= top && y < bottom + 4) return i;
    }
    return -1;
}

// An element of -1 selects the band itself, and -1 for both clears the selection. The indexes are
// stored before the signal goes out because the listener reads them back from the canvas to fill
// the form.
void ReportDesignCanvas::select(int band, int element) {
    m_band = band;
    m_element = element;
    update();
    emit selectionChanged();
}

// Paints band by band: caption, white body, dotted margin guides, the elements, and finally the
// outlines. The outlines come last so that element content cannot cover the selection frame.
void ReportDesignCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xd0, 0xd0, 0xd0));
    const double W = m_tpl->page.paperWidth() * kPxPerMm;
    const double left = 10 + m_tpl->page.marginLeft * kPxPerMm;
    const double contentW = m_tpl->page.contentWidth() * kPxPerMm;
    for (int b = 0; b < m_tpl->bands.size(); ++b) {
        const ReportBand& band = m_tpl->bands[b];
        const int top = bandTop(b);
        const int h = int(std::ceil(band.height * kPxPerMm));
        QRect caption(10, top - kCaption, int(W), kCaption);
        // The caption is highlighted only while the band itself is selected; once one of its
        // elements is selected, the dashed frame marks the selection instead.
        p.fillRect(caption, b == m_band && m_element < 0 ? QColor(0x9c, 0xc3, 0xe6) : QColor(0xb8, 0xc4, 0xd0));
        p.setPen(Qt::black);
        QString title = ReportTemplates::bandCaption(band.type);
        if (!band.dataset.isEmpty()) title += QStringLiteral("：") + band.dataset;
        if (!band.groupField.isEmpty()) title += QStringLiteral("（") + band.groupField + QStringLiteral("）");
        p.drawText(caption.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, title);
        p.fillRect(QRect(10, top, int(W), h), Qt::white);
        p.setPen(QPen(QColor(0xa0, 0xa0, 0xa0), 1, Qt::DotLine));
        p.drawLine(QPointF(left, top), QPointF(left, top + h));
        p.drawLine(QPointF(left + contentW, top), QPointF(left + contentW, top + h));
        // The band as the report prints it, with field names in place of values.
        ReportPage page;
        for (const ReportElement& e : band.elements) {
            // The origin is in millimetres and leaves out the 10 pixel margin, which the translate
            // below adds back. An element at e.x thus lands at 10 + (marginLeft + e.x) * kPxPerMm,
            // the same place elementRect reports for hit tests and outlines.
            PageItem it = PageItemFor(e, QPointF((left - 10) / kPxPerMm, top / kPxPerMm), m_tpl->font);
            switch (e.kind) {
            case ReportElement::Kind::Text: it.text = e.text; break;
            case ReportElement::Kind::Field: it.text = QLatin1Char('[') + e.field + QLatin1Char(']'); break;
            case ReportElement::Kind::Sum: it.text = QStringLiteral("[合计 ") + e.field + QLatin1Char(']'); break;
            case ReportElement::Kind::System: it.text = QLatin1Char('<') + e.system + QLatin1Char('>'); break;
            default: break;
            }
            page.items.append(it);
        }
        p.save();
        p.translate(10, 0);
        ReportRender::paintPage(p, page, kPxPerMm);
        p.restore();
        for (int i = 0; i < band.elements.size(); ++i) {
            const QRect r = elementRect(b, i);
            if (b == m_band && i == m_element) {
                p.setPen(QPen(QColor(0x20, 0x60, 0xd0), 1, Qt::DashLine));
                p.setBrush(Qt::NoBrush);
                p.drawRect(r.adjusted(-1, -1, 0, 0));
                // The resize handle sits around the bottom right corner of the frame;
                // mousePressEvent accepts presses up to 4 pixels from that corner on each axis.
                p.fillRect(QRect(r.right() - 3, r.bottom() - 3, 6, 6), QColor(0x20, 0x60, 0xd0));
            } else if (!band.elements[i].hasBorder() && band.elements[i].kind != ReportElement::Kind::Line &&
                       band.elements[i].kind != ReportElement::Kind::Rect) {
                p.setPen(QPen(QColor(0xc8, 0xc8, 0xc8), 1, Qt::DotLine));
                p.setBrush(Qt::NoBrush);
                p.drawRect(r);
            }
        }
    }
}

// Tries the meanings of a left click in a fixed order: outside all bands clears the selection, a
// pending kind places a new element, the handle of the selected element starts a resize, an
// element is selected and dragged, and otherwise the band is selected.
void ReportDesignCanvas::mousePressEvent(QMouseEvent* e) {
    Guarded([&] {
        if (e->button() != Qt::LeftButton) return;
        const QPoint pos = e->position().toPoint();
        const int b = bandAt(pos.y());
        if (b < 0) {
            select(-1, -1);
            return;
        }
        // Placement needs a click at or below the top of the band body. A click on a caption goes
        // on to ordinary selection and leaves the kind pending for the next click.
        if (m_pending >= 0 && pos.y() >= bandTop(b)) {
            ReportElement el;
            el.kind = ReportElement::Kind(m_pending);
            switch (el.kind) {
            case ReportElement::Kind::Text: el.text = QStringLiteral("文本"); break;
            case ReportElement::Kind::System: el.system = QStringLiteral("page"); break;
            // A height of 0 makes the new line horizontal; it starts 40 mm long.
            case ReportElement::Kind::Line: el.h = 0; el.w = 40; break;
            case ReportElement::Kind::Rect: el.h = 10; el.w = 40; break;
            default: {
                const QStringList sets = m_tpl->datasets();
                // Field and sum elements start with the first column of the band's own data set,
                // or of the template's first data set when the band has none. value(0) gives an
                // empty string on an empty list instead of failing.
                const QString set = m_tpl->bands[b].dataset.isEmpty() ? sets.value(0) : m_tpl->bands[b].dataset;
                const QStringList cols = ReportDataSets::columns(set);
                el.field = set + QLatin1Char('.') + cols.value(0);
            }
            }
            // Cleared before the element is added, so each click on an add button places one
            // element.
            m_pending = -1;
            addElement(b, el, pos);
            return;
        }
        // The handle of the selected element comes before the elements it overlaps.
        if (m_band >= 0 && m_element >= 0) {
            const QPoint corner = elementRect(m_band, m_element).bottomRight();
            if (std::abs(pos.x() - corner.x()) <= 4 && std::abs(pos.y() - corner.y()) <= 4) {
                const ReportElement& el = m_tpl->bands[m_band].elements[m_element];
                // The geometry at the press is kept in millimetres, and mouseMoveEvent works from
                // it for the whole drag.
                m_startGeometry = QRectF(el.x, el.y, el.w, el.h);
                m_dragStart = pos;
                m_drag = Drag::Resize;
                return;
            }
        }
        // Runs backwards because later elements are painted over earlier ones, so the topmost one
        // under the pointer wins. The hit area is widened by a few pixels to make thin elements
        // easier to catch.
        for (int i = int(m_tpl->bands[b].elements.size()) - 1; i >= 0; --i) {
            const QRect r = elementRect(b, i);
            if (!r.adjusted(-2, -2, 3, 3).contains(pos)) continue;
            select(b, i);
            const ReportElement& el = m_tpl->bands[b].elements[i];
            m_startGeometry = QRectF(el.x, el.y, el.w, el.h);
            m_dragStart = pos;
            const QPoint corner = r.bottomRight();
            m_drag = (std::abs(pos.x() - corner.x()) <= 4 && std::abs(pos.y() - corner.y()) <= 4) ? Drag::Resize : Drag::Move;
            return;
        }
        select(b, -1);
    });
}

// Applies the total distance since the press to the starting geometry, not the step since the last
// move. Adding steps to snapped values would lose slow drags: a step of 0.2 mm from 10.0 snaps
// back to 10.0 each time.
void ReportDesignCanvas::mouseMoveEvent(QMouseEvent* e) {
    Guarded([&] {
        if (m_drag == Drag::None || m_band < 0 || m_element < 0) return;
        const QPointF d = (e->position() - QPointF(m_dragStart)) / kPxPerMm;
        ReportElement& el = m_tpl->bands[m_band].elements[m_element];
        if (m_drag == Drag::Move) {
            // The left limit is the paper edge, which lies marginLeft to the left of the zero
            // point. Nothing limits the move to the right.
            el.x = snap(std::max(-m_tpl->page.marginLeft, m_startGeometry.x() + d.x()));
            // Keeps the top edge inside the band: in a band of 20 mm y runs from 0 to 19.5. The
            // inner max keeps the upper bound from falling below the lower one, which std::clamp
            // requires.
            el.y = snap(std::clamp(m_startGeometry.y() + d.y(), 0.0, std::max(0.0, m_tpl->bands[m_band].height - 0.5)));
        } else {
            // A line may have a negative width, which makes it run to the left of its start, and a
            // height of 0. Other kinds keep at least 1 mm each way. The -500 matches the lower
            // limit of the width spin box.
            el.w = snap(std::max(el.kind == ReportElement::Kind::Line ? -500.0 : 1.0, m_startGeometry.width() + d.x()));
            el.h = snap(std::max(el.kind == ReportElement::Kind::Line ? 0.0 : 1.0, m_startGeometry.height() + d.y()));
        }
        update();
        emit changed();
    });
}

void ReportDesignCanvas::mouseReleaseEvent(QMouseEvent*) {
    // Reports the selection once more so that the form shows the final geometry.
    if (m_drag != Drag::None) emit selectionChanged();
    m_drag = Drag::None;
}

void ReportDesignCanvas::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasFormat(QLatin1String(kMime))) e->acceptProposedAction();
}

// Acceptance follows the pointer: the format must match and the pointer must be level with a band,
// so the cursor shows where a drop would work.
void ReportDesignCanvas::dragMoveEvent(QDragMoveEvent* e) {
    if (e->mimeData()->hasFormat(QLatin1String(kMime)) && bandAt(e->position().toPoint().y()) >= 0) e->acceptProposedAction();
    else e->ignore();
}

void ReportDesignCanvas::dropEvent(QDropEvent* e) {
    Guarded([&] {
        const QPoint pos = e->position().toPoint();
        const int b = bandAt(pos.y());
        if (b < 0) return;
        ReportElement el;
        el.kind = ReportElement::Kind::Field;
        el.field = QString::fromUtf8(e->mimeData()->data(QLatin1String(kMime)));
        addElement(b, el, pos);
        e->acceptProposedAction();
    });
}

// Converts the widget position to band millimetres, appends the element and selects it. Appending
// puts it on top in both painting and hit testing. It has to be in the list before select, whose
// signal makes the form read it by index.
void ReportDesignCanvas::addElement(int band, ReportElement el, QPoint at) {
    const double left = 10 + m_tpl->page.marginLeft * kPxPerMm;
    el.x = snap((at.x() - left) / kPxPerMm);
    // Keeps the element within the band if it fits: with a height of 6 mm in a 20 mm band, y is at
    // most 14. A drop on the caption gives a negative offset and becomes 0, as does an element
    // taller than its band.
    el.y = snap(std::clamp((at.y() - bandTop(band)) / kPxPerMm, 0.0, std::max(0.0, m_tpl->bands[band].height - el.h)));
    m_tpl->bands[band].elements.append(el);
    select(band, int(m_tpl->bands[band].elements.size()) - 1);
    emit changed();
}

// Copies the template, so edits stay in this window and the caller's object does not change.
ReportDesigner::ReportDesigner(const ReportTemplate& tpl, QWidget* parent) : QWidget(parent, Qt::Window), m_tpl(tpl) {
    setObjectName(QStringLiteral("ReportDesigner"));
    // Closing destroys the window, so it must be created with new, and callers must not use the
    // pointer after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("报表设计 - ") + QDir::toNativeSeparators(tpl.path));
    resize(1200, 800);

    auto button = [this](const char* name, const QString& text) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setAutoRaise(true);
        return b;
    };
    btnSave = button("btnSave", QStringLiteral("保存"));
    btnPreview = button("btnPreview", QStringLiteral("预览"));
    btnAddText = button("btnAddText", QStringLiteral("加文本"));
    btnAddField = button("btnAddField", QStringLiteral("加字段"));
    btnAddSystem = button("btnAddSystem", QStringLiteral("加系统值"));
    btnAddSum = button("btnAddSum", QStringLiteral("加合计"));
    btnAddLine = button("btnAddLine", QStringLiteral("加直线"));
    btnAddRect = button("btnAddRect", QStringLiteral("加矩形"));
    btnDelete = button("btnDelete", QStringLiteral("删除"));
    btnClose = button("btnClose", QStringLiteral("关闭"));
    auto* bar = new QHBoxLayout;
    for (QToolButton* b : {btnSave, btnPreview, btnAddText, btnAddField, btnAddSystem, btnAddSum, btnAddLine, btnAddRect, btnDelete})
        bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(btnClose);

    treeData = new DataTree(this);
    treeData->setObjectName(QStringLiteral("treeData"));
    treeData->setHeaderLabel(QStringLiteral("数据集"));
    treeData->setDragEnabled(true);
    treeData->setDragDropMode(QAbstractItemView::DragOnly);
    fillDataTree();

    // Created without a parent because setWidget below hands ownership to the scroll area.
    m_canvas = new ReportDesignCanvas(&m_tpl);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("canvasArea"));
    m_scroll->setWidget(m_canvas);

    auto* props = new QWidget(this);
    auto* form = new QFormLayout(props);
    lblKind = new QLabel(props);
    lblKind->setObjectName(QStringLiteral("lblKind"));
    edtText = new QLineEdit(props);
    edtText->setObjectName(QStringLiteral("edtText"));
    edtField = new QLineEdit(props);
    edtField->setObjectName(QStringLiteral("edtField"));
    edtField->setPlaceholderText(QStringLiteral("数据集.字段"));
    cmbSystem = new QComboBox(props);
    cmbSystem->setObjectName(QStringLiteral("cmbSystem"));
    for (const char* s : kSystemValues) cmbSystem->addItem(QLatin1String(s));
    edtFormat = new QLineEdit(props);
    edtFormat->setObjectName(QStringLiteral("edtFormat"));
    edtFormat->setPlaceholderText(QStringLiteral("如 0.00 或 yyyy-MM-dd"));
    edtFont = new QLineEdit(props);
    edtFont->setObjectName(QStringLiteral("edtFont"));
    spnFontSize = new QDoubleSpinBox(props);
    spnFontSize->setObjectName(QStringLiteral("spnFontSize"));
    spnFontSize->setRange(0, 72);
    spnFontSize->setDecimals(1);
    chkBold = new QCheckBox(QStringLiteral("粗体"), props);
    chkBold->setObjectName(QStringLiteral("chkBold"));
    chkItalic = new QCheckBox(QStringLiteral("斜体"), props);
    chkItalic->setObjectName(QStringLiteral("chkItalic"));
    cmbAlign = new QComboBox(props);
    cmbAlign->setObjectName(QStringLiteral("cmbAlign"));
    cmbAlign->addItems({QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")});
    chkBorderLeft = new QCheckBox(QStringLiteral("左"), props);
    chkBorderLeft->setObjectName(QStringLiteral("chkBorderLeft"));
    chkBorderTop = new QCheckBox(QStringLiteral("上"), props);
    chkBorderTop->setObjectName(QStringLiteral("chkBorderTop"));
    chkBorderRight = new QCheckBox(QStringLiteral("右"), props);
    chkBorderRight->setObjectName(QStringLiteral("chkBorderRight"));
    chkBorderBottom = new QCheckBox(QStringLiteral("下"), props);
    chkBorderBottom->setObjectName(QStringLiteral("chkBorderBottom"));
    // Ranges must cover what the canvas can produce. setValue clamps to the range and
    // applyProperties writes the boxes back, so a value beyond the limits would be altered by the
    // next edit.
    auto spin = [props](const char* name, double lo, double hi) {
        auto* s = new QDoubleSpinBox(props);
        s->setObjectName(QLatin1String(name));
        s->setRange(lo, hi);
        s->setDecimals(1);
        s->setSingleStep(0.5);
        return s;
    };
    spnX = spin("spnX", -100, 500);
    spnY = spin("spnY", 0, 500);
    spnW = spin("spnW", -500, 500);
    spnH = spin("spnH", 0, 500);
    spnBandHeight = spin("spnBandHeight", 1, 400);
    chkNewPage = new QCheckBox(QStringLiteral("每行另起一页"), props);
    chkNewPage->setObjectName(QStringLiteral("chkNewPage"));
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(spnFontSize);
    fontRow->addWidget(chkBold);
    fontRow->addWidget(chkItalic);
    auto* borderRow = new QHBoxLayout;
    for (QCheckBox* c : {chkBorderLeft, chkBorderTop, chkBorderRight, chkBorderBottom}) borderRow->addWidget(c);
    form->addRow(QStringLiteral("类型"), lblKind);
    form->addRow(QStringLiteral("文本"), edtText);
    form->addRow(QStringLiteral("字段"), edtField);
    form->addRow(QStringLiteral("系统值"), cmbSystem);
    form->addRow(QStringLiteral("格式"), edtFormat);
    form->addRow(QStringLiteral("字体"), edtFont);
    form->addRow(QStringLiteral("字号"), fontRow);
    form->addRow(QStringLiteral("对齐"), cmbAlign);
    form->addRow(QStringLiteral("边框"), borderRow);
    form->addRow(QStringLiteral("左(毫米)"), spnX);
    form->addRow(QStringLiteral("上(毫米)"), spnY);
    form->addRow(QStringLiteral("宽(毫米)"), spnW);
    form->addRow(QStringLiteral("高(毫米)"), spnH);
    form->addRow(QStringLiteral("区域高度"), spnBandHeight);
    form->addRow(QString(), chkNewPage);
    props->setMinimumWidth(280);

    auto* split = new QSplitter(this);
    split->addWidget(treeData);
    split->addWidget(m_scroll);
    split->addWidget(props);
    split->setStretchFactor(1, 1);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->addLayout(bar);
    lay->addWidget(split, 1);

    connect(m_canvas, &ReportDesignCanvas::selectionChanged, this, [this] { showProperties(); });
    // Dragging or adding on the canvas has already changed the template, so this only marks it
    // modified and refreshes the form.
    connect(m_canvas, &ReportDesignCanvas::changed, this, [this] {
        markModified();
        if (m_canvas->selectedElement() >= 0) showProperties();
    });
    connect(btnSave, &QToolButton::clicked, this, [this] { Guarded([&] { save(); }); });
    connect(btnPreview, &QToolButton::clicked, this, [this] { Guarded([&] { preview(); }); });
    connect(btnDelete, &QToolButton::clicked, this, [this] { Guarded([&] { deleteSelected(); }); });
    connect(btnClose, &QToolButton::clicked, this, &QWidget::close);
    // The position in this list is passed on as the pending kind and cast to ReportElement::Kind,
    // so the order must match the enum: the button at index 3 places a sum.
    const QList<QToolButton*> adders{btnAddText, btnAddField, btnAddSystem, btnAddSum, btnAddLine, btnAddRect};
    for (int k = 0; k < adders.size(); ++k)
        connect(adders[k], &QToolButton::clicked, this, [this, k] { m_canvas->setPendingKind(k); });
    for (QLineEdit* e : {edtText, edtField, edtFormat, edtFont})
        connect(e, &QLineEdit::editingFinished, this, [this] { Guarded([&] { applyProperties(); }); });
    // Spin boxes, check boxes and combo boxes also emit these signals when code sets their value,
    // which is why applyProperties does nothing while m_loading is set.
    for (QDoubleSpinBox* s : {spnFontSize, spnX, spnY, spnW, spnH, spnBandHeight})
        connect(s, &QDoubleSpinBox::valueChanged, this, [this] { Guarded([&] { applyProperties(); }); });
    for (QCheckBox* c : {chkBold, chkItalic, chkBorderLeft, chkBorderTop, chkBorderRight, chkBorderBottom, chkNewPage})
        connect(c, &QCheckBox::toggled, this, [this] { Guarded([&] { applyProperties(); }); });
    for (QComboBox* c : {cmbSystem, cmbAlign})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { Guarded([&] { applyProperties(); }); });
    showProperties();
}

// Lists the template's own data sets first and then the remaining known ones, skipping duplicates.
// Only the template's own sets start expanded.
void ReportDesigner::fillDataTree() {
    treeData->clear();
    QStringList sets = m_tpl.datasets();
    for (const QString& n : ReportDataSets::names())
        if (!sets.contains(n)) sets.append(n);
    for (const QString& set : sets) {
        auto* top = new QTreeWidgetItem(treeData, {set});
        // Leaving out the selectable and drag flags keeps data set rows from being dragged; only
        // their columns can be.
        top->setFlags(Qt::ItemIsEnabled);
        for (const QString& c : ReportDataSets::columns(set)) {
            auto* item = new QTreeWidgetItem(top, {c});
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        }
        top->setExpanded(m_tpl.datasets().contains(set));
    }
}

// Copies the selection into the form. m_loading is raised before the first control is touched,
// because setting values emits change signals and disabling a focused line edit can end its
// editing. Without it, half-loaded values would be written back to the template.
void ReportDesigner::showProperties() {
    m_loading = true;
    const int b = m_canvas->selectedBand();
    const int i = m_canvas->selectedElement();
    const bool haveElement = b >= 0 && i >= 0;
    for (QWidget* w : std::initializer_list<QWidget*>{edtText, edtField, cmbSystem, edtFormat, edtFont, spnFontSize, chkBold,
                                                      chkItalic, cmbAlign, chkBorderLeft, chkBorderTop, chkBorderRight,
                                                      chkBorderBottom, spnX, spnY, spnW, spnH, btnDelete})
        w->setEnabled(haveElement);
    // Band settings stay editable while one of the band's elements is selected, since the band
    // index is set in both cases.
    spnBandHeight->setEnabled(b >= 0);
    chkNewPage->setEnabled(b >= 0 && ReportTemplates::isDataBand(m_tpl.bands[b].type));
    if (b >= 0) {
        spnBandHeight->setValue(m_tpl.bands[b].height);
        chkNewPage->setChecked(m_tpl.bands[b].newPage);
    }
    if (haveElement) {
        const ReportElement& e = m_tpl.bands[b].elements[i];
        lblKind->setText(QString::fromUtf8(kKindCaptions[int(e.kind)]));
        edtText->setText(e.text);
        edtText->setEnabled(e.kind == ReportElement::Kind::Text);
        edtField->setText(e.field);
        edtField->setEnabled(e.kind == ReportElement::Kind::Field || e.kind == ReportElement::Kind::Sum);
        cmbSystem->setCurrentText(e.system);
        cmbSystem->setEnabled(e.kind == ReportElement::Kind::System);
        edtFormat->setText(e.format);
        edtFont->setText(e.font.family);
        spnFontSize->setValue(e.font.size);
        chkBold->setChecked(e.font.bold);
        chkItalic->setChecked(e.font.italic);
        // The indexes 0, 1 and 2 mean left, centre and right, in the same order as the array in
        // applyProperties.
        cmbAlign->setCurrentIndex((e.align & Qt::AlignHCenter) ? 1 : (e.align & Qt::AlignRight) ? 2 : 0);
        chkBorderLeft->setChecked(e.borderLeft);
        chkBorderTop->setChecked(e.borderTop);
        chkBorderRight->setChecked(e.borderRight);
        chkBorderBottom->setChecked(e.borderBottom);
        spnX->setValue(e.x);
        spnY->setValue(e.y);
        spnW->setValue(e.w);
        spnH->setValue(e.h);
    } else {
        lblKind->setText(b >= 0 ? ReportTemplates::bandCaption(m_tpl.bands[b].type) : QString());
    }
    m_loading = false;
}

// Writes the whole form back whichever control changed, then compares the band with a copy taken
// beforehand, so leaving a line edit without a change does not mark the template modified. It
// refreshes the canvas directly instead of emitting changed, so the form is not reloaded while the
// user types.
void ReportDesigner::applyProperties() {
    if (m_loading) return;
    const int b = m_canvas->selectedBand();
    const int i = m_canvas->selectedElement();
    if (b < 0) return;
    ReportBand& band = m_tpl.bands[b];
    ReportBand before = band;
    band.height = spnBandHeight->value();
    if (ReportTemplates::isDataBand(band.type)) band.newPage = chkNewPage->isChecked();
    if (i >= 0) {
        ReportElement& e = band.elements[i];
        if (e.kind == ReportElement::Kind::Text) e.text = edtText->text();
        if (e.kind == ReportElement::Kind::Field || e.kind == ReportElement::Kind::Sum) {
            const QString f = edtField->text().trimmed();
            const int dot = f.indexOf(QLatin1Char('.'));
            // The part before the first dot must name a known data set; the column is not checked.
            // A missing dot gives -1 and a leading dot gives 0, and both are refused.
            if (dot <= 0 || !ReportDataSets::isKnown(f.left(dot))) {
                // The old field is put back before the warning appears. If the prompt takes the
                // focus, editing may finish a second time, and the rejected text would then raise
                // the warning again.
                m_loading = true;
                edtField->setText(e.field);
                m_loading = false;
                Prompt::warning(QStringLiteral("字段应写成“数据集.字段”，数据集是左边列出的一个：%1").arg(f));
                return;
            }
            e.field = f;
        }
        if (e.kind == ReportElement::Kind::System) e.system = cmbSystem->currentText();
        e.format = edtFormat->text().trimmed();
        e.font.family = edtFont->text().trimmed();
        e.font.size = spnFontSize->value();
        e.font.bold = chkBold->isChecked();
        e.font.italic = chkItalic->isChecked();
        const Qt::Alignment h[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        // The form offers only horizontal alignment; vertical centring is added each time.
        e.align = h[std::clamp(cmbAlign->currentIndex(), 0, 2)] | Qt::AlignVCenter;
        e.borderLeft = chkBorderLeft->isChecked();
        e.borderTop = chkBorderTop->isChecked();
        e.borderRight = chkBorderRight->isChecked();
        e.borderBottom = chkBorderBottom->isChecked();
        e.x = spnX->value();
        e.y = spnY->value();
        e.w = spnW->value();
        e.h = spnH->value();
    }
    if (!(band == before)) {
        m_canvas->relayout();
        markModified();
    }
}

void ReportDesigner::markModified() {
    m_modified = true;
    setWindowTitle(QStringLiteral("报表设计 - ") + QDir::toNativeSeparators(m_tpl.path) + QStringLiteral(" *"));
}

// Returns true only once the template has been written. On a ReportError the message is shown and
// the modified mark stays, so closeEvent can keep the window open.
bool ReportDesigner::save() {
    try {
        ReportTemplates::saveDesigned(m_tpl);
    } catch (const ReportError& e) {
        Prompt::error(e.message());
        return false;
    }
    m_modified = false;
    setWindowTitle(QStringLiteral("报表设计 - ") + QDir::toNativeSeparators(m_tpl.path));
    return true;
}

// Shows the working copy, unsaved edits included, with data read afresh on each click. The preview
// window is a child of the designer and goes away with it.
void ReportDesigner::preview() {
    try {
        const ReportData data = ReportDataSets::read(m_tpl.datasets());
        auto* w = new ReportPreview(m_tpl, data, Reports::context(), this);
        w->show();
    } catch (const ReportError& e) {
        Prompt::error(e.message());
    }
}

void ReportDesigner::deleteSelected() {
    const int b = m_canvas->selectedBand();
    const int i = m_canvas->selectedElement();
    if (b < 0 || i < 0) return;
    m_tpl.bands[b].elements.removeAt(i);
    // The element index must be dropped after the removal: later elements move down by one, so the
    // old index would name the next element or lie past the end. The band stays selected.
    m_canvas->select(b, -1);
    m_canvas->relayout();
    markModified();
}

// An unmodified template closes without a question. Declining to save closes and discards the
// edits, while agreeing closes only if save succeeds, so a failed write does not lose the work.
void ReportDesigner::closeEvent(QCloseEvent* e) {
    if (m_modified && Prompt::ask(QStringLiteral("报表模板已修改，是否保存？")) && !save()) {
        e->ignore();
        return;
    }
    e->accept();
}

/*
 * Shows a laid-out report one page at a time and sends it to a printer or a file. The constructor
 * keeps copies of template, data and context, relayout() turns them into m_doc, and refresh()
 * hands the page at m_page to the page view with the current zoom and search text. Navigation,
 * zoom, find and page setup change that state and end in refresh(), while print and export work
 * from m_doc and ignore the zoom. The view holds a pointer into m_doc, so whenever m_doc is
 * replaced, refresh() has to follow before the view paints again.
 */
#include "core/report/ui/reportpreview.h"

#include "core/ui/guard.h"
#include "core/ui/prompt.h"
#include "core/report/ui/reportrender.h"

#include <QComboBox>
#include <QEvent>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The fit modes share the zoom box's item data with real percentages. They are negative so that a
// sign test tells them apart: above 0 is a percentage, below 0 has to be computed from the
// viewport.
const int kFitWidth = -1;
const int kFitPage = -2;

QToolButton* toolButton(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    return b;
}

}  // namespace

ReportPageView::ReportPageView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pageView"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// The page is not copied, so it must outlive its use here. A null page is allowed and leaves just
// the grey background.
void ReportPageView::setPage(const ReportPage* page, double pxPerMm, const QString& highlight) {
    m_page = page;
    m_pxPerMm = pxPerMm;
    m_highlight = highlight;
    // The scroll area does not resize its widget, so the view has to take its new size itself for
    // the scroll bars to match the page and zoom.
    resize(sizeHint());
    update();
}

QSize ReportPageView::sizeHint() const {
    if (!m_page) return QSize(200, 200);
    // The extra 20 pixels are the 10 pixel border on each side of the paper. A 210 × 297 mm page
    // at 4 pixels per mm gives 860 × 1208.
    return QSize(qRound(m_page->width * m_pxPerMm) + 20, qRound(m_page->height * m_pxPerMm) + 20);
}

void ReportPageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    if (!m_page) return;
    const QRectF paper(10, 10, m_page->width * m_pxPerMm, m_page->height * m_pxPerMm);
    // The shadow goes first, 3 pixels down and to the right, so that the white paper covers all
    // but its edge.
    p.fillRect(paper.translated(3, 3), QColor(0x50, 0x50, 0x50));
    p.fillRect(paper, Qt::white);
    // From here on the origin is the paper's top left corner, which both the highlights and the
    // page items count from.
    p.translate(10, 10);
    if (!m_highlight.isEmpty()) {
        // Marks the whole rectangle of each text item that contains the search text, ignoring
        // case. This has to come before paintPage(), otherwise the yellow would cover the text.
        for (const PageItem& it : m_page->items)
            if (it.kind == PageItem::Kind::Text && it.text.contains(m_highlight, Qt::CaseInsensitive))
                p.fillRect(QRectF(it.rect.x() * m_pxPerMm, it.rect.y() * m_pxPerMm, it.rect.width() * m_pxPerMm,
                                  it.rect.height() * m_pxPerMm),
                           QColor(255, 240, 120));
    }
    ReportRender::paintPage(p, *m_page, m_pxPerMm);
}

namespace {
// The file name an export of the preview suggests: the report's title.
QString exportName(const ReportTemplate& tpl, const QWidget* w, const QString& extension) {
    // With an empty title the window title stands in, which the constructor has then set to the
    // bare caption without a report name.
    return Prompt::suggestedFileName(tpl.title.isEmpty() ? w->windowTitle() : tpl.title, extension);
}
}  // namespace

ReportPreview::ReportPreview(const ReportTemplate& tpl, const ReportData& data, const ReportContext& ctx,
                             QWidget* parent)
    // A dialog's window with the buttons of a main window: it stays above the window it was
    // opened from (and the main window) like a dialog, and can be made as large as the screen.
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint),
      m_tpl(tpl), m_data(data), m_ctx(ctx) {
    setObjectName(QStringLiteral("ReportPreview"));
    // Closing the window deletes it, so a preview must be created with new and not be used after
    // it was closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("打印预览") + (tpl.title.isEmpty() ? QString() : QStringLiteral(" - ") + tpl.title));
    // As large as the report wants, but whole on the screen with its frame and caption (a
    // 1366×768 screen leaves about 730 pixels).
    QSize size(960, 760);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        // The 16 and 48 pixels are kept free for the frame and caption. An available area of 1366
        // × 728 gives a window of 960 × 680.
        size = size.boundedTo(QSize(room.width() - 16, room.height() - 48));
    }
    resize(size);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(4);
    cmbZoom = new QComboBox(this);
    cmbZoom->setObjectName(QStringLiteral("cmbZoom"));
    cmbZoom->addItem(QStringLiteral("适合宽度"), kFitWidth);
    cmbZoom->addItem(QStringLiteral("整页"), kFitPage);
    for (int z : {50, 75, 100, 125, 150, 200}) cmbZoom->addItem(QStringLiteral("%1%").arg(z), z);
    // Chosen before the signal is connected below, so refresh() does not run while the view and
    // the scroll area are still missing.
    cmbZoom->setCurrentIndex(0);
    btnFirst = toolButton(this, "btnFirst", QStringLiteral("首页"));
    btnPrev = toolButton(this, "btnPrev", QStringLiteral("上页"));
    edtPage = new QLineEdit(this);
    edtPage->setObjectName(QStringLiteral("edtPage"));
    edtPage->setFixedWidth(48);
    // QLineEdit sends returnPressed only for input its validator accepts, so an empty box or 0
    // never reaches showPage(). Numbers beyond the last page do, and are clamped there.
    edtPage->setValidator(new QIntValidator(1, 1000000, edtPage));
    lblPages = new QLabel(this);
    lblPages->setObjectName(QStringLiteral("lblPages"));
    btnNext = toolButton(this, "btnNext", QStringLiteral("下页"));
    btnLast = toolButton(this, "btnLast", QStringLiteral("末页"));
    edtFind = new QLineEdit(this);
    edtFind->setObjectName(QStringLiteral("edtFind"));
    edtFind->setPlaceholderText(QStringLiteral("查找文字"));
    edtFind->setFixedWidth(120);
    btnFind = toolButton(this, "btnFind", QStringLiteral("查找"));
    btnPageSetup = toolButton(this, "btnPageSetup", QStringLiteral("页面设置"));
    btnPrint = toolButton(this, "btnPrint", QStringLiteral("打印"));
    btnExportPdf = toolButton(this, "btnExportPdf", QStringLiteral("导出PDF"));
    btnExportImage = toolButton(this, "btnExportImage", QStringLiteral("导出图片"));
    btnExportXls = toolButton(this, "btnExportXls", QStringLiteral("导出Excel"));
    btnClose = toolButton(this, "btnClose", QStringLiteral("退出"));
    bar->addWidget(cmbZoom);
    bar->addSpacing(8);
    for (QWidget* w : std::initializer_list<QWidget*>{btnFirst, btnPrev, edtPage, lblPages, btnNext, btnLast}) bar->addWidget(w);
    bar->addSpacing(8);
    bar->addWidget(edtFind);
    bar->addWidget(btnFind);
    bar->addSpacing(8);
    for (QWidget* w : std::initializer_list<QWidget*>{btnPageSetup, btnPrint, btnExportPdf, btnExportImage, btnExportXls})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(btnClose);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrollArea"));
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new ReportPageView;
    m_scroll->setWidget(m_view);
    // The view keeps the size that setPage() gives it. If the area stretched it to the viewport, a
    // page larger than the window could not be scrolled.
    m_scroll->setWidgetResizable(false);
    // The viewport also changes size without the window doing so, for example when a scroll bar
    // appears, and resizeEvent() does not see that.
    m_scroll->viewport()->installEventFilter(this);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->addLayout(bar);
    lay->addWidget(m_scroll, 1);

    // Connections come after all widgets exist, because the slots reach into the zoom box, page
    // box, scroll area and view alike.
    connect(cmbZoom, &QComboBox::currentIndexChanged, this, [this] { Guarded([&] { refresh(); }); });
    connect(btnFirst, &QToolButton::clicked, this, [this] { Guarded([&] { showPage(0); }); });
    connect(btnPrev, &QToolButton::clicked, this, [this] { Guarded([&] { showPage(m_page - 1); }); });
    connect(btnNext, &QToolButton::clicked, this, [this] { Guarded([&] { showPage(m_page + 1); }); });
    connect(btnLast, &QToolButton::clicked, this, [this] { Guarded([&] { showPage(m_doc.pageCount() - 1); }); });
    connect(edtPage, &QLineEdit::returnPressed, this, [this] { Guarded([&] { showPage(edtPage->text().toInt() - 1); }); });
    connect(btnFind, &QToolButton::clicked, this, [this] { Guarded([&] { findNext(); }); });
    connect(edtFind, &QLineEdit::returnPressed, this, [this] { Guarded([&] { findNext(); }); });
    connect(btnPageSetup, &QToolButton::clicked, this, [this] { Guarded([&] { pageSetup(); }); });
    connect(btnPrint, &QToolButton::clicked, this, [this] { Guarded([&] { printReport(); }); });
    connect(btnExportPdf, &QToolButton::clicked, this, [this] { Guarded([&] { exportPdf(); }); });
    connect(btnExportImage, &QToolButton::clicked, this, [this] { Guarded([&] { exportImages(); }); });
    connect(btnExportXls, &QToolButton::clicked, this, [this] { Guarded([&] { exportXls(); }); });
    connect(btnClose, &QToolButton::clicked, this, &QWidget::close);

    relayout();
}

void ReportPreview::relayout() {
    // Should the layout throw, the assignment does not take place and the former document and page
    // stay in view.
    m_doc = LayoutReport(m_tpl, m_data, m_ctx);
    m_page = 0;
    refresh();
}

// Returns a percentage where 100 means real size at the screen's logical resolution. Fit modes
// index the pages with m_page, so that must be in range; refresh() clamps it before calling.
double ReportPreview::zoomPercent() const {
    const int mode = cmbZoom->currentData().toInt();
    if (mode > 0) return mode;
    if (m_doc.pages.isEmpty()) return 100;
    const ReportPage& p = m_doc.pages[m_page];
    const double screenPxPerMm = logicalDpiX() / 25.4;
    // The 30 pixels cover the view's own 20 pixel border and leave 10 to spare, so a page fitted
    // to the width needs no horizontal scroll bar.
    const QSize avail = m_scroll->viewport()->size() - QSize(30, 30);
    // At 96 dpi a millimetre is about 3.78 pixels, so a 210 mm page is about 794 wide. A viewport
    // of 940 leaves 910, which makes a factor of about 1.15, or 115 percent.
    const double byWidth = avail.width() / (p.width * screenPxPerMm);
    const double byHeight = avail.height() / (p.height * screenPxPerMm);
    // The whole page fits only with the smaller of the two factors.
    const double f = mode == kFitWidth ? byWidth : std::min(byWidth, byHeight);
    // A viewport under 30 pixels makes the available size negative; the lower limit turns that
    // into 10 percent instead of a negative scale.
    return std::clamp(f * 100, 10.0, 400.0);
}

void ReportPreview::refresh() {
    const int n = m_doc.pageCount();
    // The inner max keeps the upper bound at 0 for an empty document, since std::clamp needs a
    // lower bound that is not above the upper one. This must stay ahead of zoomPercent(), which
    // reads the page at m_page.
    m_page = std::clamp(m_page, 0, std::max(0, n - 1));
    const double pxPerMm = zoomPercent() / 100.0 * logicalDpiX() / 25.4;
    m_view->setPage(n ? &m_doc.pages[m_page] : nullptr, pxPerMm, m_found);
    // Users see pages counted from 1 while m_page counts from 0; an empty document shows 0 / 0.
    edtPage->setText(QString::number(n ? m_page + 1 : 0));
    lblPages->setText(QStringLiteral("/ %1").arg(n));
    btnFirst->setEnabled(m_page > 0);
    btnPrev->setEnabled(m_page > 0);
    btnNext->setEnabled(m_page + 1 < n);
    btnLast->setEnabled(m_page + 1 < n);
}

// Accepts out-of-range numbers, so callers need not check: typing 99 in a report of 5 pages passes
// 98 and shows index 4. The empty case returns first because the clamp's upper bound would be -1.
void ReportPreview::showPage(int page) {
    if (m_doc.pages.isEmpty()) return;
    m_page = std::clamp(page, 0, m_doc.pageCount() - 1);
    refresh();
    // A new page starts at its top, even if the last one was scrolled down.
    m_scroll->verticalScrollBar()->setValue(0);
}

void ReportPreview::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // A fixed percentage does not depend on the window size, so only the fit modes are computed
    // again.
    if (cmbZoom->currentData().toInt() < 0) refresh();
}

bool ReportPreview::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_scroll->viewport() && e->type() == QEvent::Resize && cmbZoom->currentData().toInt() < 0)
        refresh();
    // The resize is only observed, not consumed, so the scroll area still gets it.
    return QWidget::eventFilter(watched, e);
}

void ReportPreview::findNext() {
    const QString text = edtFind->text().trimmed();
    if (text.isEmpty()) return;
    // The next page with the text after the one in view, from the first page when none.
    int found = m_doc.findText(text, m_found == text ? m_page + 1 : m_page);
    // Wraps round to the first page. With hits at indexes 1 and 3 of 5 pages, starting at 0,
    // repeated searches show 1, then 3, then start at 4, find nothing and come back to 1. A new
    // text begins with the page in view, so a hit there is not skipped.
    if (found < 0) found = m_doc.findText(text, 0);
    if (found < 0) {
        // Drops the old highlight before the message appears; the page in view stays the same.
        m_found.clear();
        refresh();
        Prompt::info(QStringLiteral("没有找到“%1”。").arg(text));
        return;
    }
    // Set before showPage(), whose refresh() passes it on as the highlight. It also tells the next
    // call that this is a repeated search.
    m_found = text;
    showPage(found);
}

void ReportPreview::applyPageSetup(const ReportPageSetup& setup) {
    // At least 40 mm must remain in each direction. A paper height of 148 with top and bottom
    // margins of 60 leaves 28 and is refused, with template and document left untouched.
    if (setup.contentWidth() < 40 || setup.paperHeight() - setup.marginTop - setup.marginBottom < 40) {
        Prompt::warning(QStringLiteral("页边距太大，纸张放不下报表内容。"));
        return;
    }
    // Changes the preview's own copy of the template, not the caller's. Just paper, orientation
    // and margins are taken over, and relayout() then starts again at the first page.
    m_tpl.page.paper = setup.paper;
    m_tpl.page.landscape = setup.landscape;
    m_tpl.page.marginLeft = setup.marginLeft;
    m_tpl.page.marginTop = setup.marginTop;
    m_tpl.page.marginRight = setup.marginRight;
    m_tpl.page.marginBottom = setup.marginBottom;
    relayout();
}

void ReportPreview::pageSetup() {
    ReportPageSetupDialog dlg(m_tpl.page, this);
    if (dlg.exec() == QDialog::Accepted) applyPageSetup(dlg.setup());
}

void ReportPreview::printReport() {
    QPrinter printer(QPrinter::HighResolution);
    // Done before the dialog is built so that it opens with the report's paper and orientation.
    ReportRender::setupPrinter(printer, m_doc.page);
    QPrintDialog dlg(&printer, this);
    // Keeps the dialog's range valid, 1 to 1, when the document has no pages.
    dlg.setMinMax(1, std::max(1, m_doc.pageCount()));
    if (dlg.exec() != QDialog::Accepted) return;
    int from = 0, to = -1;
    if (dlg.printRange() == QAbstractPrintDialog::PageRange) {
        // The dialog counts from 1 and print() gets indexes from 0, so pages 2 to 4 become 1 to 3.
        // If all pages are chosen, the starting values 0 and -1 are passed on.
        from = dlg.fromPage() - 1;
        to = dlg.toPage() - 1;
    } else if (dlg.printRange() == QAbstractPrintDialog::CurrentPage) {
        from = to = m_page;
    }
    // The dialog writes the user's choices into the printer, so the page setup the report was laid
    // out for is applied once more.
    ReportRender::setupPrinter(printer, m_doc.page);
    QString error;
    if (!ReportRender::print(m_doc, printer, &error, from, to)) Prompt::error(error);
}

void ReportPreview::exportPdf() {
    const QString path = Prompt::saveFileName(this, QStringLiteral("导出PDF"), exportName(m_tpl, this, QStringLiteral("pdf")), QStringLiteral("PDF 文件 (*.pdf)"));
    // An empty path means that no file was chosen, which is not an error.
    if (path.isEmpty()) return;
    try {
        ReportRender::exportPdf(m_doc, path);
        // Reached only if the export did not throw. A ReportError is shown below; other exceptions
        // pass on to the Guarded wrapper of the button.
        Prompt::info(QStringLiteral("已导出到 %1").arg(path));
    } catch (const ReportError& e) {
        Prompt::error(e.message());
    }
}

void ReportPreview::exportImages() {
    const QString path = Prompt::saveFileName(this, QStringLiteral("导出图片"), exportName(m_tpl, this, QStringLiteral("png")),
                                              QStringLiteral("PNG 图片 (*.png);;JPEG 图片 (*.jpg *.jpeg)"));
    if (path.isEmpty()) return;
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The file name decides the format, not the filter picked in the dialog. The suffix was
    // lowercased, so "a.JPG" gives JPG, while "a" without a suffix gives PNG and becomes "a.png".
    const char* format = (suffix == QStringLiteral("jpg") || suffix == QStringLiteral("jpeg")) ? "JPG" : "PNG";
    QString file = path;
    if (suffix.isEmpty()) file += QStringLiteral(".png");
    try {
        const QStringList files = ReportRender::exportImages(m_doc, file, format);
        Prompt::info(QStringLiteral("已导出 %1 页图片。").arg(files.size()));
    } catch (const ReportError& e) {
        Prompt::error(e.message());
    }
}

void ReportPreview::exportXls() {
    QString path = Prompt::saveFileName(this, QStringLiteral("导出Excel"), exportName(m_tpl, this, QStringLiteral("xls")), QStringLiteral("Excel 文件 (*.xls)"));
    if (path.trimmed().isEmpty()) return;
    // A name typed without a suffix gets one, so "list" is written as "list.xls".
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".xls");
    try {
        ReportRender::exportXls(m_doc, path);
        Prompt::info(QStringLiteral("数据导出完毕！"));
    } catch (const ReportError& e) {
        Prompt::error(e.message());
    }
}

ReportPageSetupDialog::ReportPageSetupDialog(const ReportPageSetup& setup, QWidget* parent)
    : QDialog(parent), m_setup(setup) {
    setObjectName(QStringLiteral("ReportPageSetupDialog"));
    setWindowTitle(QStringLiteral("页面设置"));
    auto* form = new QFormLayout;
    cmbPaper = new QComboBox(this);
    cmbPaper->setObjectName(QStringLiteral("cmbPaper"));
    cmbPaper->addItems({QStringLiteral("A4"), QStringLiteral("A3"), QStringLiteral("A5"), QStringLiteral("B5"),
                        QStringLiteral("Letter")});
    // Selects the entry with this exact name; a name that is not in the list leaves the first
    // entry, A4, selected.
    cmbPaper->setCurrentText(setup.paper);
    cmbOrientation = new QComboBox(this);
    cmbOrientation->setObjectName(QStringLiteral("cmbOrientation"));
    cmbOrientation->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});
    cmbOrientation->setCurrentIndex(setup.landscape ? 1 : 0);
    auto spin = [this](const char* name, double v) {
        auto* s = new QDoubleSpinBox(this);
        s->setObjectName(QLatin1String(name));
        // Range and decimals come before the value because the box fits the value to them: 75
        // would become 60, and 12.34 would become 12.3.
        s->setRange(0, 60);
        s->setDecimals(1);
        s->setSuffix(QStringLiteral(" 毫米"));
        s->setValue(v);
        return s;
    };
    spnLeft = spin("spnLeft", setup.marginLeft);
    spnTop = spin("spnTop", setup.marginTop);
    spnRight = spin("spnRight", setup.marginRight);
    spnBottom = spin("spnBottom", setup.marginBottom);
    form->addRow(QStringLiteral("纸张"), cmbPaper);
    form->addRow(QStringLiteral("方向"), cmbOrientation);
    form->addRow(QStringLiteral("左边距"), spnLeft);
    form->addRow(QStringLiteral("上边距"), spnTop);
    form->addRow(QStringLiteral("右边距"), spnRight);
    form->addRow(QStringLiteral("下边距"), spnBottom);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(buttons);
}

// Starts from the setup passed in, so anything the dialog has no control for comes back unchanged.
// It reads the controls directly, so callers should use it only after the dialog was accepted.
ReportPageSetup ReportPageSetupDialog::setup() const {
    ReportPageSetup s = m_setup;
    s.paper = cmbPaper->currentText();
    // Index 1 is landscape, matching the order in which the constructor adds the two entries.
    s.landscape = cmbOrientation->currentIndex() == 1;
    s.marginLeft = spnLeft->value();
    s.marginTop = spnTop->value();
    s.marginRight = spnRight->value();
    s.marginBottom = spnBottom->value();
    return s;
}

/*
 * Drives the report preview and the report designer as a user would and checks what they show,
 * save and export. The tests open the windows through Reports, reach the controls mostly by object
 * name, and read results back from the window's document or template, or from the exported files.
 * Answers and file names for questions are handed to Prompt before the click or close that asks,
 * and messages are read from Prompt::lastText() afterwards. Window layout, modality and deferred
 * deletion settle in the event loop, so events are processed by hand between an action and its
 * check.
 */
#include "reportfixture.h"

#include "core/biff2writer.h"
#include "core/ui/prompt.h"
#include "core/report/ui/reportdesigner.h"
#include "core/report/ui/reportpreview.h"
#include "core/report/ui/reports.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

namespace {

// Delivers a mouse event straight to the widget with sendEvent, so its handler has finished when
// this returns. `buttons` is the state after the event: left for a press or a drag move, none for
// a release.
void mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Band and element index of the first element printing `field`.
std::pair<int, int> findField(const ReportTemplate& t, const QString& field) {
    // Bands and elements are walked in template order, so a field printed twice resolves to its
    // earliest place.
    for (int b = 0; b < t.bands.size(); ++b)
        for (int i = 0; i < t.bands[b].elements.size(); ++i)
            if (t.bands[b].elements[i].field == field) return {b, i};
    // A miss gives -1 for both, so callers assert band >= 0 before they index the template.
    return {-1, -1};
}

}  // namespace

// One window goes through the whole sequence, so steps depend on the state left by earlier ones:
// the search starts on the page where the navigation ended, and the exports see the landscape
// layout.
TEST_F(ReportTest, PreviewNavigatesFindsAndExports) {
    fillTransportSheet(QStringLiteral("YS3"), 25);
    ReportPreview* w = Reports::preview(QStringLiteral("sdg"));
    ASSERT_NE(w, nullptr);
    // Opened at "fit width", the page fills the width the window has once it is shown.
    auto* scroll = w->findChild<QScrollArea*>(QStringLiteral("scrollArea"));
    // The width is known once the show and layout events have run; measured earlier, the viewport
    // could still have its initial size.
    QApplication::processEvents();
    EXPECT_NEAR(scroll->widget()->width() - 20, scroll->viewport()->width() - 30, 2);   // the page and its margin
    // Fit width has to follow a later resize too, not just the first showing.
    w->resize(w->width() + 200, w->height());
    QApplication::processEvents();
    EXPECT_NEAR(scroll->widget()->width() - 20, scroll->viewport()->width() - 30, 2);   // the page and its margin

    // The 25 rows fill three pages. The label gives the count while currentPage() counts from 0,
    // so the last page is 2, and the buttons are disabled at the ends: btnPrev on page 0, btnNext
    // on page 2.
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("lblPages"))->text(), QStringLiteral("/ 3"));
    EXPECT_FALSE(w->findChild<QToolButton*>(QStringLiteral("btnPrev"))->isEnabled());
    QTest::mouseClick(w->findChild<QToolButton*>(QStringLiteral("btnNext")), Qt::LeftButton);
    EXPECT_EQ(w->currentPage(), 1);
    QTest::mouseClick(w->findChild<QToolButton*>(QStringLiteral("btnLast")), Qt::LeftButton);
    EXPECT_EQ(w->currentPage(), 2);
    EXPECT_FALSE(w->findChild<QToolButton*>(QStringLiteral("btnNext"))->isEnabled());

    auto* find = w->findChild<QLineEdit*>(QStringLiteral("edtFind"));
    // The window is on page 2 here and the match is on page 1, so the search must also reach pages
    // before the current one.
    find->setText(QStringLiteral("钢材12号"));
    QTest::mouseClick(w->findChild<QToolButton*>(QStringLiteral("btnFind")), Qt::LeftButton);
    EXPECT_EQ(w->currentPage(), 1);
    find->setText(QStringLiteral("没有的字"));
    QTest::mouseClick(w->findChild<QToolButton*>(QStringLiteral("btnFind")), Qt::LeftButton);
    EXPECT_EQ(Prompt::lastText(), QStringLiteral("没有找到“没有的字”。"));

    auto* zoom = w->findChild<QComboBox*>(QStringLiteral("cmbZoom"));
    // The entry is looked up by its text, so the order of the zoom list may change without
    // breaking the test.
    zoom->setCurrentIndex(zoom->findText(QStringLiteral("200%")));
    EXPECT_DOUBLE_EQ(w->zoomPercent(), 200);

    // A new page setup lays the report out again.
    ReportPageSetup landscape = w->document().page;
    // The current setup is copied and one flag changed, so the other settings reach
    // applyPageSetup() as they were. The new pages are read right after the call, so the layout
    // has to be done when it returns.
    landscape.landscape = true;
    w->applyPageSetup(landscape);
    EXPECT_GT(w->document().pages[0].width, w->document().pages[0].height);

    const QString pdf = home() + QStringLiteral("/preview.pdf");
    // The file name answers the file question of the next export and must be set before the click;
    // a new one is set for each export.
    Prompt::setNextFile(pdf);
    QTest::mouseClick(w->findChild<QToolButton*>(QStringLiteral("btnExportPdf")), Qt::LeftButton);
    // Row 25 is the last one filled in, so its text shows that the PDF reaches the end of the
    // report and not just its first page.
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("钢材25号")));
    // Images are written one per page with the page number put before the extension: page.png
    // becomes page_3.png for the third page. The landscape layout must therefore still reach a
    // third page.
    Prompt::setNextFile(home() + QStringLiteral("/page.png"));
    QTest::mouseClick(w->findChild<QToolButton*>(QStringLiteral("btnExportImage")), Qt::LeftButton);
    EXPECT_TRUE(QFileInfo::exists(home() + QStringLiteral("/page_3.png")));

    // The name is given without an extension; the export has to add .xls, as the file opened below
    // shows.
    const QString xls = home() + QStringLiteral("/sheet");
    Prompt::setNextFile(xls);
    QTest::mouseClick(w->findChild<QToolButton*>(QStringLiteral("btnExportXls")), Qt::LeftButton);
    EXPECT_EQ(Prompt::lastText(), QStringLiteral("数据导出完毕！"));
    QFile f(xls + QStringLiteral(".xls"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The length is given because the second byte is zero; without it the QByteArray would end
    // after the first byte.
    EXPECT_TRUE(bytes.startsWith(QByteArray("\x09\x00", 2)));   // BIFF2 BOF
    // The expected bytes come from the writer's own labelBytes(), so this checks that the cells
    // are in the file and leaves their encoding to Biff2Writer.
    for (const char* text : {"货物名称", "钢材25号", "Φ12"})
        EXPECT_TRUE(bytes.contains(Biff2Writer::labelBytes(QString::fromUtf8(text)))) << text;
    w->close();
}

// A preview opened from a modal dialog stays in front of it until it is closed, also after
// an export and its message; opened from a window, it blocks nothing.
TEST_F(ReportTest, PreviewFromModalDialogStaysInFront) {
    fillTransportSheet(QStringLiteral("YS4"), 3);
    QDialog dialog;
    dialog.setModal(true);
    dialog.show();
    QApplication::processEvents();
    // Confirms the starting point: the dialog is the active modal widget before the preview has to
    // take over from it.
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    ReportPreview* w = Reports::preview(QStringLiteral("sdg"), &dialog);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowModality(), Qt::ApplicationModal);
    // An application-modal window shown later goes on top of Qt's modal stack, so the dialog
    // beneath gets no input until the preview closes.
    EXPECT_EQ(QApplication::activeModalWidget(), w);
    Prompt::setNextFile(home() + QStringLiteral("/modal.pdf"));
    QTest::mouseClick(w->btnExportPdf, Qt::LeftButton);
    EXPECT_TRUE(Prompt::lastText().startsWith(QStringLiteral("已导出到"))) << Prompt::lastText().toStdString();
    // Lets window changes queued by the export and its message take effect before the check that
    // the preview is still in front.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), w);
    EXPECT_TRUE(w->isVisible());
    w->close();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
    // With the dialog closed no modal window is left, so the next preview shows the plain,
    // non-modal case.
    dialog.close();
    QApplication::processEvents();

    ReportPreview* free = Reports::preview(QStringLiteral("sdg"));
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(free->windowModality(), Qt::NonModal);
    free->close();
}

// The designer opens a default template; a field dragged 10 mm to the right and saved
// prints 10 mm further right the next time.
TEST_F(ReportTest, DesignerMovesFieldAndSaves) {
    fillTransportSheet(QStringLiteral("YS4"), 2);
    // Position under the default template. The same data is prepared again after saving, so a
    // difference between the two rectangles comes from the template alone.
    const QRectF before = itemsWithText(Reports::prepare(QStringLiteral("sdg")).pages[0], QStringLiteral("宁波港务集团"))[0]->rect;

    ReportDesigner* d = Reports::design(QStringLiteral("sdg"));
    ASSERT_NE(d, nullptr);
    auto [band, element] = findField(d->templ(), QStringLiteral("qkhdb_s.khmc"));
    ASSERT_GE(band, 0);
    ReportDesignCanvas* canvas = d->canvas();
    const QRect r = canvas->elementRect(band, element);
    const QPoint start = r.center();
    // 10 mm turned into whole canvas pixels, with int() cutting off a fraction. The 1e-9 check at
    // the end relies on the canvas turning this back into exactly 10 mm.
    const QPoint end = start + QPoint(int(10 * ReportDesignCanvas::kPxPerMm), 0);
    mouse(canvas, QEvent::MouseButtonPress, start, Qt::LeftButton);
    // The press alone selects the element, before anything has moved.
    EXPECT_EQ(canvas->selectedElement(), element);
    mouse(canvas, QEvent::MouseMove, end, Qt::LeftButton);
    mouse(canvas, QEvent::MouseButtonRelease, end, Qt::NoButton);
    EXPECT_TRUE(d->isModified());
    // The panel must follow a drag on the canvas, so its X box shows the template's new value.
    EXPECT_DOUBLE_EQ(d->findChild<QDoubleSpinBox*>(QStringLiteral("spnX"))->value(), d->templ().bands[band].elements[element].x);
    // The handle at the bottom-right corner resizes.
    const double width = d->templ().bands[band].elements[element].w;
    // The rectangle is read again because the drag moved it. QRect::bottomRight() is the last
    // pixel inside the rectangle, so the press still lands on the element.
    const QPoint corner = canvas->elementRect(band, element).bottomRight();
    mouse(canvas, QEvent::MouseButtonPress, corner, Qt::LeftButton);
    mouse(canvas, QEvent::MouseMove, corner + QPoint(int(-20 * ReportDesignCanvas::kPxPerMm), 0), Qt::LeftButton);
    mouse(canvas, QEvent::MouseButtonRelease, corner + QPoint(int(-20 * ReportDesignCanvas::kPxPerMm), 0), Qt::NoButton);
    // Dragging the corner 20 mm to the left takes 20 mm off the width. The left edge has to stay
    // put, or the 10 mm shift checked at the end would not hold.
    EXPECT_DOUBLE_EQ(d->templ().bands[band].elements[element].w, width - 20);
    // Saving clears the modified flag, so the close below needs no prepared answer.
    QTest::mouseClick(d->findChild<QToolButton*>(QStringLiteral("btnSave")), Qt::LeftButton);
    EXPECT_FALSE(d->isModified());
    d->close();

    // Prepared anew from the saved template. The narrower width does not affect left(), and an
    // unchanged top() shows that a level drag moves nothing vertically.
    const QRectF after = itemsWithText(Reports::prepare(QStringLiteral("sdg")).pages[0], QStringLiteral("宁波港务集团"))[0]->rect;
    EXPECT_NEAR(after.left() - before.left(), 10.0, 1e-9);
    EXPECT_DOUBLE_EQ(after.top(), before.top());
}

// Properties typed into the panel change the element; a field outside the data sets is refused.
TEST_F(ReportTest, DesignerPropertyPanel) {
    ReportDesigner* d = Reports::design(QStringLiteral("105"));
    ASSERT_NE(d, nullptr);
    auto [band, element] = findField(d->templ(), QStringLiteral("CustomersDS.custno"));
    ASSERT_GE(band, 0);
    d->canvas()->select(band, element);
    auto* format = d->findChild<QLineEdit*>(QStringLiteral("edtFormat"));
    format->setText(QStringLiteral("0.00"));
    // setText() does not emit editingFinished, which a line edit sends on Enter or loss of focus,
    // so the test emits it. The spin box and combo box below signal their change from the setter
    // itself.
    emit format->editingFinished();
    d->findChild<QDoubleSpinBox*>(QStringLiteral("spnW"))->setValue(55);
    d->findChild<QComboBox*>(QStringLiteral("cmbAlign"))->setCurrentIndex(2);
    // A reference into the designer's template; it is read before the next edit, and later checks
    // index the template again.
    const ReportElement& e = d->templ().bands[band].elements[element];
    EXPECT_EQ(e.format, QStringLiteral("0.00"));
    EXPECT_DOUBLE_EQ(e.w, 55);
    // Tested as a flag because align can carry other bits, such as a vertical alignment.
    EXPECT_TRUE(e.align & Qt::AlignRight);

    auto* field = d->findChild<QLineEdit*>(QStringLiteral("edtField"));
    // This data set name is not one the report has, so the template keeps the old field and the
    // box is set back to it.
    field->setText(QStringLiteral("customer.custno"));
    emit field->editingFinished();
    EXPECT_EQ(d->templ().bands[band].elements[element].field, QStringLiteral("CustomersDS.custno"));
    EXPECT_EQ(field->text(), QStringLiteral("CustomersDS.custno"));
    EXPECT_TRUE(Prompt::lastText().contains(QStringLiteral("数据集.字段")));

    // Closing with changes asks; 否 leaves the file as it was.
    Prompt::setNextAnswer(false);
    d->close();
    EXPECT_EQ(Prompt::lastText(), QStringLiteral("报表模板已修改，是否保存？"));
    EXPECT_FALSE(QFile::exists(ReportTemplates::pathOf(QStringLiteral("105"))));
    // With no file written, loading by name gives the default template again, whose format is
    // empty at this element.
    EXPECT_EQ(ReportTemplates::loadNamed(QStringLiteral("105")).bands[band].elements[element].format, QString());
}

// Elements are added by a button and a click on a band, or by dropping a column of the
// data set list onto a band.
TEST_F(ReportTest, DesignerAddsElements) {
    ReportDesigner* d = Reports::design(QStringLiteral("sdg"));
    ASSERT_NE(d, nullptr);
    // Stays -1 if the template has no detail band; with more than one, the last is taken.
    int detail = -1;
    for (int b = 0; b < d->templ().bands.size(); ++b)
        if (d->templ().bands[b].type == BandType::DetailData) detail = b;
    ASSERT_GE(detail, 0);
    const qsizetype before = d->templ().bands[detail].elements.size();
    ReportDesignCanvas* canvas = d->canvas();
    QTest::mouseClick(d->findChild<QToolButton*>(QStringLiteral("btnAddField")), Qt::LeftButton);
    // The canvas takes 10 pixels and 15 mm off on the left, so a click at 10 px + 115 mm gives x =
    // 100 mm, as checked below.
    const QPoint inBand(10 + int((15 + 100) * ReportDesignCanvas::kPxPerMm), canvas->bandTop(detail) + 4);
    mouse(canvas, QEvent::MouseButtonPress, inBand, Qt::LeftButton);
    mouse(canvas, QEvent::MouseButtonRelease, inBand, Qt::NoButton);
    ASSERT_EQ(d->templ().bands[detail].elements.size(), before + 1);
    // The drop below appends to the same list and may move its elements, so this reference is not
    // used after it.
    const ReportElement& added = d->templ().bands[detail].elements.last();
    EXPECT_EQ(added.kind, ReportElement::Kind::Field);
    // A new field starts with a column of the band's own data set, not an empty name.
    EXPECT_TRUE(added.field.startsWith(QStringLiteral("qdddb_s."))) << added.field.toStdString();
    EXPECT_DOUBLE_EQ(added.x, 100);

    QMimeData mime;
    // The payload is the plain bytes of "data set.column" under the format name the canvas looks
    // for. The events hold just a pointer to mime, so it has to outlive them.
    mime.setData(QStringLiteral("application/x-jyclgl-report-field"), QByteArray("qdddb_s.xhgg"));
    QDropEvent drop(QPointF(inBand + QPoint(40, 0)), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QDragEnterEvent enter(QPoint(inBand + QPoint(40, 0)), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Enter comes before drop, as in a real drag, so the canvas can accept the data first.
    QApplication::sendEvent(canvas, &enter);
    QApplication::sendEvent(canvas, &drop);
    ASSERT_EQ(d->templ().bands[detail].elements.size(), before + 2);
    EXPECT_EQ(d->templ().bands[detail].elements.last().field, QStringLiteral("qdddb_s.xhgg"));
    // The dropped element is selected. With 5 elements before, the click added index 5 and the
    // drop index 6, which is before + 1.
    EXPECT_EQ(canvas->selectedElement(), int(before + 1));

    // Delete acts on the selection, here the dropped element, and leaves the one added by the
    // click.
    QTest::mouseClick(d->findChild<QToolButton*>(QStringLiteral("btnDelete")), Qt::LeftButton);
    EXPECT_EQ(d->templ().bands[detail].elements.size(), before + 1);
    d->setAttribute(Qt::WA_DeleteOnClose, true);
    // Refuses the question about saving, so the changed template is not written.
    Prompt::setNextAnswer(false);
    d->close();
}

// A preview opened from a window stays above the main window as a dialog does, and a second
// 打印预览 of the same window takes the place of the open one.
TEST_F(ReportTest, PreviewBelongsToItsWindow) {
    fillTransportSheet(QStringLiteral("YS5"), 3);
    QWidget main;
    main.resize(800, 600);
    // An inner widget without a native window of its own, which is why the transient parent
    // checked below is the main window's handle.
    auto* window = new QWidget(&main);   // a window of the program inside the main window
    main.show();
    QApplication::processEvents();
    // QPointer becomes null when the preview is destroyed, so the test can ask about it later
    // without touching freed memory.
    QPointer<ReportPreview> first = Reports::preview(QStringLiteral("sdg"), window);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowType(), Qt::Dialog);
    EXPECT_EQ(first->windowModality(), Qt::NonModal);
    ASSERT_NE(first->windowHandle(), nullptr);
    EXPECT_EQ(first->windowHandle()->transientParent(), main.windowHandle());
    first->move(40, 30);
    // Read back instead of assuming (40, 30), since the window system may place the window
    // differently.
    const QPoint where = first->pos();

    QPointer<ReportPreview> second = Reports::preview(QStringLiteral("sdg"), window);
    ASSERT_NE(second, nullptr);
    QApplication::processEvents();
    // processEvents() does not deliver deleteLater() requests here, so they are sent explicitly;
    // the check below accepts a first preview that is deleted or merely hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull() || !first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second->pos(), where);
    int previews = 0;
    // Adds 1 for each top-level widget that is a visible preview; && binds tighter than ?:, so
    // hidden previews count 0.
    for (QWidget* w : QApplication::topLevelWidgets()) previews += qobject_cast<ReportPreview*>(w) && w->isVisible() ? 1 : 0;
    EXPECT_EQ(previews, 1);
    // Another window has a preview of its own.
    QWidget other(&main);
    QPointer<ReportPreview> third = Reports::preview(QStringLiteral("sdg"), &other);
    ASSERT_NE(third, nullptr);
    // Both windows lie inside the same main window, so a replacement must go by the window that
    // asked and not by the main one.
    EXPECT_TRUE(second->isVisible());
    third->close();
    second->close();
}

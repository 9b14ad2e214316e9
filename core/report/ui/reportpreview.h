#pragma once
#include "core/report/reportlayout.h"

#include <QDialog>
#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;

// One page of a prepared report, painted at the preview's zoom.
class ReportPageView : public QWidget {
    Q_OBJECT
public:
    explicit ReportPageView(QWidget* parent = nullptr);
    void setPage(const ReportPage* page, double pxPerMm, const QString& highlight);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const ReportPage* m_page = nullptr;
    double m_pxPerMm = 4;
    QString m_highlight;
};

// The report preview: the pages of a prepared report with zoom, page navigation, find,
// page setup, print and export. Shows the first page at once; only the page in view is
// painted.
class ReportPreview : public QWidget {
    Q_OBJECT
public:
    // The template and data are kept so that a new page setup can lay the report out again.
    ReportPreview(const ReportTemplate& tpl, const ReportData& data, const ReportContext& ctx,
                  QWidget* parent = nullptr);

    const ReportDocument& document() const { return m_doc; }
    int currentPage() const { return m_page; }
    void showPage(int page);
    double zoomPercent() const;

    QComboBox* cmbZoom;
    QToolButton* btnFirst;
    QToolButton* btnPrev;
    QToolButton* btnNext;
    QToolButton* btnLast;
    QLineEdit* edtPage;
    QLabel* lblPages;
    QLineEdit* edtFind;
    QToolButton* btnFind;
    QToolButton* btnPageSetup;
    QToolButton* btnPrint;
    QToolButton* btnExportPdf;
    QToolButton* btnExportImage;
    QToolButton* btnExportXls;
    QToolButton* btnClose;

    // Applies a page setup and lays the report out again (the page setup dialog calls it).
    void applyPageSetup(const ReportPageSetup& setup);

protected:
    void resizeEvent(QResizeEvent* e) override;
    // Follows the size of the page's viewport, which is only known once the window is laid
    // out: a page fitted to the width is fitted again.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void relayout();
    void refresh();
    void findNext();
    void pageSetup();
    void printReport();
    void exportPdf();
    void exportImages();
    void exportXls();

    ReportTemplate m_tpl;
    ReportData m_data;
    ReportContext m_ctx;
    ReportDocument m_doc;
    int m_page = 0;
    QString m_found;
    QScrollArea* m_scroll;
    ReportPageView* m_view;
};

// The page setup of the preview: paper, orientation and margins.
class ReportPageSetupDialog : public QDialog {
    Q_OBJECT
public:
    ReportPageSetupDialog(const ReportPageSetup& setup, QWidget* parent = nullptr);
    ReportPageSetup setup() const;

    QComboBox* cmbPaper;
    QComboBox* cmbOrientation;
    QDoubleSpinBox* spnLeft;
    QDoubleSpinBox* spnTop;
    QDoubleSpinBox* spnRight;
    QDoubleSpinBox* spnBottom;

private:
    ReportPageSetup m_setup;
};

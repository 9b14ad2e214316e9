#pragma once
#include "core/report/reporttemplate.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QTreeWidget;

// The page canvas of the designer: the bands one under the other, each with its caption,
// and their elements; select, move and resize elements with the mouse, drop columns of the
// data set list onto a band.
class ReportDesignCanvas : public QWidget {
    Q_OBJECT
public:
    explicit ReportDesignCanvas(ReportTemplate* tpl, QWidget* parent = nullptr);

    static constexpr double kPxPerMm = 4.0;
    static constexpr int kCaption = 18;   // pixels of a band's caption strip

    int selectedBand() const { return m_band; }
    int selectedElement() const { return m_element; }
    void select(int band, int element);
    // Where an element is drawn, in canvas pixels.
    QRect elementRect(int band, int element) const;
    int bandTop(int band) const;           // first pixel below the band's caption
    // The element kind that the next click on a band adds (-1: none).
    void setPendingKind(int kind) { m_pending = kind; }
    void relayout();
    QSize sizeHint() const override;

signals:
    void selectionChanged();
    void changed();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    int bandAt(int y) const;
    void addElement(int band, ReportElement e, QPoint at);

    ReportTemplate* m_tpl;
    int m_band = -1;
    int m_element = -1;
    int m_pending = -1;
    enum class Drag { None, Move, Resize } m_drag = Drag::None;
    QPoint m_dragStart;
    QRectF m_startGeometry;
};

// The report designer: canvas, data sets and their columns, property panel; saves the
// template to its file so that the next print uses it.
class ReportDesigner : public QWidget {
    Q_OBJECT
public:
    explicit ReportDesigner(const ReportTemplate& tpl, QWidget* parent = nullptr);

    const ReportTemplate& templ() const { return m_tpl; }
    bool isModified() const { return m_modified; }
    bool save();
    ReportDesignCanvas* canvas() const { return m_canvas; }

    QToolButton* btnSave;
    QToolButton* btnPreview;
    QToolButton* btnAddText;
    QToolButton* btnAddField;
    QToolButton* btnAddSystem;
    QToolButton* btnAddSum;
    QToolButton* btnAddLine;
    QToolButton* btnAddRect;
    QToolButton* btnDelete;
    QToolButton* btnClose;
    QTreeWidget* treeData;

    // Property panel.
    QLabel* lblKind;
    QLineEdit* edtText;
    QLineEdit* edtField;
    QComboBox* cmbSystem;
    QLineEdit* edtFormat;
    QLineEdit* edtFont;
    QDoubleSpinBox* spnFontSize;
    QCheckBox* chkBold;
    QCheckBox* chkItalic;
    QComboBox* cmbAlign;
    QCheckBox* chkBorderLeft;
    QCheckBox* chkBorderTop;
    QCheckBox* chkBorderRight;
    QCheckBox* chkBorderBottom;
    QDoubleSpinBox* spnX;
    QDoubleSpinBox* spnY;
    QDoubleSpinBox* spnW;
    QDoubleSpinBox* spnH;
    QDoubleSpinBox* spnBandHeight;
    QCheckBox* chkNewPage;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void fillDataTree();
    void showProperties();
    void applyProperties();
    void preview();
    void deleteSelected();
    void markModified();

    ReportTemplate m_tpl;
    ReportDesignCanvas* m_canvas;
    QScrollArea* m_scroll;
    bool m_modified = false;
    bool m_loading = false;
};

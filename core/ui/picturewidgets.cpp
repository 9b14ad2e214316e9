/*
 * Shows stored JPEG pictures, lets the user choose one from disk and pages through a query of
 * them. Bytes pass through Pictures for decoding and are kept beside the decoded image, so what is
 * stored or downloaded is the original data and not a re-encoded copy. The chooser remembers which
 * path its box was filled from, to avoid reading that file again on saving. The viewer holds only
 * a reference to the caller's query, which must outlive it, and shows nothing until showCurrent is
 * called.
 */
#include "core/ui/picturewidgets.h"

#include "core/ui/guard.h"
#include "core/pictures.h"
#include "core/ui/prompt.h"
#include "core/query.h"
#include "core/ui/widgetkit.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

// ---------------------------------------------------------------- picture box

PictureBox::PictureBox(QWidget* parent, const QString& objectName, bool stretch) : QLabel(parent), m_stretch(stretch) {
    setObjectName(objectName);
    setFrameShape(QFrame::StyledPanel);
    setAlignment(Qt::AlignCenter);
    setMinimumSize(160, 120);
    // A label's size hint follows its pixmap. Without the Ignored policy a large picture could
    // push the layout wider, and each resize would render a larger pixmap again.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void PictureBox::setBytes(const QByteArray& jpeg) {
    m_image = Pictures::Decode(jpeg);
    // Bytes are kept only when they decode, so bytes() and hasPicture() agree.
    m_bytes = m_image.isNull() ? QByteArray() : jpeg;
    render();
}

void PictureBox::clearPicture() {
    m_bytes.clear();
    m_image = QImage();
    render();
}

void PictureBox::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    render();
}

void PictureBox::render() {
    if (m_image.isNull()) {
        clear();
        return;
    }
    // Scaling starts from the decoded original each time, so repeated resizing does not add up
    // losses.
    const QImage shown = m_stretch ? m_image.scaled(contentsRect().size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                   : m_image;
    setPixmap(QPixmap::fromImage(shown));
}

// ---------------------------------------------------------------- chooser

PictureChooser::PictureChooser(QLineEdit* path, QPushButton* button, PictureBox* box)
    : QObject(box), m_path(path), m_box(box) {
    // The chooser is a child of the box and is destroyed with it, which also ends these
    // connections.
    connect(button, &QPushButton::clicked, this, [this] { Guarded([&] { choose(); }); });
    // A path typed by hand shows its picture once the field is left.
    connect(path, &QLineEdit::editingFinished, this, [this] {
        const QString typed = m_path->text();
        // editingFinished also comes when the field is left unchanged; comparing with the loaded
        // path avoids reading the same file again. A text that names no file is left in the edit,
        // and the box keeps its earlier picture.
        if (typed != m_loadedPath && QFileInfo(typed).isFile()) load(typed);
    });
}

void PictureChooser::choose() {
    const QString file = Prompt::openFileName(m_box->window(), QStringLiteral("选择图片"), {}, Pictures::OpenFilter());
    if (!file.isEmpty()) load(file);
}

bool PictureChooser::load(const QString& path) {
    QString refusal;
    // The file is read before any member changes, so a refusal can return without undoing
    // anything.
    const QByteArray bytes = Pictures::JpegFromFile(path, &refusal);
    if (bytes.isEmpty()) {
        Prompt::warning(refusal);
        return false;
    }
    m_path->setText(path);
    m_box->setBytes(bytes);
    // Set together with the box's bytes: bytesToStore relies on this path naming the source of the
    // picture shown.
    m_loadedPath = path;
    return true;
}

void PictureChooser::clear() {
    m_path->clear();
    m_box->clearPicture();
    m_loadedPath.clear();
}

QString PictureChooser::pathText() const { return m_path->text(); }

std::optional<QByteArray> PictureChooser::bytesToStore() const {
    const QString path = m_path->text();
    if (path.trimmed().isEmpty() || !QFileInfo(path).isFile()) return std::nullopt;
    // The path must match exactly, and then the bytes already shown are stored, even if the file
    // has changed on disk since. A path typed but not yet loaded goes on to the read below.
    if (path == m_loadedPath && m_box->hasPicture()) return m_box->bytes();
    QString refusal;
    const QByteArray bytes = Pictures::JpegFromFile(path, &refusal);
    if (bytes.isEmpty()) throw InputError{refusal};
    return bytes;
}

void DownloadPicture(QWidget* parent, const QByteArray& jpeg) {
    if (jpeg.isEmpty()) return;
    QString file = Prompt::saveFileName(parent, QStringLiteral("图片下载"), {}, Pictures::SaveFilter());
    if (file.isEmpty()) return;
    // A typed "photo" becomes "photo.jpg", while "photo.v2" counts as having a suffix and stays as
    // it is.
    if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".jpg");
    QString error;
    if (!Pictures::WriteFile(file, jpeg, &error)) Prompt::warning(QStringLiteral("图片下载失败：%1\n%2").arg(file, error));
}

// ---------------------------------------------------------------- viewer

TFormtpbj::TFormtpbj(Query& pictures, const QString& column, QWidget* parent)
    : QDialog(parent), m_q(pictures), m_column(column) {
    setObjectName(QStringLiteral("TFormtpbj"));
    setWindowTitle(QStringLiteral("图片预览"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    auto* outer = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* previous = NamedButton(this, QStringLiteral("BitBtn1"), QStringLiteral("<<"));
    previous->setToolTip(QStringLiteral("上一张"));
    m_track = new QSlider(Qt::Horizontal, this);
    m_track->setObjectName(QStringLiteral("TrackBar1"));
    m_track->setRange(0, 300);
    // Matches the initial m_zoom of 50. The slider's signal is connected further down, so this
    // does not call onZoomTrack.
    m_track->setValue(50);
    m_track->setToolTip(QStringLiteral("移动滚动条可以调节图像比例"));
    m_track->setMinimumWidth(240);
    m_auto = new QCheckBox(QStringLiteral("自动比例"), this);
    m_auto->setObjectName(QStringLiteral("CheckBox1"));
    auto* next = NamedButton(this, QStringLiteral("BitBtn2"), QStringLiteral(">>"));
    next->setToolTip(QStringLiteral("下一张"));
    auto* back = NamedButton(this, QStringLiteral("BitBtn3"), QStringLiteral("返回"));
    auto* download = NamedButton(this, QStringLiteral("BitBtn4"), QStringLiteral("图片下载"));
    bar->addWidget(previous);
    bar->addWidget(m_track);
    bar->addWidget(m_auto);
    bar->addWidget(next);
    bar->addWidget(back);
    bar->addWidget(download);
    bar->addStretch();
    outer->addLayout(bar);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("ImageEnView1"));
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                           "stop:0 #f4f6f8, stop:1 #c9d0d8); }"));
    m_view = new QLabel;
    m_view->setAlignment(Qt::AlignCenter);
    // The scroll area takes ownership of the label. It does not resize the label by itself, so
    // render() sets the label's size.
    m_scroll->setWidget(m_view);
    outer->addWidget(m_scroll, 1);

    connect(previous, &QPushButton::clicked, this, [this] { Guarded([&] { onPrevious(); }); });
    connect(next, &QPushButton::clicked, this, [this] { Guarded([&] { onNext(); }); });
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    connect(download, &QPushButton::clicked, this, [this] { DownloadPicture(this, m_bytes); });
    connect(m_track, &QSlider::valueChanged, this, &TFormtpbj::onZoomTrack);
    connect(m_auto, &QCheckBox::toggled, this, &TFormtpbj::onAutoFit);
    // The size the window returns to when the user leaves the maximised state that showEvent sets.
    resize(1000, 720);
}

void TFormtpbj::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TFormtpbj::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // The fitting zoom depends on the viewport, so it is worked out again for the new size.
    if (m_auto->isChecked()) onAutoFit(true);
}

void TFormtpbj::showCurrent() {
    // Cleared first, so a row whose picture is empty or does not decode shows nothing and offers
    // nothing for download, instead of keeping the picture before it.
    m_bytes.clear();
    m_image = QImage();
    if (m_q.isOpen() && !m_q.eof()) {
        m_image = Pictures::Decode(m_q.value(m_column).toByteArray());
        if (!m_image.isNull()) m_bytes = m_q.value(m_column).toByteArray();
    }
    if (m_auto->isChecked()) onAutoFit(true);
    render();
}

void TFormtpbj::onPrevious() {
    if (!m_q.isOpen() || m_q.isEmpty()) return;
    if (m_q.row() <= 0) {
        Prompt::info(QStringLiteral("已经是第一张了"));
        return;
    }
    m_q.setRow(m_q.row() - 1);
    showCurrent();
}

void TFormtpbj::onNext() {
    if (!m_q.isOpen() || m_q.isEmpty()) return;
    // Rows count from 0: with 3 rows, row 2 gives 2 + 1 >= 3 and paging stops there.
    if (m_q.row() + 1 >= m_q.rowCount()) {
        Prompt::info(QStringLiteral("最后一张了"));
        return;
    }
    m_q.setRow(m_q.row() + 1);
    showCurrent();
}

void TFormtpbj::onZoomTrack(int percent) {
    m_auto->setText(QStringLiteral("自动比例(%1%)").arg(percent));
    // While the automatic fit is on, the slider is moved by onAutoFit. Taking its value here would
    // replace the fitted zoom with one cut to the slider's maximum.
    if (m_auto->isChecked()) return;
    m_zoom = percent;
    render();
}

int TFormtpbj::fitZoom() const {
    if (m_image.isNull()) return m_zoom;
    const QSize room = m_scroll->viewport()->size();
    // The tighter side decides, so the whole picture fits. A 2000x1000 picture in a 1000x800
    // viewport gives min(0.5, 0.8), a zoom of 50; a 200x100 picture gives min(5, 8), a zoom of
    // 500. Without a picture the zoom stays as it was.
    const double z = std::min(double(room.width()) / m_image.width(), double(room.height()) / m_image.height());
    return std::max(1, int(std::lround(z * 100)));
}

void TFormtpbj::onAutoFit(bool on) {
    if (on) {
        m_zoom = fitZoom();
        // m_zoom may exceed the slider's 300 and is set before the slider moves; a fitted 500 puts
        // the slider at 300 and is still drawn at 500.
        m_track->setValue(std::min(m_zoom, m_track->maximum()));
        m_track->setEnabled(false);
    } else {
        m_track->setEnabled(true);
        // Leaving the automatic fit takes over the slider's value, so a fitted 500 drops to 300.
        m_zoom = m_track->value();
    }
    render();
}

void TFormtpbj::render() {
    if (m_image.isNull()) {
        m_view->clear();
        // Shrinking the label removes the scroll range left by the picture before.
        m_view->resize(1, 1);
        return;
    }
    // Integer percent: 801 pixels at 50 give 400. The lower limit of 1 keeps the size valid when
    // the slider stands at 0.
    const QSize size(std::max(1, m_image.width() * m_zoom / 100), std::max(1, m_image.height() * m_zoom / 100));
    m_view->setPixmap(QPixmap::fromImage(m_image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    m_view->resize(size);
}

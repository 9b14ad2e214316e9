#pragma once
#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QLabel>

#include <optional>

class Query;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSlider;

// The picture box of the forms and picture lists. It shows stored JPEG bytes, stretched to
// its size or centred at their own size; bytes that do not decode leave it empty, without
// a message.
class PictureBox : public QLabel {
    Q_OBJECT
public:
    PictureBox(QWidget* parent, const QString& objectName, bool stretch = true);

    void setBytes(const QByteArray& jpeg);
    void clearPicture();
    QByteArray bytes() const { return m_bytes; }   // the JPEG bytes shown (empty: none)
    bool hasPicture() const { return !m_image.isNull(); }
    QImage image() const { return m_image; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void render();
    QByteArray m_bytes;
    QImage m_image;
    bool m_stretch;
};

// A path edit, its choose button and the box that shows the chosen file. Choosing reads
// the file at once: a metafile or a file that does not read is refused with a message and
// leaves path and box as they were.
class PictureChooser : public QObject {
    Q_OBJECT
public:
    PictureChooser(QLineEdit* path, QPushButton* button, PictureBox* box);

    // The open dialog (scripted in tests through Prompt::setNextFile), then load().
    void choose();
    bool load(const QString& path);
    // Empties the path and the box.
    void clear();
    QString pathText() const;

    // The bytes to store for what the path names: nothing when it is empty or names no
    // file (the caller stores nothing and says nothing); the box's picture when it came
    // from that path, else the file read now. A file that cannot be used throws
    // InputError with the reason.
    std::optional<QByteArray> bytesToStore() const;

private:
    QLineEdit* m_path;
    PictureBox* m_box;
    QString m_loadedPath;
};

// Asks for a file name and writes the picture's JPEG bytes there; a file that cannot be
// written is reported. Nothing happens without bytes or when the dialog is cancelled.
void DownloadPicture(QWidget* parent, const QByteArray& jpeg);

// 图片预览: pages through the pictures of one vehicle, driver or accident. It shows the
// current row of `pictures` (column `column` holds the JPEG bytes) and moves that query
// with 上一张 and 下一张.
class TFormtpbj : public QDialog {
    Q_OBJECT
public:
    TFormtpbj(Query& pictures, const QString& column, QWidget* parent = nullptr);

    void showCurrent();
    void onPrevious();
    void onNext();
    void onZoomTrack(int percent);
    void onAutoFit(bool on);
    int zoom() const { return m_zoom; }
    QByteArray shownBytes() const { return m_bytes; }

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void render();
    int fitZoom() const;

    Query& m_q;
    QString m_column;
    QByteArray m_bytes;
    QImage m_image;
    int m_zoom = 50;
    QSlider* m_track;
    QCheckBox* m_auto;
    QScrollArea* m_scroll;
    QLabel* m_view;
};

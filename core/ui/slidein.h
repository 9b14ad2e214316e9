#pragma once
#include <QString>
#include <QWidget>

#include <functional>

class QTimer;

// A slide-in notice: a small frameless window that rises at the bottom right of the screen
// with a bold title and a text, above the slide-ins already shown. A click on it runs its
// callback (and closes it); it closes itself after a time-out when one is given. While a
// modal dialog is open (which would block clicks on it) every slide-in steps aside, and one
// shown meanwhile waits: they show again, in their places, when the last dialog closes.
class SlideIn : public QWidget {
    Q_OBJECT
public:
    struct Options {
        int width = 400;
        int height = 300;
        Qt::Alignment textAlign = Qt::AlignLeft | Qt::AlignTop;
        int timeoutMs = 0;   // 0: stays until clicked or closed
        // Grows past width and height (up to a third of the screen's width) so that every
        // line of the title and the text shows whole.
        bool fitText = false;
        std::function<void()> onClick;
    };

    // Shows a new slide-in; it frees itself when closed.
    static SlideIn* show(const QString& title, const QString& text, const Options& options);
    static SlideIn* show(const QString& title, const QString& text) { return show(title, text, Options{}); }
    // Closes every open slide-in.
    static void closeAll();
    static QList<SlideIn*> openWindows();
    // Hides the open slide-ins while a modal dialog is open, shows them again once none is.
    static void followModalDialogs(bool dialogOpen);

    QString title() const { return m_title; }
    QString text() const { return m_text; }
    // What a click on it does.
    void click();
    // Where it rests once slid in.
    QPoint restingPos() const { return m_target; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void closeEvent(QCloseEvent*) override;

private:
    SlideIn(const QString& title, const QString& text, const Options& options);
    void place();
    QSize fittedSize() const;
    void slideTo(const QPoint& from);
    static void restack();
    // Where each open slide-in rests, in the order they were shown.
    static QList<QPair<SlideIn*, QPoint>> layout();

    QString m_title;
    QString m_text;
    Options m_options;
    bool m_hover = false;
    QTimer* m_timer = nullptr;
    QPoint m_target;
};

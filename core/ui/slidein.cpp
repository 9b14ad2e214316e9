#include "core/ui/slidein.h"

#include "core/ui/guard.h"

#include <QApplication>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {
QList<QPointer<SlideIn>> g_open;

QFont songti(int px, bool bold) {
    QFont f;
    f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("Noto Serif CJK SC"),
                   QStringLiteral("Noto Sans CJK SC")});
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

// A modal dialog blocks every other window: a slide-in over it could be neither clicked nor
// closed, and would hide the dialog's buttons. A dialog-type window that is not modal (the
// print preview) would have its page covered the same way. While one is open the slide-ins
// step aside and come back when the last one closes.
bool isDialogWindow(const QWidget* w) {
    return w->isWindow() && (w->isModal() || w->windowType() == Qt::Dialog) && !qobject_cast<const SlideIn*>(w);
}

bool modalOpen() {
    if (QApplication::activeModalWidget()) return true;
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget* w) { return w->isVisible() && isDialogWindow(w); });
}

class ModalWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if ((e->type() == QEvent::Show || e->type() == QEvent::Hide) && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (isDialogWindow(w)) {
                // Showing: out of the way before the dialog paints. Either way the dialogs
                // still open decide once this change is done.
                if (e->type() == QEvent::Show) SlideIn::followModalDialogs(true);
                QTimer::singleShot(0, this, [] { SlideIn::followModalDialogs(modalOpen()); });
            }
        }
        return false;
    }
};

void watchModalDialogs() {
    static ModalWatch* watch = nullptr;
    if (watch || !qApp) return;
    watch = new ModalWatch(qApp);
    qApp->installEventFilter(watch);
}

QRect workArea() {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}
}  // namespace

SlideIn::SlideIn(const QString& title, const QString& text, const Options& options)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_title(title), m_text(text), m_options(options) {
    setObjectName(QStringLiteral("SlideIn"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(options.fitText ? fittedSize() : QSize(options.width, options.height));
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    if (options.timeoutMs > 0) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, &QWidget::close);
        m_timer->start(options.timeoutMs);
    }
}

SlideIn* SlideIn::show(const QString& title, const QString& text, const Options& options) {
    watchModalDialogs();
    auto* w = new SlideIn(title, text, options);
    g_open.append(w);
    w->place();
    if (!modalOpen()) w->QWidget::show();   // else once the dialog has closed
    return w;
}

void SlideIn::followModalDialogs(bool dialogOpen) {
    for (const auto& w : g_open) {
        if (!w) continue;
        if (dialogOpen) {
            w->hide();
        } else if (w->isHidden()) {
            w->move(w->m_target);
            w->QWidget::show();
        }
    }
}

QSize SlideIn::fittedSize() const {
    // The same fonts and margins as paintEvent.
    const QFontMetrics titleMetrics(songti(13, true));
    const QFontMetrics textMetrics(songti(12, false));
    const QString text = QString(m_text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QRect area = workArea();
    int widest = titleMetrics.horizontalAdvance(m_title) + 16;
    // A few pixels more than the text's width, so that no line wraps on the rounding.
    for (const QString& line : text.split(u'\n')) widest = std::max(widest, textMetrics.horizontalAdvance(line) + 24);
    const int width = std::clamp(widest, m_options.width, std::max(m_options.width, area.width() / 3));
    const int titleHeight = titleMetrics.height() + 10;
    const QRect needed = textMetrics.boundingRect(QRect(0, 0, width - 20, area.height()),
                                                  int(m_options.textAlign) | Qt::TextWordWrap, text);
    const int height = std::max(m_options.height, titleHeight + 8 + needed.height() + 16);
    return {width, std::min(height, area.height())};
}

void SlideIn::place() {
    // Take the next free place of the stack; slide up from below the work area's edge.
    const QRect area = workArea();
    m_target = QPoint();
    for (const auto& [w, target] : layout())
        if (w == this) m_target = target;
    slideTo(QPoint(m_target.x(), area.bottom() + 1));
}

QList<QPair<SlideIn*, QPoint>> SlideIn::layout() {
    // Columns from the right edge leftwards; each column fills from the bottom up. A slide-in that
    // no longer fits above the others starts a new column to the left of the widest one so far,
    // so none covers another while the screen has room.
    const QRect area = workArea();
    QList<QPair<SlideIn*, QPoint>> out;
    int right = area.right() + 1;
    int bottom = area.bottom() + 1;
    int columnWidth = 0;
    for (const auto& w : g_open) {
        if (!w) continue;
        if (columnWidth > 0 && bottom - w->height() < area.top()) {
            right -= columnWidth;
            if (right - w->width() < area.left()) right = area.right() + 1;   // no room left: start over
            bottom = area.bottom() + 1;
            columnWidth = 0;
        }
        out.append({w.data(), QPoint(right - w->width(), bottom - w->height())});
        bottom -= w->height();
        columnWidth = std::max(columnWidth, w->width());
    }
    return out;
}

void SlideIn::slideTo(const QPoint& from) {
    move(from);
    auto* anim = new QPropertyAnimation(this, "pos", this);
    anim->setDuration(400);
    anim->setStartValue(from);
    anim->setEndValue(m_target);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void SlideIn::restack() {
    for (const auto& [w, target] : layout()) {
        if (target != w->m_target) {
            w->m_target = target;
            w->slideTo(w->pos());
        }
    }
}

void SlideIn::closeAll() {
    const auto open = g_open;
    for (const auto& w : open)
        if (w) w->close();
    g_open.clear();
}

QList<SlideIn*> SlideIn::openWindows() {
    QList<SlideIn*> out;
    for (const auto& w : g_open)
        if (w) out << w.data();
    return out;
}

void SlideIn::click() {
    const auto onClick = m_options.onClick;
    close();
    if (onClick) Guarded([&] { onClick(); });
}

void SlideIn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(153, 204, 255));
    g.setColorAt(1, Qt::white);
    p.fillRect(rect(), g);
    p.setPen(QColor(100, 150, 200));
    p.drawRect(rect().adjusted(0, 0, -1, -1));

    const QFont titleFont = songti(13, true);
    p.setFont(titleFont);
    p.setPen(Qt::black);
    const int titleHeight = QFontMetrics(titleFont).height() + 10;
    p.drawText(QRect(8, 4, width() - 16, titleHeight), int(Qt::AlignLeft | Qt::AlignVCenter), m_title);

    QFont textFont = songti(12, false);
    if (m_hover) textFont.setUnderline(true);
    p.setFont(textFont);
    p.setPen(m_hover ? QColor(Qt::blue) : QColor(Qt::black));
    p.drawText(QRect(10, titleHeight + 8, width() - 20, height() - titleHeight - 16),
               int(m_options.textAlign) | Qt::TextWordWrap, QString(m_text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void SlideIn::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) click();
}

void SlideIn::enterEvent(QEnterEvent*) {
    m_hover = true;
    update();
}

void SlideIn::leaveEvent(QEvent*) {
    m_hover = false;
    update();
}

void SlideIn::closeEvent(QCloseEvent* e) {
    g_open.removeAll(QPointer<SlideIn>(this));
    g_open.removeAll(QPointer<SlideIn>());
    QWidget::closeEvent(e);
    QTimer::singleShot(0, [] { restack(); });
}

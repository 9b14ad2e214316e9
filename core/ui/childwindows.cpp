#include "core/ui/childwindows.h"

#include "core/heap.h"
#include "core/mainmenu.h"
#include "core/session.h"
#include "core/windowframes.h"

#include <QCoreApplication>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QEvent>

namespace {
QPointer<QMdiArea> g_area;
QHash<QString, QPointer<QWidget>> g_windows;

QWidget* frameOf(QWidget* w) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) return sub;
    return w;
}

// A window that closes itself (its 退出 or 返回 button) takes its frame with it: the frame
// only hides with its widget. The close may still be refused by the window, so the frame
// looks once the event is done; a frame that is closing itself is left to that.
class FrameCloser : public QObject {
public:
    FrameCloser(QWidget* w, QMdiSubWindow* sub) : QObject(sub), m_widget(w), m_sub(sub) { w->installEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == m_widget && e->type() == QEvent::Close) {
            QMetaObject::invokeMethod(
                m_sub,
                [w = m_widget, sub = m_sub] {
                    if (sub && sub->testAttribute(Qt::WA_DeleteOnClose) && (!w || w->isHidden())) sub->deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QPointer<QWidget> m_widget;
    QPointer<QMdiSubWindow> m_sub;
};
}  // namespace

namespace ChildWindows {

void setArea(QMdiArea* a) { g_area = a; }
QMdiArea* area() { return g_area; }

QWidget* find(const QString& className) {
    QWidget* w = g_windows.value(className);
    if (!w) g_windows.remove(className);
    return w;
}

QWidget* show(const QString& className, const std::function<QWidget*()>& make) {
    if (QWidget* w = find(className)) {
        QWidget* f = frameOf(w);
        f->show();
        f->raise();
        f->activateWindow();
        return w;
    }
    QWidget* w = make();
    if (!w) return nullptr;
    if (w->objectName().isEmpty()) w->setObjectName(className);
    w->setAttribute(Qt::WA_DeleteOnClose);
    g_windows.insert(className, w);
    QObject::connect(w, &QObject::destroyed, [className, w] {
        if (g_windows.value(className).isNull() || g_windows.value(className) == w) g_windows.remove(className);
        // Once the window and its lists are gone (they are freed after this signal).
        QMetaObject::invokeMethod(qApp, [] { GiveBackFreedMemory(0); }, Qt::QueuedConnection);
    });
    if (g_area) {
        const WindowFrame frame = WindowFrameOf(className);
        // Without caption buttons the frame keeps its title only: the window's own 返回 or
        // 退出 closes it.
        const Qt::WindowFlags flags =
            HasCaptionButtons(frame) ? Qt::WindowFlags() : Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (frame == WindowFrame::FixedBare) w->setFixedSize(w->sizeHint());
        QMdiSubWindow* sub = g_area->addSubWindow(w, flags);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        new FrameCloser(w, sub);
        sub->move(ChildLeft, ChildTop);
        if (IsMaximisedFrame(frame)) {
            sub->showMaximized();
        } else {
            // A window larger than the frame's free room is given the room there is.
            const QSize room = g_area->viewport()->size() - QSize(ChildLeft, ChildTop);
            if (frame != WindowFrame::FixedBare && room.isValid())
                sub->resize(sub->size().boundedTo(room).expandedTo(sub->minimumSizeHint().boundedTo(room)));
            sub->show();
        }
    } else {
        w->move(ChildLeft, ChildTop);
        w->show();
    }
    return w;
}

QStringList openClasses() {
    QStringList out;
    for (auto it = g_windows.cbegin(); it != g_windows.cend(); ++it)
        if (it.value()) out << it.key();
    return out;
}

void closeAll(const QStringList& keep) {
    const QStringList names = openClasses();
    for (const QString& name : names) {
        if (keep.contains(name)) continue;
        QPointer<QWidget> w = g_windows.value(name);
        g_windows.remove(name);  // the slot is free at once; the window frees itself later
        if (w) frameOf(w)->close();
    }
}

}  // namespace ChildWindows

void CloseChildWindows() { ChildWindows::closeAll(); }

void CloseChildWindowsKeepStatus() {
    QStringList board;
    for (const MainMenu& menu : MainMenuLayout())
        for (const MainMenuItem& it : menu.items)
            if (it.board) board << it.window;
    ChildWindows::closeAll(board);
}

#include "core/ui/waitnotice.h"

#include "core/db/database.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputEvent>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>

#include <limits>

namespace {

// Drops the input events made before a long wait ended. An input event carries the window
// system's time of its making; its difference to the program's clock is learnt from the
// events themselves (the largest difference seen is the one of an event handled at once).
class InputGate : public QObject {
public:
    InputGate() { m_clock.start(); }
    void waitEnded() { m_dropUntil = m_clock.elapsed(); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            break;
        default:
            return QObject::eventFilter(watched, e);
        }
        const qint64 made = qint64(static_cast<QInputEvent*>(e)->timestamp());
        if (made == 0) return false;   // no time: cannot tell
        const qint64 now = m_clock.elapsed();
        // The window system's clock went back (restarted): learn it again.
        if (m_known && made - m_offset > now + 60000) m_known = false;
        if (!m_known || made - now > m_offset) {
            m_offset = made - now;
            m_known = true;
        }
        return e->type() != QEvent::MouseMove && m_dropUntil >= 0 && made - m_offset < m_dropUntil;
    }

private:
    QElapsedTimer m_clock;
    qint64 m_offset = 0;
    bool m_known = false;
    qint64 m_dropUntil = -1;
};

InputGate* g_gate = nullptr;

InputGate* gate() {
    if (!g_gate) {
        g_gate = new InputGate;
        g_gate->setParent(qApp);
        qApp->installEventFilter(g_gate);
    }
    return g_gate;
}

QStatusBar* mainStatusBar() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<QMainWindow*>(w); main && main->isVisible()) return main->statusBar();
    return nullptr;
}

}  // namespace

namespace {

bool g_shown = false;       // the wait cursor and the line are up
bool g_endQueued = false;   // their end waits for the program's loop

// The user action that waited has ended (the program's loop runs again, or a message box of
// the action shows): the cursor and the line go.
void endWait() {
    g_endQueued = false;
    if (!g_shown) return;
    g_shown = false;
    QApplication::restoreOverrideCursor();
    QStatusBar* bar = mainStatusBar();
    if (bar && bar->currentMessage() == QString::fromUtf8(kWaitNoticeText)) bar->clearMessage();
    gate()->waitEnded();
}

}  // namespace

// One action waits for the server statement after statement, between them for a reconnect
// or a check of the link: the notice stays up from its first wait to the action's end, so the
// clerk does not see the arrow while his clicks are still being dropped.
void ShowWaitNotice(bool waiting) {
    if (waiting) {
        if (!g_shown) QApplication::setOverrideCursor(Qt::WaitCursor);
        g_shown = true;
        if (QStatusBar* bar = mainStatusBar()) {
            bar->showMessage(QString::fromUtf8(kWaitNoticeText));
            bar->repaint();   // now: no event is handled until the answer comes
        }
        return;
    }
    gate()->waitEnded();
    if (g_endQueued) return;
    g_endQueued = true;
    QTimer::singleShot(0, qApp, &endWait);
}

void InstallWaitNotice() {
    gate();   // learns the window system's clock from the first input on
    Database::setWaitNotice(ShowWaitNotice);
}

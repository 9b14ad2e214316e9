/*
 * Shows that long work on the window's thread is going on. A plain box with a busy bar is kept in
 * one shared pointer, ShowProgress moves a bar that the caller owns, and WorkProgress runs a modal
 * box of its own for the length of a scope. The work drives WorkProgress through step(), which
 * moves the bar and reports a cancel; close() or the destructor removes the box.
 */
#include "core/ui/waitbox.h"
#include "core/ui/keyboard.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>
#include <QVBoxLayout>

#include <algorithm>

namespace {
Ttsfm* g_box = nullptr;
}

Ttsfm::Ttsfm(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("Ttsfm"));
    LetEscClose(this);
    setWindowTitle(QStringLiteral("信息提示框"));
    setModal(false);
    auto* lay = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Animate1 = new QProgressBar(this);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    Animate1->setTextVisible(false);
    Animate1->setRange(0, 1);
    lay->addWidget(Label1);
    lay->addWidget(Animate1);
    resize(320, 110);
}

// An empty range (0 to 0) turns a QProgressBar into a moving busy indicator; 0 to 1 makes it an
// ordinary, still bar again.
void Ttsfm::setActive(bool on) { Animate1->setRange(0, on ? 0 : 1); }

void Ttsfm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        close();
        return;
    }
    if (e->key() == Qt::Key_Escape) return;  // no close button: only Enter closes it
    QDialog::keyPressEvent(e);
}

Ttsfm* WaitBox() { return g_box; }
void SetWaitBox(Ttsfm* box) { g_box = box; }

void ShowProgress(QProgressBar* bar, int done, int total) {
    if (!bar) return;
    const int maximum = std::max(total, 1);
    const int value = std::clamp(done, 0, maximum);
    // Counted in 64 bits so that v * 100 cannot overflow. Of 300 rows, rows 3 to 5 all give 1 and
    // row 6 gives 2, so only row 6 repaints. A busy bar (maximum 0) gives -1, which differs from
    // every real percentage.
    const auto percent = [](int v, int m) { return m > 0 ? int(qint64(std::max(v, 0)) * 100 / m) : -1; };
    // A new phase (nothing done yet) and every change of the percentage shown are painted.
    const bool paint = done == 0 || percent(bar->value(), bar->maximum()) != percent(value, maximum);
    // The range and the value change together, without a picture of the one between.
    bar->setUpdatesEnabled(false);
    bar->setRange(0, maximum);
    bar->setValue(value);
    bar->setUpdatesEnabled(true);
    if (paint && bar->isVisible()) bar->repaint();
}

namespace {
std::function<void(WorkProgress&, int)> g_stepHook;
}

WorkProgress::WorkProgress(QWidget* parent, const QString& text, int total, bool cancellable)
    : m_total(std::max(total, 1)) {
    m_box = new QProgressDialog(text, cancellable ? QStringLiteral("取消") : QString(), 0, m_total,
                                parent ? parent->window() : nullptr,
                                Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_box->setObjectName(QStringLiteral("WorkProgress"));
    m_box->setWindowTitle(QStringLiteral("信息提示框"));
    m_box->setWindowModality(Qt::ApplicationModal);
    // Without these two, reaching the total would reset and hide the box while the work is still
    // finishing.
    m_box->setAutoClose(false);
    m_box->setAutoReset(false);
    m_box->setMinimumDuration(400);
    m_box->setMinimumWidth(360);
    if (!cancellable) m_box->setCancelButton(nullptr);
    QObject::connect(m_box, &QProgressDialog::canceled, [this] { m_cancelled = true; });
    m_box->setValue(0);
}

WorkProgress::~WorkProgress() { close(); }

bool WorkProgress::step(int done) {
    // Runs before the cancelled check, so a hook that calls cancel() stops the work in this same
    // step.
    if (g_stepHook) g_stepHook(*this, done);
    if (!m_box || m_cancelled) return !m_cancelled;
    const int value = std::clamp(done, 0, m_total);
    const int percent = int(qint64(value) * 100 / m_total);
    // A modal progress box takes the events waiting (the click on 取消 among them) as its
    // value changes: once a percent.
    if (percent != m_percent) {
        m_percent = percent;
        // A click handled inside this call sets m_cancelled, so the return below must read the
        // flag afterwards.
        m_box->setValue(value);
    }
    return !m_cancelled;
}

void WorkProgress::setText(const QString& text) {
    if (!m_box) return;
    m_box->setLabelText(text);
    if (m_box->isVisible()) m_box->repaint();
}

void WorkProgress::cancel() {
    // Set by hand: the dialog's cancel() slot does not emit canceled, so the connected lambda
    // would not run.
    m_cancelled = true;
    if (m_box) m_box->cancel();
}

void WorkProgress::close() {
    if (!m_box) return;
    QProgressDialog* box = m_box;
    // Cleared before the delete, so a later close(), step() or setText() finds no box and leaves
    // it alone.
    m_box = nullptr;
    box->disconnect();
    delete box;   // at once: its timer would show it again over the result
}

void WorkProgress::setStepHook(std::function<void(WorkProgress&, int)> hook) { g_stepHook = std::move(hook); }

#include "core/ui/waitbox.h"
#include "core/ui/keyboard.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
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

#pragma once
// Records where a progress bar stood each time it was painted ("value/maximum"), a position
// painted twice in a row once: what the clerk saw while the work ran on the window's thread.
#include <QEvent>
#include <QObject>
#include <QProgressBar>
#include <QStringList>

class PaintedPositions : public QObject {
public:
    explicit PaintedPositions(QProgressBar* bar) { bar->installEventFilter(this); }
    QStringList seen;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            auto* bar = static_cast<QProgressBar*>(o);
            const QString at = QStringLiteral("%1/%2").arg(bar->value()).arg(bar->maximum());
            if (seen.isEmpty() || seen.last() != at) seen << at;
        }
        return false;
    }
};

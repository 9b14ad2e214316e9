#pragma once
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

// Runs `act` on the next modal dialog that opens (the test then drives it and closes it).
inline void WhenDialog(std::function<void(QDialog*)> act, QDialog* notThis = nullptr) {
    auto* t = new QTimer;
    t->setInterval(5);
    QObject::connect(t, &QTimer::timeout, [t, act, notThis] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || d == notThis) return;
        t->stop();
        t->deleteLater();
        act(d);
    });
    t->start();
}

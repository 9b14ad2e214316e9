#pragma once
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

// Answers the next modal dialog of type D: as soon as it is shown (inside its exec loop),
// `act` runs on it; act fills fields and clicks a button that ends the dialog.
template <class D>
void WhenModal(std::function<void(D*)> act) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(d);
        }
    });
    poll->start();
}

// Runs `act` on the next modal dialog of any type that opens, other than `notThis` (a
// dialog already open that the test waits past).
inline void WhenDialog(std::function<void(QDialog*)> act, QDialog* notThis = nullptr) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, act, notThis] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || d == notThis) return;
        poll->stop();
        poll->deleteLater();
        act(d);
    });
    poll->start();
}

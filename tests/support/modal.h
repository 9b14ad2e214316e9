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

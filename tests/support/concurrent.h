#pragma once
#include "core/database.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <vector>

// Runs `work(connection, i)` for i = 0 .. count-1 at the same time, each on a thread with a
// connection of its own to the database of `params` (as several workstations would). Every
// thread starts working once all are connected. Returns the error of each worker (empty
// when it had none): a failed connection, or a DbError the work threw.
inline std::vector<QString> RunOnConnections(const ConnParams& params, int count,
                                             const std::function<void(const QString& connection, int i)>& work) {
    std::vector<QString> errors(count);
    std::atomic<int> ready{0};
    std::vector<QThread*> threads;
    for (int i = 0; i < count; ++i) {
        threads.push_back(QThread::create([&, i] {
            const QString conn = QStringLiteral("station%1").arg(i);
            QString error;
            const bool opened = Database::open(conn, params, &error);
            ++ready;
            while (ready.load() < count) QThread::yieldCurrentThread();
            if (!opened) {
                errors[i] = error;
                return;
            }
            try {
                work(conn, i);
            } catch (const DbError& e) {
                errors[i] = e.message();
            }
            Database::close(conn);
        }));
    }
    for (QThread* t : threads) t->start();
    for (QThread* t : threads) {
        t->wait();
        delete t;
    }
    return errors;
}

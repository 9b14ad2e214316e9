#pragma once
#include "core/db/database.h"
#include "core/schema.h"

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
            const bool opened = Schema::openMigrated(conn, params, &error);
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

// Two workstations saving at once: `first` runs on connection "ws1" inside a transaction that
// stays open while `second` starts on "ws2" in a thread of its own (and waits for the first
// one's locks); then the first commits. Returns the error of a failed connection or a
// DbError either side threw (empty when none).
inline QString RunSecondWhileFirstOpen(const ConnParams& params, const std::function<void(const QString& connection)>& first,
                                       const std::function<void(const QString& connection)>& second) {
    QString error, secondError;
    if (!Schema::openMigrated(QStringLiteral("ws1"), params, &error)) return error;
    QThread* other = nullptr;
    try {
        Transaction open(QStringLiteral("ws1"));   // the first save joins it and stays uncommitted
        first(QStringLiteral("ws1"));
        other = QThread::create([&] {
            if (!Schema::openMigrated(QStringLiteral("ws2"), params, &secondError)) return;
            try {
                second(QStringLiteral("ws2"));
            } catch (const DbError& e) {
                secondError = e.message();
            }
            Database::close(QStringLiteral("ws2"));
        });
        other->start();
        QThread::msleep(400);   // the second save is under way
        open.commit();
    } catch (const DbError& e) {
        error = e.message();
    }
    if (other) {
        other->wait();
        delete other;
    }
    Database::close(QStringLiteral("ws1"));
    return error.isEmpty() ? secondError : error;
}

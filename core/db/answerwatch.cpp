// The watch over a server connection while the program waits for an answer: whether the
// server can be reached at all, its signs of life, the cut of a dead link, the thread that
// runs a statement while the wait notice shows, and the user action that gives up on a
// connection that could not be reopened.
#include "core/db/answerwatch.h"

#include "core/db/database_p.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace DataLayer;

namespace {

constexpr int kProbeMs = 3000;

// ---------------------------------------------------------------- the server's signs of life


// Whether the server behind `link` answers a new connection within `waitMs`: it is asked
// whether it speaks SSL, the first step of every login, which a server that runs answers
// with one byte at once and a stopped or unreachable one never.
bool serverAnswers(const Link& link, int waitMs) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds(waitMs);
    const auto left = [&] {
        return int(std::max<qint64>(0, std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count()));
    };
    int fd = -1;
    if (link.host.startsWith('/')) {
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray path = link.host + "/.s.PGSQL." + link.port;
        if (size_t(path.size()) >= sizeof a.sun_path) return true;   // cannot tell: count it alive
        std::memcpy(a.sun_path, path.constData(), size_t(path.size()));
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) return true;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS && errno != EAGAIN) {
            ::close(fd);
            return false;
        }
    } else {
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICHOST;
        addrinfo* found = nullptr;
        if (getaddrinfo(link.host.constData(), link.port.constData(), &hints, &found) != 0 || !found) return true;
        fd = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const bool started = fd >= 0 && (::connect(fd, found->ai_addr, found->ai_addrlen) == 0 || errno == EINPROGRESS);
        freeaddrinfo(found);
        if (fd < 0) return true;
        if (!started) {
            ::close(fd);
            return false;
        }
    }
    bool answered = false;
    pollfd pfd{fd, POLLOUT, 0};
    if (poll(&pfd, 1, left()) == 1 && !(pfd.revents & (POLLERR | POLLHUP))) {
        // The SSL request: length 8, code 1234 5679.
        static const unsigned char request[8] = {0, 0, 0, 8, 0x04, 0xd2, 0x16, 0x2f};
        if (::send(fd, request, sizeof request, MSG_NOSIGNAL) == sizeof request) {
            pfd = {fd, POLLIN, 0};
            char byte = 0;
            answered = poll(&pfd, 1, left()) == 1 && ::recv(fd, &byte, 1, 0) == 1;
        }
    }
    ::close(fd);
    return answered;
}

// Watches the connections that wait for a statement's answer, on a thread of its own. A
// server that stays quiet for half the dead-link time is asked for a sign of life; one that
// does not give it within the other half is taken for gone and the connection's socket is
// shut down, which ends the wait in the program at once. A long statement on a server that
// answers is left alone.
class LinkWatch {
public:
    static LinkWatch& instance() {
        static LinkWatch watch;
        return watch;
    }
    quint64 arm(const Link& link) {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
        const quint64 id = ++m_next;
        const Clock::time_point now = Clock::now();
        m_armed.emplace(id, Armed{link, now,
                                  link.answerCutMs > 0 ? now + std::chrono::milliseconds(link.answerCutMs)
                                                       : Clock::time_point::max()});
        m_wake.notify_one();
        return id;
    }
    enum class Cut { No, DeadLink, Overdue };
    // Ends a watch; whether and why it cut its connection off.
    Cut disarm(quint64 id) {
        std::lock_guard lock(m_mutex);
        m_armed.erase(id);
        const auto it = m_cut.find(id);
        if (it == m_cut.end()) return Cut::No;
        const Cut why = it->second;
        m_cut.erase(it);
        return why;
    }
    ~LinkWatch() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
            m_wake.notify_one();
        }
        if (m_thread.joinable()) m_thread.join();
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Armed {
        Link link;
        Clock::time_point quietSince;
        Clock::time_point cutAt;   // the answer is overdue
    };
    static Clock::time_point dueAt(const Armed& a) { return std::min(a.quietSince + quiet(a), a.cutAt); }
    void cut(std::map<quint64, Armed>::iterator it, Cut why) {
        ::shutdown(it->second.link.fd, SHUT_RDWR);
        m_cut.emplace(it->first, why);
        m_armed.erase(it);
    }
    void run() {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            if (m_armed.empty()) {
                m_wake.wait(lock);
                continue;
            }
            // The watch that falls due first.
            auto due = m_armed.begin();
            for (auto it = m_armed.begin(); it != m_armed.end(); ++it)
                if (dueAt(it->second) < dueAt(due->second)) due = it;
            const Clock::time_point at = dueAt(due->second);
            if (Clock::now() < at) {
                m_wake.wait_until(lock, at);
                continue;
            }
            // Still waiting past its limit (the program cannot close the socket while this
            // holds the lock): the server is there but does not answer.
            if (at == due->second.cutAt) {
                cut(due, Cut::Overdue);
                continue;
            }
            const quint64 id = due->first;
            const Link link = due->second.link;
            lock.unlock();
            const bool alive = serverAnswers(link, link.deadLinkMs - link.deadLinkMs / 2);
            lock.lock();
            const auto still = m_armed.find(id);
            if (still == m_armed.end()) continue;   // the answer came meanwhile
            if (alive) {
                still->second.quietSince = Clock::now();
                continue;
            }
            cut(still, Cut::DeadLink);
        }
    }
    static Clock::duration quiet(const Armed& a) { return std::chrono::milliseconds(a.link.deadLinkMs / 2); }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<quint64, Armed> m_armed;
    std::map<quint64, Cut> m_cut;
    quint64 m_next = 0;
    bool m_stop = false;
    std::thread m_thread;
};

// Runs the statements of the program's thread on a thread of its own while the program's
// thread waits for them, so that a wait of more than a second can be shown (see
// Database::awaitAnswer). One statement at a time: the program's thread does nothing else
// meanwhile, so the connection is never used by two threads at once.
class AnswerRunner {
public:
    static AnswerRunner& instance() {
        static AnswerRunner runner;
        return runner;
    }
    void run(const std::function<void()>& work, const std::function<void(bool)>& notice) {
        std::unique_lock lock(m_mutex);
        if (!m_thread.joinable()) m_thread = std::thread([this] { loop(); });
        m_work = &work;
        m_done = false;
        m_wake.notify_all();
        const bool quick = m_finished.wait_for(lock, std::chrono::seconds(1), [this] { return m_done; });
        if (!quick) {
            lock.unlock();
            notice(true);
            lock.lock();
            m_finished.wait(lock, [this] { return m_done; });
        }
        const std::exception_ptr error = std::exchange(m_error, nullptr);
        lock.unlock();
        if (!quick) notice(false);
        if (error) std::rethrow_exception(error);
    }
    ~AnswerRunner() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
            m_wake.notify_all();
        }
        if (m_thread.joinable()) m_thread.join();
    }

private:
    void loop() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || m_work; });
            if (!m_work) return;
            const std::function<void()>* work = std::exchange(m_work, nullptr);
            lock.unlock();
            std::exception_ptr error;
            try {
                (*work)();
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            m_error = error;
            m_done = true;
            m_finished.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_finished;
    const std::function<void()>* m_work = nullptr;
    std::exception_ptr m_error;
    bool m_done = false;
    bool m_stop = false;
    std::thread m_thread;
};

// The wait notice and the thread it belongs to.
std::function<void(bool)> g_waitNotice;
std::thread::id g_noticeThread;

}  // namespace

namespace DataLayer {

// For each user action running on this thread (the last one innermost: a modal dialog's handlers run
// inside the action that opened it), the connections whose reopening failed during it, with
// the reason.
thread_local QList<QHash<QString, QString>> g_actions;

}  // namespace DataLayer

Reach DataLayer::probe(const QString& host, int port) {
    if (host.isEmpty()) return Reach::Unknown;   // the local socket
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found) != 0 || !found)
        return Reach::NoHost;
    Reach best = Reach::Unreachable;
    for (addrinfo* a = found; a && best != Reach::Open; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        int err = 0;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            err = errno;
            if (err == EINPROGRESS) {
                pollfd pfd{fd, POLLOUT, 0};
                if (poll(&pfd, 1, kProbeMs) == 1) {
                    socklen_t len = sizeof err;
                    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
                } else {
                    err = ETIMEDOUT;
                }
            }
        }
        ::close(fd);
        if (err == 0) best = Reach::Open;
        else if (err == ECONNREFUSED) best = Reach::Refused;
    }
    freeaddrinfo(found);
    return best;
}

namespace Database {

AnswerWatch::AnswerWatch(const QString& name) {
    Link link;
    {
        QMutexLocker lock(&g_mutex);
        const auto it = g_links.constFind(name);
        if (it == g_links.constEnd()) return;
        link = *it;
    }
    m_id = LinkWatch::instance().arm(link);
}

AnswerWatch::~AnswerWatch() { end(); }

bool AnswerWatch::end() {
    if (m_id) {
        const LinkWatch::Cut why = LinkWatch::instance().disarm(m_id);
        m_cut = why != LinkWatch::Cut::No;
        m_overdue = why == LinkWatch::Cut::Overdue;
    }
    m_id = 0;
    return m_cut;
}

void setWaitNotice(std::function<void(bool waiting)> notice) {
    g_waitNotice = std::move(notice);
    g_noticeThread = std::this_thread::get_id();
}

void awaitAnswer(const QString& name, const std::function<void()>& work) {
    if (kind(name) != DbKind::Postgres) return work();
    DataLayer::awaitOpening(work);
}

UserAction::UserAction() {
    QMutexLocker lock(&g_mutex);
    g_actions.append(QHash<QString, QString>());
}

UserAction::~UserAction() {
    QMutexLocker lock(&g_mutex);
    g_actions.removeLast();
}

}  // namespace Database

void DataLayer::awaitOpening(const std::function<void()>& work) {
    if (!g_waitNotice || std::this_thread::get_id() != g_noticeThread) return work();
    AnswerRunner::instance().run(work, g_waitNotice);
}

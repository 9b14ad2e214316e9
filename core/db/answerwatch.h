#pragma once
// The watch over a server connection while the program waits for an answer, the wait notice
// that shows meanwhile, and the user action that gives up on a connection it could not reopen.
#include <QString>

#include <functional>

namespace Database {

// Watches the server while the program waits for the answer to a statement on connection
// `name` (for as long as the object lives; nothing for SQLite): when the server shows no
// sign of life for ConnParams::deadLinkMs, the connection is cut, so that the statement
// fails as on a lost connection.
class AnswerWatch {
public:
    explicit AnswerWatch(const QString& name);
    ~AnswerWatch();
    AnswerWatch(const AnswerWatch&) = delete;
    AnswerWatch& operator=(const AnswerWatch&) = delete;
    // Ends the watch; true when it cut the connection off. What the server had been sent
    // may still run when it comes back.
    bool end();
    // After end(): the connection was cut because the answer took longer than
    // ConnParams::answerLimitMs while the server was still there (a statement run again would
    // wait as long).
    bool overdue() const { return m_overdue; }

private:
    quint64 m_id = 0;
    bool m_cut = false;
    bool m_overdue = false;
};

// What the program shows while the program's thread waits for the server's answer (on
// PostgreSQL): `waiting(true)` once the wait has lasted a second, `waiting(false)` when it
// ended. Both are called on the program's thread, which does nothing else meanwhile (no event
// is handled). Without a notice (tests of the rules, tools, benchmarks) statements run
// directly on the caller's thread.
void setWaitNotice(std::function<void(bool waiting)> notice);
// Runs `work` (statements on the connection `name` and the reading of their answer) so that
// the wait notice shows while it waits: on another thread while the program's thread waits
// for it, when a notice is set and this is the program's thread of a server connection;
// else directly. What `work` throws is thrown here.
void awaitAnswer(const QString& name, const std::function<void()>& work);

// One user action (an event handler and everything it calls, but not the handlers of a
// modal dialog it shows, which start actions of their own): once a lost connection could
// not be reopened during it, its later statements on that connection fail at once with the
// same reason instead of waiting for the server again.
class UserAction {
public:
    UserAction();
    ~UserAction();
    UserAction(const UserAction&) = delete;
    UserAction& operator=(const UserAction&) = delete;
};

}  // namespace Database

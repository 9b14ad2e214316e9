#include "core/ui/guard.h"
#include "core/ui/guardedsave.h"

#include "core/db/database.h"
#include "core/heap.h"
#include "core/savemarks.h"
#include "core/ui/prompt.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QVariant>
#include <QWidget>

#include <exception>
#include <new>
#include <optional>

namespace {

// The user's actions running: a handler that runs inside another in the same event loop
// (a window opened by a menu command loads its lists in handlers of its own) belongs to
// that one's action; the handlers of a modal dialog or message box start their own.
struct Action {
    int loopLevel = 0;
    QSet<QString> shown;     // the first lines of the messages shown
    bool lostShown = false;  // one of them said the server connection was lost
};
QList<Action> g_actions;

// One failure, one message: a message shown once during an action is not shown again, nor
// a second one about the lost server connection.
void showOnce(const QString& message, bool connectionLost) {
    Action& a = g_actions.last();
    const QString first = message.section(u'\n', 0, 0);
    if (a.shown.contains(first) || (connectionLost && a.lostShown)) return;
    a.shown.insert(first);
    a.lostShown = a.lostShown || connectionLost;
    Prompt::error(message);
}

const char* const kFieldColumn = "fieldColumn";

// The field of `window` named for `column` (case does not matter: the schema's own spelling
// varies), if it can take the focus.
QWidget* fieldFor(QWidget* window, const QString& column) {
    if (!window || column.isEmpty()) return nullptr;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const QVariant named = w->property(kFieldColumn);
        if (named.isValid() && named.toString().compare(column, Qt::CaseInsensitive) == 0 && w->isVisible() &&
            w->isEnabled())
            return w;
    }
    return nullptr;
}

}  // namespace

void SetFieldColumn(QWidget* field, const QString& column) { field->setProperty(kFieldColumn, column); }

void FocusFieldOf(QWidget* window, const QString& column) {
    if (QWidget* field = fieldFor(window, column)) field->setFocus();
}

bool Guarded(const std::function<void()>& body) {
    const int level = QThread::currentThread()->loopLevel();
    const bool starts = g_actions.isEmpty() || g_actions.constLast().loopLevel != level;
    std::optional<Database::UserAction> action;
    if (starts) {
        action.emplace();
        g_actions.append({level, {}, false});
    }
    struct Leave {
        bool starts;
        ~Leave() {
            if (!starts) return;
            g_actions.removeLast();
            GiveBackFreedMemory(kKeptFreeBytes);   // what the action freed goes back before the next one
        }
    } leave{starts};
    try {
        body();
        return true;
    } catch (const DbError& e) {
        showOnce(e.message(), e.isConnectionLost());
    } catch (const InputError& e) {
        // The window the clerk was typing in: the message box is about to take its place.
        const QPointer<QWidget> field = fieldFor(QApplication::activeWindow(), e.column);
        showOnce(e.message, false);
        if (field) field->setFocus();
    } catch (const std::bad_alloc&) {
        showOnce(QStringLiteral("内存不足，操作未能完成。请关闭其他程序后再试。"), false);
    } catch (const std::exception&) {
        // A library's own text (English, technical) says nothing to a clerk.
        showOnce(QStringLiteral("操作失败。"), false);
    } catch (...) {
        showOnce(QStringLiteral("操作失败。"), false);
    }
    return false;
}

bool GuardedSave(const std::function<void()>& body, const std::function<void()>& done) {
    bool saved = false;
    Guarded([&] {
        try {
            body();
            saved = true;
        } catch (const AlreadySaved& a) {
            if (done) done();   // the figures behind the message are the current ones
            Prompt::info(a.message);
        }
    });
    return saved;
}

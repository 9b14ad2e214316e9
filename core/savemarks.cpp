// The saves whose commit went unanswered, by entry, and the look for their rows before the
// entry is saved again.
#include "core/savemarks.h"

#include "core/query.h"
#include "core/db/transactionend.h"

#include <QHash>
#include <QMutex>
#include <QStringList>

#include <utility>

namespace {

// Holds all that is needed to look for the row later; number serves only the message and
// AlreadySaved, not the search.
struct Mark {
    QString table;
    QList<QPair<QString, QVariant>> where;
    QString number;
};

// Guards g_unanswered, which all threads share. It is not recursive, so nothing that may call back
// into SaveMarks should run while it is held.
QMutex g_marksMutex;
// By connection, then entry key.
QHash<QString, QHash<QString, Mark>> g_unanswered;
// Kept per thread, so saves running on other threads cannot replace the number before it is read.
thread_local QString g_lastSaved;   // TakeLastSavedDocumentNo

}  // namespace

namespace SaveMarks {

void note(const QString& key, const QString& table, const QString& column, const QVariant& value,
          const QString& number, const QString& connection) {
    note(key, table, {{column, value}}, number, connection);
}

void note(const QString& key, const QString& table, const QList<QPair<QString, QVariant>>& where,
          const QString& number, const QString& connection) {
    const Mark mark{table, where, number};
    // Captures copies, as it runs after note() has returned. An unanswered commit replaces any
    // older mark of the key; any other end removes it.
    Database::whenTransactionEnds(connection, [=](Database::TransactionEnd how) {
        QMutexLocker lock(&g_marksMutex);
        if (how == Database::TransactionEnd::Unanswered) g_unanswered[connection].insert(key, mark);
        else g_unanswered[connection].remove(key);
    });
}

// Copies the mark under the lock, then queries without it, so other threads need not wait for the
// server.
void requireNotDone(const QString& key, const QString& connection) {
    Mark mark;
    {
        QMutexLocker lock(&g_marksMutex);
        const auto it = g_unanswered.constFind(connection);
        if (it == g_unanswered.constEnd() || !it->contains(key)) return;
        mark = it->value(key);
    }
    QStringList conditions;
    // Two pairs on columns a and b give "a = :v0 and b = :v1". The list must not be empty, and a
    // null value matches no row because SQL's = is never true for null.
    for (int i = 0; i < mark.where.size(); ++i) conditions << QStringLiteral("%1 = :v%2").arg(mark.where.at(i).first).arg(i);
    Query q(connection);
    q.sql(QStringLiteral("select count(*) as expr1000 from %1 where %2").arg(mark.table, conditions.join(QStringLiteral(" and "))));
    for (int i = 0; i < mark.where.size(); ++i) q.bind(QStringLiteral("v%1").arg(i), mark.where.at(i).second);
    q.open();
    const bool done = q.integer(QStringLiteral("expr1000")) > 0;
    {
        QMutexLocker lock(&g_marksMutex);
        // The mark goes whether or not the row was found, so one mark gives at most one
        // AlreadySaved. If the query throws, this is not reached and the next attempt looks again.
        g_unanswered[connection].remove(key);
    }
    if (done) throw AlreadySaved{{doneMessage(mark.number)}, mark.number};
}

void numberSaved(const QString& number) { g_lastSaved = number; }

QString doneMessage(const QString& number) {
    return QStringLiteral("上次保存时服务器没有应答，但那次保存已经完成%1，这次没有再保存。")
        .arg(number.isEmpty() ? QString() : QStringLiteral("（单据号%1）").arg(number));
}

}  // namespace SaveMarks

// Emptying the number as it is read keeps a later save that takes no number from reporting this
// one.
QString TakeLastSavedDocumentNo() { return std::exchange(g_lastSaved, QString()); }

QString NumberChangedNote(const QString& shown, const QString& saved) {
    if (shown.isEmpty() || saved.isEmpty() || shown == saved) return {};
    // Both numbers go in with one arg call, so a % inside the first is not taken for a
    // placeholder.
    return QStringLiteral("\n单据号%1已被其他工作站使用，这次保存的单据号是%2。").arg(shown, saved);
}

#pragma once
// What the files of the data layer (core/db/) share and no caller
// sees: the state of the open connections, the library handles behind Qt's drivers, and the
// helpers one file keeps for the others.
#include "core/db/database.h"
#include "core/errorlog.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSqlDriver>

struct sqlite3;
typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace DataLayer {

// Guards the state below; taken briefly, never while a statement runs.
extern QMutex g_mutex;
extern QHash<QString, ConnParams> g_params;       // open connections
// A server connection as the watch sees it: its socket, and where a new connection to the
// same server goes (an address, or the folder of a local socket).
struct Link {
    int fd = -1;
    QByteArray host;
    QByteArray port;
    int deadLinkMs = 8000;
    // The longest wait for one answer before the connection is cut whatever the server
    // says; 0 while the connection is being set up (its migrations may take long).
    int answerCutMs = 0;
};
extern QHash<QString, Link> g_links;   // open PostgreSQL connections

// For each user action running on this thread (the last one innermost: a modal dialog's handlers run
// inside the action that opened it), the connections whose reopening failed during it, with
// the reason.
extern thread_local QList<QHash<QString, QString>> g_actions;

// The library's own handle a Qt driver or result holds, when it is of the type named (the
// PostgreSQL driver names a type by its typedef or by the library's struct); else null.
template <typename T>
inline T* libraryHandle(const QVariant& h, const char* type, const char* structType = nullptr) {
    if (!h.isValid()) return nullptr;
    if (qstrcmp(h.typeName(), type) != 0 && !(structType && qstrcmp(h.typeName(), structType) == 0)) return nullptr;
    return *static_cast<T* const*>(h.constData());
}
inline sqlite3* sqliteHandle(const QSqlDatabase& db) { return libraryHandle<sqlite3>(db.driver()->handle(), "sqlite3*"); }
inline PGconn* pgConnection(const QVariant& h) { return libraryHandle<PGconn>(h, "PGconn*", "pg_conn*"); }
inline PGresult* pgResult(const QVariant& h) { return libraryHandle<PGresult>(h, "PGresult*", "pg_result*"); }

// The clerk reads the reason; the driver's text goes to the technical log, which the message names.
inline QString withDetail(const QString& sentence, const QString& detail) { return ErrorLog::withDetail(sentence, detail); }

// Whether a TCP connection to host:port can be made: tells an unknown server, a server
// that cannot be reached and a port where nothing listens apart, whatever language the
// driver's messages come in.
enum class Reach { Unknown, NoHost, Unreachable, Refused, Open };

Reach probe(const QString& host, int port);

// SQLite: the functions of our own on a connection, the checkpoints
// of the local work database beside the program, and the wait for them before it closes.
void addSqliteFunctions(sqlite3* handle);
void checkpointBeside(sqlite3* handle);
void settleCheckpoints();

// Database::awaitAnswer for the opening of a server connection, which has no kind yet.
void awaitOpening(const std::function<void()>& work);

}  // namespace DataLayer

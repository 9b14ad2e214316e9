#pragma once
#include "core/db/database.h"
#include "core/schema.h"

// The program's own two connections, as its settings and its folder make them.

namespace Database {

// Parameters of the main connection built from the settings: the embedded file
// dat/jyclgl.db in the program folder, or the PostgreSQL server `server` at port strdbport.
// A str_dbkind other than sqlite or postgres, or a port that is no port, sets `problem`.
ConnParams mainParamsFromSettings(const QString& server);
// The local work database kvtDemo.db in the program folder.
ConnParams localParams();

// What a new main database is seeded with from the settings: the initial password str_adminpass.
SeedValues mainSeedsFromSettings();

// The two connections opened with their migrations (Schema::openMigrated).
bool openMain(const QString& server, QString* error = nullptr);
bool openLocal(QString* error = nullptr);

}  // namespace Database

// Rebuilds and opens the main connection with the server of the settings; failures are
// silent (the next statement reports them).
void EnsureServerConnection();

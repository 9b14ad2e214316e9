#pragma once
#include <QString>

// Backup and restore of the embedded main database (dat/jyclgl.db). The network edition's
// database lives on the server and is backed up there; nothing here copies it.
namespace Backup {

// The name of the copy in a backup folder.
inline const QString kBackupFileName = QStringLiteral("jyclgl.db");

// The folder a backup goes to unless another is chosen: "backup" under the program folder.
QString defaultFolder();

// Whether the main database is the embedded file (false on the network edition).
bool mainIsEmbedded();

// Whether the logged-in operator may restore: the code, without surrounding spaces and in
// any letter case, is ADMIN.
bool mayRestore();

// Copies the main database as jyclgl.db into `folder`. The main connection is closed for
// the copy and opened again afterwards. An earlier copy there is replaced only by a
// finished one. Returns the message to show when it did not back up, empty when it did.
QString backupTo(const QString& folder);

// Puts the backup `file` in place of the main database, after checking that it is a
// database of this program. The main connection is closed for the copy and opened again
// afterwards (migrating an older backup). The live database is replaced only by a finished,
// checked copy. Returns the message to show when it did not restore, empty when it did.
QString restoreFrom(const QString& file);

}  // namespace Backup

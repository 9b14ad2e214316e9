#pragma once
#include <QString>

// The technical log of the program folder: what a database driver or library said when an
// operation failed, in its own (English, technical) words, for an administrator. The clerk's
// message says the reason in Chinese and names this file. The log is kept small: when it grows
// past a limit it becomes the one older log beside it, so both together stay bounded.
namespace ErrorLog {

inline constexpr qint64 kLimitBytes = 1024 * 1024;

// <program folder>/jyclgl-error.log, and the older one <...>.log.1.
QString file();
QString olderFile();
// Adds an entry (the time, `reason` as the clerk read it, then `detail`). False when the file
// cannot be written.
bool write(const QString& reason, const QString& detail);
// The message as the clerk reads it: `reason`, and when there is a detail, the line that names
// the log it went to.
QString withDetail(const QString& reason, const QString& detail);

}  // namespace ErrorLog

#pragma once
#include <QString>

#include <functional>

namespace Database {

// Runs `hook` on the program's main thread each time a write to the main database has been
// kept: a statement run outside a transaction, or the commit of the outermost transaction
// (what the window kit takes as "the window's input is saved"). One hook; null removes it.
void setWriteKeptHook(std::function<void()> hook);
// Called by the data module where a write to `connection` has been kept.
void noteWriteKept(const QString& connection);

}  // namespace Database

#pragma once
// Work that waits for the end of a connection's transaction (the data module runs it).
#include <QString>

#include <functional>

namespace Database {

// How the running transaction of a connection ended: committed, rolled back (or failed as
// not done), or cut off while the server held its commit, so that it may have completed.
enum class TransactionEnd { Committed, RolledBack, Unanswered };

// Inside a transaction of `name`: runs `work` with the way the outermost transaction ends
// (outside one: nothing). A save that wants to know of a commit never answered says so here.
void whenTransactionEnds(const QString& name, std::function<void(TransactionEnd)> work);

}  // namespace Database

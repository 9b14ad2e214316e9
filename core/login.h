#pragma once
#include "core/database.h"

#include <QString>

#include <functional>

// Login rules: the operator check, the values a successful login sets, and the close-out
// of ended leave.

// Closes the leave records whose end lies before now (wjbz "否" -> "是") and frees their
// vehicles (FreeVehicleAfterLeave), in one transaction. With a range, only the leave
// registered (drq) within it.
void CloseFinishedLeave(const QDateTime& registeredFrom = {}, const QDateTime& registeredTo = {});

// A vehicle held by leave ("其它") becomes "可用" again once no open leave holds it; a
// vehicle in any other state (on a trip, in repair) keeps it.
void FreeVehicleAfterLeave(const QString& plate);

namespace Login {

enum class Check { Ok, UnknownOperator, WrongPassword };

// Looks up the operator `code` and compares the typed password with the stored one. A
// password still stored as clear digits is rewritten as a hash on a match.
Check checkOperator(const QString& code, const QString& password);

// After a match: every vehicle "可用" and CloseFinishedLeave (one transaction), then the
// login values, the current fleet and the company name.
void startSession(const QString& code);

// Closes the main connection and opens it again at `server`.
bool openMainDatabase(const QString& server, QString* error);

// Where the login connects: the settings' main parameters with the typed server, unless a
// test set other parameters.
void setConnectionParams(std::function<ConnParams(const QString& server)> params);

}  // namespace Login

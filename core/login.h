#pragma once
#include "core/db/database.h"

#include <QString>

#include <functional>

// Login rules: the operator check and the values a successful login sets.

namespace Login {

enum class Check { Ok, UnknownOperator, WrongPassword };

// Looks up the operator `code` and compares the typed password with the stored one. A
// password still stored as clear digits is rewritten as a hash on a match.
Check checkOperator(const QString& code, const QString& password);

// After a match: the rights catalogue gains the menu items it lacks (Rights::syncCatalogue),
// the start-of-session work (one transaction), then the login values and the company name.
void startSession(const QString& code);

// The start-of-session work of the subsystems that own the tables it touches (every vehicle
// "可用" but those out on a dispatch or on leave, the close-out of ended leave, the current
// fleet); set once at start-up.
void setSessionStartWork(std::function<void()> work);

// Closes the main connection and opens it again at `server`.
bool openMainDatabase(const QString& server, QString* error);

// Where the login connects: the settings' main parameters with the typed server, unless a
// test set other parameters.
void setConnectionParams(std::function<ConnParams(const QString& server)> params);

}  // namespace Login

#pragma once
#include <QString>

// Operator passwords: a string of decimal digits, at most 7 of them, stored in userk.pd
// only as a salted slow one-way hash (Argon2id, libsodium's crypto_pwhash_str).
namespace Passwords {

inline constexpr int kMaxLength = 7;

// The stored form of a typed password. Throws std::runtime_error when out of memory.
QString hash(const QString& password);
// True when `typed` is the password whose stored form is `stored`. A stored value that is
// not a hash but the password's own digits (a database of an older edition) matches the
// same digits; the caller rewrites it as a hash (needsRehash).
bool verify(const QString& typed, const QString& stored);
bool isHash(const QString& stored);
// True when the stored value is not a hash of the current cost (clear digits, or a hash
// of other parameters).
bool needsRehash(const QString& stored);

// Test suites only: a cheap cost so that every new test database stays fast to create.
// The program always uses libsodium's interactive limits.
void useCheapCostForTests();

}  // namespace Passwords

/*
 * Hashes and checks operator passwords with libsodium. Salt and cost are part of the stored text,
 * so verify accepts hashes made at another cost, while needsRehash compares them with the current
 * limits and tells the caller to store a new one.
 */
#include "core/passwords.h"

#include <sodium.h>

#include <stdexcept>

namespace {

unsigned long long g_opslimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
size_t g_memlimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

void ensureSodium() {
    // The static runs sodium_init once, even with several threads. It returns 1 when the library
    // was already initialised, hence the test for >= 0.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium cannot be initialised");
}

bool isClearDigits(const QString& s) {
    // Refusing empty text keeps an empty stored value from matching an empty password.
    if (s.isEmpty() || s.size() > 16) return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

}  // namespace

namespace Passwords {

QString hash(const QString& password) {
    ensureSodium();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()), g_opslimit, g_memlimit) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return QString::fromLatin1(out);
}

// The prefix is common to the argon2i and argon2id forms.
bool isHash(const QString& stored) { return stored.startsWith(QStringLiteral("$argon2")); }

bool verify(const QString& typed, const QString& stored) {
    if (isHash(stored)) {
        ensureSodium();
        const QByteArray h = stored.toLatin1();
        const QByteArray pw = typed.toUtf8();
        return crypto_pwhash_str_verify(h.constData(), pw.constData(), static_cast<unsigned long long>(pw.size())) == 0;
    }
    // An older database kept the digits themselves; the whole text must match (007 is not 7).
    return isClearDigits(stored) && typed == stored;
}

bool needsRehash(const QString& stored) {
    if (!isHash(stored)) return true;
    ensureSodium();
    const QByteArray h = stored.toLatin1();
    return crypto_pwhash_str_needs_rehash(h.constData(), g_opslimit, g_memlimit) != 0;
}

// Applies to the whole process: hashes made earlier still verify, but needsRehash then reports
// them.
void useCheapCostForTests() {
    g_opslimit = crypto_pwhash_OPSLIMIT_MIN;
    g_memlimit = 64 * 1024;  // 64 KiB
}

}  // namespace Passwords

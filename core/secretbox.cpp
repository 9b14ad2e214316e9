#include "core/secretbox.h"

#include <QFile>
#include <QFileDevice>
#include <sodium.h>

namespace {

const QString kMark = QStringLiteral("enc:");

QByteArray loadKey(const QString& keyFile, bool create) {
    QFile f(keyFile);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray key = f.readAll();
        if (key.size() == crypto_secretbox_KEYBYTES) return key;
    }
    if (!create) return {};
    QByteArray key(crypto_secretbox_KEYBYTES, '\0');
    randombytes_buf(key.data(), key.size());
    QFile out(keyFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(key);
    out.close();
    return key;
}

}  // namespace

namespace SecretBox {

bool isSealed(const QString& stored) { return stored.startsWith(kMark); }

QString seal(const QString& clear, const QString& keyFile) {
    if (sodium_init() < 0) return {};
    if (clear.isEmpty()) return {};
    const QByteArray key = loadKey(keyFile, true);
    if (key.isEmpty()) return {};
    const QByteArray msg = clear.toUtf8();
    QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + msg.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(msg.constData()), msg.size(), nonce,
                          reinterpret_cast<const unsigned char*>(key.constData()));
    return kMark + QString::fromLatin1(out.toBase64());
}

QString open(const QString& stored, const QString& keyFile, bool* ok) {
    if (ok) *ok = true;
    if (!isSealed(stored)) return stored;
    if (sodium_init() < 0) { if (ok) *ok = false; return {}; }
    const QByteArray raw = QByteArray::fromBase64(stored.mid(kMark.size()).toLatin1());
    const QByteArray key = loadKey(keyFile, false);
    if (key.isEmpty() || raw.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)) {
        if (ok) *ok = false;
        return {};
    }
    const auto* nonce = reinterpret_cast<const unsigned char*>(raw.constData());
    const qsizetype cipherLen = raw.size() - crypto_secretbox_NONCEBYTES;
    QByteArray clear(cipherLen - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(clear.data()),
                                   nonce + crypto_secretbox_NONCEBYTES, cipherLen, nonce,
                                   reinterpret_cast<const unsigned char*>(key.constData())) != 0) {
        if (ok) *ok = false;
        return {};
    }
    return QString::fromUtf8(clear);
}

}  // namespace SecretBox

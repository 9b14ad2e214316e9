/*
 * Encrypts short texts with libsodium's secretbox under a key kept in a file, and decrypts them
 * again. Both directions get the key from loadKey, which reads it through readKey; only seal lets
 * it create a missing file. The random nonce travels in front of the cipher, so a stored text and
 * the key file are enough to open it. Failures come back as an empty result with a flag or a
 * message.
 */
#include "core/secretbox.h"

#include <QDir>
#include <QFile>
#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// isSealed tests for this mark and open cuts off its length; with another mark, values already
// stored would pass as plain text.
const QString kMark = QStringLiteral("enc:");

QString named(const QString& keyFile) { return QDir::toNativeSeparators(keyFile); }

// Reads the key of an existing file without following a link; empty with *problem set when
// the file is not a key of this program. A key others may read or write is made the owner's
// alone first, or refused.
QByteArray readKey(const QByteArray& path, const QString& keyFile, QString* problem) {
    // O_NOFOLLOW makes a link fail with ELOOP, and O_NONBLOCK keeps the open from hanging on a
    // pipe without a writer.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A missing file is the one case that leaves both the key and *problem empty; loadKey
        // relies on that to decide whether it may create one.
        if (errno == ENOENT) return {};
        if (errno == ELOOP)
            *problem = QStringLiteral("密钥文件 %1 是一个链接，程序不使用它。").arg(named(keyFile));
        else
            *problem = QStringLiteral("密钥文件 %1 不能读取（%2）。").arg(named(keyFile), QString::fromLocal8Bit(strerror(errno)));
        return {};
    }
    QByteArray key;
    struct stat st {};
    // Checks and fchmod work on the open descriptor, not the path, so they concern the very file
    // that is read. Mode 0644 & 077 gives 044, so that file is set to 0600 first.
    if (::fstat(fd, &st) != 0) {
        *problem = QStringLiteral("密钥文件 %1 不能读取。").arg(named(keyFile));
    } else if (S_ISDIR(st.st_mode)) {
        *problem = QStringLiteral("密钥文件 %1 是一个文件夹，不是密钥。").arg(named(keyFile));
    } else if (!S_ISREG(st.st_mode)) {
        *problem = QStringLiteral("密钥文件 %1 不是普通文件，程序不使用它。").arg(named(keyFile));
    } else if (st.st_size != crypto_secretbox_KEYBYTES) {
        *problem = QStringLiteral("密钥文件 %1 不是有效的密钥（应为 %2 字节，实为 %3 字节），程序不使用也不覆盖它。")
                       .arg(named(keyFile))
                       .arg(crypto_secretbox_KEYBYTES)
                       .arg(qint64(st.st_size));
    } else if ((st.st_mode & 077) != 0 && ::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        *problem = QStringLiteral("密钥文件 %1 其他用户也能读取，且无法改为只有本人可用（%2）。")
                       .arg(named(keyFile), QString::fromLocal8Bit(strerror(errno)));
    } else {
        key.resize(crypto_secretbox_KEYBYTES);
        qsizetype got = 0;
        // read may deliver fewer bytes than asked for; end of file or an error stops the loop, and
        // a short key is thrown away.
        while (got < key.size()) {
            const ssize_t n = ::read(fd, key.data() + got, size_t(key.size() - got));
            if (n <= 0) break;
            got += n;
        }
        if (got != key.size()) {
            key.clear();
            *problem = QStringLiteral("密钥文件 %1 不能读取。").arg(named(keyFile));
        }
    }
    ::close(fd);
    return key;
}

// The key of `keyFile`; with `create`, a new key is written when there is no file at all.
// An existing file is never replaced.
QByteArray loadKey(const QString& keyFile, bool create, QString* problem) {
    // Kept locally because the caller's problem may be null, while the decision to create needs
    // the reason.
    QString why;
    const QByteArray path = QFile::encodeName(keyFile);
    QByteArray key = readKey(path, keyFile, &why);
    if (key.isEmpty() && why.isEmpty() && create) {
        // O_EXCL with O_NOFOLLOW: a file or link that appeared meanwhile is never written through.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0) {
            // Another process made the file after readKey looked: its key is used. With create
            // false the recursion ends after this one step.
            if (errno == EEXIST) return loadKey(keyFile, false, problem);
            why = QStringLiteral("密钥文件 %1 不能创建（%2）。").arg(named(keyFile), QString::fromLocal8Bit(strerror(errno)));
        } else {
            key.resize(crypto_secretbox_KEYBYTES);
            randombytes_buf(key.data(), size_t(key.size()));
            // The key must be on disk before anything is sealed with it, or a crash could leave
            // sealed values without their key.
            const bool written = ::write(fd, key.constData(), size_t(key.size())) == key.size() && ::fsync(fd) == 0;
            ::close(fd);
            if (!written) {
                ::unlink(path.constData());   // a part-written key of our own, never used
                key.clear();
                why = QStringLiteral("密钥文件 %1 不能写入。").arg(named(keyFile));
            }
        }
    }
    if (problem) *problem = why;
    return key;
}

}  // namespace

namespace SecretBox {

bool isSealed(const QString& stored) { return stored.startsWith(kMark); }

// Never creates the file, so asking has no other effect than the tightened mode.
QString keyProblem(const QString& keyFile) {
    QString why;
    loadKey(keyFile, false, &why);
    return why;
}

// An empty value returns as a success before the key file is touched.
QString seal(const QString& clear, const QString& keyFile, bool* ok, QString* problem) {
    if (ok) *ok = true;
    if (problem) problem->clear();
    if (clear.isEmpty()) return {};
    auto failed = [&](const QString& why) {
        if (ok) *ok = false;
        if (problem) *problem = why;
        return QString();
    };
    // Comes before loadKey, which may draw a new key from the library's random generator. Repeated
    // calls are harmless: they return 1, and only a negative result is a failure.
    if (sodium_init() < 0) return failed(QStringLiteral("加密库不能初始化。"));
    QString why;
    const QByteArray key = loadKey(keyFile, true, &why);
    if (key.isEmpty()) return failed(why);
    const QByteArray msg = clear.toUtf8();
    // 24 bytes of nonce, 16 of authentication tag, then the text: 5 bytes of UTF-8 give 45 bytes,
    // or 60 characters of base64.
    QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + msg.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    // A nonce must not repeat under one key. Sealing the same value twice therefore gives two
    // different texts.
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
    // fromBase64 skips characters it does not know instead of failing; a damaged text is caught by
    // the length check or the tag below.
    const QByteArray raw = QByteArray::fromBase64(stored.mid(kMark.size()).toLatin1());
    const QByteArray key = loadKey(keyFile, false, nullptr);
    // Fewer than 40 bytes would make the sizes computed below negative; exactly 40 is a sealed
    // empty text.
    if (key.isEmpty() || raw.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)) {
        if (ok) *ok = false;
        return {};
    }
    const auto* nonce = reinterpret_cast<const unsigned char*>(raw.constData());
    const qsizetype cipherLen = raw.size() - crypto_secretbox_NONCEBYTES;
    QByteArray clear(cipherLen - crypto_secretbox_MACBYTES, '\0');
    // Nonzero when the tag does not match, because the key is another one or the text was altered.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(clear.data()),
                                   nonce + crypto_secretbox_NONCEBYTES, cipherLen, nonce,
                                   reinterpret_cast<const unsigned char*>(key.constData())) != 0) {
        if (ok) *ok = false;
        return {};
    }
    return QString::fromUtf8(clear);
}

}  // namespace SecretBox

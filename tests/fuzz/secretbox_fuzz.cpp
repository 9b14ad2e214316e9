// The sealed password values of the settings file: any stored text opens or is refused
// without harm, and a sealed value opens to what was sealed.
#include "core/secretbox.h"

#include <QDir>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString key = QDir::tempPath() + QStringLiteral("/jyclgl_secretbox_fuzz_%1.key").arg(getpid());
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    bool ok = false;
    SecretBox::open(text, key, &ok);
    SecretBox::open(QStringLiteral("enc:") + QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).toBase64()), key, &ok);
    const QString sealed = SecretBox::seal(text, key);
    if (!text.isEmpty()) {
        if (!SecretBox::isSealed(sealed) || SecretBox::open(sealed, key, &ok) != text || !ok) abort();
    }
    return 0;
}

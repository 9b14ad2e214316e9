// Pinyin quick codes over any bytes, and every one- and two-byte character read alone.
#include "core/pinyin.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto* bytes = reinterpret_cast<const char*>(data);
    PinyinInitials(QByteArray(bytes, qsizetype(size)));
    for (size_t i = 0; i < size; ++i) PinyinOfChar(bytes + i, size - i >= 2 ? 2 : 1);
    PinyinInitials(QString::fromUtf8(bytes, qsizetype(size)));
    return 0;
}

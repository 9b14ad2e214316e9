/*
 * Packs query rows into flat records and decodes single fields when they are asked for. Builder
 * gathers one row in m_tags, m_slots and m_text; endRow() copies these, in that order, into a
 * block and notes the record's address in rows; finish() hands the whole Data to a RowStore, which
 * only reads it. A reader goes from the type byte to the slot and, for a longer text, from the
 * offset in the slot to the characters. The addresses hold because a block is never moved or
 * resized.
 */
#include "core/rowstore.h"

#include <QDateTime>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t kMaxBlock = std::size_t(2) << 20;   // one huge page
constexpr qint64 kMsPerDay = 86400000;

// Full-size blocks are aligned huge pages where the system offers them: touching fresh
// memory page by page costs more than reading the rows.
char* allocateBlock(std::size_t size) {
#ifdef __linux__
    // Only the exact full size comes this way; a single row larger than kMaxBlock takes malloc
    // below. Both kinds of memory are released with std::free, as FreeBlock does.
    if (size == kMaxBlock) {
        void* p = std::aligned_alloc(kMaxBlock, kMaxBlock);
        if (!p) throw std::bad_alloc();
        // This is a hint: its result is ignored because the block works on ordinary pages too.
        madvise(p, kMaxBlock, MADV_HUGEPAGE);
        return static_cast<char*>(p);
    }
#endif
    void* p = std::malloc(size);
    if (!p) throw std::bad_alloc();
    return static_cast<char*>(p);
}

// Rounds up to a multiple of 8: 0 stays 0, 3 gives 8, 9 gives 16. Type bytes and whole records are
// padded with it, which keeps slots and the next record on 8-byte boundaries.
std::size_t padTo8(std::size_t n) { return (n + 7) & ~std::size_t(7); }

// The offset goes in the upper half and the length, in characters and not bytes, in the lower:
// offset 40 and length 12 give 0x000000280000000C. Each must fit in 32 bits.
std::uint64_t textSlot(std::size_t offset, std::size_t length) {
    return (std::uint64_t(offset) << 32) | std::uint64_t(length);
}

}  // namespace

QVariant RowStore::value(int row, int column) const {
    const char* at;
    qsizetype n;
    bool latin1;
    // Texts are tried first because short ones have type bytes such as 0x13, which match no Tag
    // enumerator and would miss every case below.
    if (textAt(row, column, &at, &n, &latin1))
        return latin1 ? QString::fromLatin1(at, n) : QString(reinterpret_cast<const QChar*>(at), n);
    const std::uint64_t s = slotAt(row, column);
    switch (tagAt(row, column)) {
    case Tag::Null: return QVariant(QMetaType(int(s)));
    // The 32-bit cast restores the sign: addInt(-1) stored 0x00000000FFFFFFFF, which read as 64
    // bits would be 4294967295.
    case Tag::Int: return QVariant(int(std::int32_t(s)));
    case Tag::LongLong: return QVariant(qlonglong(s));
    case Tag::Double: return QVariant(std::bit_cast<double>(s));
    case Tag::DateTime: {
        const qint64 v = qint64(s);
        // Rounds the day down, also below zero, so that the time of day is never negative: v = -1
        // gives day -1 and 86399999 ms, where plain division would give day 0 and -1 ms.
        const qint64 day = v >= 0 ? v / kMsPerDay : -((-v + kMsPerDay - 1) / kMsPerDay);
        return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(v - day * kMsPerDay)));
    }
    case Tag::Date: return QDate::fromJulianDay(qint64(s));
    case Tag::Other: return m_data->others[s];
    default: return {};
    }
}

bool RowStore::textIs(int row, int column, const QString& text) const {
    QStringView utf16;
    QLatin1String latin1;
    if (!this->text(row, column, &utf16, &latin1)) return false;
    // The pointer tells the two forms apart, not the length: an empty ASCII text still points into
    // its record, while text() leaves latin1 null for a UTF-16 field.
    return latin1.data() ? text == latin1 : text == utf16;
}

bool RowStore::wallClockMs(int row, int column, double* out) const {
    const std::uint64_t s = slotAt(row, column);
    switch (tagAt(row, column)) {
    case Tag::DateTime: *out = double(qint64(s)); return true;
    // A date counts as its midnight, so dates and date-times sort together. Present-day values are
    // near 2.1e14, well below 2^53, so the double is exact.
    case Tag::Date: *out = double(qint64(s) * kMsPerDay); return true;
    default: return false;
    }
}

bool RowStore::number(int row, int column, double* out) const {
    const std::uint64_t s = slotAt(row, column);
    switch (tagAt(row, column)) {
    case Tag::Int: *out = double(std::int32_t(s)); return true;
    // Integers beyond 2^53 in size may be rounded here; value() returns them exactly.
    case Tag::LongLong: *out = double(qint64(s)); return true;
    case Tag::Double: *out = std::bit_cast<double>(s); return true;
    default: return false;
    }
}

RowStore::Builder::Builder(int columns) : m_data(std::make_shared<Data>()) {
    m_data->columns = columns;
    m_data->tagBytes = padTo8(std::size_t(columns));
    m_tags.assign(std::size_t(columns), 0);
    m_slots.assign(std::size_t(columns), 0);
}

void RowStore::Builder::slot(Tag tag, std::uint64_t payload) {
    // Fields beyond the last column are dropped, so a row never writes past its slots.
    if (m_col >= m_data->columns) return;
    m_tags[std::size_t(m_col)] = std::uint8_t(tag);
    m_slots[std::size_t(m_col)] = payload;
    ++m_col;
}

void RowStore::Builder::addNull(int metaType) { slot(Tag::Null, std::uint64_t(std::uint32_t(metaType))); }
void RowStore::Builder::addInt(int v) { slot(Tag::Int, std::uint64_t(std::uint32_t(v))); }
void RowStore::Builder::addLongLong(qint64 v) { slot(Tag::LongLong, std::uint64_t(v)); }
void RowStore::Builder::addDouble(double v) { slot(Tag::Double, std::bit_cast<std::uint64_t>(v)); }

void RowStore::Builder::addDateTime(QDate d, QTime t) {
    slot(Tag::DateTime, std::uint64_t(d.toJulianDay() * kMsPerDay + t.msecsSinceStartOfDay()));
}

// Picks the smallest of four forms. Four ASCII characters go in the slot with type byte 0x14, four
// characters with a non-ASCII one among them with 0x24; nine ASCII characters go to m_text at one
// byte each, and five with a non-ASCII one at two bytes each.
void RowStore::Builder::addText(QStringView s) {
    const char16_t* p = s.utf16();
    const qsizetype n = s.size();
    qsizetype ascii = 0;
    while (ascii < n && p[ascii] < 0x80) ++ascii;
    std::uint64_t inSlot = 0;
    if (ascii == n && n <= 8) {
        char* c = reinterpret_cast<char*>(&inSlot);
        for (qsizetype i = 0; i < n; ++i) c[i] = char(p[i]);
        return slot(Tag(kShortLatin1 + n), inSlot);
    }
    if (ascii < n && n <= 4) {
        std::memcpy(&inSlot, p, std::size_t(n) * 2);
        return slot(Tag(kShortUtf16 + n), inSlot);
    }
    // Offsets count from the start of the record: type bytes and slots come first.
    const std::size_t head = m_data->tagBytes + std::size_t(m_data->columns) * 8;
    if (ascii == n) {
        const std::size_t at = m_text.size();
        m_text.resize(at + std::size_t(n));
        for (qsizetype i = 0; i < n; ++i) m_text[at + std::size_t(i)] = char(p[i]);
        slot(Tag::Latin1, textSlot(head + at, std::size_t(n)));
    } else {
        // With 3 columns head is 8 + 24 = 32. After a 9-character ASCII text m_text holds 9 bytes,
        // so a UTF-16 text starts at 10, offset 42 in the record; head is a multiple of 8, so even
        // here means even in memory.
        const std::size_t at = (m_text.size() + 1) & ~std::size_t(1);   // UTF-16 stays aligned
        m_text.resize(at + std::size_t(n) * 2);
        std::memcpy(m_text.data() + at, p, std::size_t(n) * 2);
        slot(Tag::Utf16, textSlot(head + at, std::size_t(n)));
    }
}

// Goes by the exact type id, as the casts need; a type without a case, such as bool, is kept whole
// in others.
void RowStore::Builder::add(const QVariant& v) {
    const int type = v.typeId();
    if (v.isNull()) return addNull(type);
    switch (type) {
    case QMetaType::QString: return addText(*static_cast<const QString*>(v.constData()));
    case QMetaType::Int: return addInt(*static_cast<const int*>(v.constData()));
    case QMetaType::LongLong: return addLongLong(*static_cast<const qlonglong*>(v.constData()));
    case QMetaType::Double: return addDouble(*static_cast<const double*>(v.constData()));
    case QMetaType::QDateTime: {
        const QDateTime& dt = *static_cast<const QDateTime*>(v.constData());
        if (dt.isValid()) return addDateTime(dt.date(), dt.time());
        // An invalid date-time has no day to pack, so it is kept as a QVariant in others.
        break;
    }
    case QMetaType::QDate: {
        const QDate& d = *static_cast<const QDate*>(v.constData());
        if (d.isValid()) return slot(Tag::Date, std::uint64_t(d.toJulianDay()));
        break;
    }
    default: break;
    }
    m_data->others.push_back(v);
    // The slot holds the index in others, so the value must be pushed first.
    slot(Tag::Other, m_data->others.size() - 1);
}

void RowStore::Builder::endRow() {
    Data& d = *m_data;
    while (m_col < d.columns) addNull(QMetaType::UnknownType);
    m_col = 0;
    const std::size_t head = d.tagBytes + std::size_t(d.columns) * 8;
    const std::size_t size = padTo8(head + m_text.size());
    // What is left of the current block is given up when the row does not fit, since a record must
    // lie in one piece. m_left starts at 0, so the first row allocates.
    if (size > m_left) {
        // Blocks double up to a megabyte, so that short lists stay small and long ones
        // allocate rarely; nothing is ever copied to grow.
        const std::size_t block = std::max(m_blockSize, size);
        // The usual sizes run 4096, 8192 and so on to kMaxBlock; a row larger than the current
        // step gets a block of its own size.
        m_blockSize = std::min(m_blockSize * 2, kMaxBlock);
        d.blocks.push_back(Block(allocateBlock(block)));
        d.bytes += qint64(block);
        m_free = d.blocks.back().get();
        m_left = block;
    }
    char* rec = m_free;
    // The loop above has filled every column, so nothing of the previous row remains in m_tags and
    // m_slots although they are not cleared.
    std::memcpy(rec, m_tags.data(), std::size_t(d.columns));
    std::memcpy(rec + d.tagBytes, m_slots.data(), std::size_t(d.columns) * 8);
    if (!m_text.empty()) std::memcpy(rec + head, m_text.data(), m_text.size());
    m_text.clear();
    m_free += size;
    m_left -= size;
    d.rows.push_back(rec);
}

RowStore RowStore::Builder::finish() {
    // A row begun but not ended is closed here, its missing fields null.
    if (m_col > 0) endRow();
    m_data->rows.shrink_to_fit();
    // Counts the capacity because shrink_to_fit is only a request. The QVariants in others are not
    // counted.
    m_data->bytes += qint64(m_data->rows.capacity() * sizeof(const char*));
    RowStore out(std::move(m_data));
    // The new Data has zero columns, so fields added from here on are dropped: a builder makes one
    // store.
    m_data = std::make_shared<Data>();
    return out;
}

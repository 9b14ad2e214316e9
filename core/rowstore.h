#pragma once
#include <QDate>
#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <QTime>
#include <QVariant>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// The rows of a query, held compactly: each row is one record in large blocks, with a
// type byte and an eight-byte slot per field and its texts beside it (one byte a character
// where the text is plain ASCII; short texts in the slot itself). Values become QVariants only when read, so a long list
// costs little more than its values. Copies share the rows (they never change once built).
class RowStore {
public:
    RowStore() = default;

    int rowCount() const { return m_data ? int(m_data->rows.size()) : 0; }
    int columnCount() const { return m_data ? m_data->columns : 0; }
    bool isEmpty() const { return rowCount() == 0; }

    // The value as it was added (a null keeps its type); row and column must be in range.
    QVariant value(int row, int column) const;
    bool isNull(int row, int column) const { return tagAt(row, column) == Tag::Null; }
    // A number field (integer or floating) as a double; false, leaving *out alone, for any
    // other value (nulls among them).
    bool number(int row, int column, double* out) const;
    // A text field without copying it: *latin1 (plain ASCII) or *utf16 is set, the other
    // emptied; false for any other value.
    bool text(int row, int column, QStringView* utf16, QLatin1String* latin1) const {   // read for every printed field
        const char* at;
        qsizetype n;
        bool isLatin1;
        if (!textAt(row, column, &at, &n, &isLatin1)) return false;
        *utf16 = isLatin1 ? QStringView() : QStringView(reinterpret_cast<const char16_t*>(at), n);
        *latin1 = isLatin1 ? QLatin1String(at, n) : QLatin1String();
        return true;
    }
    // Whether the field is a text equal to `text`, compared where it is stored (a list that
    // repeats a value row after row need not make its text again); false for a null or any
    // other value.
    bool textIs(int row, int column, const QString& text) const;
    // A date-time or date as wall-clock milliseconds since the start of the Julian day
    // count (an order key); false for any other value.
    bool wallClockMs(int row, int column, double* out) const;
    // Bytes held by the rows (blocks and the row index).
    qint64 bytesHeld() const { return m_data ? m_data->bytes : 0; }

private:
    // Short texts carry their length in the type byte: kShortLatin1 + up to 8 characters,
    // kShortUtf16 + up to 4.
    enum class Tag : std::uint8_t { Null, Int, LongLong, Double, DateTime, Date, Latin1, Utf16, Other };
    static constexpr std::uint8_t kShortLatin1 = 0x10;
    static constexpr std::uint8_t kShortUtf16 = 0x20;
    struct FreeBlock {
        void operator()(char* p) const { std::free(p); }
    };
    using Block = std::unique_ptr<char, FreeBlock>;
    struct Data {
        int columns = 0;
        std::size_t tagBytes = 0;                   // the type bytes of a row, padded to 8
        std::vector<const char*> rows;              // the record of each row
        std::vector<Block> blocks;
        std::vector<QVariant> others;               // values of no compact kind
        qint64 bytes = 0;
    };

public:
    // Adds rows field by field: add... once per column, then endRow().
    class Builder {
    public:
        explicit Builder(int columns);
        Builder(const Builder&) = delete;
        Builder& operator=(const Builder&) = delete;

        void addNull(int metaType);
        void addInt(int v);
        void addLongLong(qint64 v);
        void addDouble(double v);
        void addDateTime(QDate d, QTime t);   // wall-clock, read back as a QDateTime without zone
        void addText(QStringView s);
        // Any value, by its type (a QDateTime is kept as its wall-clock date and time).
        void add(const QVariant& v);
        void endRow();
        RowStore finish();

    private:
        void slot(Tag tag, std::uint64_t payload);
        std::shared_ptr<Data> m_data;
        int m_col = 0;
        std::vector<std::uint8_t> m_tags;
        std::vector<std::uint64_t> m_slots;
        std::vector<char> m_text;   // the row's texts, in the order added
        std::size_t m_blockSize = 4096;
        char* m_free = nullptr;     // free space of the current block
        std::size_t m_left = 0;
    };

private:
    explicit RowStore(std::shared_ptr<const Data> d) : m_data(std::move(d)) {}
    Tag tagAt(int row, int column) const { return Tag(std::uint8_t(m_data->rows[row][column])); }
    std::uint64_t slotAt(int row, int column) const {
        std::uint64_t v;
        std::memcpy(&v, m_data->rows[row] + m_data->tagBytes + std::size_t(column) * 8, 8);
        return v;
    }
    // Where the characters of a text field are; false for any other value.
    bool textAt(int row, int column, const char** at, qsizetype* size, bool* latin1) const {
        const char* rec = m_data->rows[row];
        const std::uint8_t tag = std::uint8_t(rec[column]);
        if (tag >= kShortLatin1) {
            *at = rec + m_data->tagBytes + std::size_t(column) * 8;
            *latin1 = tag < kShortUtf16;
            *size = tag - (*latin1 ? kShortLatin1 : kShortUtf16);
            return true;
        }
        if (Tag(tag) != Tag::Latin1 && Tag(tag) != Tag::Utf16) return false;
        const std::uint64_t s = slotAt(row, column);
        *at = rec + (s >> 32);
        *size = qsizetype(s & 0xffffffffu);
        *latin1 = Tag(tag) == Tag::Latin1;
        return true;
    }

    std::shared_ptr<const Data> m_data;
};

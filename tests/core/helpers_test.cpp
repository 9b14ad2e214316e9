/*
 * Checks the small helpers that the rest of the program leans on: rounding, splitting, key
 * filtering, the text forms of dates and numbers, and the heap settings. Most tests run a table of
 * inputs against exact results, so a changed edge case shows up with its input. The two heap tests
 * instead measure the running process, through the C library's counters and /proc, and skip
 * themselves where another allocator is in charge.
 */
#include "core/formats.h"
#include "core/heap.h"
#include "core/helpers.h"
#include "core/ui/widgetkit.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <gtest/gtest.h>

TEST(RoundTo, HalvesGoToEvenOnTheExactValue) {
    struct Case { int n; double x; double expected; };
    const Case cases[] = {
        {2, 2.675, 2.67}, {0, 2.5, 2.0}, {0, 3.5, 4.0}, {0, -2.5, -2.0}, {2, 1.005, 1.0},
        {1, 4.35, 4.3},   {1, 1.15, 1.1}, {1, 2.55, 2.5}, {2, 0.125, 0.12}, {2, 0.375, 0.38},
        {2, 12.3456, 12.35}, {0, 7.0, 7.0}, {-1, 2.5, 2.0}, {2, -1.235, -1.24}, {3, 1.0005, 1.0},
        // Many decimals: 10^n no longer fits an integer, and nothing is left to round.
        {19, 0.1, 0.1}, {20, 12.5, 12.5}, {25, 1.23456789e-20, 1.23457e-20}, {400, 3.25, 3.25},
        {2147483647, -7.5, -7.5}, {2, 1e300, 1e300}, {0, 0.0, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(RoundTo(c.n, c.x), c.expected) << "RoundTo(" << c.n << ", " << c.x << ")";
    // NaN equals nothing, itself included, so it needs its own check.
    EXPECT_TRUE(std::isnan(RoundTo(2, std::nan(""))));
    EXPECT_EQ(RoundTo(30, HUGE_VAL), HUGE_VAL);
}

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer brings its own malloc, which the C library's settings and counters do not
// describe.
#define JY_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define JY_OWN_ALLOCATOR 1
#endif
#endif

// A report of a few hundred MB freed: the heap keeps its bound for the next one and gives
// the rest back; blocks of a MB come from the heap, not mapped apart.
TEST(KeepFreedMemoryForReuse, KeepsTheBoundAndReturnsTheRest) {
#if !defined(__GLIBC__) || defined(JY_OWN_ALLOCATOR)
    GTEST_SKIP() << "the C library's own heap only";
#else
    KeepFreedMemoryForReuse();
    constexpr std::size_t kBlock = std::size_t(1) << 20, kBlocks = 300;
    std::vector<void*> blocks;
    // Reserved before the measurement, so that the vector's own growth does not disturb the
    // counters.
    blocks.reserve(kBlocks);
    // hblkhd counts the bytes in separately mapped blocks; if it stays the same, the 300 blocks
    // came from the heap.
    const std::size_t mappedBefore = mallinfo2().hblkhd;
    for (std::size_t i = 0; i < kBlocks; ++i) blocks.push_back(std::malloc(kBlock));
    EXPECT_EQ(mallinfo2().hblkhd, mappedBefore);
    // Freed from last to first, so the free space grows as one piece at the top of the heap, the
    // part that keepcost reports.
    while (!blocks.empty()) {
        std::free(blocks.back());
        blocks.pop_back();
    }
    const std::size_t kept = mallinfo2().keepcost;
    // One block of tolerance either way, as the memory is freed a whole block at a time.
    EXPECT_GE(kept, kKeptFreeBytes - kBlock);
    EXPECT_LE(kept, kKeptFreeBytes + kBlock);
#endif
}

namespace {
// Takes the number from a line such as "VmRSS:   1234 kB", in kB, or -1 if the file or the line is
// missing.
long residentKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}
}  // namespace

// Memory freed between blocks still in use (a list freed under the rows read after it) is
// handed back, all of it when nothing is to be kept; the blocks in use stay as they were.
TEST(GiveBackFreedMemory, ReturnsWhatIsFreedBetweenBlocksInUse) {
#if !defined(__GLIBC__) || defined(JY_OWN_ALLOCATOR)
    GTEST_SKIP() << "the C library's own heap only";
#else
    KeepFreedMemoryForReuse();
    constexpr std::size_t kBlock = std::size_t(1) << 20, kBlocks = 200;
    std::vector<char*> big, pins;
    for (std::size_t i = 0; i < kBlocks; ++i) {
        big.push_back(static_cast<char*>(std::malloc(kBlock)));
        // Untouched pages take no physical memory, so without this write there would be nothing
        // for the resident size to lose.
        std::memset(big.back(), 1, kBlock);   // resident
        // A small block kept after each big one stops the freed blocks from merging into one piece
        // at the top of the heap.
        pins.push_back(static_cast<char*>(std::malloc(64)));
        pins.back()[0] = char(i);
    }
    const long full = residentKb();
    for (char* b : big) std::free(b);
    GiveBackFreedMemory(0);
    const long after = residentKb();
    // 200 blocks are 204800 kB, and at least three quarters of that, 153600 kB, has to leave the
    // process; the rest is margin.
    EXPECT_LT(after, full - long(kBlocks * kBlock / 1024) * 3 / 4) << full << " kB before, " << after << " kB after";
    for (std::size_t i = 0; i < kBlocks; ++i) EXPECT_EQ(pins[i][0], char(i));
    for (char* p : pins) std::free(p);
#endif
}

// There is one item more than there are separators, so an empty text still gives one empty item.
TEST(SplitString, KeepsTheTrailingItem) {
    struct Case { QString text; QStringList items; };
    const Case cases[] = {
        {"a|b|", {"a", "b", ""}}, {"", {""}}, {"abc", {"abc"}}, {"|x", {"", "x"}}, {"a||b", {"a", "", "b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitString(c.text, u'|'), c.items) << c.text.toStdString();
}

// A refused key is turned into a null character in place; Backspace (8) and Escape (27) pass, or
// the field could not be edited.
TEST(FilterNumericKey, PassesDigitsSignPointAndEditingKeys) {
    for (QChar c : QStringLiteral("0123456789-.")) {
        QChar k = c;
        FilterNumericKey(k);
        EXPECT_EQ(k, c);
    }
    for (char16_t c : {u'a', u'\r', u' ', u',', u'+', u'元'}) {
        QChar k(c);
        FilterNumericKey(k);
        EXPECT_TRUE(k.isNull()) << int(c);
    }
    QChar bs(8), esc(27);
    FilterNumericKey(bs);
    FilterNumericKey(esc);
    EXPECT_EQ(bs.unicode(), 8);
    EXPECT_EQ(esc.unicode(), 27);

    QLineEdit edit;
    InstallNumericFilter(&edit);
    // Each key is judged alone, so only the letters drop out: the field can still hold text that
    // is no number.
    QTest::keyClicks(&edit, "1a.2.3--5x");
    EXPECT_EQ(edit.text(), "1.2.3--5");
}

// Parsing wants hyphens and a day that exists, but accepts a month or day without its leading
// zero; output pads them.
TEST(Formats, DatesAndNumbers) {
    QDate d;
    EXPECT_FALSE(Fmt::parseDate("2023-02-29", &d));
    EXPECT_FALSE(Fmt::parseDate("2024/03/05", &d));
    EXPECT_FALSE(Fmt::parseDate("", &d));
    ASSERT_TRUE(Fmt::parseDate("2024-02-29", &d));
    EXPECT_EQ(d, QDate(2024, 2, 29));
    ASSERT_TRUE(Fmt::parseDate("2024-3-5", &d));
    EXPECT_EQ(Fmt::date(d), "2024-03-05");
    for (const QDate& day : {QDate(1, 1, 1), QDate(999, 12, 31), QDate(9999, 12, 31), QDate(-5, 6, 7), QDate()})
        EXPECT_EQ(Fmt::date(day), day.toString("yyyy-MM-dd")) << day.toJulianDay();
    EXPECT_EQ(Fmt::dateTime(QDateTime(QDate(2024, 3, 5), QTime(0, 0))), "2024-03-05");
    EXPECT_EQ(Fmt::dateTime(QDateTime(QDate(2024, 3, 5), QTime(8, 5, 9))), "2024-03-05 8:05:09");
    EXPECT_EQ(Fmt::number(500), "500");
    // The sum is stored as 0.30000000000000004, and the text must not show that tail.
    EXPECT_EQ(Fmt::number(0.1 + 0.2), "0.3");
    EXPECT_EQ(Fmt::number(-12.5), "-12.5");
    EXPECT_EQ(Fmt::number(1234567.891), "1234567.891");
    EXPECT_EQ(Fmt::cell(QVariant()), "");
    EXPECT_EQ(Fmt::cell(QVariant(2.50)), "2.5");
}

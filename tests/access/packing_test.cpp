// The packing routines: bit runs that start and end inside a byte or word,
// flag values other than 0 and 1, byte orders, and nothing touched outside the run.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <random>
#include <vector>

#include "access/packing.h"

namespace mbrtu {
namespace {

TEST(Packing, UnpackStoresOneAndZeroAcrossByteEdges)
{
    const std::array<uint8_t, 2> bytes{0xE0, 0x01};
    std::array<uint16_t, 7> flags{9, 9, 9, 9, 9, 9, 9};
    BytesToFlags(bytes, std::span(flags).first(5), 5);
    EXPECT_EQ(flags, (std::array<uint16_t, 7>{1, 1, 1, 1, 0, 9, 9}));

    const std::array<uint8_t, 1> top{0x80};
    std::array<uint16_t, 1> one{};
    BytesToFlags(top, one, 7);
    EXPECT_EQ(one[0], 1);  // never the bit's weight

    const std::array<uint16_t, 2> words{0x8000, 0x0001};
    std::array<uint16_t, 2> two{};
    WordsToFlags(words, two, 15);
    EXPECT_EQ(two, (std::array<uint16_t, 2>{1, 1}));
}

TEST(Packing, PackTakesAnyNonZeroAndKeepsOtherBits)
{
    std::array<uint8_t, 2> bytes{0xF0, 0xAA};
    const std::array<uint16_t, 3> ones{1, 1, 1};
    FlagsToBytes(ones, bytes, 0);
    EXPECT_EQ(bytes, (std::array<uint8_t, 2>{0xF7, 0xAA}));

    std::array<uint8_t, 1> any{0x10};
    const std::array<uint16_t, 5> mixed{1, 2, 0x8000, 0xFFFF, 0};
    FlagsToBytes(mixed, any, 0);
    EXPECT_EQ(any[0], 0x0F);  // four set, bit 4 cleared

    std::array<uint16_t, 3> words{0xFFFF, 0xFFFF, 0x1234};
    const std::array<uint16_t, 4> flags{0, 1, 0, 0};
    FlagsToWords(flags, std::span(words).first(2), 14);
    EXPECT_EQ(words, (std::array<uint16_t, 3>{0xBFFF, 0xFFFC, 0x1234}));
}

TEST(Packing, EmptyRunsTouchNothing)
{
    std::array<uint8_t, 1> bytes{0x5A};
    std::array<uint16_t, 1> words{0x5A5A};
    FlagsToBytes({}, bytes, 3);
    FlagsToWords({}, words, 3);
    WordsToBytesBE({}, bytes);
    BytesToWordsBE(std::span(words).first(0), bytes);
    EXPECT_EQ(bytes[0], 0x5A);
    EXPECT_EQ(words[0], 0x5A5A);
}

TEST(Packing, RegistersAndValuesInWireOrder)
{
    const std::array<uint16_t, 1> word{0x1234};
    std::array<uint8_t, 2> two{};
    WordsToBytesBE(word, two);
    EXPECT_EQ(two, (std::array<uint8_t, 2>{0x12, 0x34}));
    std::array<uint16_t, 1> back{};
    BytesToWordsBE(back, two);
    EXPECT_EQ(back, word);

    // One 32-bit value 0x12345678: element 0 the low half, element 1 the high half.
    const std::array<uint8_t, 8> wire{0x12, 0x34, 0x56, 0x78, 0xDE, 0xAD, 0xBE, 0xEF};
    std::array<uint16_t, 4> elements{};
    BytesToDwordsBE(elements, wire);
    EXPECT_EQ(elements, (std::array<uint16_t, 4>{0x5678, 0x1234, 0xBEEF, 0xDEAD}));
    std::array<uint8_t, 8> out{};
    DwordsToBytesBE(elements, out);
    EXPECT_EQ(out, wire);
}

// Every start bit of a byte or word and every run length up to a chunk of
// coils, against the bit-at-a-time meaning. The source holds exactly the units
// the run needs (so a read past it is a heap overflow), and guard elements
// around the flags and around the packed units must come through unchanged.
constexpr std::size_t ChunkBits = 2000;
constexpr std::size_t Guard = 4;
constexpr uint16_t GuardFlag = 0x5EED;

template <typename Unit>
unsigned Bit(const std::vector<Unit>& units, std::size_t bit)
{
    constexpr std::size_t width = sizeof(Unit) * 8;
    return (unsigned{units[bit / width]} >> (bit % width)) & 1u;
}

template <typename Unit>
struct BitRoutines {
    void (*unpack)(std::span<const Unit>, std::span<uint16_t>, int);
    void (*pack)(std::span<const uint16_t>, std::span<Unit>, int);
};

template <typename Unit>
void CheckEveryRun(BitRoutines<Unit> routines)
{
    constexpr std::size_t width = sizeof(Unit) * 8;
    std::mt19937 random(2000);
    std::vector<Unit> pattern((ChunkBits + width) / width + 1);
    for (auto& u : pattern) u = static_cast<Unit>(random());
    std::vector<uint16_t> values(ChunkBits);
    for (auto& v : values) v = (random() & 1u) ? static_cast<uint16_t>(random() | 1u) : uint16_t{0};

    for (std::size_t start = 0; start < width; ++start)
        for (std::size_t n = 0; n <= ChunkBits; ++n) {
            const std::size_t units = (start + n + width - 1) / width;
            const std::vector<Unit> source(pattern.begin(), pattern.begin() + static_cast<std::ptrdiff_t>(units));
            std::vector<uint16_t> flags(n + 2 * Guard, GuardFlag);
            routines.unpack(source, std::span(flags).subspan(Guard, n), static_cast<int>(start));
            for (std::size_t k = 0; k < flags.size(); ++k) {
                const bool inRun = k >= Guard && k < Guard + n;
                const uint16_t expected = inRun ? static_cast<uint16_t>(Bit(source, start + k - Guard)) : GuardFlag;
                ASSERT_EQ(flags[k], expected) << "unpack from bit " << start << ", " << n << " flags, element " << k;
            }

            std::vector<Unit> target(units + 2 * Guard);
            for (auto& u : target) u = static_cast<Unit>(random());
            const std::vector<Unit> before = target;
            routines.pack(std::span(values).first(n), std::span(target).subspan(Guard, units), static_cast<int>(start));
            for (std::size_t bit = 0; bit < target.size() * width; ++bit) {
                const std::size_t first = Guard * width + start;
                const bool inRun = bit >= first && bit < first + n;
                const unsigned expected = inRun ? unsigned{values[bit - first] != 0} : Bit(before, bit);
                ASSERT_EQ(Bit(target, bit), expected) << "pack from bit " << start << ", " << n << " flags, bit " << bit;
            }
        }
}

TEST(Packing, EveryStartAndLengthOfBytes) { CheckEveryRun<uint8_t>({BytesToFlags, FlagsToBytes}); }

TEST(Packing, EveryStartAndLengthOfWords) { CheckEveryRun<uint16_t>({WordsToFlags, FlagsToWords}); }

// A flag span longer than the units hold stops at the last unit; the rest stays as it was.
TEST(Packing, RunStopsAtTheLastUnit)
{
    const std::array<uint8_t, 2> bytes{0xFF, 0xFF};
    std::array<uint16_t, 20> flags{};
    flags.fill(7);
    BytesToFlags(bytes, flags, 3);
    for (std::size_t k = 0; k < flags.size(); ++k) EXPECT_EQ(flags[k], k < 13 ? 1 : 7) << k;

    std::array<uint16_t, 2> words{};
    const std::vector<uint16_t> ones(40, 1);
    FlagsToWords(ones, words, 9);
    EXPECT_EQ(words, (std::array<uint16_t, 2>{0xFE00, 0xFFFF}));
}

}  // namespace
}  // namespace mbrtu

// The packing routines: bit runs that start and end inside a byte or word,
// flag values other than 0 and 1, byte orders, and nothing touched outside the run.
#include <gtest/gtest.h>

#include <array>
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

}  // namespace
}  // namespace mbrtu

#include "access/packing.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace mbrtu {
namespace {

template <typename Unit>
constexpr std::size_t WidthOf = sizeof(Unit) * 8;

// How many bits of a run from startBit fit both the units and the flags.
template <typename Unit>
std::size_t RunLength(std::size_t units, std::size_t flags, int startBit)
{
    const std::size_t bits = units * WidthOf<Unit>;
    const auto start = static_cast<std::size_t>(startBit);
    return bits > start ? std::min(flags, bits - start) : 0;
}

constexpr std::size_t BitsPerByte = 8;
using ByteFlags = std::array<uint16_t, BitsPerByte>;

// The eight flags of every byte value, least significant bit first.
constexpr std::array<ByteFlags, 256> MakeFlagsOfByte()
{
    std::array<ByteFlags, 256> table{};
    for (unsigned v = 0; v < 256; ++v)
        for (std::size_t b = 0; b < BitsPerByte; ++b) table[v][b] = static_cast<uint16_t>((v >> b) & 1u);
    return table;
}

constexpr std::array<ByteFlags, 256> FlagsOfByte = MakeFlagsOfByte();
static_assert(FlagsOfByte[0x81] == ByteFlags{1, 0, 0, 0, 0, 0, 0, 1});

// The byte of the run that begins at bit `bit` (a multiple of 8).
template <typename Unit>
unsigned ByteAt(std::span<const Unit> source, std::size_t bit)
{
    return (unsigned{source[bit / WidthOf<Unit>]} >> (bit % WidthOf<Unit>)) & 0xFFu;
}

template <typename Unit>
unsigned BitAt(std::span<const Unit> source, std::size_t bit)
{
    return (unsigned{source[bit / WidthOf<Unit>]} >> (bit % WidthOf<Unit>)) & 1u;
}

// A bit at a time up to the first byte edge and after the last whole byte,
// whole bytes from the table in between.
template <typename Unit>
void UnpackBits(std::span<const Unit> source, std::span<uint16_t> flags, int startBit)
{
    const std::size_t n = RunLength<Unit>(source.size(), flags.size(), startBit);
    std::size_t bit = static_cast<std::size_t>(startBit);
    std::size_t k = 0;
    for (; k < n && bit % BitsPerByte != 0; ++k, ++bit) flags[k] = static_cast<uint16_t>(BitAt(source, bit));
    for (; n - k >= BitsPerByte; k += BitsPerByte, bit += BitsPerByte) {
        const ByteFlags& eight = FlagsOfByte[ByteAt(source, bit)];
        std::copy(eight.begin(), eight.end(), flags.begin() + static_cast<std::ptrdiff_t>(k));
    }
    for (; k < n; ++k, ++bit) flags[k] = static_cast<uint16_t>(BitAt(source, bit));
}

template <typename Unit>
void PackBit(std::span<Unit> target, std::size_t bit, uint16_t flag)
{
    Unit& unit = target[bit / WidthOf<Unit>];
    const auto mask = static_cast<Unit>(1u << (bit % WidthOf<Unit>));
    unit = flag != 0 ? static_cast<Unit>(unit | mask) : static_cast<Unit>(unit & ~mask);
}

// Whole bytes of the run are replaced at once; the bits around the run keep their values.
template <typename Unit>
void PackBits(std::span<const uint16_t> flags, std::span<Unit> target, int startBit)
{
    constexpr std::size_t width = WidthOf<Unit>;
    const std::size_t n = RunLength<Unit>(target.size(), flags.size(), startBit);
    std::size_t bit = static_cast<std::size_t>(startBit);
    std::size_t k = 0;
    for (; k < n && bit % BitsPerByte != 0; ++k, ++bit) PackBit(target, bit, flags[k]);
    for (; n - k >= BitsPerByte; k += BitsPerByte, bit += BitsPerByte) {
        unsigned byte = 0;
        for (std::size_t b = 0; b < BitsPerByte; ++b) byte |= unsigned{flags[k + b] != 0} << b;
        Unit& unit = target[bit / width];
        const std::size_t shift = bit % width;
        unit = static_cast<Unit>((unit & ~(0xFFu << shift)) | (byte << shift));
    }
    for (; k < n; ++k, ++bit) PackBit(target, bit, flags[k]);
}

}  // namespace

void BytesToFlags(std::span<const uint8_t> bytes, std::span<uint16_t> flags, int startBit)
{
    UnpackBits(bytes, flags, startBit);
}

void FlagsToBytes(std::span<const uint16_t> flags, std::span<uint8_t> bytes, int startBit) { PackBits(flags, bytes, startBit); }

void WordsToFlags(std::span<const uint16_t> words, std::span<uint16_t> flags, int startBit)
{
    UnpackBits(words, flags, startBit);
}

void FlagsToWords(std::span<const uint16_t> flags, std::span<uint16_t> words, int startBit)
{
    PackBits(flags, words, startBit);
}

void WordsToBytesBE(std::span<const uint16_t> words, std::span<uint8_t> bytes)
{
    const std::size_t n = std::min(words.size(), bytes.size() / 2);
    for (std::size_t k = 0; k < n; ++k) {
        bytes[2 * k] = static_cast<uint8_t>(words[k] >> 8);
        bytes[2 * k + 1] = static_cast<uint8_t>(words[k]);
    }
}

void BytesToWordsBE(std::span<uint16_t> words, std::span<const uint8_t> bytes)
{
    const std::size_t n = std::min(words.size(), bytes.size() / 2);
    for (std::size_t k = 0; k < n; ++k) words[k] = static_cast<uint16_t>((bytes[2 * k] << 8) | bytes[2 * k + 1]);
}

void BytesToDwordsBE(std::span<uint16_t> elements, std::span<const uint8_t> bytes)
{
    const std::size_t n = std::min(elements.size() / 2, bytes.size() / 4);
    for (std::size_t k = 0; k < n; ++k) {
        const uint32_t value = (uint32_t{bytes[4 * k]} << 24) | (uint32_t{bytes[4 * k + 1]} << 16) |
                               (uint32_t{bytes[4 * k + 2]} << 8) | uint32_t{bytes[4 * k + 3]};
        elements[2 * k] = static_cast<uint16_t>(value);
        elements[2 * k + 1] = static_cast<uint16_t>(value >> 16);
    }
}

void DwordsToBytesBE(std::span<const uint16_t> elements, std::span<uint8_t> bytes)
{
    const std::size_t n = std::min(elements.size() / 2, bytes.size() / 4);
    for (std::size_t k = 0; k < n; ++k) {
        const uint32_t value = uint32_t{elements[2 * k]} | (uint32_t{elements[2 * k + 1]} << 16);
        bytes[4 * k] = static_cast<uint8_t>(value >> 24);
        bytes[4 * k + 1] = static_cast<uint8_t>(value >> 16);
        bytes[4 * k + 2] = static_cast<uint8_t>(value >> 8);
        bytes[4 * k + 3] = static_cast<uint8_t>(value);
    }
}

}  // namespace mbrtu

#include "access/packing.h"

#include <algorithm>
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

// Unit by unit, so each source unit is loaded once.
template <typename Unit>
void UnpackBits(std::span<const Unit> source, std::span<uint16_t> flags, int startBit)
{
    constexpr std::size_t width = WidthOf<Unit>;
    const std::size_t n = RunLength<Unit>(source.size(), flags.size(), startBit);
    std::size_t k = 0;
    std::size_t bit = static_cast<std::size_t>(startBit) % width;
    for (std::size_t u = static_cast<std::size_t>(startBit) / width; k < n; ++u, bit = 0) {
        const unsigned value = source[u];
        for (; bit < width && k < n; ++bit, ++k) flags[k] = static_cast<uint16_t>((value >> bit) & 1u);
    }
}

template <typename Unit>
void PackBits(std::span<const uint16_t> flags, std::span<Unit> target, int startBit)
{
    constexpr std::size_t width = WidthOf<Unit>;
    const std::size_t n = RunLength<Unit>(target.size(), flags.size(), startBit);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t bit = static_cast<std::size_t>(startBit) + k;
        Unit& unit = target[bit / width];
        const auto mask = static_cast<Unit>(1u << (bit % width));
        unit = flags[k] != 0 ? static_cast<Unit>(unit | mask) : static_cast<Unit>(unit & ~mask);
    }
}

}  // namespace

void BytesToFlags(std::span<const uint8_t> bytes, std::span<uint16_t> flags, int startBit)
{
    UnpackBits(bytes, flags, startBit);
}

void FlagsToBytes(std::span<const uint16_t> flags, std::span<uint8_t> bytes, int startBit)
{
    PackBits(flags, bytes, startBit);
}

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
    for (std::size_t k = 0; k < n; ++k)
        words[k] = static_cast<uint16_t>((bytes[2 * k] << 8) | bytes[2 * k + 1]);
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

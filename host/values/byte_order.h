// A value over two or four registers in each of the four byte orders people
// name: A is the value's most significant byte, and the letters say where
// each byte stands on the wire, register by register, high byte first.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "host/values/layout_choices.h"

namespace mbrtu::host {

inline constexpr std::array<ByteOrder, 4> AllByteOrders{ByteOrder::ABCD, ByteOrder::CDAB, ByteOrder::BADC, ByteOrder::DCBA};

std::optional<ByteOrder> ParseByteOrder(std::string_view text);
const char* ByteOrderName(ByteOrder order);

// CDAB and DCBA put the least significant register first; BADC and DCBA
// swap the two bytes of every register. 64-bit values extend the same rule
// (CDAB is GHEFCDAB, BADC is BADCFEHG, DCBA is HGFEDCBA).
constexpr bool RegistersReversed(ByteOrder order) { return order == ByteOrder::CDAB || order == ByteOrder::DCBA; }
constexpr bool BytesSwapped(ByteOrder order) { return order == ByteOrder::BADC || order == ByteOrder::DCBA; }

constexpr uint16_t SwapBytes(uint16_t word) { return static_cast<uint16_t>((word << 8) | (word >> 8)); }

// The value held by registers in wire order (at most four).
constexpr uint64_t JoinRegisters(ByteOrder order, std::span<const uint16_t> registers)
{
    uint64_t value = 0;
    const std::size_t n = registers.size();
    for (std::size_t i = 0; i < n; ++i) {
        const uint16_t r = registers[RegistersReversed(order) ? n - 1 - i : i];
        value = (value << 16) | (BytesSwapped(order) ? SwapBytes(r) : r);
    }
    return value;
}

// The registers, in wire order, that hold the value's low 16 x size bits.
constexpr void SplitValue(ByteOrder order, uint64_t value, std::span<uint16_t> registers)
{
    const std::size_t n = registers.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto r = static_cast<uint16_t>(value >> (16 * (n - 1 - i)));
        registers[RegistersReversed(order) ? n - 1 - i : i] = BytesSwapped(order) ? SwapBytes(r) : r;
    }
}

}  // namespace mbrtu::host

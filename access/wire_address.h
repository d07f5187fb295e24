// The 16-bit element space of a Modbus request. Element numbers are computed
// in 64 bits so that no arithmetic on an offset (x16 for coils carried in
// words, /16 for bits inside registers, the doubled numbering) can wrap onto
// another element before this check.
#pragma once

#include <cstdint>
#include <optional>

namespace mbrtu {

inline constexpr int64_t WireElements = 65536;

// The start field of a request for `count` elements from `first`, or nothing
// when the first or the last of them lies outside 0..65535.
constexpr std::optional<uint16_t> WireStart(int64_t first, int64_t count)
{
    if (count < 1 || first < 0 || first >= WireElements || count > WireElements - first) return std::nullopt;
    return static_cast<uint16_t>(first);
}

static_assert(WireStart(0, 1) == 0);
static_assert(WireStart(65535, 1) == 65535);
static_assert(!WireStart(65535, 2));
static_assert(!WireStart(-1, 2));
static_assert(!WireStart(0x10005, 1));
static_assert(!WireStart(0xFFFFFFFF, 1));

}  // namespace mbrtu

// The offsets a driver serves for one register type, found by asking it:
// for a refusal that names the offset, with the range that is served.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/base/reference.h"

namespace mbrtu::host {

struct OffsetRange {
    uint32_t first = 0;
    uint32_t last = 0;
};

// The highest offset a reference may carry (all ones marks "no number").
inline constexpr uint32_t HighestOffset = 0xFFFFFFFEu;

// The run of offsets `served` takes, starting at the first of 0 and 1 it
// takes; its end found by halving, so a run with gaps is shown up to an
// edge. Nothing when it takes neither 0 nor 1.
template <typename Served>
std::optional<OffsetRange> FindServedOffsets(Served served)
{
    OffsetRange range;
    if (served(0u)) {
        range.first = 0;
    } else if (served(1u)) {
        range.first = 1;
    } else {
        return std::nullopt;
    }
    uint32_t low = range.first;  // served
    uint32_t high = HighestOffset;
    if (served(high)) {
        range.last = high;
        return range;
    }
    while (high - low > 1) {  // low served, high not
        const uint32_t middle = low + (high - low) / 2;
        (served(middle) ? low : high) = middle;
    }
    range.last = low;
    return range;
}

// "offset 70000 is outside what the driver serves for W:4 here: offsets 0 to
// 65535"; `who` says what was asked: "the driver serves" (something is sent)
// or "the translator takes" (the reference becomes an address).
inline std::string OffsetOutside(const Reference& reference, const OffsetRange& range, const char* who = "the driver serves")
{
    return "offset " + std::to_string(reference.offset) + " is outside what " + who + " for " + std::string(1, reference.area) +
           ":" + reference.typeName + " here: offsets " + std::to_string(range.first) + " to " + std::to_string(range.last);
}

}  // namespace mbrtu::host

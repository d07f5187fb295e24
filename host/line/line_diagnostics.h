// Function 8, serial line diagnostics: the loop-back of a pattern of the
// host's own, compared byte for byte, and the station's counters.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/line/frame_exchange.h"

namespace mbrtu::host {

// Two bytes, as every station takes them: alternating bits, then a byte
// no line idles at, so a stuck or inverted line cannot echo it by chance.
inline constexpr std::array<uint8_t, 2> LoopbackPattern{0xA5, 0x3C};

struct DiagnosticsStep {
    uint16_t subfunction = 0;
    const char* name = "";   // loop-back, bus messages, ...
    const char* field = "";  // loopback, bus_messages, ...
    FrameReply reply;
    std::optional<uint16_t> counter;  // a counter the station gave
    bool echoed = false;              // the loop-back came back byte for byte
    // After a loop-back that got no answer: one plain read, which tells a
    // station that does not serve function 8 from one that is not there.
    std::optional<FrameReply> plainRead;
};

std::vector<uint8_t> DiagnosticsRequest(uint8_t station, uint16_t subfunction, std::span<const uint8_t> data);

// The loop-back, then each counter; ends early at a reply that is missing
// or damaged (the last step has it). Each request up to `attempts` times.
// A loop-back with no answer at all is followed by a plain read.
std::vector<DiagnosticsStep> RunDiagnostics(Line& line, uint8_t station, const FrameWatch& watch, int attempts);

}  // namespace mbrtu::host

// What became of a frame the host sent on its own line, in words for people
// (with the exception's name), as a kind for scripts, and what it usually means.
#pragma once

#include <cstdint>
#include <string>

#include "host/line/frame_exchange.h"

namespace mbrtu::host {

// "good", "exception 0x02 illegal data address", "from station 5 (asked 1)", ...
std::string VerdictText(const FrameReply& reply);
// good, exception, bad-crc, other-station, wrong-function, short, silent, broadcast, not-sent.
const char* VerdictKind(FrameVerdict verdict);
// One line on what a failed exchange usually means; empty for good, exception and broadcast.
const char* VerdictCause(FrameVerdict verdict);
// True when the station answered soundly: a good reply, or a refusal.
bool Answered(FrameVerdict verdict);

}  // namespace mbrtu::host

// What became of a frame the host sent on its own line, in words for people,
// with the line's own words where it said something.
#pragma once

#include <string>

#include "host/line/frame_exchange.h"

namespace mbrtu::host {

// "good", "exception 0x02 illegal data address", "wrong station 5 (asked 1)", ...
std::string VerdictText(const FrameReply& reply);

// True when the station answered soundly: a good reply, or a refusal.
inline bool Answered(ExchangeOutcome outcome) { return CleanAnswer(RowOf(outcome).presence); }

}  // namespace mbrtu::host

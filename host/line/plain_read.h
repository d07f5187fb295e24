// One plain read of holding register 0, asked once: whether a station that
// gave no answer to a function of its own (identification, diagnostics) is
// on the line at all, or is there and does not serve that function.
#pragma once

#include <cstdint>

#include "host/line/frame_exchange.h"

namespace mbrtu::host {

FrameReply PlainRead(Line& line, uint8_t station, const FrameWatch& watch);

// True when the reply shows a station there: any answer of its own, even
// a refusal or a spoiled one, as the outcome table's presence column says.
inline bool ShowsStation(const FrameReply& reply) { return RowOf(reply.outcome).presence != Presence::Absent; }

}  // namespace mbrtu::host

// A frame of the host's own on its line, outside the driver: sent as given
// (CRC included), its reply received until the Modbus length rule says it is
// complete or the line's time-out ends, and what became of it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "host/line/exchange_outcome.h"
#include "host/line/line.h"

namespace mbrtu::host {

struct FrameReply {
    std::vector<uint8_t> request;  // the frame sent, CRC included
    std::vector<uint8_t> bytes;
    ExchangeOutcome outcome = ExchangeOutcome::Silent;
    bool sent = false;  // the line took the whole frame
    uint8_t exceptionCode = 0;
    int expected = -1;      // the length the reply's own bytes implied (-1: no rule, 0: too few to tell)
    double ms = 0;          // from the send to the reply's end
    std::string lineFault;  // what went wrong on the line itself, in its own words (empty: nothing)
};

// Who sees the frames as they pass: the record of exchanges. Any may be empty.
struct FrameWatch {
    std::function<void(int bytes)> discarded;  // stale bytes dropped before the send
    std::function<void(const uint8_t*, int length, int sent, const std::string& fault, LineFault kind)> sent;
    std::function<void(const FrameReply& reply)> received;  // judged
};

// One exchange: stale bytes dropped, the frame sent, the reply awaited
// unless the frame goes to station 0. The frame must end in its CRC.
FrameReply ExchangeFrame(Line& line, std::span<const uint8_t> frame, const FrameWatch& watch);

// The same up to `attempts` times while the reply is missing or damaged
// (silent, short, bad CRC, another station's): the same frame again, which
// a late reply to the attempt before answers equally well.
FrameReply ExchangeFrame(Line& line, std::span<const uint8_t> frame, const FrameWatch& watch, int attempts);

// The frame with its CRC appended.
std::vector<uint8_t> WithCrc(std::vector<uint8_t> frame);

}  // namespace mbrtu::host

// A frame of the host's own on its line, outside the driver: sent as given
// (CRC included), its reply received until the Modbus length rule says it is
// complete or the line's time-out ends, and a verdict on what came back.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "host/line/line.h"

namespace mbrtu::host {

enum class FrameVerdict {
    Good,
    Exception,      // the station refused: function | 0x80 and a code
    BadCrc,         // a complete reply whose CRC fails
    OtherStation,   // a sound reply from a station not asked
    WrongFunction,  // a sound reply that names another function
    EchoDiffers,    // a write's reply that does not repeat its address and quantity or value
    Short,          // bytes came, fewer than the reply's own length says
    Silent,         // no byte at all within the time-out
    NotAwaited,     // a broadcast: no station answers, none was waited for
    NotSent,        // the line took the frame only in part, or not at all
};

struct FrameReply {
    std::vector<uint8_t> request;  // the frame sent, CRC included
    std::vector<uint8_t> bytes;
    FrameVerdict verdict = FrameVerdict::Silent;
    uint8_t exceptionCode = 0;
    int expected = -1;      // the length the reply's own bytes implied (-1: no rule, 0: too few to tell)
    double ms = 0;          // from the send to the reply's end
    std::string lineFault;  // what went wrong on the line itself, in its own words (empty: nothing)
};

// Who sees the frames as they pass: the trace. Any may be empty.
struct FrameWatch {
    std::function<void(int bytes)> discarded;  // stale bytes dropped before the send
    std::function<void(const uint8_t*, int length, int sent, const std::string& fault)> sent;
    std::function<void(const uint8_t*, int received, int expected)> received;  // expected: the implied length
};

// The verdict on `reply` to `request`; `expected` as ReplyLength gave it
// for the bytes received (-1: no rule, 0: too few bytes to tell).
FrameVerdict JudgeReply(std::span<const uint8_t> request, std::span<const uint8_t> reply, int expected, uint8_t& exceptionCode);

// One exchange: stale bytes dropped, the frame sent, the reply awaited
// unless the frame goes to station 0. The frame must end in its CRC.
FrameReply ExchangeFrame(Line& line, std::span<const uint8_t> frame, const FrameWatch& watch);

// The same up to `attempts` times while the reply is missing or damaged
// (silent, short, bad CRC, another station's): the same frame again, which
// a late reply to the attempt before answers equally well.
FrameReply ExchangeFrame(Line& line, std::span<const uint8_t> frame, const FrameWatch& watch, int attempts);

// The verdict in a few words ("no reply", "bad CRC", ...), exceptions without their names.
const char* VerdictWords(FrameVerdict verdict);

// The frame with its CRC appended.
std::vector<uint8_t> WithCrc(std::vector<uint8_t> frame);

}  // namespace mbrtu::host

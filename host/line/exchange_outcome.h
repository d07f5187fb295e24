// What became of one exchange on the line, judged once: one kind each, with
// its name for scripts, its words, what it usually means, whether it shows
// the station is there, whether the same frame again may fare better, and
// the exit status of a command that fails so, all in one table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "host/base/errors.h"
#include "host/line/line_fault.h"

namespace mbrtu::host {

enum class ExchangeOutcome : uint8_t {
    Good,
    Exception,         // the station refused: function | 0x80 and a code
    Silent,            // no byte at all within the time-out
    Short,             // bytes came, fewer than the reply's length
    BadCrc,            // a complete reply whose CRC fails
    WrongStation,      // a sound reply from a station not asked
    WrongFunction,     // a sound reply that names another function
    EchoDiffers,       // a write's reply that does not repeat its address and quantity or value
    ByteCount,         // a read's reply that counts other bytes than were asked for
    Malformed,         // a whole frame from the station asked (good CRC) whose own counts or fields do not fit it
    ShortSend,         // the line took the frame only in part
    NotSent,           // nothing went out: the connection was down
    ConnectionClosed,  // sent in full; the connection closed before any reply
    AdapterEcho,       // with the echo on: the adapter gave back other bytes than were sent
    NoEcho,            // with the echo on: the adapter gave back nothing
    // Stays last, so the count below follows: a new outcome goes above it,
    // and the table's check then asks for its row.
    Broadcast,  // to station 0: no station answers, none was waited for
};

// Whether an exchange shows its station on the line, and how cleanly.
enum class Presence : uint8_t {
    Absent,    // nothing of its own came back: silent, another station, nothing sent
    Answered,  // a good reply
    Refused,   // an exception: the station is there and said no
    Garbled,   // its bytes came back spoiled (bad CRC, cut short, not matching the request):
               // there, but most likely at other line settings
};

// Clean answers (a value or an exception) before garbled ones.
constexpr bool CleanAnswer(Presence presence) { return presence == Presence::Answered || presence == Presence::Refused; }

struct OutcomeRow {
    const char* name;   // for scripts: "silent", "bad-crc", ...
    const char* words;  // in a row or a count: "silent", "bad CRC", ...
    const char* trace;  // the trace's verdict; the kinds with particulars add them (see DescribeOutcome)
    const char* cause;  // what it usually means, in one line (empty: nothing to say)
    Presence presence;
    bool retried;  // a missing or damaged reply: the same frame again may be answered soundly
    ExitStatus exit;
};

// The row of an outcome; every outcome has one.
const OutcomeRow& RowOf(ExchangeOutcome outcome);

inline constexpr std::size_t ExchangeOutcomeCount = static_cast<std::size_t>(ExchangeOutcome::Broadcast) + 1;

// The outcome of `reply` to `request`. expected: the reply's length where it
// is known (what the driver waited for, or what the reply's own bytes imply);
// -1: no rule, all that came is the reply; 0: too few bytes came to tell.
ExchangeOutcome JudgeReply(std::span<const uint8_t> request, std::span<const uint8_t> reply, int expected,
                           uint8_t& exceptionCode);

// True when the reply is one whole frame from the station and function the
// request asked, whatever its length: its last two bytes the CRC of the rest.
bool IsWholeFrameFrom(std::span<const uint8_t> reply, std::span<const uint8_t> request);

// The outcome of a frame the line did not take in full, by what the line said.
ExchangeOutcome JudgeUnsent(LineFault fault);

// A frame sent in full whose wait the line ended: a connection that closed
// before any byte came is that, not a silent station.
ExchangeOutcome JudgeAnswered(ExchangeOutcome judged, LineFault replyFault, std::size_t replyBytes);

// True when the reply begins with a complete refusal of a request of this
// function: the function with its top bit set and a good CRC over the three
// bytes before it.
bool IsExceptionReply(std::span<const uint8_t> reply, uint8_t requestFunction);

const char* ExceptionName(uint8_t code);

}  // namespace mbrtu::host

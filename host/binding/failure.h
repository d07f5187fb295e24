// Why an access failed: one kind each, with its name, its cause line and the
// exit status a script sees, all in one table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "host/base/errors.h"
#include "host/line/exchange_outcome.h"
#include "host/line/exchange_record.h"

namespace mbrtu::host {

// What ended an access on its own account, past what any one exchange showed.
enum class AccessFault : uint8_t {
    ReplyMismatch,     // every reply looked good to the record, but the driver found it did not match the request
    BroadcastAwaited,  // the driver waited for an answer to a broadcast
    Stopped,           // a signal stopped the access
    PortGone,          // the port itself is gone
    // Stays last, so the count below follows: a new fault goes above it.
    Refused,  // the driver sent nothing: it serves no such access
};
inline constexpr std::size_t AccessFaultCount = static_cast<std::size_t>(AccessFault::Refused) + 1;

// Why an access failed: the outcome of the exchange that ended it
// (ExchangeOutcome::Good: nothing failed), or a fault of the access's own.
class FailureKind {
public:
    constexpr FailureKind() = default;
    constexpr FailureKind(ExchangeOutcome outcome) : index_(static_cast<uint8_t>(outcome)) {}
    constexpr FailureKind(AccessFault fault) : index_(static_cast<uint8_t>(ExchangeOutcomeCount + static_cast<uint8_t>(fault)))
    {
    }
    constexpr bool operator==(const FailureKind&) const = default;

    // The exchange's outcome; none for a fault of the access's own.
    constexpr std::optional<ExchangeOutcome> Outcome() const
    {
        if (index_ >= ExchangeOutcomeCount) return std::nullopt;
        return static_cast<ExchangeOutcome>(index_);
    }
    constexpr std::size_t Index() const { return index_; }

private:
    uint8_t index_ = 0;  // the outcomes first, then the access's faults
};
inline constexpr std::size_t FailureKindCount = ExchangeOutcomeCount + AccessFaultCount;

// The row of a kind: an outcome's own, or the access fault's.
const OutcomeRow& RowOf(FailureKind kind);

// A read or a write through slot 3.
enum class AccessMode { Read, Write };
const char* AccessModeName(AccessMode mode);  // "read", "write"

// What happened in a failed access, as the record and the line showed it:
// recorded as it is found, worded apart by CauseLine.
struct Failure {
    FailureKind kind = ExchangeOutcome::Good;
    AccessMode mode = AccessMode::Read;
    int station = 0;
    int exceptionCode = -1;
    long elementsDone = -1;         // a write that failed in a later request: elements written before it
    bool broadcast = false;         // the access went to station 0, which no station answers
    std::string port;               // the port's path (tcp:HOST:PORT for a serial server)
    bool tcp = false;               // the line is a TCP connection to a serial server
    bool modbusTcpReply = false;    // a reply began like Modbus TCP (transaction id, protocol 0, a length)
    bool everyReplyBad = false;     // no reply of the access was good (for bad CRCs: not noise)
    std::string pastTheEnd;         // Refused: why the run lies past the last element, if it does
    std::string offsetOutside;      // Refused: the offset outside the range served, and that range
    std::string reference;          // the reference as typed
    std::size_t elements = 0;       // asked for
    Tally tally;                    // the access's exchanges
    std::string attempts;           // with failed attempts: what the record saw of each, in words
    std::string lineFault;          // what went wrong on the line itself, in its words (empty: nothing)
    std::optional<bool> statusBit;  // the station's bit in the failure record, when it was read
    bool stillGone = false;         // PortGone: found gone before, and it did not open again
};

// The kind's name as scripts read it ("silent", "bad-crc", "echo-differs", ...).
const char* FailureKindName(FailureKind kind);
// The exit status of a command that fails this way.
ExitStatus FailureExitStatus(FailureKind kind);
// What that failure usually means, in one line.
std::string CauseLine(const Failure& failure);

}  // namespace mbrtu::host

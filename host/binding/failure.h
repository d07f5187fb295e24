// Why an access failed: one kind each, with its name, its cause line and the
// exit status a script sees, all in one table.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "host/base/errors.h"
#include "host/report/trace.h"

namespace mbrtu::host {

enum class FailureKind {
    None,              // nothing failed (yet)
    Silent,            // no byte came back
    Short,             // the reply stopped short
    BadCrc,            // bytes came back with bad CRCs
    WrongStation,      // a reply from another station
    WrongFunction,     // a reply naming another function
    Exception,         // the station refused the request with an exception
    EchoDiffers,       // the reply's echo of a write differs from the request
    ByteCount,         // a read's reply counts other bytes than were asked for
    ReplyMismatch,     // every reply looked good to the trace, but the driver found it did not match the request
    ShortSend,         // the frame did not go out in full
    NotSent,           // nothing went out: the connection to the server was down
    ConnectionClosed,  // the frame went out in full, then the connection closed before the reply
    AdapterEcho,       // with --echo: the adapter's echo of the request differs from it
    NoEcho,            // with --echo: the adapter gave back no echo at all
    BroadcastAwaited,  // the driver waited for an answer to a broadcast
    Stopped,           // a signal stopped the access
    PortGone,          // the port itself is gone
    Refused,           // the driver sent nothing: it serves no such access
};

// A read or a write through slot 3.
enum class AccessMode { Read, Write };
const char* AccessModeName(AccessMode mode);  // "read", "write"

// What happened in a failed access, as the trace and the line showed it:
// recorded as it is found, worded apart by CauseLine.
struct Failure {
    FailureKind kind = FailureKind::None;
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
    std::string attempts;           // with failed attempts: what the trace saw of each, in words
    std::string lineFault;          // what went wrong on the line itself, in its words (empty: nothing)
    std::optional<bool> statusBit;  // the station's bit in the failure record, when it was read
};

// The kind's name as scripts read it ("silent", "bad-crc", "echo-differs", ...).
const char* FailureKindName(FailureKind kind);
// The exit status of a command that fails this way.
ExitStatus FailureExitStatus(FailureKind kind);
// What that failure usually means, in one line.
std::string CauseLine(const Failure& failure);

}  // namespace mbrtu::host

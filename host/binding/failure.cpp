// The kinds of failure in one table, and their cause lines.
#include "host/binding/failure.h"

#include "host/report/trace.h"

namespace mbrtu::host {
namespace {

// The cause of the kinds whose line names a station, a port or a code is the
// part that follows those particulars (see CauseLine).
struct KindRow {
    FailureKind kind;
    const char* name;
    const char* cause;
    ExitStatus exit;
};

constexpr ExitStatus Failed = ExitStatus::ExchangeFailed;

constexpr KindRow KindRows[] = {
    {FailureKind::None, "none", "", ExitStatus::Ok},
    {FailureKind::Silent, "silent",
     "no byte came back: check the station number, the baud rate, the wiring or A/B polarity, and the termination", Failed},
    {FailureKind::Short, "short",
     "the reply stopped short: a wrong baud rate, a noisy line, or a --timeout too short for this line", Failed},
    {FailureKind::BadCrc, "bad-crc",
     "bytes came back with bad CRCs: a wrong baud rate or parity, noise on the line, or a second master", Failed},
    {FailureKind::WrongStation, "wrong-station",
     "a reply came from another station: check the station number, or two devices share one address", Failed},
    {FailureKind::WrongFunction, "wrong-function",
     "the reply names another function: a second master on the line, or a device that is not a Modbus slave", Failed},
    {FailureKind::Exception, "exception", "refused the request with exception", Failed},
    {FailureKind::EchoDiffers, "echo-differs",
     "the station answered the write with other values than were sent: it may not have written them as asked", Failed},
    {FailureKind::ByteCount, "byte-count",
     "the reply's byte count is not the one the request asks for: a device that counts its data otherwise, or a "
     "gateway that passed on another reply",
     Failed},
    {FailureKind::ReplyMismatch, "echo-differs",
     "answered, but the reply did not match the request (echoed address, quantity or value)", Failed},
    {FailureKind::ShortSend, "short-send", "the frame could not be sent in full: the port took no more bytes", Failed},
    {FailureKind::NotSent, "not-sent", "nothing went out: the connection to the server was down (the message says why)",
     Failed},
    {FailureKind::ConnectionClosed, "connection-closed",
     "the request went out in full and the connection closed before the reply: the device may have carried it out", Failed},
    {FailureKind::AdapterEcho, "echo-differs",
     "the adapter's echo of the request differs from it: a second talker on the line, noise, or an adapter that does "
     "not echo every byte",
     Failed},
    {FailureKind::NoEcho, "no-echo",
     "the adapter gave no echo of the request: leave out --echo for an adapter that does not echo (a 4-wire or an "
     "automatic-direction one), or check its wiring",
     Failed},
    {FailureKind::BroadcastAwaited, "broadcast-awaited",
     "the driver waited for an answer to the broadcast to station 0, which no station gives (every station may still "
     "have carried it out)",
     Failed},
    {FailureKind::Stopped, "stopped", "stopped by a signal before the station answered", ExitStatus::Stopped},
    {FailureKind::PortGone, "port-gone", "is gone (an adapter unplugged, a terminal closed)", Failed},
    {FailureKind::Refused, "refused", "the driver sent nothing", ExitStatus::BadInput},
};

const KindRow& RowOf(FailureKind kind)
{
    for (const KindRow& row : KindRows) {
        if (row.kind == kind) return row;
    }
    return KindRows[0];
}

// What an exception code usually means on the device that sent it.
struct ExceptionHint {
    int code;
    const char* hint;
};
constexpr ExceptionHint ExceptionHints[] = {
    {1, "this device does not serve that function"},
    {2, "that register does not exist on this device"},
    {3, "the device takes no such quantity or value there"},
};

}  // namespace

const char* AccessModeName(AccessMode mode) { return mode == AccessMode::Write ? "write" : "read"; }

const char* FailureKindName(FailureKind kind) { return RowOf(kind).name; }

ExitStatus FailureExitStatus(FailureKind kind) { return RowOf(kind).exit; }

std::string CauseLine(const Failure& f)
{
    if (f.modbusTcpReply) {
        return "the reply begins like Modbus TCP (a transaction id, protocol 0 and a length that fits): the server at " +
               f.port +
               " speaks Modbus TCP, not RTU over TCP; use a Modbus TCP master, or set the server to pass RTU "
               "frames through";
    }
    if (f.kind == FailureKind::BadCrc && f.everyReplyBad) {
        return "every reply came back with a bad CRC: a wrong baud rate or parity, or swapped A/B lines (inverted "
               "levels look like this)" +
               std::string(f.tcp ? " on the server's serial side" : "");
    }
    const std::string cause = RowOf(f.kind).cause;
    const std::string station = "station " + std::to_string(f.station) + " ";
    switch (f.kind) {
    case FailureKind::Exception: {
        std::string line = station + cause + " " + std::to_string(f.exceptionCode) + " (" +
                           ExceptionName(static_cast<uint8_t>(f.exceptionCode)) + ")";
        for (const ExceptionHint& h : ExceptionHints) {
            if (h.code == f.exceptionCode) line += std::string(": ") + h.hint;
        }
        return line;
    }
    case FailureKind::ReplyMismatch:
        // A read's reply echoes nothing: it is the reply that did not fit.
        if (f.mode == AccessMode::Read)
            return station + "answered, but the reply did not fit the request (its length or its count)";
        return station + cause;
    case FailureKind::ShortSend: return f.broadcast ? "the broadcast frame did not go out in full" : cause;
    case FailureKind::PortGone: return "port " + f.port + " " + cause;
    case FailureKind::Refused: {
        if (!f.pastTheEnd.empty()) return cause + ": " + f.pastTheEnd;
        if (!f.offsetOutside.empty()) return cause + ": " + f.offsetOutside;
        std::string line = cause + ", it serves no " + AccessModeName(f.mode) + " there";
        if (f.broadcast) line += "; station 0 is the broadcast address, which takes only writes that need no read first";
        return line + " (mbrtu-host parse " + f.reference + " with the same --model shows what it sends)";
    }
    case FailureKind::Silent:
        if (f.tcp) {
            return "no byte came back from station " + std::to_string(f.station) + " through the server " + f.port +
                   ": check the station number, that the server's serial side (its baud rate, parity and mode) "
                   "matches the device, and the server's wiring to it";
        }
        return cause;
    case FailureKind::ConnectionClosed:
        return "the request went out in full and the connection to " + f.port +
               " closed before the reply: the device may have carried it out";
    default: return cause;
    }
}

}  // namespace mbrtu::host

// The kinds of failure in one table, and their cause lines.
#include "host/binding/failure.h"

#include <iterator>
#include <utility>

namespace mbrtu::host {
namespace {

// The cause of the kinds whose line names a station, a port or a code is the
// part that follows those particulars (see CauseLine).
constexpr std::pair<AccessFault, OutcomeRow> AccessRows[] = {
    {AccessFault::ReplyMismatch,
     {"echo-differs", "bad reply", "bad reply",
      "answered, but the reply did not match the request (echoed address, quantity or value)", Presence::Garbled, false,
      ExitStatus::ExchangeFailed}},
    {AccessFault::BroadcastAwaited,
     {"broadcast-awaited", "broadcast awaited", "broadcast awaited",
      "the driver waited for an answer to the broadcast to station 0, which no station gives (every station may still "
      "have carried it out)",
      Presence::Absent, false, ExitStatus::ExchangeFailed}},
    {AccessFault::Stopped,
     {"stopped", "stopped", "stopped", "stopped by a signal before the station answered", Presence::Absent, false,
      ExitStatus::Stopped}},
    {AccessFault::PortGone,
     {"port-gone", "port gone", "port gone", "is gone (an adapter unplugged, a terminal closed)", Presence::Absent, false,
      ExitStatus::ExchangeFailed}},
    {AccessFault::Refused,
     {"refused", "refused", "refused", "the driver sent nothing", Presence::Absent, false, ExitStatus::BadInput}},
};

constexpr bool EveryRowAtItsFault()
{
    for (std::size_t k = 0; k < std::size(AccessRows); ++k) {
        if (static_cast<std::size_t>(AccessRows[k].first) != k) return false;
    }
    return true;
}
static_assert(std::size(AccessRows) == AccessFaultCount, "an access fault without a row");
static_assert(EveryRowAtItsFault(), "a row out of its fault's place");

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

const OutcomeRow& RowOf(FailureKind kind)
{
    if (const auto outcome = kind.Outcome()) return RowOf(*outcome);
    return AccessRows[kind.Index() - ExchangeOutcomeCount].second;
}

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
    if (f.kind == ExchangeOutcome::BadCrc && f.everyReplyBad) {
        return "every reply came back with a bad CRC: a wrong baud rate or parity, or swapped A/B lines (inverted "
               "levels look like this)" +
               std::string(f.tcp ? " on the server's serial side" : "");
    }
    const std::string cause = RowOf(f.kind).cause;
    const std::string station = "station " + std::to_string(f.station) + " ";
    if (f.kind == ExchangeOutcome::Exception) {
        std::string line = station + cause + " " + std::to_string(f.exceptionCode) + " (" +
                           ExceptionName(static_cast<uint8_t>(f.exceptionCode)) + ")";
        for (const ExceptionHint& h : ExceptionHints) {
            if (h.code == f.exceptionCode) line += std::string(": ") + h.hint;
        }
        return line;
    }
    if (f.kind == AccessFault::ReplyMismatch) {
        // A read's reply echoes nothing: it is the reply that did not fit.
        if (f.mode == AccessMode::Read)
            return station + "answered, but the reply did not fit the request (its length or its count)";
        return station + cause;
    }
    if (f.kind == ExchangeOutcome::ShortSend) return f.broadcast ? "the broadcast frame did not go out in full" : cause;
    if (f.kind == AccessFault::PortGone) return "port " + f.port + " " + cause;
    if (f.kind == AccessFault::Refused) {
        if (!f.pastTheEnd.empty()) return cause + ": " + f.pastTheEnd;
        if (!f.offsetOutside.empty()) return cause + ": " + f.offsetOutside;
        std::string line = cause + ", it serves no " + AccessModeName(f.mode) + " there";
        if (f.broadcast) line += "; station 0 is the broadcast address, which takes only writes that need no read first";
        return line + " (mbrtu-host parse " + f.reference + " with the same --model shows what it sends)";
    }
    if (f.kind == ExchangeOutcome::Silent && f.tcp) {
        return "no byte came back from station " + std::to_string(f.station) + " through the server " + f.port +
               ": check the station number, that the server's serial side (its baud rate, parity and mode) "
               "matches the device, and the server's wiring to it";
    }
    if (f.kind == ExchangeOutcome::ConnectionClosed) {
        return "the request went out in full and the connection to " + f.port +
               " closed before the reply: the device may have carried it out";
    }
    return cause;
}

}  // namespace mbrtu::host

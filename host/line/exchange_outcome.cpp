#include "host/line/exchange_outcome.h"

#include <algorithm>
#include <utility>

#include "modbus/crc.h"
#include "modbus/protocol.h"

namespace mbrtu::host {
namespace {

constexpr ExitStatus Failed = ExitStatus::ExchangeFailed;
constexpr Presence Absent = Presence::Absent;
constexpr Presence Garbled = Presence::Garbled;
constexpr bool Retried = true;
constexpr bool Once = false;

// A reply from another station says nothing of this one: it may be a late
// answer to the request before. What the line or the adapter did says
// nothing of the station either.
constexpr std::pair<ExchangeOutcome, OutcomeRow> Rows[] = {
    {ExchangeOutcome::Good, {"good", "good", "good", "", Presence::Answered, Once, ExitStatus::Ok}},
    {ExchangeOutcome::Exception,
     {"exception", "exception", "exception", "refused the request with exception", Presence::Refused, Once, Failed}},
    {ExchangeOutcome::Silent,
     {"silent", "silent", "timed out, no reply",
      "no byte came back: check the station number, the baud rate, the wiring or A/B polarity, and the termination", Absent,
      Retried, Failed}},
    {ExchangeOutcome::Short,
     {"short", "short", "short",
      "the reply stopped short: a wrong baud rate, a noisy line, or a --timeout too short for this line", Garbled, Retried,
      Failed}},
    {ExchangeOutcome::BadCrc,
     {"bad-crc", "bad CRC", "bad CRC",
      "bytes came back with bad CRCs: a wrong baud rate or parity, noise on the line, or a second master", Garbled, Retried,
      Failed}},
    {ExchangeOutcome::WrongStation,
     {"wrong-station", "wrong station", "wrong station",
      "a reply came from another station: check the station number, or two devices share one address", Absent, Retried,
      Failed}},
    {ExchangeOutcome::WrongFunction,
     {"wrong-function", "wrong function", "wrong function",
      "the reply names another function: a second master on the line, or a device that is not a Modbus slave", Garbled, Once,
      Failed}},
    {ExchangeOutcome::EchoDiffers,
     {"echo-differs", "echo differs", "echo differs",
      "the station answered the write with other values than were sent: it may not have written them as asked", Absent, Once,
      Failed}},
    {ExchangeOutcome::ByteCount,
     {"byte-count", "byte count", "byte count",
      "the reply's byte count is not the one the request asks for: a device that counts its data otherwise, or a "
      "gateway that passed on another reply",
      Garbled, Once, Failed}},
    // A frame sound on the line that does not add up: the station is there
    // and heard the request; the same frame again gets the same answer.
    {ExchangeOutcome::Malformed,
     {"malformed", "malformed", "malformed",
      "the station answered with a whole frame (its CRC good) whose contents do not add up: the line and its settings "
      "are sound; the device lays this answer out otherwise",
      Presence::Answered, Once, Failed}},
    {ExchangeOutcome::ShortSend,
     {"short-send", "not sent", "not sent in full", "the frame could not be sent in full: the port took no more bytes", Absent,
      Once, Failed}},
    {ExchangeOutcome::NotSent,
     {"not-sent", "not sent", "not sent: the connection was down",
      "nothing went out: the connection to the server was down (the message says why)", Absent, Once, Failed}},
    {ExchangeOutcome::ConnectionClosed,
     {"connection-closed", "connection closed", "sent in full, then the connection closed before any reply",
      "the request went out in full and the connection closed before the reply: the device may have carried it out", Absent,
      Once, Failed}},
    {ExchangeOutcome::AdapterEcho,
     {"echo-differs", "echo differs", "echo differs",
      "the adapter's echo of the request differs from it: a second talker on the line, noise, or an adapter that does "
      "not echo every byte",
      Absent, Once, Failed}},
    {ExchangeOutcome::NoEcho,
     {"no-echo", "no echo", "no echo from the adapter",
      "the adapter gave no echo of the request: leave out --echo for an adapter that does not echo (a 4-wire or an "
      "automatic-direction one), or check its wiring",
      Absent, Once, Failed}},
    {ExchangeOutcome::Broadcast, {"broadcast", "broadcast", "broadcast, no reply awaited", "", Absent, Once, ExitStatus::Ok}},
};

constexpr bool EveryRowAtItsOutcome()
{
    for (std::size_t k = 0; k < std::size(Rows); ++k) {
        if (static_cast<std::size_t>(Rows[k].first) != k) return false;
    }
    return true;
}
static_assert(std::size(Rows) == ExchangeOutcomeCount, "an outcome without a row");
static_assert(EveryRowAtItsOutcome(), "a row out of its outcome's place");

constexpr std::size_t ExceptionPayload = 3;  // station, function | 0x80, code
constexpr std::size_t ShortestReplyBytes = ExceptionReplyBytes - 1;
constexpr int CountedReplyOverhead = 5;  // station, function, count, CRC
constexpr std::size_t ByteCountAt = 2;
// Station, function, count, the counted bytes, CRC.
constexpr std::size_t CountedReplyBytes(std::size_t counted) { return 3 + counted + CrcBytes; }

}  // namespace

const OutcomeRow& RowOf(ExchangeOutcome outcome) { return Rows[static_cast<std::size_t>(outcome)].second; }

bool IsExceptionReply(std::span<const uint8_t> reply, uint8_t requestFunction)
{
    return reply.size() >= ExceptionReplyBytes && reply[1] == (requestFunction | ExceptionFlag) &&
           CrcMatches(reply.first(ExceptionReplyBytes), ExceptionPayload);
}

bool IsWholeFrameFrom(std::span<const uint8_t> reply, std::span<const uint8_t> request)
{
    return request.size() >= 2 && reply.size() >= ExceptionReplyBytes && reply[0] == request[0] && reply[1] == request[1] &&
           CrcMatches(reply, reply.size() - CrcBytes);
}

ExchangeOutcome JudgeReply(std::span<const uint8_t> request, std::span<const uint8_t> reply, int expected,
                           uint8_t& exceptionCode)
{
    if (reply.empty()) return ExchangeOutcome::Silent;
    if (request.size() < 2) return ExchangeOutcome::Short;
    // A station that refuses the request answers in five bytes, which a wait
    // for the full reply sees as a short one.
    if (IsExceptionReply(reply, request[1])) {
        if (reply[0] != request[0]) return ExchangeOutcome::WrongStation;
        exceptionCode = reply[2];
        return ExchangeOutcome::Exception;
    }
    const std::size_t whole = expected > 0 ? static_cast<std::size_t>(expected) : reply.size();
    if (expected == 0 || reply.size() < whole || reply.size() < ShortestReplyBytes) {
        // Cut short, unless what came is a whole frame of the station's own:
        // then its counts, not the line, are at fault. A read's count that
        // fits its own frame but not the request is the byte count's fault.
        if (!IsWholeFrameFrom(reply, request)) return ExchangeOutcome::Short;
        const bool countFitsFrame = reply.size() >= CountedReplyBytes(0) &&
                                    reply[ByteCountAt] == reply.size() - CountedReplyBytes(0);
        return IsCountedRead(request[1]) && countFitsFrame ? ExchangeOutcome::ByteCount : ExchangeOutcome::Malformed;
    }
    // More came than its counts make, the whole of it one frame of its own.
    if (expected > 0 && reply.size() > whole && IsWholeFrameFrom(reply, request)) return ExchangeOutcome::Malformed;
    if (!CrcMatches(reply, reply.size() - CrcBytes)) return ExchangeOutcome::BadCrc;
    if (reply[0] != request[0]) return ExchangeOutcome::WrongStation;
    if ((reply[1] & ~ExceptionFlag) != request[1]) return ExchangeOutcome::WrongFunction;
    if ((reply[1] & ExceptionFlag) != 0) {
        exceptionCode = reply[2];
        return ExchangeOutcome::Exception;
    }
    // A count other than the quantity asked for: the driver refuses the reply.
    if (IsCountedRead(request[1]) && expected > CountedReplyOverhead && reply[ByteCountAt] != expected - CountedReplyOverhead) {
        return ExchangeOutcome::ByteCount;
    }
    if (EchoesRequest(request[1]) && (request.size() < EchoedBytes || reply.size() < EchoedBytes ||
                                      !std::equal(request.begin(), request.begin() + EchoedBytes, reply.begin()))) {
        return ExchangeOutcome::EchoDiffers;
    }
    return ExchangeOutcome::Good;
}

ExchangeOutcome JudgeUnsent(LineFault fault)
{
    switch (fault) {
    case LineFault::EchoDiffers: return ExchangeOutcome::AdapterEcho;
    case LineFault::NoEcho: return ExchangeOutcome::NoEcho;
    case LineFault::ConnectionLost:
    case LineFault::ConnectionDown:
    case LineFault::NotReady: return ExchangeOutcome::NotSent;
    case LineFault::None: break;
    }
    return ExchangeOutcome::ShortSend;
}

ExchangeOutcome JudgeAnswered(ExchangeOutcome judged, LineFault replyFault, std::size_t replyBytes)
{
    return replyFault == LineFault::ConnectionLost && replyBytes == 0 ? ExchangeOutcome::ConnectionClosed : judged;
}

const char* ExceptionName(uint8_t code)
{
    switch (code) {
    case ExceptionCode::IllegalFunction: return "illegal function";
    case ExceptionCode::IllegalDataAddress: return "illegal data address";
    case ExceptionCode::IllegalDataValue: return "illegal data value";
    case ExceptionCode::ServerDeviceFailure: return "server device failure";
    case ExceptionCode::Acknowledge: return "acknowledge";
    case ExceptionCode::ServerDeviceBusy: return "server device busy";
    case ExceptionCode::MemoryParityError: return "memory parity error";
    case ExceptionCode::GatewayPathUnavailable: return "gateway path unavailable";
    case ExceptionCode::GatewayTargetFailed: return "gateway target device failed to respond";
    default: return "unknown exception";
    }
}

}  // namespace mbrtu::host

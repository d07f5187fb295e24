// The port operations, called by the driver with the host's PlcPort.
#include "host/binding/host_port.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include "host/line/stop_request.h"

namespace mbrtu::host {
namespace {

using Clock = std::chrono::steady_clock;

static_assert(std::is_standard_layout_v<HostPort>);
static_assert(offsetof(HostPort, abi) == 0);

HostPort& Host(PlcPort* port) { return *reinterpret_cast<HostPort*>(port); }

// FNV-1a over the frame: tells a retry of the same request from another one.
uint64_t Fingerprint(const uint8_t* frame, int length)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    for (int i = 0; i < length; ++i) hash = (hash ^ frame[i]) * 0x100000001B3ull;
    return hash ^ static_cast<uint64_t>(length);
}

// Modbus RTU replies name no register address, so a late reply to a failed
// attempt would pass for the answer to any request of the same shape to the
// same station. Decided for each frame as it is about to go out:
//  - the same request again (the driver's retry): a late answer to the last
//    attempt answers this one equally well; but then this attempt's own
//    reply may still come after it, so the guard lasts from now;
//  - another station: its reply carries its own station number, and the
//    driver refuses a reply from any other;
//  - the same station with another request: the line must first be quiet
//    until no reply to the failed attempt can come any more.
//  - with no failed attempt in sight, what may wait on the line is dropped,
//    unless the last exchange left it clean (a full reply the driver took)
//    and the line needs no look to find a closed connection: a clean line
//    then costs a request its write, one wait and one read.
void GuardAgainstLateReply(HostPort& host, const uint8_t* frame, int length)
{
    LateReply& late = host.late[frame[0]];
    if (late.until == Clock::time_point{}) {
        const bool clean = host.unsettled.LeftLineClean() && host.cleanAtFrame == host.line->FramesSent();
        if (!clean || host.line->DrainFindsClose()) {
            host.record->Discarded(host.line->DiscardPending());
        }
        return;
    }
    const auto now = Clock::now();
    if (now >= late.until) {
        late = LateReply{};
        host.record->Discarded(host.line->DiscardPending());
        return;
    }
    if (Fingerprint(frame, length) == late.request) {
        late.until = std::max(late.until, now + host.replyTimeout + host.lateWindow);
        host.record->Discarded(host.line->DiscardPending());
        return;
    }
    // One wait: quiet until the guard's end, each byte that comes starting
    // the quiet again. It ends early only where no late reply can come (a
    // connection opened since, or lost) or on a stop.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(late.until - now).count();
    host.record->Discarded(host.line->DiscardUntilQuiet(static_cast<int>(ms)));
    late = LateReply{};
}

// No exception may pass into the driver's frames: every operation catches.

// Nothing to do before an attempt: the decision needs the frame, which only
// the send sees (and a "Lamp" access sends nothing at all).
int32_t MBRTU_CALL Prepare(PlcPort* /*port*/, int32_t /*zero*/) { return 1; }

int32_t MBRTU_CALL Bracket(PlcPort* port, int32_t open)
{
    HostPort& host = Host(port);
    host.openBatches += open ? 1 : -1;
    if (open && host.record != nullptr) host.record->BeginAccess();
    // A TCP line reopens a lost connection here, with a new handle; when
    // that fails, the line keeps why, and the access's failure names it.
    if (open && host.line != nullptr) {
        host.line->BeginAccess();
        host.abi.commHandle = host.line->Handle();
    }
    return 1;
}

int32_t MBRTU_CALL Send(PlcPort* port, void* /*sendBlock*/, const uint8_t* frame, int32_t length)
{
    try {
        HostPort& host = Host(port);
        if (host.unsettled.BeforeSend(*host.record, frame, length) && host.line != nullptr) {
            host.cleanAtFrame = host.line->FramesSent();
        }
        const bool fits = length > 0 && static_cast<std::size_t>(length) <= host.request.size();
        if (host.line == nullptr || !fits || StopRequested()) {
            host.record->Sent(frame, length, 0);
            return 0;
        }
        GuardAgainstLateReply(host, frame, length);
        std::memcpy(host.request.data(), frame, static_cast<std::size_t>(length));
        host.requestLength = length;
        const int sent = host.line->Send(frame, length);
        // A TCP line may have opened a new connection for this request.
        host.abi.commHandle = host.line->Handle();
        if (sent < length) host.unsettled.AttemptFailed();
        if (host.recordEveryFrame || sent < length) {
            host.record->Sent(frame, length, sent, host.line->Fault(), host.line->FaultKind());
        }
        return sent;
    } catch (...) {
        return 0;
    }
}

// A complete refusal of the request in flight.
bool IsException(const HostPort& host, const uint8_t* bytes, int length)
{
    return host.requestLength > 1 &&
           IsExceptionReply(std::span<const uint8_t>(bytes, static_cast<std::size_t>(length)), host.request[1]);
}

// The expected number of bytes, or a complete exception reply: waiting out the
// time-out for bytes that will never come only stalls the line. Taken as the
// bytes come, so a reply that arrives whole costs one wait and one read.
int ReceiveReply(const HostPort& host, Line& line, uint8_t* buffer, int expected)
{
    constexpr int Refusal = static_cast<int>(ExceptionReplyBytes);
    const auto deadline = line.Deadline();
    int received = 0;
    while (received < expected) {
        const int n = line.ReceiveSome(buffer + received, expected - received, deadline);
        if (n <= 0) break;
        received += n;
        if (expected > Refusal && received >= Refusal && IsException(host, buffer, Refusal)) return Refusal;
    }
    return received;
}

int32_t MBRTU_CALL Receive(PlcPort* port, int32_t /*zero*/, uint8_t* buffer, int32_t expected)
{
    try {
        HostPort& host = Host(port);
        const int received = host.line != nullptr && expected > 0 ? ReceiveReply(host, *host.line, buffer, expected) : 0;
        const bool full = received == expected;
        const LineFault lineFault = host.line != nullptr ? host.line->FaultKind() : LineFault::None;
        if (!full) host.unsettled.AttemptFailed();
        // A missing or cut-off reply may still come; a complete refusal will not.
        if (!full && !IsException(host, buffer, received) && host.requestLength > 0) {
            LateReply& late = host.late[host.request[0]];
            late.until = std::max(late.until, Clock::now() + host.lateWindow);
            late.request = Fingerprint(host.request.data(), host.requestLength);
        }
        if (host.recordEveryFrame) {
            host.record->Received(buffer, received, expected, lineFault);
        } else if (!full) {
            host.record->Sent(host.request.data(), host.requestLength, host.requestLength);
            host.record->Received(buffer, received, expected, lineFault);
        } else {
            host.unsettled.Keep(host.request.data(), host.requestLength, buffer, received);
        }
        return received;
    } catch (...) {
        return 0;
    }
}

}  // namespace

void UnsettledReply::Keep(const uint8_t* request, int requestLength, const uint8_t* reply, int replyLength)
{
    std::memcpy(request_.data(), request, static_cast<std::size_t>(requestLength));
    requestLength_ = requestLength;
    std::memcpy(reply_.data(), reply, static_cast<std::size_t>(replyLength));
    replyLength_ = replyLength;
    kept_ = true;
}

bool UnsettledReply::BeforeSend(ExchangeRecord& record, const uint8_t* frame, int length)
{
    if (!kept_) return false;
    // The driver sends the same frame again only after a failed attempt.
    const bool retry = length == requestLength_ && std::memcmp(frame, request_.data(), static_cast<std::size_t>(length)) == 0;
    Settle(record, !retry);
    return true;
}

bool UnsettledReply::AtEnd(ExchangeRecord& record, bool ok)
{
    if (!kept_) return false;
    Settle(record, ok);
    return true;
}

void UnsettledReply::Settle(ExchangeRecord& record, bool taken)
{
    kept_ = false;
    lastTaken_ = taken;
    if (taken) {
        record.CountGood(request_.data(), requestLength_);
        return;
    }
    // Good or not is for the record to say.
    record.Sent(request_.data(), requestLength_, requestLength_);
    record.Received(reply_.data(), replyLength_, replyLength_);
}

void SettleAccess(HostPort& port, bool ok)
{
    if (port.record != nullptr && port.unsettled.AtEnd(*port.record, ok) && port.line != nullptr) {
        port.cleanAtFrame = port.line->FramesSent();
    }
}

void SetUpPort(HostPort& port, Line* line, ExchangeRecord* record, bool recordEveryFrame)
{
    // After a failed attempt the same station gets another request only when
    // the line has been quiet for twice the time a reply may take (the
    // time-out, at least the whole milliseconds past the frame silence at
    // the line's speed, and 20 ms): a slave that answers late may answer
    // that late again.
    constexpr std::chrono::milliseconds MinimumQuiet{20};
    const LineTiming timing = line != nullptr ? line->Timing() : LineTiming{};
    const std::chrono::milliseconds characters{static_cast<long long>(timing.FrameSilenceMs()) + 1};
    const auto quiet = std::max({characters, MinimumQuiet, timing.replyTimeout});
    std::memset(&port.abi, 0, sizeof port.abi);
    port.line = line;
    port.record = record;
    port.recordEveryFrame = recordEveryFrame;
    port.replyTimeout = timing.replyTimeout;
    port.lateWindow = 2 * quiet;
    port.late = {};
    port.unsettled.Forget();
    // Without a line the handle is invalid on both sides (-1, INVALID_HANDLE_VALUE).
    port.abi.commHandle = line != nullptr ? line->Handle() : reinterpret_cast<PlcCommHandle>(static_cast<intptr_t>(-1));
    port.abi.PortPrepare = Prepare;
    port.abi.PortBracket = Bracket;
    port.abi.PortReceive = Receive;
    port.abi.PortSend = Send;
}

}  // namespace mbrtu::host

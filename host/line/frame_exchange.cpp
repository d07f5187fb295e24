#include "host/line/frame_exchange.h"

#include <algorithm>
#include <chrono>

#include "host/line/reply_length.h"
#include "host/line/stop_request.h"
#include "modbus/crc.h"
#include "modbus/protocol.h"

namespace mbrtu::host {
namespace {

// Station, function, one byte, CRC: no reply is shorter, an exception is this long.
constexpr int ShortestReplyBytes = static_cast<int>(ExceptionReplyBytes);
constexpr int FrameBytes = static_cast<int>(MaxRtuFrameBytes);

// Reads until the reply's own length is there, or the time-out ends;
// `expected` is what the length rule said last (0: it needed more bytes).
std::vector<uint8_t> ReceiveReply(Line& line, std::span<const uint8_t> request, int& expected)
{
    std::vector<uint8_t> reply(MaxRtuFrameBytes);
    const auto deadline = line.Deadline();
    int have = 0;
    while (have < FrameBytes && !StopRequested()) {
        const int length = ReplyLength(request, std::span<const uint8_t>(reply.data(), static_cast<std::size_t>(have)));
        expected = length;
        if (length > 0 && have >= length) break;
        const int want = length > 0                  ? length - have
                         : length < 0                ? FrameBytes - have
                         : have < ShortestReplyBytes ? ShortestReplyBytes - have
                                                     : 1;
        const int got = line.Receive(reply.data() + have, want, deadline);
        have += got;
        if (got < want) break;  // the time-out ended it
    }
    reply.resize(static_cast<std::size_t>(have));
    return reply;
}

// A reply whose counts end it before its CRC does: what follows at once
// belongs to it. The quiet is a few frame silences, and never under a
// pause a pseudo-terminal or a TCP link may put inside one frame.
constexpr double ReadOnQuietMs = 20;

void ReadOn(Line& line, std::vector<uint8_t>& reply)
{
    const auto quiet = std::chrono::duration<double, std::milli>(std::max(ReadOnQuietMs, 4 * line.Timing().FrameSilenceMs()));
    while (reply.size() < MaxRtuFrameBytes && !StopRequested()) {
        uint8_t more[MaxRtuFrameBytes];
        const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(quiet);
        const int got = line.ReceiveSome(more, static_cast<int>(MaxRtuFrameBytes - reply.size()), deadline);
        if (got <= 0) break;
        reply.insert(reply.end(), more, more + got);
    }
}

}  // namespace

FrameReply ExchangeFrame(Line& line, std::span<const uint8_t> frame, const FrameWatch& watch)
{
    FrameReply r;
    r.request.assign(frame.begin(), frame.end());
    line.BeginAccess();
    const int stale = line.DiscardPending();
    if (watch.discarded) watch.discarded(stale);
    const auto started = std::chrono::steady_clock::now();
    const int length = static_cast<int>(frame.size());
    const int sent = StopRequested() ? 0 : line.Send(frame.data(), length);
    if (sent < length) {
        const LineFault kind = StopRequested() ? LineFault::None : line.FaultKind();
        r.outcome = JudgeUnsent(kind);
        r.lineFault = StopRequested() ? "stopped" : line.Fault();
        if (watch.sent) watch.sent(frame.data(), length, sent, r.lineFault, kind);
        return r;
    }
    r.sent = true;
    if (watch.sent) watch.sent(frame.data(), length, sent, {}, LineFault::None);
    if (frame[0] == BroadcastStation) {
        r.outcome = ExchangeOutcome::Broadcast;
        return r;
    }
    r.bytes = ReceiveReply(line, frame, r.expected);
    uint8_t unused = 0;
    if (JudgeReply(frame, r.bytes, r.expected, unused) == ExchangeOutcome::BadCrc) ReadOn(line, r.bytes);
    r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    r.lineFault = line.Fault();  // a connection lost while the reply was awaited, say
    r.outcome = JudgeAnswered(JudgeReply(frame, r.bytes, r.expected, r.exceptionCode), line.FaultKind(), r.bytes.size());
    if (watch.received) watch.received(r);
    return r;
}

FrameReply ExchangeFrame(Line& line, std::span<const uint8_t> frame, const FrameWatch& watch, int attempts)
{
    FrameReply r = ExchangeFrame(line, frame, watch);
    for (int k = 1; k < attempts && RowOf(r.outcome).retried && !StopRequested(); ++k) r = ExchangeFrame(line, frame, watch);
    return r;
}

std::vector<uint8_t> WithCrc(std::vector<uint8_t> frame)
{
    const std::size_t n = frame.size();
    frame.resize(n + CrcBytes);
    AppendCrc(frame, n);
    return frame;
}

}  // namespace mbrtu::host

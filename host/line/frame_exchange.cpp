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

bool Retryable(FrameVerdict v)
{
    // A sound reply that differs would differ again.
    return v == FrameVerdict::Silent || v == FrameVerdict::Short || v == FrameVerdict::BadCrc ||
           v == FrameVerdict::OtherStation;
}

}  // namespace

FrameVerdict JudgeReply(std::span<const uint8_t> request, std::span<const uint8_t> reply, int expected, uint8_t& exceptionCode)
{
    if (reply.empty()) return FrameVerdict::Silent;
    if (expected == 0) return FrameVerdict::Short;  // the time-out came before the length could be told
    const std::size_t whole = expected > 0 ? static_cast<std::size_t>(expected) : reply.size();
    if (reply.size() < whole || reply.size() < ShortestReplyBytes - 1) return FrameVerdict::Short;
    if (!CrcMatches(reply, reply.size() - CrcBytes)) return FrameVerdict::BadCrc;
    if (request.size() < 2 || reply[0] != request[0]) return FrameVerdict::OtherStation;
    if ((reply[1] & ~ExceptionFlag) != request[1]) return FrameVerdict::WrongFunction;
    if ((reply[1] & ExceptionFlag) != 0) {
        exceptionCode = reply[2];
        return FrameVerdict::Exception;
    }
    if (EchoesRequest(request[1]) && (request.size() < EchoedBytes || reply.size() < EchoedBytes ||
                                      !std::equal(request.begin(), request.begin() + EchoedBytes, reply.begin()))) {
        return FrameVerdict::EchoDiffers;
    }
    return FrameVerdict::Good;
}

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
        r.verdict = FrameVerdict::NotSent;
        r.lineFault = StopRequested() ? "stopped" : line.Fault();
        if (watch.sent) watch.sent(frame.data(), length, sent, r.lineFault);
        return r;
    }
    if (watch.sent) watch.sent(frame.data(), length, sent, {});
    if (frame[0] == BroadcastStation) {
        r.verdict = FrameVerdict::NotAwaited;
        return r;
    }
    r.bytes = ReceiveReply(line, frame, r.expected);
    r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    r.verdict = JudgeReply(frame, r.bytes, r.expected, r.exceptionCode);
    r.lineFault = line.Fault();  // a connection lost while the reply was awaited, say
    if (watch.received) {
        const int received = static_cast<int>(r.bytes.size());
        // The trace calls a reply short when fewer bytes came than it was told to expect.
        const int implied = r.expected > 0 ? r.expected : r.expected == 0 ? received + 1 : received;
        watch.received(r.bytes.data(), received, implied);
    }
    return r;
}

FrameReply ExchangeFrame(Line& line, std::span<const uint8_t> frame, const FrameWatch& watch, int attempts)
{
    FrameReply r = ExchangeFrame(line, frame, watch);
    for (int k = 1; k < attempts && Retryable(r.verdict) && !StopRequested(); ++k) r = ExchangeFrame(line, frame, watch);
    return r;
}

const char* VerdictWords(FrameVerdict verdict)
{
    switch (verdict) {
    case FrameVerdict::Good: return "good";
    case FrameVerdict::Exception: return "exception";
    case FrameVerdict::BadCrc: return "bad CRC";
    case FrameVerdict::OtherStation: return "from another station";
    case FrameVerdict::WrongFunction: return "wrong function";
    case FrameVerdict::EchoDiffers: return "echo differs";
    case FrameVerdict::Short: return "short";
    case FrameVerdict::Silent: return "no reply";
    case FrameVerdict::NotAwaited: return "broadcast, no reply awaited";
    case FrameVerdict::NotSent: return "not sent in full";
    }
    return "?";
}

std::vector<uint8_t> WithCrc(std::vector<uint8_t> frame)
{
    const std::size_t n = frame.size();
    frame.resize(n + CrcBytes);
    AppendCrc(frame, n);
    return frame;
}

}  // namespace mbrtu::host

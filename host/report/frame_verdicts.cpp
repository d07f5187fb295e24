#include "host/report/frame_verdicts.h"

#include <cstdio>

#include "host/report/trace.h"

namespace mbrtu::host {
namespace {

struct VerdictRow {
    FrameVerdict verdict;
    const char* kind;
    const char* cause;
};

constexpr VerdictRow Rows[] = {
    {FrameVerdict::Good, "good", ""},
    {FrameVerdict::Exception, "exception", ""},
    {FrameVerdict::BadCrc, "bad-crc",
     "bytes came back with a bad CRC: a wrong baud rate or parity, noise on the line, or a second master"},
    {FrameVerdict::OtherStation, "other-station",
     "a reply came from another station: check the station number, or two devices share one address"},
    {FrameVerdict::WrongFunction, "wrong-function",
     "the reply names another function: a second master on the line, or a device that is not a Modbus slave"},
    {FrameVerdict::EchoDiffers, "echo-differs",
     "the station answered the write with another address, quantity or value than was sent: it may not have written as "
     "asked"},
    {FrameVerdict::Short, "short",
     "the reply stopped short: a wrong baud rate, a noisy line, or a --timeout too short for this line"},
    {FrameVerdict::Silent, "silent",
     "no byte came back: check the station number, the baud rate, the wiring or A/B polarity, and the termination"},
    {FrameVerdict::NotAwaited, "broadcast", ""},
    {FrameVerdict::NotSent, "not-sent", "the frame could not be sent in full: the port took no more bytes"},
};

const VerdictRow& RowOf(FrameVerdict verdict)
{
    for (const VerdictRow& row : Rows) {
        if (row.verdict == verdict) return row;
    }
    return Rows[0];
}

std::string VerdictAlone(const FrameReply& r)
{
    const std::vector<uint8_t>& request = r.request;
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", r.exceptionCode);
    switch (r.verdict) {
    case FrameVerdict::Exception: return std::string("exception ") + code + " " + ExceptionName(r.exceptionCode);
    case FrameVerdict::OtherStation:
        return "from station " + std::to_string(r.bytes[0]) + " (asked " + std::to_string(request.empty() ? 0 : request[0]) +
               ")";
    case FrameVerdict::WrongFunction:
        return "wrong function " + std::to_string(r.bytes[1]) + " (asked " +
               std::to_string(request.size() > 1 ? request[1] : 0) + ")";
    case FrameVerdict::EchoDiffers: return "echo differs: the reply does not repeat the write's address and quantity or value";
    case FrameVerdict::Short:
        if (r.expected > 0) return "short, " + std::to_string(r.bytes.size()) + " of " + std::to_string(r.expected) + " bytes";
        return "short, " + std::to_string(r.bytes.size()) + " bytes";
    case FrameVerdict::Silent: return "silent, no reply within the time-out";
    case FrameVerdict::NotAwaited: return "broadcast: sent to every station, no reply awaited";
    case FrameVerdict::NotSent: return r.lineFault.empty() ? "not sent in full" : "not sent in full: " + r.lineFault;
    default: return VerdictWords(r.verdict);
    }
}

}  // namespace

std::string VerdictText(const FrameReply& r)
{
    const std::string text = VerdictAlone(r);
    if (r.lineFault.empty() || r.verdict == FrameVerdict::NotSent || Answered(r.verdict)) return text;
    return text + "; " + r.lineFault;
}

const char* VerdictKind(FrameVerdict verdict) { return RowOf(verdict).kind; }
const char* VerdictCause(FrameVerdict verdict) { return RowOf(verdict).cause; }
bool Answered(FrameVerdict verdict) { return verdict == FrameVerdict::Good || verdict == FrameVerdict::Exception; }

}  // namespace mbrtu::host

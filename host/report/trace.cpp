// Frame log: timestamps, hex, and a verdict on every reply.
#include "host/report/trace.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>

#include "host/base/errors.h"
#include "host/line/stop_request.h"
#include "host/report/output.h"
#include "host/report/output_fault.h"
#include "host/report/timestamp.h"
#include "modbus/crc.h"
#include "modbus/protocol.h"

namespace mbrtu::host {
namespace {

constexpr std::size_t ExceptionPayload = 3;  // station, function | 0x80, code
constexpr std::size_t BytesPerLine = 32;
constexpr std::size_t ByteCountAt = 2;
constexpr int CountedReplyOverhead = 5;  // station, function, count, CRC

int CountExpected(const Exchange& e) { return e.expected - CountedReplyOverhead; }

bool CrcGood(const std::vector<uint8_t>& bytes, std::size_t payload)
{
    return bytes.size() >= payload + 2 && CrcMatches(std::span<const uint8_t>(bytes.data(), bytes.size()), payload);
}

}  // namespace

bool IsExceptionReply(std::span<const uint8_t> reply, uint8_t requestFunction)
{
    return reply.size() >= static_cast<std::size_t>(ExceptionReplyBytes) && reply[1] == (requestFunction | ExceptionFlag) &&
           CrcMatches(reply.first(ExceptionReplyBytes), ExceptionPayload);
}

void CountWritten(Written& written, const uint8_t* request, int length)
{
    // Station, function, address, then the quantity of functions 15 and 16.
    constexpr int QuantityEnd = 6;
    if (length < 2) return;
    const uint8_t function = request[1];
    const long quantity = length >= QuantityEnd ? (request[4] << 8) | request[5] : 0;
    switch (function) {
    case FunctionCode::WriteSingleCoil: ++written.bits; break;
    case FunctionCode::WriteSingleRegister: ++written.registers; break;
    case FunctionCode::WriteMultipleCoils: written.bits += quantity; break;
    case FunctionCode::WriteMultipleRegisters: written.registers += quantity; break;
    default: written.readsToo = true; break;
    }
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

std::string HexBytes(const std::vector<uint8_t>& bytes, bool wrap)
{
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) text += (wrap && i % BytesPerLine == 0) ? "\n                                 " : " ";
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xF];
    }
    return text;
}

ReplyClass Classify(const std::vector<uint8_t>& request, const std::vector<uint8_t>& reply, int expected,
                    uint8_t& exceptionCode)
{
    if (reply.empty()) return ReplyClass::TimedOut;
    // A station that refuses the request answers with five bytes; the driver,
    // waiting for the full reply, sees them as a short one.
    if (request.size() >= 2 && IsExceptionReply(reply, request[1])) {
        exceptionCode = reply[2];
        return ReplyClass::Exception;
    }
    if (static_cast<int>(reply.size()) < expected) return ReplyClass::Short;
    if (!CrcGood(reply, reply.size() - 2)) return ReplyClass::BadCrc;
    if (request.empty() || reply[0] != request[0]) return ReplyClass::WrongStation;
    if (reply[1] != request[1]) return ReplyClass::WrongFunction;
    // A count other than the quantity asked for: the driver refuses the reply.
    if (IsCountedRead(request[1]) && expected > CountedReplyOverhead && reply[ByteCountAt] != expected - CountedReplyOverhead) {
        return ReplyClass::ByteCount;
    }
    if (EchoesRequest(request[1]) && request.size() >= EchoedBytes && reply.size() >= EchoedBytes &&
        !std::equal(request.begin(), request.begin() + EchoedBytes, reply.begin())) {
        return ReplyClass::EchoDiffers;
    }
    return ReplyClass::Good;
}

std::string DescribeUnsent(const Exchange& e)
{
    if (e.stopped) return "stopped before it was sent in full";
    switch (e.sendFault) {
    case LineFault::EchoDiffers: return "echo differs";
    case LineFault::NoEcho: return "no echo from the adapter";
    case LineFault::ConnectionLost:
    case LineFault::ConnectionDown:
    case LineFault::NotReady: return "not sent: the connection was down";
    case LineFault::None: break;
    }
    return "not sent in full";
}

std::string Describe(const Exchange& e)
{
    if (!e.answered) return DescribeUnsent(e);
    if (e.stopped) return "stopped before the reply was complete";
    if (e.replyFault == LineFault::ConnectionLost && e.reply.empty()) {
        return "sent in full, then the connection closed before any reply";
    }
    switch (e.outcome) {
    case ReplyClass::Good: return "good";
    case ReplyClass::TimedOut: return "timed out, no reply";
    case ReplyClass::Short: return "short, " + std::to_string(e.reply.size()) + " of " + std::to_string(e.expected) + " bytes";
    case ReplyClass::BadCrc: return "bad CRC";
    case ReplyClass::EchoDiffers: return "echo differs";
    case ReplyClass::ByteCount:
        return "byte count " + std::to_string(e.reply[ByteCountAt]) + ", " + std::to_string(CountExpected(e)) + " expected";
    case ReplyClass::WrongStation:
        return "wrong station " + std::to_string(e.reply[0]) + " (asked " + std::to_string(e.request[0]) + ")";
    case ReplyClass::WrongFunction:
        return "wrong function " + std::to_string(e.reply[1]) + " (asked " + std::to_string(e.request[1]) + ")";
    case ReplyClass::Exception: {
        static const char* digits = "0123456789ABCDEF";
        std::string code = "0x";
        code += digits[e.exceptionCode >> 4];
        code += digits[e.exceptionCode & 0xF];
        return "exception " + code + " " + ExceptionName(e.exceptionCode);
    }
    }
    return "?";
}

Trace::Trace(bool live, std::FILE* out, const std::string& filePath)
    : live_(live), out_(out), filePath_(filePath), start_(std::chrono::steady_clock::now()), wallStart_(WallNow())
{
    if (filePath.empty()) return;
    file_ = std::fopen(filePath.c_str(), "w");
    if (file_ == nullptr) FailSetup("--trace-file " + filePath + ": the file cannot be created: " + std::strerror(errno));
}

Trace::~Trace()
{
    if (file_ == nullptr) return;
    errno = 0;
    if (std::fclose(file_) != 0) FileFailed();
    file_ = nullptr;
}

void Trace::FileFailed()
{
    const int error = errno;
    NoteOutputFault("--trace-file " + filePath_ + " could not be written" +
                    (error != 0 ? std::string(": ") + std::strerror(error) : std::string()));
}

double Trace::Now() const
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
}

void Trace::BeginAccess()
{
    ++access_;
    request_ = 0;
    attempt_ = 0;
    lastRequest_.clear();
}

void Trace::Record(const char* direction, double atMs, const std::vector<uint8_t>& bytes, const std::string& verdict,
                   const Exchange* exchange, int discarded)
{
    const bool frame = exchange != nullptr;
    const bool first = lastFrameMs_ < 0;
    const double gapMs = first ? 0 : atMs - lastFrameMs_;
    if (frame) lastFrameMs_ = atMs;
    char gap[32] = "";
    if (!first) std::snprintf(gap, sizeof gap, "%+.3f", gapMs);
    if (live_) {
        if (frame) {
            // A frame sent in full needs no word on the screen.
            const std::string shown = verdict == "sent" ? "" : verdict;
            std::fprintf(out_, "%10.3f ms %10s  %s  %s%s%s\n", atMs, gap, direction, HexBytes(bytes).c_str(),
                         shown.empty() ? "" : "   ", shown.c_str());
        } else {
            std::fprintf(out_, "%10.3f ms %10s  --  %s\n", atMs, "", verdict.c_str());
        }
        std::fflush(out_);
    }
    if (file_ == nullptr) return;
    const auto wall =
        wallStart_ +
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double, std::milli>(atMs));
    std::string line = "{\"time\": " + JsonString(Rfc3339(wall, 6)) + ", \"gap_ms\": ";
    if (first) {
        line += "null";
    } else {
        std::snprintf(gap, sizeof gap, "%.3f", gapMs);
        line += gap;
    }
    line += ", \"dir\": " + JsonString(direction) + ", \"bytes\": " + JsonString(HexBytes(bytes, false)) +
            ", \"verdict\": " + JsonString(verdict);
    if (frame) {
        const std::string station = exchange->request.empty() ? "null" : std::to_string(exchange->request[0]);
        line += ", \"station\": " + station + ", \"access\": " + std::to_string(exchange->access) +
                ", \"request\": " + std::to_string(exchange->requestNumber) +
                ", \"attempt\": " + std::to_string(exchange->attempt);
    } else {
        line += ", \"count\": " + std::to_string(discarded);
    }
    // A frame the file did not take ends the file: the fault is kept for the
    // command's end, and no later frame is written after the gap.
    errno = 0;
    if (std::fprintf(file_, "%s}\n", line.c_str()) < 0 || std::fflush(file_) != 0) {
        FileFailed();
        (void)std::fclose(file_);
        file_ = nullptr;
    }
}

void Trace::Sent(const uint8_t* frame, int length, int sent, const std::string& lineFault, LineFault faultKind)
{
    if (access_ == 0) BeginAccess();
    Exchange e;
    e.sentAtMs = Now();
    e.sendFault = sent >= length ? LineFault::None : faultKind;
    e.request.assign(frame, frame + (length > 0 ? length : 0));
    // The driver repeats a request only as a retry after a failed attempt.
    const bool retry = !exchanges_.empty() && e.request == lastRequest_ &&
                       !(exchanges_.back().answered && exchanges_.back().outcome == ReplyClass::Good);
    if (retry) {
        ++attempt_;
    } else {
        ++request_;
        attempt_ = 1;
    }
    lastRequest_ = e.request;
    e.access = access_;
    e.requestNumber = request_;
    e.attempt = attempt_;
    e.stopped = sent < length && StopRequested();
    exchanges_.push_back(std::move(e));
    const std::string verdict = sent >= length              ? "sent"
                                : exchanges_.back().stopped ? "stopped before it was sent in full"
                                : !lineFault.empty()
                                    ? lineFault
                                    : "sent only " + std::to_string(sent) + " of " + std::to_string(length) + " bytes";
    Record("tx", exchanges_.back().sentAtMs, exchanges_.back().request, verdict, &exchanges_.back());
}

void Trace::Received(const uint8_t* bytes, int received, int expected, LineFault lineFault)
{
    if (exchanges_.empty() || exchanges_.back().answered) exchanges_.emplace_back();
    Exchange& e = exchanges_.back();
    e.answered = true;
    e.receivedAtMs = Now();
    e.expected = expected;
    e.reply.assign(bytes, bytes + (received > 0 ? received : 0));
    e.outcome = Classify(e.request, e.reply, expected, e.exceptionCode);
    e.replyFault = received < expected ? lineFault : LineFault::None;
    e.stopped = e.outcome != ReplyClass::Good && StopRequested();
    Record("rx", e.receivedAtMs, e.reply, Describe(e), &e);
}

void Trace::Discarded(int bytes)
{
    if (bytes <= 0) return;
    if (live_) Note("discarded " + std::to_string(bytes) + " stale bytes waiting on the line");
    if (file_ != nullptr) {
        const bool live = live_;
        live_ = false;
        Record("line", Now(), {}, "stale bytes discarded", nullptr, bytes);
        live_ = live;
    }
}

void Trace::Note(const std::string& text)
{
    if (live_) {
        std::fprintf(out_, "%10.3f ms %10s  --  %s\n", Now(), "", text.c_str());
        std::fflush(out_);
    }
}

std::size_t Trace::Mark()
{
    goodSinceMark_ = 0;
    writtenSinceMark_ = {};
    forgotten_ += exchanges_.size();
    exchanges_.clear();
    return forgotten_;
}

std::span<const Exchange> Trace::ExchangesSince(std::size_t mark) const
{
    const std::size_t first = mark > forgotten_ ? mark - forgotten_ : 0;
    return std::span<const Exchange>(exchanges_).subspan(first < exchanges_.size() ? first : exchanges_.size());
}

Tally Trace::Since(std::size_t mark) const
{
    Tally t;
    t.exchanges = t.good = goodSinceMark_;
    t.written = writtenSinceMark_;
    for (const Exchange& e : ExchangesSince(mark)) {
        ++t.exchanges;
        if (e.answered && e.outcome == ReplyClass::Good) {
            ++t.good;
            CountWritten(t.written, e.request.data(), static_cast<int>(e.request.size()));
        } else {
            ++t.failed;
            t.lastFailure = e.answered                       ? Describe(e)
                            : e.sendFault == LineFault::None ? "the frame could not be sent in full"
                                                             : DescribeUnsent(e);
        }
    }
    return t;
}

}  // namespace mbrtu::host

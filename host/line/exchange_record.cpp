#include "host/line/exchange_record.h"

#include <cstdio>

#include "host/line/stop_request.h"
#include "modbus/protocol.h"

namespace mbrtu::host {
namespace {

constexpr int CountedReplyOverhead = 5;  // station, function, count, CRC
constexpr std::size_t ByteCountAt = 2;

std::string DescribeUnsent(const Exchange& e)
{
    if (e.stopped) return "stopped before it was sent in full";
    return RowOf(e.outcome).trace;
}

}  // namespace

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

std::string DescribeOutcome(ExchangeOutcome outcome, std::span<const uint8_t> request, std::span<const uint8_t> reply,
                            int expected, uint8_t exceptionCode)
{
    const std::string words = RowOf(outcome).trace;
    const auto asked = [&](std::size_t at) { return std::to_string(request.size() > at ? request[at] : 0); };
    switch (outcome) {
    case ExchangeOutcome::Short:
        if (expected > 0) return words + ", " + std::to_string(reply.size()) + " of " + std::to_string(expected) + " bytes";
        return words + ", " + std::to_string(reply.size()) + " bytes";
    case ExchangeOutcome::ByteCount:
        return words + " " + std::to_string(reply[ByteCountAt]) + ", " + std::to_string(expected - CountedReplyOverhead) +
               " expected";
    case ExchangeOutcome::Malformed:
        if (expected < 0 || reply.size() == static_cast<std::size_t>(expected)) return words;
        return words + ", a whole frame of " + std::to_string(reply.size()) + " bytes with a good CRC" +
               (expected == 0 ? " that its own counts run past" : " where its counts make " + std::to_string(expected));
    case ExchangeOutcome::WrongStation: return words + " " + std::to_string(reply[0]) + " (asked " + asked(0) + ")";
    case ExchangeOutcome::WrongFunction: return words + " " + std::to_string(reply[1]) + " (asked " + asked(1) + ")";
    case ExchangeOutcome::Exception: {
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", exceptionCode);
        return words + " " + code + " " + ExceptionName(exceptionCode);
    }
    default: return words;
    }
}

std::string Describe(const Exchange& e)
{
    if (!e.answered) return DescribeUnsent(e);
    if (e.stopped) return "stopped before the reply was complete";
    return DescribeOutcome(e.outcome, e.request, e.reply, e.expected, e.exceptionCode);
}

double ExchangeRecord::Now() const
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
}

void ExchangeRecord::BeginAccess()
{
    ++access_;
    request_ = 0;
    attempt_ = 0;
    lastRequest_.clear();
}

void ExchangeRecord::Sent(const uint8_t* frame, int length, int sent, const std::string& lineFault, LineFault faultKind)
{
    if (access_ == 0) BeginAccess();
    Exchange e;
    e.sentAtMs = Now();
    e.sendFault = sent >= length ? LineFault::None : faultKind;
    if (sent < length) e.outcome = JudgeUnsent(e.sendFault);
    e.request.assign(frame, frame + (length > 0 ? length : 0));
    // The driver repeats a request only as a retry after a failed attempt.
    const bool retry = !exchanges_.empty() && e.request == lastRequest_ && Failed(exchanges_.back());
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
    if (listener_ != nullptr) listener_->Sent(exchanges_.back(), sent, lineFault);
}

Exchange& ExchangeRecord::ReplyTo()
{
    if (exchanges_.empty() || exchanges_.back().answered) exchanges_.emplace_back();
    Exchange& e = exchanges_.back();
    e.answered = true;
    e.receivedAtMs = Now();
    return e;
}

void ExchangeRecord::Judged(Exchange& e)
{
    e.stopped = Failed(e) && StopRequested();
    if (listener_ != nullptr) listener_->Received(e);
}

void ExchangeRecord::Received(const uint8_t* bytes, int received, int expected, LineFault lineFault)
{
    Exchange& e = ReplyTo();
    e.expected = expected;
    e.reply.assign(bytes, bytes + (received > 0 ? received : 0));
    e.replyFault = received < expected ? lineFault : LineFault::None;
    e.outcome = JudgeAnswered(JudgeReply(e.request, e.reply, expected, e.exceptionCode), e.replyFault, e.reply.size());
    Judged(e);
}

void ExchangeRecord::Answered(const uint8_t* bytes, int received, int expected, ExchangeOutcome outcome, uint8_t exceptionCode)
{
    Exchange& e = ReplyTo();
    e.expected = expected;
    e.reply.assign(bytes, bytes + (received > 0 ? received : 0));
    e.outcome = outcome;
    e.exceptionCode = exceptionCode;
    Judged(e);
}

void ExchangeRecord::Discarded(int bytes)
{
    if (bytes > 0 && listener_ != nullptr) listener_->Discarded(bytes);
}

std::size_t ExchangeRecord::Mark()
{
    goodSinceMark_ = 0;
    writtenSinceMark_ = {};
    forgotten_ += exchanges_.size();
    exchanges_.clear();
    return forgotten_;
}

std::span<const Exchange> ExchangeRecord::ExchangesSince(std::size_t mark) const
{
    const std::size_t first = mark > forgotten_ ? mark - forgotten_ : 0;
    return std::span<const Exchange>(exchanges_).subspan(first < exchanges_.size() ? first : exchanges_.size());
}

Tally ExchangeRecord::Since(std::size_t mark) const
{
    Tally t;
    t.exchanges = t.good = goodSinceMark_;
    t.written = writtenSinceMark_;
    for (const Exchange& e : ExchangesSince(mark)) {
        ++t.exchanges;
        if (!Failed(e)) {
            ++t.good;
            CountWritten(t.written, e.request.data(), static_cast<int>(e.request.size()));
        } else {
            ++t.failed;
            t.lastFailure = !e.answered && e.sendFault == LineFault::None ? "the frame could not be sent in full" : Describe(e);
        }
    }
    return t;
}

}  // namespace mbrtu::host

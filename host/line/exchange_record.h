// The record of every exchange on the line: what was sent, what came back
// and what became of it, as the port and the host's own frames report them.
// The trace on the screen and in its file is one reader of it (a listener
// told of each frame as it passes); a run's failures are read from it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/line/exchange_outcome.h"
#include "host/line/line_fault.h"

namespace mbrtu::host {

struct Exchange {
    double sentAtMs = 0;
    double receivedAtMs = 0;
    std::vector<uint8_t> request;
    std::vector<uint8_t> reply;
    int expected = 0;
    bool answered = false;  // a receive followed the send
    // What the line itself said: why the frame was not sent in full, and
    // what ended the wait for its reply (a closed connection).
    LineFault sendFault = LineFault::None;
    LineFault replyFault = LineFault::None;
    ExchangeOutcome outcome = ExchangeOutcome::Silent;
    uint8_t exceptionCode = 0;
    // A stop ended the wait for this reply: it says nothing of the device.
    bool stopped = false;
    // Which access of the run (counted from 1), which request of that access
    // and which attempt at that request.
    int access = 0;
    int requestNumber = 0;
    int attempt = 0;
};

inline bool Failed(const Exchange& e) { return e.outcome != ExchangeOutcome::Good; }

// What the good exchanges' requests wrote, as their frames say: registers
// (functions 6 and 16) and bits (5 and 15). A good exchange of any other
// function is a read the access made first (a bit written inside a register).
struct Written {
    long registers = 0;
    long bits = 0;
    bool readsToo = false;
};

struct Tally {
    int exchanges = 0;
    int good = 0;
    int failed = 0;
    std::string lastFailure;  // what the last failed attempt saw, in words
    Written written;          // by the good exchanges
};

// Adds what a request that was answered in full wrote.
void CountWritten(Written& written, const uint8_t* request, int length);

// What became of an exchange, in words with its particulars ("short, 5 of 7
// bytes", "wrong station 2 (asked 1)"); of one whose frame did not go out in
// full, why.
std::string Describe(const Exchange& exchange);
std::string DescribeOutcome(ExchangeOutcome outcome, std::span<const uint8_t> request, std::span<const uint8_t> reply,
                            int expected, uint8_t exceptionCode);

// Told of each frame as the record takes it.
class ExchangeListener {
public:
    virtual ~ExchangeListener() = default;
    // sent: the bytes the line took; lineFault: why it took fewer, in its words.
    virtual void Sent(const Exchange& exchange, int sent, const std::string& lineFault) = 0;
    virtual void Received(const Exchange& exchange) = 0;
    virtual void Discarded(int bytes) = 0;
};

class ExchangeRecord {
public:
    ExchangeRecord() = default;
    ExchangeRecord(const ExchangeRecord&) = delete;
    ExchangeRecord& operator=(const ExchangeRecord&) = delete;

    // Who is told of each frame (null: nobody).
    void Listen(ExchangeListener* listener) { listener_ = listener; }
    // Milliseconds since the record began: the time of its frames.
    double Now() const;

    // The driver starts an access: the next request is its first.
    void BeginAccess();
    // lineFault: why a frame that fell short did so (the line's own words), if known; faultKind: the same as a kind.
    void Sent(const uint8_t* frame, int length, int sent, const std::string& lineFault = {},
              LineFault faultKind = LineFault::None);
    // Judges the reply to the last request. lineFault: what ended the wait on
    // the line itself (a closed connection), if anything.
    void Received(const uint8_t* bytes, int received, int expected, LineFault lineFault = LineFault::None);
    // The reply to the last request, judged already (the host's own frames).
    void Answered(const uint8_t* bytes, int received, int expected, ExchangeOutcome outcome, uint8_t exceptionCode);
    void Discarded(int bytes);
    // A good exchange the port did not hand over frame by frame (no live
    // trace): only counted, with what its request wrote, so a good exchange
    // costs the record nothing more.
    void CountGood(const uint8_t* request, int length)
    {
        ++goodUnrecorded_;
        ++goodSinceMark_;
        CountWritten(writtenSinceMark_, request, length);
    }

    // True when the last reply was good.
    bool LastGood() const { return !exchanges_.empty() && !Failed(exchanges_.back()); }

    // Marks the start of an access and returns the number of exchanges so far.
    // What came before the mark is forgotten, so a poll that runs for days
    // keeps no more than one access's frames.
    std::size_t Mark();
    Tally Since(std::size_t mark) const;
    // The exchanges kept since the mark (none that Mark has forgotten).
    std::span<const Exchange> ExchangesSince(std::size_t mark) const;
    // Every exchange since the record began.
    std::size_t Total() const { return forgotten_ + exchanges_.size() + goodUnrecorded_; }

private:
    Exchange& ReplyTo();
    void Judged(Exchange& e);

    ExchangeListener* listener_ = nullptr;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    int access_ = 0;
    int request_ = 0;
    int attempt_ = 0;
    std::vector<uint8_t> lastRequest_;  // of the current access
    std::vector<Exchange> exchanges_;   // since the last mark
    std::size_t forgotten_ = 0;         // exchanges before it
    std::size_t goodUnrecorded_ = 0;    // counted, not recorded
    int goodSinceMark_ = 0;
    Written writtenSinceMark_;  // by the counted good exchanges
};

}  // namespace mbrtu::host

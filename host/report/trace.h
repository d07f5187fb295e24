// Every frame the driver sent and received, with what became of each reply.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "host/line/line_fault.h"
#include "modbus/protocol.h"

namespace mbrtu::host {

enum class ReplyClass { Good, TimedOut, Short, BadCrc, WrongStation, WrongFunction, Exception, EchoDiffers, ByteCount };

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
    ReplyClass outcome = ReplyClass::TimedOut;
    uint8_t exceptionCode = 0;
    // A stop ended the wait for this reply: it says nothing of the device.
    bool stopped = false;
    // Which access of the run (counted from 1), which request of that access
    // and which attempt at that request.
    int access = 0;
    int requestNumber = 0;
    int attempt = 0;
};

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

class Trace {
public:
    // live: print each frame to out as it passes. filePath: also write each
    // frame as one JSON object a line there (none when empty); throws
    // HostError (BadInput) when the file cannot be created.
    Trace(bool live, std::FILE* out, const std::string& filePath = {});
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // The driver starts an access: the next request is its first.
    void BeginAccess();

    // lineFault: why a frame that fell short did so (the line's own words), if known.
    // faultKind: the same as a kind.
    void Sent(const uint8_t* frame, int length, int sent, const std::string& lineFault = {},
              LineFault faultKind = LineFault::None);
    // lineFault: what ended the wait on the line itself (a closed connection), if anything.
    void Received(const uint8_t* bytes, int received, int expected, LineFault lineFault = LineFault::None);
    void Discarded(int bytes);
    // A good exchange the port did not hand over frame by frame (no live
    // trace): only counted, with what its request wrote, so a good exchange
    // costs the trace nothing more.
    void CountGood(const uint8_t* request, int length)
    {
        ++goodUnrecorded_;
        ++goodSinceMark_;
        CountWritten(writtenSinceMark_, request, length);
    }
    void Note(const std::string& text);

    // True when the last reply was good.
    bool LastGood() const
    {
        return !exchanges_.empty() && exchanges_.back().answered && exchanges_.back().outcome == ReplyClass::Good;
    }

    // Marks the start of an access and returns the number of exchanges so far.
    // What came before the mark is forgotten, so a poll that runs for days
    // keeps no more than one access's frames.
    std::size_t Mark();
    Tally Since(std::size_t mark) const;
    // The exchanges kept since the mark (none that Mark has forgotten).
    std::span<const Exchange> ExchangesSince(std::size_t mark) const;
    // Every exchange since the trace began.
    std::size_t Total() const { return forgotten_ + exchanges_.size() + goodUnrecorded_; }

private:
    double Now() const;
    // Shows and files one frame; atMs is the trace's clock.
    void Record(const char* direction, double atMs, const std::vector<uint8_t>& bytes, const std::string& verdict,
                const Exchange* exchange, int discarded = 0);
    // Notes that the trace file did not take a write, with errno's reason.
    void FileFailed();

    bool live_;
    std::FILE* out_;
    std::FILE* file_ = nullptr;
    std::string filePath_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::system_clock::time_point wallStart_;
    double lastFrameMs_ = -1;  // none yet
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

// True when the reply begins with a complete refusal of a request of this
// function: the function with its top bit set and a good CRC over the three
// bytes before it.
bool IsExceptionReply(std::span<const uint8_t> reply, uint8_t requestFunction);

// Classifies a reply against the request it answers.
ReplyClass Classify(const std::vector<uint8_t>& request, const std::vector<uint8_t>& reply, int expected,
                    uint8_t& exceptionCode);
// What became of an exchange, in words; of one whose frame did not go out in
// full, why, as the line said.
std::string Describe(const Exchange& exchange);
std::string DescribeUnsent(const Exchange& exchange);
const char* ExceptionName(uint8_t code);
// Bytes in hex, space-separated; wrapped for the screen unless wrap is false.
std::string HexBytes(const std::vector<uint8_t>& bytes, bool wrap = true);

}  // namespace mbrtu::host

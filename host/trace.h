// Every frame the driver sent and received, with what became of each reply.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace mbrtu::host {

enum class ReplyClass { Good, TimedOut, Short, BadCrc, WrongStation, WrongFunction, Exception };

struct Exchange {
    double sentAtMs = 0;
    double receivedAtMs = 0;
    std::vector<uint8_t> request;
    std::vector<uint8_t> reply;
    int expected = 0;
    bool answered = false;  // a receive followed the send
    ReplyClass outcome = ReplyClass::TimedOut;
    uint8_t exceptionCode = 0;
};

struct Tally {
    int exchanges = 0;
    int good = 0;
    int failed = 0;
    std::string lastFailure;  // what the last failed attempt saw, in words
};

class Trace {
public:
    // live: print each frame to out as it passes.
    Trace(bool live, std::FILE* out);

    void Sent(const uint8_t* frame, int length, int sent);
    void Received(const uint8_t* bytes, int received, int expected);
    void Discarded(int bytes);
    void Note(const std::string& text);

    // True when the last reply was good.
    bool LastGood() const { return !exchanges_.empty() && exchanges_.back().answered && exchanges_.back().outcome == ReplyClass::Good; }

    std::size_t Mark() const { return exchanges_.size(); }
    Tally Since(std::size_t mark) const;
    const std::vector<Exchange>& Exchanges() const { return exchanges_; }

private:
    double Now() const;
    void Print(const char* direction, double atMs, const std::vector<uint8_t>& bytes, const std::string& verdict);

    bool live_;
    std::FILE* out_;
    std::chrono::steady_clock::time_point start_;
    std::vector<Exchange> exchanges_;
};

// Classifies a reply against the request it answers.
ReplyClass Classify(const std::vector<uint8_t>& request, const std::vector<uint8_t>& reply, int expected,
                    uint8_t& exceptionCode);
std::string Describe(const Exchange& exchange);
const char* ExceptionName(uint8_t code);
std::string HexBytes(const std::vector<uint8_t>& bytes);

}  // namespace mbrtu::host

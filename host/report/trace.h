// The trace: every frame of the record shown as it passes, with its verdict,
// on the screen and as one JSON object a line in the trace file.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/line/exchange_record.h"

namespace mbrtu::host {

class Trace : public ExchangeListener {
public:
    // clock: the record whose frames it shows, which stamps them. live: print
    // each frame to out as it passes. filePath: also write each frame as one
    // JSON object a line there (none when empty); throws HostError (BadInput)
    // when the file cannot be created.
    Trace(const ExchangeRecord& clock, bool live, std::FILE* out, const std::string& filePath = {});
    ~Trace() override;
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // Whether it shows anything at all: a live trace or a trace file.
    bool Shows() const { return live_ || file_ != nullptr; }

    void Sent(const Exchange& exchange, int sent, const std::string& lineFault) override;
    void Received(const Exchange& exchange) override;
    void Discarded(int bytes) override;
    void Note(const std::string& text);

private:
    // Shows and files one frame; atMs is the record's clock.
    void Record(const char* direction, double atMs, const std::vector<uint8_t>& bytes, const std::string& verdict,
                const Exchange* exchange, int discarded = 0);
    // Notes that the trace file did not take a write, with errno's reason.
    void FileFailed();

    const ExchangeRecord& clock_;
    bool live_;
    std::FILE* out_;
    std::FILE* file_ = nullptr;
    std::string filePath_;
    std::chrono::system_clock::time_point wallStart_;
    double lastFrameMs_ = -1;  // none yet
};

// Bytes in hex, space-separated; wrapped for the screen unless wrap is false.
std::string HexBytes(const std::vector<uint8_t>& bytes, bool wrap = true);

}  // namespace mbrtu::host

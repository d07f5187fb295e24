// The simulator's serving loop: it cuts requests out of the byte stream of
// its line (the pty's master end or a TCP connection), has libmodbus answer
// each one from the station's tables, puts the planned faults on the answer
// and writes it back, at the line's pace when asked to.
#pragma once

#include <signal.h>

#include <modbus.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sim/diagnostics.h"
#include "sim/options.h"
#include "sim/line.h"
#include "sim/line_timing.h"
#include "sim/rtu_frames.h"
#include "sim/station_tables.h"

namespace mbrtu::sim {

class Server {
public:
    // `waitMask` is the signal mask to wait with: the one under which the
    // stop signals are delivered and set `stop`.
    Server(const Options& options, Line& line, StationTables& tables, const sigset_t& waitMask,
           const volatile sig_atomic_t& stop);
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    ~Server();

    bool Start(std::string& error);

    // Serves until a signal, --requests or --seconds; returns the exit status.
    int Run();

private:
    using Clock = std::chrono::steady_clock;

    void Received(std::span<const uint8_t> bytes);
    void TakeFrames();
    void HandleFrame(std::span<const uint8_t> frame);
    bool TooSoon(std::span<const uint8_t> frame);
    // The length of the request at the front of `head` as the station it
    // names takes it (see RequestLength): a function it does not know ends
    // only at a silence.
    int FrameLength(std::span<const uint8_t> head) const;
    bool Knows(uint8_t station, uint8_t function) const;
    bool FaultsFallOn(uint8_t station) const;
    void Answer(uint8_t station, std::span<const uint8_t> request, modbus_mapping_t* table);
    // The answer to a function the simulator serves itself (8, 17, 43/14);
    // empty for one libmodbus answers.
    std::vector<uint8_t> OwnAnswer(uint8_t station, std::span<const uint8_t> request);
    // A frame went by on the line, every station saw it; `bad`: its CRC failed.
    void SeenOnLine(bool bad);
    std::vector<uint8_t> TakeReply();
    bool SendAnswer(std::span<const uint8_t> bytes);
    bool SendPaced(std::span<const uint8_t> bytes, Clock::time_point start);
    bool Send(std::span<const uint8_t> bytes);
    void LoseMaster(const char* why);
    bool Pause(unsigned ms);                  // false when a stop signal came first
    bool SleepUntil(Clock::time_point when);  // the same
    void WaitForReader();
    void Log(const char* what, std::span<const uint8_t> bytes, const std::string& note = {});
    void LogLineSettings();

    const Options& options_;
    Line& line_;
    StationTables& tables_;
    const sigset_t& waitMask_;
    const volatile sig_atomic_t& stop_;

    // libmodbus builds each answer into this pipe, never onto the line, so
    // that faults can be put on it before it is sent.
    modbus_t* context_ = nullptr;
    int replyRead_ = -1, replyWrite_ = -1;

    std::vector<uint8_t> input_;
    bool discarding_ = false;  // after a bad frame: drop bytes until the line goes quiet
    uint64_t requests_ = 0;
    bool done_ = false;
    Clock::time_point started_;

    const LineTiming timing_;
    // With --pace: when the line is next free, the last byte of what was
    // last received or sent having passed.
    Clock::time_point lineFree_{};
    // When the frame at the front of the input began to arrive, and when the
    // last answer's last byte went out; for --min-gap.
    Clock::time_point frameArrived_{};
    Clock::time_point lastAnswerEnd_{};
    bool answered_ = false;

    // Each station's diagnostics counters, by station number.
    std::array<LineCounters, HighestSlaveStation + 1> counters_{};
};

}  // namespace mbrtu::sim

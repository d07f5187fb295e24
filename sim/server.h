// The simulator's serving loop: it cuts requests out of the byte stream of
// the pty's master end, has libmodbus answer each one from the station's
// tables, puts the planned faults on the answer and writes it back.
#pragma once

#include <signal.h>

#include <modbus.h>

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sim/options.h"
#include "sim/pty.h"
#include "sim/rtu_frames.h"
#include "sim/station_tables.h"

namespace mbrtu::sim {

class Server {
public:
    // `waitMask` is the signal mask to wait with: the one under which the
    // stop signals are delivered and set `stop`.
    Server(const Options& options, PtyPair& pty, StationTables& tables, const sigset_t& waitMask,
           const volatile sig_atomic_t& stop);
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    ~Server();

    bool Start(std::string& error);

    // Serves until a signal, --requests or --seconds; returns the exit status.
    int Run();

private:
    void TakeFrames();
    void HandleFrame(std::span<const uint8_t> frame);
    void Answer(uint8_t station, std::span<const uint8_t> request, modbus_mapping_t* table);
    std::vector<uint8_t> TakeReply();
    bool Send(std::span<const uint8_t> bytes);
    bool Pause(unsigned ms);  // false when a stop signal came first
    void WaitForReader();
    void Log(const char* what, std::span<const uint8_t> bytes, const std::string& note = {});

    const Options& options_;
    PtyPair& pty_;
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
    std::chrono::steady_clock::time_point started_;
};

}  // namespace mbrtu::sim

// A raw RTU master's end of the simulator's line, for tests that must see
// every byte and when it came: the terminal opened raw, or a TCP connection.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace mbrtu::testing {

using SteadyClock = std::chrono::steady_clock;

// `frame` followed by its CRC, low byte first.
std::vector<uint8_t> WithCrc(std::vector<uint8_t> frame);

// The port of a tcp:HOST:PORT name, or 0.
unsigned TcpPort(const std::string& name);

class RawLine {
public:
    RawLine() = default;
    RawLine(const RawLine&) = delete;
    RawLine& operator=(const RawLine&) = delete;
    ~RawLine();

    // Opens the terminal at `path` in raw mode, or connects to a
    // tcp:HOST:PORT name as the simulator prints it.
    bool Open(const std::string& name);
    void Close();
    int Fd() const { return fd_; }

    bool Write(const std::vector<uint8_t>& bytes);

    // Reads until `count` bytes came, the line was quiet for `quietMs`
    // after the last byte (or from the start when nothing came), or the far
    // end closed. `times` gets the arrival time of every byte.
    std::vector<uint8_t> Read(std::size_t count, int quietMs, std::vector<SteadyClock::time_point>* times = nullptr);

    // Whether the far end closed the connection within `waitMs` (bytes
    // that come before are read and dropped).
    bool ClosedWithin(int waitMs);

private:
    int fd_ = -1;
};

}  // namespace mbrtu::testing

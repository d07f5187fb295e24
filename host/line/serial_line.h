// The serial port the host owns: opened and configured here, handed to the
// driver only through the port operations and the communications handle.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/commands/options.h"
#include "mbrtu/abi.h"

namespace mbrtu::host {

class SerialLine {
public:
    // Opens and configures the port. Settings the port refuses but can do
    // without (parity or character size on a pseudo-terminal) are left out and
    // named in notes; anything else that fails throws HostError (Setup).
    static std::unique_ptr<SerialLine> Open(const std::string& path, const LineSettings& settings,
                                            std::vector<std::string>& notes);
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    // Writes the whole frame; returns the bytes written.
    int Send(const uint8_t* bytes, int length);
    // Waits for exactly length bytes, at most the reply time-out; returns the
    // bytes received, fewer when the time ran out.
    int Receive(uint8_t* bytes, int length) { return Receive(bytes, length, Deadline()); }
    int Receive(uint8_t* bytes, int length, std::chrono::steady_clock::time_point deadline);
    // When a reply that starts now must be complete.
    std::chrono::steady_clock::time_point Deadline() const
    {
        return std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs_);
    }
    // Reads and drops what is waiting on the line; returns how many bytes.
    int DiscardPending();
    // Reads and drops bytes until none has come for quietMs; returns how many.
    int DiscardUntilQuiet(int quietMs);

    // The line speed as the port reports it now, in words.
    std::string SpeedText() const;

    // The handle the driver purges the line through (a file descriptor on POSIX).
    PlcCommHandle Handle() const;
    const std::string& Path() const { return path_; }

private:
    SerialLine(std::string path, intptr_t native, int timeoutMs)
        : path_(std::move(path)), native_(native), timeoutMs_(timeoutMs)
    {
    }
    std::string path_;
    intptr_t native_;
    int timeoutMs_;
};

}  // namespace mbrtu::host

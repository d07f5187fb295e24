// The line the host owns: a serial port or a TCP connection to a serial device
// server. The port operations reach the line only through this interface; the
// timing before each request and the echo check live here, alike for every kind.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/line/line_fault.h"
#include "host/line/line_settings.h"
#include "host/line/line_timing.h"
#include "mbrtu/abi.h"

namespace mbrtu::host {

using Clock = std::chrono::steady_clock;  // the lines' time: deadlines and the silences between frames

class Line {
public:
    virtual ~Line() = default;
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    // Waits out the frame gap (and turnaround after a reply), writes the whole
    // frame and, with the echo on, reads it back. Returns the bytes written; 0
    // when the echo differs or the line is down (Fault() says which).
    int Send(const uint8_t* bytes, int length);
    // Waits for exactly length bytes, at most the reply time-out; returns the
    // bytes received, fewer when the time ran out.
    int Receive(uint8_t* bytes, int length) { return Receive(bytes, length, Deadline()); }
    int Receive(uint8_t* bytes, int length, Clock::time_point deadline);
    // Waits until bytes come (at most until the deadline) and takes what has
    // come, at most length, in one read: a reply that arrives whole costs one
    // wait and one read. Returns 0 when none came.
    int ReceiveSome(uint8_t* bytes, int length, Clock::time_point deadline);
    // When a reply that starts now must be complete.
    Clock::time_point Deadline() const { return Clock::now() + timing_.replyTimeout; }

    // Reads and drops what is waiting on the line; returns how many bytes.
    virtual int DiscardPending() = 0;
    // Reads and drops bytes until none has come for quietMs; returns how many.
    virtual int DiscardUntilQuiet(int quietMs) = 0;
    // The line speed in words.
    virtual std::string SpeedText() const = 0;
    // The handle the driver purges and sets the speed through: a file
    // descriptor or HANDLE of a serial port, or the socket of a TCP line.
    virtual PlcCommHandle Handle() const = 0;
    // The timing the line was opened with.
    const LineTiming& Timing() const { return timing_; }
    // True when the port itself has gone (a USB adapter unplugged, a
    // terminal closed): every request fails at once, and only opening it
    // again may help. A TCP line reopens its connection itself: never gone.
    virtual bool Gone() const { return false; }
    // The drain before a request is how this line finds that its far end
    // closed (a TCP server that closes after each reply): it is never left out.
    virtual bool DrainFindsClose() const { return false; }

    // Called as an access begins: clears the last fault and lets the kind
    // make ready (a TCP line whose connection was lost reopens it here, once,
    // after a short pause). Throws nothing: what goes wrong there becomes this
    // access's fault, which its failure then names.
    void BeginAccess();
    // What went wrong on the line itself during this access, in words (empty: nothing).
    const std::string& Fault() const { return fault_; }
    LineFault FaultKind() const { return faultKind_; }

    // Where notes for the trace go; the line notes its timing at once.
    void SetNoteSink(std::function<void(const std::string&)> sink);
    void SetEcho(bool echo) { echo_ = echo; }
    const std::string& Path() const { return path_; }
    // Frames sent on this line so far, by anyone.
    uint64_t FramesSent() const { return framesSent_; }

protected:
    Line(std::string path, const LineTiming& timing) : path_(std::move(path)), timing_(timing) {}

    // The kind's part of BeginAccess; may throw.
    virtual void PrepareAccess() {}
    // The kind's own transfer, without timing or echo. Read returns as soon
    // as at least one byte came, with what has come (at most length), or 0
    // when none will by the deadline (the time ran out, a stop, the far end gone).
    virtual int Write(const uint8_t* bytes, int length) = 0;
    virtual int Read(uint8_t* bytes, int length, Clock::time_point deadline) = 0;

    void SetFault(LineFault kind, std::string text)
    {
        faultKind_ = kind;
        fault_ = std::move(text);
    }
    void ClearFault()
    {
        faultKind_ = LineFault::None;
        fault_.clear();
    }
    void Note(const std::string& text) const
    {
        if (notes_) notes_(text);
    }
    int TimeoutMs() const { return static_cast<int>(timing_.replyTimeout.count()); }

private:
    void WaitForSilence() const;
    // Reads until length bytes came or Read gives no more.
    int ReadAll(uint8_t* bytes, int length, Clock::time_point deadline);
    bool EchoMatches(const uint8_t* bytes, int length);

    std::string path_;
    LineTiming timing_;
    bool echo_ = false;
    std::string fault_;
    LineFault faultKind_ = LineFault::None;
    std::function<void(const std::string&)> notes_;
    // The previous frame on the line: when its last byte passed, and whether it was a reply.
    Clock::time_point lastFrameEnd_{};
    bool lastWasReply_ = false;
    uint64_t framesSent_ = 0;
};

// Opens "tcp:HOST:PORT" as a TCP line and anything else as a serial port, with
// the timing (see ResolveTiming) and echo the settings ask for. Notes on
// settings the line could not take go to notes; a line that cannot be opened
// throws HostError (Setup).
std::unique_ptr<Line> OpenLine(const std::string& port, const LineSettings& settings, std::vector<std::string>& notes);

}  // namespace mbrtu::host

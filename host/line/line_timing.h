// The line's timing, settled once from the line settings when the line is
// opened: how long a reply may take, how long a character takes, and the
// silences kept before a request. The line and the driver's port both read it.
#pragma once

#include <chrono>
#include <cstdint>

#include "host/line/line_settings.h"

namespace mbrtu::host {

struct LineTiming {
    std::chrono::milliseconds replyTimeout{0};  // how long a reply may take to arrive in full
    // One character of 11 bits at --baud: on a TCP line, at the device's
    // serial side behind the server.
    double characterMs = 0;
    // The write returns as the bytes are queued and the last leaves a
    // character time each later: a real serial port, not a pseudo-terminal
    // or a TCP link.
    bool realSerialLine = false;
    double frameGapMs = 0;    // before every request, after the previous frame's last byte (0: none)
    double turnaroundMs = 0;  // before a request that follows a reply, after its last byte (0: none)
    bool gapAuto = false;     // the gap comes from the line's speed

    // Three and a half characters: the silence that ends an RTU frame.
    double FrameSilenceMs() const;
    // How long after its write returns the last of `bytes` has left the line.
    double LeavesWithinMs(int bytes) const { return realSerialLine ? characterMs * bytes : 0; }
};

// The timing the settings ask for on this kind of line. An unset gap is auto
// on a real serial line only; auto is the frame silence at the line's speed,
// and 1.75 ms above 19200 bit/s.
LineTiming ResolveTiming(const LineSettings& settings, bool realSerialLine);

}  // namespace mbrtu::host

// What the line is asked to be: speed, framing, time-out, RS-485 and timing.
#pragma once

#include <cstdint>

namespace mbrtu::host {

enum class Parity { None, Even, Odd };

// --frame-gap: not given, auto (3.5 characters at the line's speed) or a fixed time.
enum class FrameGap { Unset, Auto, Fixed };
// --rts-polarity: the level RTS takes while the request goes out.
enum class RtsPolarity { High, Low };

struct LineSettings {
    uint32_t baud = 9600;
    Parity parity = Parity::None;
    int dataBits = 8;
    int stopBits = 1;
    bool framingGiven = false;  // --baud, --parity, --data-bits or --stop-bits was given
    int timeoutMs = 500;        // how long a reply may take to arrive in full
    bool rs485 = false;         // the kernel's RS-485 mode: RTS raised while sending

    // Timing for slow devices, RS-485 adapters and their echo.
    FrameGap frameGap = FrameGap::Unset;  // Unset: auto on a real serial line, off elsewhere
    double frameGapMs = 0;                // with FrameGap::Fixed: least silence before a request
    double turnaroundMs = 0;              // least silence after a reply before the next request
    RtsPolarity rtsPolarity = RtsPolarity::High;
    uint32_t rtsDelayBeforeUs = 0;  // RTS raised this long before the first bit
    uint32_t rtsDelayAfterUs = 0;   // and held this long after the last
    bool rtsGiven = false;          // any of the three RTS options was given
    bool echo = false;              // the adapter sends every request back before the reply
};

}  // namespace mbrtu::host

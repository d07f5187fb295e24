/*
 * Turns the line settings into the times a line keeps: reply time-out, character time, turnaround
 * and the gap before a request.
 */
#include "host/line/line_timing.h"

namespace mbrtu::host {
namespace {

constexpr double BitsPerCharacter = 11;  // start, 8 data, parity or a second stop, stop
constexpr double GapCharacters = 3.5;
constexpr uint32_t FixedGapAboveBaud = 19200;
constexpr double FixedGapMs = 1.75;

}  // namespace

double LineTiming::FrameSilenceMs() const { return GapCharacters * characterMs; }

LineTiming ResolveTiming(const LineSettings& s, bool realSerialLine)
{
    LineTiming timing;
    timing.replyTimeout = std::chrono::milliseconds(s.timeoutMs);
    // A speed of 0 counts as 1, which avoids a division by zero; 9600 gives about 1.146 ms.
    // FrameSilenceMs needs this set first.
    timing.characterMs = BitsPerCharacter * 1000.0 / static_cast<double>(s.baud ? s.baud : 1);
    timing.realSerialLine = realSerialLine;
    timing.turnaroundMs = s.turnaroundMs;
    const bool automatic = s.frameGap == FrameGap::Auto || (s.frameGap == FrameGap::Unset && realSerialLine);
    timing.gapAuto = automatic;
    if (automatic) {
        // 9600 baud gives about 4.01 ms; 19200 itself is still computed, about 2.005 ms.
        timing.frameGapMs = s.baud > FixedGapAboveBaud ? FixedGapMs : timing.FrameSilenceMs();
    } else {
        timing.frameGapMs = s.frameGap == FrameGap::Fixed ? s.frameGapMs : 0;
    }
    return timing;
}

}  // namespace mbrtu::host

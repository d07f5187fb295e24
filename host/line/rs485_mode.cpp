// The kernel's RS-485 mode: the structure, setting it, and reading it back.
#include "host/line/rs485_mode.h"

#if defined(__linux__)
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

#include "host/base/errors.h"

namespace mbrtu::host {
namespace {

// Turns the line settings into the kernel's RS-485 structure and sets it on an open port.
// ApplyRs485 builds the structure with Rs485Mode, sends it through the ioctl it is given, then
// reads the mode back and compares. A port that refuses the mode ends the setup; rounded delays
// and values the port changed become notes for the caller to show.
constexpr uint32_t MicrosecondsPerMs = 1000;

// Rounds up, so the delay is not shorter than asked: 1500 us gives (1500 + 999) / 1000 = 2 ms with
// a note, 1000 us gives 1 ms without one.
uint32_t WholeMilliseconds(const char* option, uint32_t us, std::vector<std::string>& notes)
{
    const uint32_t ms = (us + MicrosecondsPerMs - 1) / MicrosecondsPerMs;
    if (us % MicrosecondsPerMs != 0) {
        notes.push_back(std::string("note: the kernel sets RTS delays in whole milliseconds: ") + option + " " +
                        std::to_string(us) + " us is taken as " + std::to_string(ms) + " ms");
    }
    return ms;
}

}  // namespace

int SystemIoctl(int fd, unsigned long request, void* argument) { return ::ioctl(fd, request, argument); }

serial_rs485 Rs485Mode(const LineSettings& s, std::vector<std::string>& notes)
{
    serial_rs485 mode{};
    mode.flags = SER_RS485_ENABLED;
    // The level RTS takes while sending, and the other one after.
    mode.flags |= s.rtsPolarity == RtsPolarity::High ? SER_RS485_RTS_ON_SEND : SER_RS485_RTS_AFTER_SEND;
    // An adapter that echoes needs the receiver on while it sends.
    if (s.echo) mode.flags |= SER_RS485_RX_DURING_TX;
    mode.delay_rts_before_send = WholeMilliseconds("--rts-delay-before", s.rtsDelayBeforeUs, notes);
    mode.delay_rts_after_send = WholeMilliseconds("--rts-delay-after", s.rtsDelayAfterUs, notes);
    return mode;
}

void ApplyRs485(int fd, const std::string& path, const LineSettings& s, IoctlCall ioctl, std::vector<std::string>& notes)
{
    serial_rs485 wanted = Rs485Mode(s, notes);
    // The ioctl gets a copy, since it may write into its argument; wanted must stay as asked for
    // the comparison below.
    serial_rs485 mode = wanted;
    if (ioctl(fd, TIOCSRS485, &mode) != 0) {
        FailSetup(path + " has no RS-485 mode (" + std::strerror(errno) +
                  "); leave out --rs485 and the --rts options for an RS-232 port or a converter that switches by "
                  "itself");
    }
    serial_rs485 kept{};
    // The mode is already set here; a port that cannot report it back is accepted without a
    // comparison.
    if (ioctl(fd, TIOCGRS485, &kept) != 0) return;
    const auto differs = [&](const char* what, uint32_t asked, uint32_t got) {
        if (asked != got) {
            notes.push_back("note: " + path + " keeps " + what + " at " + std::to_string(got) + " ms (asked " +
                            std::to_string(asked) + " ms)");
        }
    };
    differs("the RTS delay before sending", wanted.delay_rts_before_send, kept.delay_rts_before_send);
    differs("the RTS delay after sending", wanted.delay_rts_after_send, kept.delay_rts_after_send);
    // Both bits are compared, because the polarity is expressed by which one of the two is set.
    constexpr uint32_t Polarity = SER_RS485_RTS_ON_SEND | SER_RS485_RTS_AFTER_SEND;
    if ((kept.flags & Polarity) != (wanted.flags & Polarity)) {
        notes.push_back("note: " + path + " did not take --rts-polarity " +
                        (s.rtsPolarity == RtsPolarity::High ? "high" : "low"));
    }
}

}  // namespace mbrtu::host
#endif

// The RS-485 mode through a recording layer: the ioctl requests and the
// structure exactly as the kernel would take them.
#include <gtest/gtest.h>

#include <sys/ioctl.h>

#include <cerrno>
#include <string>
#include <vector>

#include "host/base/errors.h"
#include "host/line/rs485_mode.h"

namespace mbrtu::host {
namespace {

// Runs ApplyRs485 against Recording, which takes the place of the ioctl call and logs each request
// with a copy of the structure as it came in. A set request stores the mode in the shared port or
// fails with a chosen errno; a get request hands the stored mode back, so a test can make the port
// keep something other than what was asked. Because port is a global, it is reset before each run,
// or the call log would carry over.
struct Call {
    unsigned long request;
    serial_rs485 mode;
};

// What the fake port does: refuse the mode, or keep a delay of its own.
struct Port {
    std::vector<Call> calls;
    int refuse = 0;         // errno for TIOCSRS485, 0: taken
    int clampAfterMs = -1;  // the delay after sending the port keeps, -1: as asked
    serial_rs485 kept{};
};
Port port;

int Recording(int /*fd*/, unsigned long request, void* argument)
{
    auto* mode = static_cast<serial_rs485*>(argument);
    // Copied before a TIOCGRS485 overwrites the structure, so the log holds what the caller passed
    // in, not what it got back.
    port.calls.push_back({request, *mode});
    if (request == TIOCSRS485) {
        if (port.refuse != 0) {
            // Fails as ioctl does, with errno set and -1 returned; the call is still logged and
            // kept stays as it was.
            errno = port.refuse;
            return -1;
        }
        port.kept = *mode;
        // Replaces the delay whatever was asked: with clampAfterMs at 100, a request for 500 ms
        // reads back as 100.
        if (port.clampAfterMs >= 0) port.kept.delay_rts_after_send = static_cast<uint32_t>(port.clampAfterMs);
        return 0;
    }
    if (request == TIOCGRS485) *mode = port.kept;
    return 0;
}

constexpr uint32_t Enabled = SER_RS485_ENABLED;

TEST(Rs485, SettingsReachTheKernelAsItsStructure)
{
    struct Case {
        const char* name;
        RtsPolarity polarity;
        uint32_t beforeUs;
        uint32_t afterUs;
        bool echo;
        uint32_t wantFlags;
        uint32_t wantBeforeMs;
        uint32_t wantAfterMs;
        int wantNotes;
    };
    // The settings are in microseconds, the structure in milliseconds: 3000 becomes 3 without a
    // note, while 1 becomes 1 and 2500 becomes 3, each rounding adding a note, hence two.
    const std::vector<Case> cases = {
        {"plain --rs485: RTS high while sending", RtsPolarity::High, 0, 0, false, Enabled | SER_RS485_RTS_ON_SEND, 0, 0, 0},
        {"low: RTS low while sending, high after", RtsPolarity::Low, 0, 0, false, Enabled | SER_RS485_RTS_AFTER_SEND, 0, 0, 0},
        {"whole milliseconds pass as they are", RtsPolarity::High, 3000, 1000, false, Enabled | SER_RS485_RTS_ON_SEND, 3, 1, 0},
        {"microseconds round up, each with a note", RtsPolarity::High, 1, 2500, false, Enabled | SER_RS485_RTS_ON_SEND, 1, 3,
         2},
        {"echo keeps the receiver on while sending", RtsPolarity::Low, 0, 0, true,
         Enabled | SER_RS485_RTS_AFTER_SEND | SER_RS485_RX_DURING_TX, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        port = Port{};
        LineSettings s;
        s.rs485 = true;
        s.rtsPolarity = c.polarity;
        s.rtsDelayBeforeUs = c.beforeUs;
        s.rtsDelayAfterUs = c.afterUs;
        s.echo = c.echo;
        std::vector<std::string> notes;
        ApplyRs485(7, "/dev/ttyS1", s, Recording, notes);
        // Stops the case here on a wrong count, since the lines below index both entries.
        ASSERT_EQ(port.calls.size(), 2u);
        EXPECT_EQ(port.calls[0].request, static_cast<unsigned long>(TIOCSRS485));
        EXPECT_EQ(port.calls[1].request, static_cast<unsigned long>(TIOCGRS485));
        const serial_rs485& m = port.calls[0].mode;
        EXPECT_EQ(m.flags, c.wantFlags);
        EXPECT_EQ(m.delay_rts_before_send, c.wantBeforeMs);
        EXPECT_EQ(m.delay_rts_after_send, c.wantAfterMs);
        // Nothing else in the structure is set: the padding the kernel checks stays zero.
        serial_rs485 rest = m;
        rest.flags = 0;
        rest.delay_rts_before_send = 0;
        rest.delay_rts_after_send = 0;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&rest), sizeof rest), std::string(sizeof rest, '\0'));
        EXPECT_EQ(static_cast<int>(notes.size()), c.wantNotes);
    }
}

TEST(Rs485, APortWithoutTheModeSaysSoAndOneThatClampsIsNoted)
{
    LineSettings s;
    s.rs485 = true;
    // Exactly 500 ms, so no rounding note joins the one about the clamp and the count of one below
    // holds.
    s.rtsDelayAfterUs = 500000;
    std::vector<std::string> notes;

    port = Port{};
    port.refuse = ENOTTY;
    try {
        ApplyRs485(7, "/dev/ttyUSB0", s, Recording, notes);
        ADD_FAILURE() << "a refused mode was taken";
    } catch (const HostError& e) {
        EXPECT_EQ(e.status(), ExitStatus::Setup);
        EXPECT_NE(std::string(e.what()).find("/dev/ttyUSB0 has no RS-485 mode"), std::string::npos) << e.what();
    }

    port = Port{};
    port.clampAfterMs = 100;
    notes.clear();
    ApplyRs485(7, "/dev/ttyS1", s, Recording, notes);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("keeps the RTS delay after sending at 100 ms (asked 500 ms)"), std::string::npos) << notes[0];
}

}  // namespace
}  // namespace mbrtu::host

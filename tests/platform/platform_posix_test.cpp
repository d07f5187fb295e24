// The POSIX platform side on a real pseudo-terminal pair.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

#include "platform/platform.h"

namespace mbrtu {
namespace {

// A pseudo-terminal pair for one test. If the master cannot be set up, slave stays at -1, which
// each test checks before it goes on.
struct Pty {
    int master = -1, slave = -1;
    Pty()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        termios raw{};
        tcgetattr(slave, &raw);
        // Raw mode passes bytes through as they come. In line mode the three bytes of noise would
        // be held back until a newline.
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        tcgetattr(master, &raw);
        cfmakeraw(&raw);
        tcsetattr(master, TCSANOW, &raw);
    }
    ~Pty()
    {
        if (slave >= 0) close(slave);
        if (master >= 0) close(master);
    }
    PlcCommHandle handle() const { return reinterpret_cast<PlcCommHandle>(static_cast<intptr_t>(slave)); }
};

bool Readable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    // Waits up to 50 ms, since a byte written to one end may take a moment to show at the other.
    return poll(&p, 1, 50) == 1;
}

TEST(PosixPlatform, PurgeDropsPendingInput)
{
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    const uint8_t noise[] = {0x11, 0x22, 0x33};
    ASSERT_EQ(write(pty.master, noise, sizeof noise), 3);
    // The bytes must have arrived before the purge, or the last check would prove nothing.
    ASSERT_TRUE(Readable(pty.slave));
    platform::PurgeLine(pty.handle(), platform::PurgeRxClear);
    EXPECT_FALSE(Readable(pty.slave));
}

TEST(PosixPlatform, LineSpeedNeedsATerminal)
{
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    EXPECT_TRUE(platform::SetLineSpeed(pty.handle(), 9400));

    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // Same speed as above, so only the kind of descriptor can make the difference: a pipe has no
    // line settings.
    EXPECT_FALSE(platform::SetLineSpeed(reinterpret_cast<PlcCommHandle>(static_cast<intptr_t>(pipeEnds[0])), 9400));
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

TEST(PosixPlatform, SleepIsInMilliseconds)
{
    const auto start = std::chrono::steady_clock::now();
    platform::HostSleep(20);
    // Only a lower bound is checked, because a busy machine may wake the thread late.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

}  // namespace
}  // namespace mbrtu

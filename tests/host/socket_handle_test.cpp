// The driver's line calls on a TCP line's handle: a socket, where the purges
// and the line-speed call fail and must leave the connection as it was.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "platform/platform.h"

namespace mbrtu {
namespace {

TEST(SocketHandle, PurgesAndLineSpeedLeaveTheConnectionAsItWas)
{
    int ends[2] = {-1, -1};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    const auto handle = reinterpret_cast<PlcCommHandle>(static_cast<intptr_t>(ends[0]));
    const uint8_t pending[3] = {0x01, 0x83, 0x02};
    ASSERT_EQ(::write(ends[1], pending, sizeof pending), 3);

    platform::PurgeLine(handle, platform::PurgeRxClear);
    platform::PurgeLine(handle, platform::PurgeTxClear);
    EXPECT_FALSE(platform::SetLineSpeed(handle, 9400));

    // Nothing was dropped (the host drains a TCP line itself) and both ways still work.
    uint8_t got[4] = {};
    EXPECT_EQ(::read(ends[0], got, sizeof got), 3);
    EXPECT_EQ(got[1], 0x83);
    EXPECT_EQ(::write(ends[0], pending, 1), 1);
    EXPECT_EQ(::read(ends[1], got, 1), 1);
    ::close(ends[0]);
    ::close(ends[1]);
}

}  // namespace
}  // namespace mbrtu

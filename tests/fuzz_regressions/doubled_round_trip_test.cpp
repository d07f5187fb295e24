// Through the TianHong entry each chunk starts at register 2 x offset - 128
// of its own first element, so a read finds an element where a write put it
// only when both cut the transfer at the same elements.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/model_slave.h"
#include "tests/support/test_device.h"

namespace mbrtu::test {
namespace {

TEST(DoubledRoundTrip, BlockWrittenIsTheBlockReadBack)
{
    for (int32_t count : {123, 124, 125, 126, 130, 248, 250, 300}) {
        TestDevice device(u"TianHong", 1, 3);
        ModelSlave slave(1);
        slave.AttachTo(device.port());
        ASSERT_EQ(device.Bind(), 1);
        std::vector<uint16_t> written(static_cast<std::size_t>(count)), read(written.size(), 0);
        for (std::size_t i = 0; i < written.size(); ++i) written[i] = static_cast<uint16_t>(0x1000 + i);
        const RegAddress at = Address(1, 'W', KindHoldingRegister, 100);
        ASSERT_EQ(device.ReadWrite(at, DirectionWrite, written), 1);
        ASSERT_EQ(device.ReadWrite(at, DirectionRead, read), 1);
        EXPECT_EQ(read, written) << count << " registers";
    }
}

}  // namespace
}  // namespace mbrtu::test

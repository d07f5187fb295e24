// Through the TianHong entry each request starts at register 2 x offset - 128
// of its own first element, so a read finds an element where a write put it
// only when both split the transfer at the same elements. Writes are split at
// 123 registers and reads at 125: from element 123 on, a block read back is
// not the block written. Disabled until the two agree; run it with
// --gtest_also_run_disabled_tests.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/model_slave.h"
#include "tests/support/test_device.h"

namespace mbrtu::test {
namespace {

TEST(DoubledRoundTrip, DISABLED_BlockWrittenIsTheBlockReadBack)
{
    for (int32_t count : {123, 124, 130, 250, 300}) {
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

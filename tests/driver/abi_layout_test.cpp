// The C and C++ views of the shared records agree, in every build.
#include <gtest/gtest.h>

#include <cstddef>

#include "mbrtu/abi.h"

extern "C" {
size_t AbiFromC_DeviceSize(void);
size_t AbiFromC_PortSize(void);
size_t AbiFromC_StationFaultOffset(void);
size_t AbiFromC_PortSendOffset(void);
size_t AbiFromC_TableSize(void);
}

TEST(AbiLayout, CAndCxxAgree)
{
    EXPECT_EQ(AbiFromC_DeviceSize(), sizeof(PlcDevice));
    EXPECT_EQ(AbiFromC_PortSize(), sizeof(PlcPort));
    EXPECT_EQ(AbiFromC_StationFaultOffset(), offsetof(PlcDevice, StationFaultBits));
    EXPECT_EQ(AbiFromC_PortSendOffset(), offsetof(PlcPort, PortSend));
    EXPECT_EQ(AbiFromC_TableSize(), sizeof(DriverTableImage));
}

TEST(AbiLayout, AddressValueIsLittleEndianRecord)
{
    const RegAddress a{0x01, AreaW, KindHoldingRegister, NoBit, 100};
    const RegAddressValue v = MbrtuPackAddress(a);
    EXPECT_EQ(v, 0x00000064FF345701ull);
    const RegAddress b = MbrtuUnpackAddress(v);
    EXPECT_EQ(b.station, 1);
    EXPECT_EQ(b.area, AreaW);
    EXPECT_EQ(b.kind, KindHoldingRegister);
    EXPECT_EQ(b.bit, NoBit);
    EXPECT_EQ(b.offset, 100u);
}

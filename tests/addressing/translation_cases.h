// Shared pieces of the address translation tests: devices bound per family,
// descriptors on the heap, expected addresses and readable failures.
#pragma once

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mbrtu/records.h"
#include "tests/support/test_device.h"

namespace mbrtu::test {

inline constexpr std::u16string_view GenericModel = u"Modbus RTU";
inline constexpr std::u16string_view OneBasedModel = u"ModBus RTU Slave(All Fuction OneBaseAddress)";
inline constexpr std::u16string_view EmersonModel = u"Emerson EC20";
inline constexpr std::u16string_view MegmeetModel = u"megmeet MC100";
inline constexpr std::u16string_view HaiwellModel = u"Haiwell T16S0R";

// The address expected for station 1, the default of the test devices.
constexpr RegAddressValue At(char area, uint8_t kind, uint32_t element, uint8_t bit = NoBit, uint8_t station = 1)
{
    return Pack(Address(station, area, kind, element, bit));
}

inline std::string Describe(RegAddressValue value)
{
    if (value == InvalidAddress) return "InvalidAddress";
    const RegAddress a = Unpack(value);
    char text[96];
    std::snprintf(text, sizeof text, "station %u area 0x%02X kind 0x%02X bit 0x%02X element 0x%08" PRIX32, a.station, a.area,
                  a.kind, a.bit, a.offset);
    return text;
}

// Translates through slot 4 of a device bound with the given model name.
// Each descriptor is copied into a heap block of exactly its 24 bytes, so
// that a read past byte 23 trips AddressSanitizer.
class BoundDevice {
public:
    explicit BoundDevice(std::u16string_view model, int32_t defaultStation = 1) : device_(model, defaultStation)
    {
        bound_ = device_.Bind();
    }

    bool bound() const { return bound_ == 1; }
    TestDevice& device() { return device_; }

    RegAddressValue Parse(const RegDescriptor& descriptor)
    {
        const auto onHeap = std::make_unique<RegDescriptor>(descriptor);
        return device_.Parse(*onHeap);
    }

private:
    TestDevice device_;
    int32_t bound_ = 0;
};

struct Case {
    const char* name;
    RegDescriptor descriptor;
    RegAddressValue expected;
};

// Runs every case through the device and reports each mismatch by name.
inline void ExpectTranslations(BoundDevice& device, const std::vector<Case>& cases)
{
    ASSERT_TRUE(device.bound());
    for (const Case& c : cases) {
        const RegAddressValue got = device.Parse(c.descriptor);
        EXPECT_EQ(got, c.expected) << c.name << ": got " << Describe(got) << ", want " << Describe(c.expected);
    }
}

// A type name of exactly eight bytes, zero bytes included.
inline std::string_view Bytes8(const char (&bytes)[9]) { return std::string_view(bytes, 8); }

}  // namespace mbrtu::test

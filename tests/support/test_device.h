// A host device object for tests: filled with a pattern, fenced by guard
// bytes, bound through PLC_Init to a scripted port.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "mbrtu/records.h"
#include "mbrtu/abi.h"
#include "tests/support/scripted_port.h"

namespace mbrtu::test {

inline constexpr uint8_t HostPattern = 0xA5;

class TestDevice {
public:
    // Fills the object with the pattern, then the host's fields. Clears the event log.
    explicit TestDevice(std::u16string_view model = u"Modbus RTU", int32_t defaultStation = 1, int32_t retryLimit = 3);
    TestDevice(const TestDevice&) = delete;
    ~TestDevice();

    PlcDevice& device() { return fenced_.device; }
    ScriptedPort& port() { return port_; }
    const DriverOpTable& ops() { return fenced_.device.ops; }

    int32_t Bind();   // PLC_Init
    int32_t Close();  // slot 0

    // Slot 3 and slot 4.
    int32_t ReadWrite(RegAddress address, int32_t direction, std::span<uint16_t> elements);
    int32_t ReadWrite(RegAddressValue address, int32_t direction, uint16_t* elements, int32_t count);
    RegAddressValue Parse(const RegDescriptor& descriptor);

    void SetModelName(std::u16string_view model);
    // Takes the object as it is now as what the host put there.
    void HostWrote() { original_ = fenced_; }
    bool StationBit(uint8_t station) const;
    void SetStationBit(uint8_t station, bool on);

    // True when the guard bytes around the object are intact and every byte
    // of the object outside the driver's fields still holds what the host put there.
    bool OnlyDriverFieldsChanged() const;

private:
    struct Fenced {
        std::array<uint8_t, 64> before;
        PlcDevice device;
        std::array<uint8_t, 64> after;
    };
    Fenced fenced_;
    Fenced original_;
    ScriptedPort port_;
};

// A register address built field by field.
constexpr RegAddress Address(uint8_t station, char area, uint8_t kind, uint32_t offset, uint8_t bit = NoBit)
{
    return RegAddress{station, static_cast<uint8_t>(area), kind, bit, offset};
}

// A descriptor as the host fills it; unused bytes carry the host pattern.
RegDescriptor Descriptor(char area, std::string_view typeName, uint32_t offset, uint8_t station = 0, uint8_t bit = NoBit);

}  // namespace mbrtu::test

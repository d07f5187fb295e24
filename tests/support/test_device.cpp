/*
 * Builds a device record as a host would hand it over, and later tells which of its bytes the
 * driver changed. Two copies carry this: the live one, which the driver works on, and a snapshot
 * of what the host wrote. Host-side setters update both, so only foreign writes show up as
 * differences. Bind must come before the calls that go through the operation table, which holds
 * only the fill pattern until then.
 */
#include "tests/support/test_device.h"

#include <cstddef>
#include <cstring>

namespace mbrtu::test {

TestDevice::TestDevice(std::u16string_view model, int32_t defaultStation, int32_t retryLimit)
{
    TheLog().clear();
    ThePlatform() = PlatformScript{};
    // Covers the guards and any padding too, so it must come before the fields are set.
    std::memset(&fenced_, HostPattern, sizeof fenced_);
    PlcDevice& d = fenced_.device;
    SetModelName(model);
    d.defaultStation = defaultStation;
    d.port = port_.port();
    d.retryLimit = retryLimit;
    d.opTableSize = sizeof(DriverTableImage);
    // Without this the pattern would read as open, and the destructor would call close through a
    // pointer made of pattern bytes.
    d.isOpen = 0;
    d.privateBlock = nullptr;
    std::memset(d.StationFaultBits, 0, sizeof d.StationFaultBits);
    // Taken last, so that it includes every host field set above.
    original_ = fenced_;
}

TestDevice::~TestDevice()
{
    if (fenced_.device.isOpen) (void)Close();
}

void TestDevice::SetModelName(std::u16string_view model)
{
    PlcDevice& d = fenced_.device;
    std::memset(d.modelName, 0, sizeof d.modelName);
    const std::size_t n = model.size() < ModelNameUnits ? model.size() : ModelNameUnits;
    std::memcpy(d.modelName, model.data(), n * sizeof(char16_t));
    // Copies this field alone; taking a whole new snapshot would hide changes the driver has
    // already made elsewhere.
    std::memcpy(original_.device.modelName, d.modelName, sizeof d.modelName);
}

int32_t TestDevice::Bind() { return PLC_Init(&fenced_.device, 0xDEADBEEF); }

int32_t TestDevice::Close() { return fenced_.device.ops.close(&fenced_.device, 0xDEADBEEF); }

int32_t TestDevice::ReadWrite(RegAddress address, int32_t direction, std::span<uint16_t> elements)
{
    return ReadWrite(Pack(address), direction, elements.data(), static_cast<int32_t>(elements.size()));
}

int32_t TestDevice::ReadWrite(RegAddressValue address, int32_t direction, uint16_t* elements, int32_t count)
{
    return fenced_.device.ops.readWrite(&fenced_.device, address, direction, elements, count, 0xDEADBEEF);
}

RegAddressValue TestDevice::Parse(const RegDescriptor& descriptor)
{
    return fenced_.device.ops.parseAddress(&fenced_.device, &descriptor);
}

bool TestDevice::StationBit(uint8_t station) const
{
    // Eight stations to a byte, lowest bit first: station 10 is bit 2 of byte 1.
    return (fenced_.device.StationFaultBits[station / 8] >> (station % 8)) & 1u;
}

void TestDevice::SetStationBit(uint8_t station, bool on)
{
    uint8_t& byte = fenced_.device.StationFaultBits[station / 8];
    const uint8_t mask = static_cast<uint8_t>(1u << (station % 8));
    byte = on ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
    original_.device.StationFaultBits[station / 8] = byte;
}

bool TestDevice::OnlyDriverFieldsChanged() const
{
    struct Range {
        std::size_t begin, end;
    };
    // The ranges count from the start of the fenced block, so each field's offset is shifted past
    // the front guard.
    constexpr std::size_t base = offsetof(Fenced, device);
    const Range driverFields[] = {
        {base + offsetof(PlcDevice, ops), base + offsetof(PlcDevice, ops) + sizeof(DriverOpTable)},
        {base + offsetof(PlcDevice, isOpen), base + offsetof(PlcDevice, isOpen) + 4},
        {base + offsetof(PlcDevice, initDone), base + offsetof(PlcDevice, initDone) + 4},
        {base + offsetof(PlcDevice, privateBlock), base + offsetof(PlcDevice, privateBlock) + sizeof(void*)},
        {base + offsetof(PlcDevice, StationFaultBits), base + offsetof(PlcDevice, StationFaultBits) + StationFaultBytes},
    };
    const auto* now = reinterpret_cast<const uint8_t*>(&fenced_);
    const auto* was = reinterpret_cast<const uint8_t*>(&original_);
    // Goes through raw bytes rather than fields, so a stray write into a guard or into padding is
    // found too.
    for (std::size_t i = 0; i < sizeof(Fenced); ++i) {
        bool driverOwned = false;
        // Ranges are half-open: the byte at `end` already belongs to the host.
        for (const Range& r : driverFields) driverOwned = driverOwned || (i >= r.begin && i < r.end);
        if (!driverOwned && now[i] != was[i]) return false;
    }
    return true;
}

RegDescriptor Descriptor(char area, std::string_view typeName, uint32_t offset, uint8_t station, uint8_t bit)
{
    RegDescriptor d;
    // Fields not set below keep the pattern, so a parser that reads them meets 0xA5 instead of a
    // convenient zero.
    std::memset(&d, HostPattern, sizeof d);
    d.area = static_cast<uint8_t>(area);
    d.station = station;
    d.bit = bit;
    d.offset = offset;
    std::memset(d.typeName, 0, sizeof d.typeName);
    // Names over 8 characters are cut; shorter ones keep the zeros written just before.
    std::memcpy(d.typeName, typeName.data(), typeName.size() < 8 ? typeName.size() : 8);
    return d;
}

}  // namespace mbrtu::test

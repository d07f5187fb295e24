#include "access/dispatcher.h"

#include "access/areas.h"
#include "access/chunk_limits.h"
#include "access/doubled.h"
#include "access/entries.h"
#include "access/packing.h"
#include "access/plain.h"
#include "mbrtu/records.h"

namespace mbrtu {
namespace {

constexpr int32_t Stations = StationFaultBytes * 8;

bool StationsFit(uint8_t first, std::size_t count) { return count <= static_cast<std::size_t>(Stations - first); }

// The cut is decided here once, for both directions, from the numbering.
AccessResult RunChunks(const RegisterNumbering& numbering, PlcDevice& device, RegAddress address, int32_t direction,
                       std::span<uint16_t> elements)
{
    const auto count = static_cast<int32_t>(elements.size());
    for (int32_t done = 0; done < count;) {
        const int32_t chunk = MaxChunk(numbering, address, count - done, direction);
        const auto slice = elements.subspan(static_cast<std::size_t>(done), static_cast<std::size_t>(chunk));
        const AccessResult r = direction == DirectionRead ? ReadChunk(device, numbering, address, slice)
                                                          : WriteChunk(device, numbering, address, slice);
        if (r != AccessResult::Ok) return r;
        done += chunk;
        address.offset += static_cast<uint32_t>(chunk);
    }
    return AccessResult::Ok;
}

AccessResult Serve(const RegisterNumbering& numbering, PlcDevice& device, const RegAddress& address, int32_t direction,
                   std::span<uint16_t> elements)
{
    if (direction != DirectionRead && direction != DirectionWrite) return AccessResult::NotServed;
    if (address.kind == KindStationStatus) {
        return direction == DirectionRead ? ReadStationFaults(device.StationFaultBits, address.station, elements)
                                          : WriteStationFaults(device.StationFaultBits, address.station, elements);
    }
    return RunChunks(numbering, device, address, direction, elements);
}

}  // namespace

AccessResult ReadStationFaults(std::span<const uint8_t, StationFaultBytes> record, uint8_t first, std::span<uint16_t> flags)
{
    if (!StationsFit(first, flags.size())) return AccessResult::NotServed;
    BytesToFlags(record.subspan(first / 8), flags, first % 8);
    return AccessResult::Ok;
}

AccessResult WriteStationFaults(std::span<uint8_t, StationFaultBytes> record, uint8_t first, std::span<const uint16_t> flags)
{
    if (!StationsFit(first, flags.size())) return AccessResult::NotServed;
    FlagsToBytes(flags, record.subspan(first / 8), first % 8);
    return AccessResult::Ok;
}

int32_t ServeAccess(const RegisterNumbering& numbering, PlcDevice* device, RegAddressValue value, int32_t direction,
                    uint16_t* elements, int32_t count)
{
    if (device == nullptr || device->isOpen == 0 || elements == nullptr) return 0;
    if (value == InvalidAddress) return 0;
    const RegAddress address = Unpack(value);
    if (numbering.wholeValues && address.area == AreaD) {
        count = count / ValueElements * ValueElements;  // an odd last element is left alone
        if (count <= 0) return 0;
    }
    if (count <= 0) return 1;

    PlcPort* const port = device->port;
    // The port asks for PortPrepare before the batch opens and again before
    // every attempt inside it (ModbusTransact's call): both are needed.
    (void)port->PortPrepare(port, 0);
    (void)port->PortBracket(port, 1);
    const AccessResult r = Serve(numbering, *device, address, direction, std::span(elements, static_cast<std::size_t>(count)));
    (void)port->PortBracket(port, 0);
    return AtBoundary(r);
}

}  // namespace mbrtu

extern "C" int32_t MBRTU_CALL PLC_ReadWrite(PlcDevice* device, RegAddressValue address, int32_t direction, uint16_t* elements,
                                            int32_t count, uint32_t /*ignored*/)
{
    return mbrtu::ServeAccess(mbrtu::PlainNumbering, device, address, direction, elements, count);
}

extern "C" int32_t MBRTU_CALL PLC_ReadWriteDoubled(PlcDevice* device, RegAddressValue address, int32_t direction,
                                                   uint16_t* elements, int32_t count, uint32_t /*ignored*/)
{
    // Area "D" is plain registers here: odd counts are served whole.
    return mbrtu::ServeAccess(mbrtu::DoubledNumbering, device, address, direction, elements, count);
}

#include "access/doubled.h"

#include "access/areas.h"
#include "access/chunk_limits.h"
#include "access/dispatcher.h"
#include "access/entries.h"
#include "access/requests.h"

namespace mbrtu {
namespace {

constexpr int64_t DoubledBase = 128;

// Plain words at R, computed without wrapping: offsets 0-63 give a negative
// R and offsets from 32832 on a number past 65535, both refused by the requests.
RequestTarget DoubledRegisters(const RegAddress& address)
{
    return Retarget(address, AreaW, 2 * int64_t{address.offset} - DoubledBase);
}

}  // namespace

AccessResult ReadRegistersDoubled(PlcDevice& device, const RegAddress& address, std::span<uint16_t> elements)
{
    return ReadRegisters(device, DoubledRegisters(address), elements);
}

AccessResult WriteSingleRegisterDoubled(PlcDevice& device, const RegAddress& address, uint16_t value)
{
    return WriteSingleRegister(device, DoubledRegisters(address), value);
}

AccessResult WriteMultipleRegistersDoubled(PlcDevice& device, const RegAddress& address,
                                           std::span<const uint16_t> elements)
{
    return WriteMultipleRegisters(device, DoubledRegisters(address), elements);
}

AccessResult ReadWordAreaDoubled(PlcDevice& device, const RegAddress& address, std::span<uint16_t> elements)
{
    switch (address.kind) {
    case KindInputRegister:
    case KindHoldingRegister:
        return ReadRegistersDoubled(device, address, elements);
    case KindCoil:
    case KindDiscreteInput:
        return ReadBitsAsWords(device, address, address.offset, elements);
    default:
        return AccessResult::NotServed;
    }
}

AccessResult WriteWordAreaDoubled(PlcDevice& device, const RegAddress& address, std::span<const uint16_t> elements)
{
    switch (address.kind) {
    case KindCoil:
        return WriteCoilsAsWords(device, address, address.offset, elements);
    case KindHoldingRegister:
        if (address.bit != NoBit) return WriteBitNumbers(device, DoubledRegisters(address), address.bit, elements);
        return elements.size() == 1 ? WriteSingleRegisterDoubled(device, address, elements[0])
                                    : WriteMultipleRegistersDoubled(device, address, elements);
    default:
        return AccessResult::NotServed;
    }
}

AccessResult ReadChunkDoubled(PlcDevice& device, const RegAddress& address, std::span<uint16_t> elements)
{
    return address.area == AreaX ? ReadBitArea(device, address, elements)
                                 : ReadWordAreaDoubled(device, address, elements);
}

AccessResult WriteChunkDoubled(PlcDevice& device, const RegAddress& address, std::span<const uint16_t> elements)
{
    return address.area == AreaX ? WriteBitArea(device, address, elements)
                                 : WriteWordAreaDoubled(device, address, elements);
}

}  // namespace mbrtu

extern "C" int32_t MBRTU_CALL PLC_ReadWriteDoubled(PlcDevice* device, RegAddressValue address, int32_t direction,
                                                   uint16_t* elements, int32_t count, uint32_t /*ignored*/)
{
    // Area "D" is plain registers here: odd counts are served whole.
    static constexpr mbrtu::AccessEntry doubled{mbrtu::ReadChunkDoubled, mbrtu::WriteChunkDoubled,
                                                mbrtu::MaxChunk, false};
    return mbrtu::ServeAccess(doubled, device, address, direction, elements, count);
}

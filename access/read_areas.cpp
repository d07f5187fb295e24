// Reads of one chunk: bits, words and 32-bit values by area and kind.
#include <array>

#include "access/areas.h"
#include "access/chunk_limits.h"
#include "access/packing.h"
#include "access/requests.h"

namespace mbrtu {

AccessResult ReadChunk(PlcDevice& device, const RegAddress& address, std::span<uint16_t> elements)
{
    return address.area == AreaX ? ReadBitArea(device, address, elements) : ReadWordArea(device, address, elements);
}

AccessResult ReadBitArea(PlcDevice& device, const RegAddress& address, std::span<uint16_t> flags)
{
    switch (address.kind) {
    case KindCoil:
    case KindDiscreteInput:
        return ReadBits(device, TargetAt(address), flags);
    case KindInputRegister:
    case KindHoldingRegister: {
        const auto startBit = static_cast<int32_t>(address.offset % BitsPerRegister);
        const int32_t registers = RegistersForBits(startBit, static_cast<int32_t>(flags.size()));
        if (registers > MaxReadRegisters) return AccessResult::NotServed;
        std::array<uint16_t, MaxReadRegisters> words{};
        const auto run = std::span(words).first(static_cast<std::size_t>(registers));
        const AccessResult r =
            ReadRegisters(device, Retarget(address, AreaW, address.offset / BitsPerRegister), run);
        if (r != AccessResult::Ok) return r;
        WordsToFlags(run, flags, startBit);
        return AccessResult::Ok;
    }
    default:
        return AccessResult::NotServed;
    }
}

AccessResult ReadBitsAsWords(PlcDevice& device, const RegAddress& address, int64_t group,
                             std::span<uint16_t> elements)
{
    if (elements.size() > static_cast<std::size_t>(MaxReadWords)) return AccessResult::NotServed;
    std::array<uint16_t, MaxReadBits> flags{};
    const auto run = std::span(flags).first(elements.size() * BitsPerRegister);
    const AccessResult r = ReadBits(device, Retarget(address, AreaX, group * BitsPerRegister), run);
    if (r != AccessResult::Ok) return r;
    FlagsToWords(run, elements, 0);
    return AccessResult::Ok;
}

AccessResult ReadWordArea(PlcDevice& device, const RegAddress& address, std::span<uint16_t> elements)
{
    switch (address.kind) {
    case KindInputRegister:
    case KindHoldingRegister:
        return ReadRegisters(device, TargetAt(address), elements);
    case KindCoil:
    case KindDiscreteInput:
        // Area "D" too: its elements are then plain words of sixteen bits.
        return ReadBitsAsWords(device, address, address.offset, elements);
    default:
        return AccessResult::NotServed;
    }
}

}  // namespace mbrtu

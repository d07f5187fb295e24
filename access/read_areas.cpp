// Reads of one chunk: bits, words and 32-bit values by area and kind.
#include <array>

#include "access/areas.h"
#include "access/chunk_limits.h"
#include "access/packing.h"
#include "access/requests.h"
#include "access/zero_filled.h"

namespace mbrtu {
namespace {

// Area "X": coils and inputs, or bits inside input and holding registers
// counted across the register space (bit n is bit n % 16 of register n / 16).
AccessResult ReadBitArea(PlcDevice& device, const RegAddress& address, std::span<uint16_t> flags)
{
    switch (address.kind) {
    case KindCoil:
    case KindDiscreteInput: return ReadBits(device, TargetAt(address), flags);
    case KindInputRegister:
    case KindHoldingRegister: {
        const auto startBit = static_cast<int32_t>(address.offset % BitsPerRegister);
        const int32_t registers = RegistersForBits(startBit, static_cast<int32_t>(flags.size()));
        if (registers > MaxReadRegisters) return AccessResult::Refused;
        std::array<uint16_t, MaxReadRegisters> words;
        const auto run = ZeroFilledFirst(words, static_cast<std::size_t>(registers));
        const AccessResult r = ReadRegisters(device, Retarget(address, AreaW, address.offset / BitsPerRegister), run);
        if (r != AccessResult::Ok) return r;
        WordsToFlags(run, flags, startBit);
        return AccessResult::Ok;
    }
    default: return AccessResult::NotServed;
    }
}

// Coils or inputs sixteen to an element from coil 16 x offset, least
// significant bit first; area "D" too, its elements then plain words.
AccessResult ReadBitsAsWords(PlcDevice& device, const RegAddress& address, std::span<uint16_t> elements)
{
    if (elements.size() > static_cast<std::size_t>(MaxReadWords)) return AccessResult::Refused;
    std::array<uint16_t, MaxReadBits> flags;
    const auto run = ZeroFilledFirst(flags, elements.size() * BitsPerRegister);
    const AccessResult r = ReadBits(device, Retarget(address, AreaX, int64_t{address.offset} * BitsPerRegister), run);
    if (r != AccessResult::Ok) return r;
    FlagsToWords(run, elements, 0);
    return AccessResult::Ok;
}

// Word areas: registers where the numbering puts them, or coils and inputs
// sixteen to an element.
AccessResult ReadWordArea(PlcDevice& device, const RegisterNumbering& numbering, const RegAddress& address,
                          std::span<uint16_t> elements)
{
    switch (address.kind) {
    case KindInputRegister:
    case KindHoldingRegister: return ReadRegisters(device, numbering.firstRegister(address), elements);
    case KindCoil:
    case KindDiscreteInput: return ReadBitsAsWords(device, address, elements);
    default: return AccessResult::NotServed;
    }
}

}  // namespace

AccessResult ReadChunk(PlcDevice& device, const RegisterNumbering& numbering, const RegAddress& address,
                       std::span<uint16_t> elements)
{
    return address.area == AreaX ? ReadBitArea(device, address, elements) : ReadWordArea(device, numbering, address, elements);
}

}  // namespace mbrtu

// Writes of one chunk by area and kind, with the composite writes that merge
// bits into the registers and coils around them.
#include <array>

#include "access/areas.h"
#include "access/chunk_limits.h"
#include "access/packing.h"
#include "access/requests.h"
#include "access/wire_address.h"

namespace mbrtu {
namespace {

// Holding-register bits in area "X": the partly covered registers at both
// ends are read first so that their other bits are written back unchanged.
AccessResult WriteRegisterBits(PlcDevice& device, const RegAddress& address, std::span<const uint16_t> flags)
{
    const auto count = static_cast<int32_t>(flags.size());
    const auto startBit = static_cast<int32_t>(address.offset % BitsPerRegister);
    const int32_t registers = RegistersForBits(startBit, count);
    if (registers > MaxWriteRegisters) return AccessResult::NotServed;
    // Checked before the edge reads: nothing goes out for a run that cannot be written.
    const int64_t firstRegister = address.offset / BitsPerRegister;
    if (!WireStart(firstRegister, registers)) return AccessResult::OutOfRange;

    std::array<uint16_t, MaxWriteRegisters> words{};
    std::array<uint16_t, BitsPerRegister> edge{};
    if (startBit != 0) {
        RegAddress leading = address;
        leading.offset -= static_cast<uint32_t>(startBit);
        const auto bits = std::span(edge).first(static_cast<std::size_t>(startBit));
        const AccessResult r = ReadBitArea(device, leading, bits);
        if (r != AccessResult::Ok) return r;
        FlagsToWords(bits, words, 0);
    }
    FlagsToWords(flags, words, startBit);
    const int32_t endBit = (startBit + count) % BitsPerRegister;
    if (endBit != 0) {
        // The run lies inside the 16-bit space (checked above), so the offset cannot wrap.
        RegAddress trailing = address;
        trailing.offset += static_cast<uint32_t>(count);
        const auto bits = std::span(edge).first(static_cast<std::size_t>(BitsPerRegister - endBit));
        const AccessResult r = ReadBitArea(device, trailing, bits);
        if (r != AccessResult::Ok) return r;
        FlagsToWords(bits, std::span(words).subspan(static_cast<std::size_t>(registers - 1)), endBit);
    }

    // The merged registers are whole words, whatever bit byte the address carries.
    RegAddress merged = address;
    merged.area = AreaW;
    merged.bit = NoBit;
    merged.offset = static_cast<uint32_t>(firstRegister);
    return WriteWordArea(device, merged, std::span(words).first(static_cast<std::size_t>(registers)));
}

AccessResult WriteRegisters(PlcDevice& device, const RequestTarget& target, std::span<const uint16_t> elements)
{
    return elements.size() == 1 ? WriteSingleRegister(device, target, elements[0])
                                : WriteMultipleRegisters(device, target, elements);
}

}  // namespace

AccessResult WriteChunk(PlcDevice& device, const RegAddress& address, std::span<const uint16_t> elements)
{
    return address.area == AreaX ? WriteBitArea(device, address, elements)
                                 : WriteWordArea(device, address, elements);
}

AccessResult WriteBitArea(PlcDevice& device, const RegAddress& address, std::span<const uint16_t> flags)
{
    switch (address.kind) {
    case KindCoil:
        return flags.size() == 1 ? WriteSingleCoil(device, TargetAt(address), flags[0])
                                 : WriteMultipleCoils(device, TargetAt(address), flags);
    case KindHoldingRegister:
        return WriteRegisterBits(device, address, flags);
    default:
        return AccessResult::NotServed;
    }
}

AccessResult WriteCoilsAsWords(PlcDevice& device, const RegAddress& address, int64_t group,
                               std::span<const uint16_t> elements)
{
    if (elements.size() > static_cast<std::size_t>(MaxWriteWords)) return AccessResult::NotServed;
    std::array<uint16_t, MaxWriteCoils> flags{};
    const auto run = std::span(flags).first(elements.size() * BitsPerRegister);
    WordsToFlags(elements, run, 0);
    return WriteMultipleCoils(device, Retarget(address, AreaX, group * BitsPerRegister), run);
}

AccessResult WriteBitNumbers(PlcDevice& device, const RequestTarget& registers, uint8_t bit,
                             std::span<const uint16_t> elements)
{
    const auto count = static_cast<int32_t>(elements.size());
    if (bit > HighestBitNumber || count < 1 || count > MaxBitNumberRun) return AccessResult::NotServed;
    const int32_t words = RegistersForBits(bit, count);
    if (!WireStart(registers.first, words)) return AccessResult::OutOfRange;

    std::array<uint16_t, MaxBitNumberRegisters> run{};
    const auto held = std::span(run).first(static_cast<std::size_t>(words));
    const AccessResult r = ReadRegisters(device, registers, held);
    if (r != AccessResult::Ok) return r;
    // One bit per element: any non-zero element sets its bit, 0 clears it.
    FlagsToWords(elements, held, bit);
    return WriteRegisters(device, registers, held);
}

AccessResult WriteWordArea(PlcDevice& device, const RegAddress& address, std::span<const uint16_t> elements)
{
    switch (address.kind) {
    case KindCoil:
        return WriteCoilsAsWords(device, address, address.offset, elements);
    case KindHoldingRegister:
        if (address.bit == NoBit) return WriteRegisters(device, TargetAt(address), elements);
        // 32-bit values have no settled bit numbering: refused rather than guessed.
        if (address.area == AreaD) return AccessResult::NotServed;
        return WriteBitNumbers(device, TargetAt(address), address.bit, elements);
    default:
        return AccessResult::NotServed;
    }
}

}  // namespace mbrtu

// Writes of one chunk by area and kind, with the composite writes that merge
// bits into the registers and coils around them.
#include <array>

#include "access/areas.h"
#include "access/chunk_limits.h"
#include "access/packing.h"
#include "access/requests.h"
#include "access/wire_address.h"
#include "access/zero_filled.h"
#include "modbus/protocol.h"

namespace mbrtu {
namespace {

// Holding-register bits in area "X": the partly covered registers at both
// ends are read first so that their other bits are written back unchanged;
// a run inside one register with neither edge on its boundary reads it once.
AccessResult WriteRegisterBits(PlcDevice& device, const RegAddress& address, std::span<const uint16_t> flags)
{
    const auto count = static_cast<int32_t>(flags.size());
    const auto startBit = static_cast<int32_t>(address.offset % BitsPerRegister);
    const int32_t registers = RegistersForBits(startBit, count);
    if (registers > MaxWriteRegisters) return AccessResult::Refused;
    // Checked before the edge reads: nothing goes out for a run that cannot be written.
    const RequestTarget merged = Retarget(address, AreaW, address.offset / BitsPerRegister);
    if (!WireStart(merged.first, registers)) return AccessResult::OutOfRange;
    // The edges must be read, and no station answers a broadcast.
    if (address.station == BroadcastStation) return AccessResult::Refused;

    std::array<uint16_t, MaxWriteRegisters> words;
    const auto run = ZeroFilledFirst(words, static_cast<std::size_t>(registers));
    const bool leading = startBit != 0;
    const bool trailing = (startBit + count) % BitsPerRegister != 0;
    if (leading) {
        const AccessResult r = ReadRegisters(device, merged, run.first(1));
        if (r != AccessResult::Ok) return r;
    }
    if (trailing && !(leading && registers == 1)) {
        RequestTarget last = merged;
        last.first += registers - 1;
        const AccessResult r = ReadRegisters(device, last, run.last(1));
        if (r != AccessResult::Ok) return r;
    }
    // Only the run's own bits change; the edge bits keep the values read.
    FlagsToWords(flags, run, startBit);
    return WriteRegisters(device, merged, run);
}

// Area "X": coils, or bits inside holding registers.
AccessResult WriteBitArea(PlcDevice& device, const RegAddress& address, std::span<const uint16_t> flags)
{
    switch (address.kind) {
    case KindCoil:
        return flags.size() == 1 ? WriteSingleCoil(device, TargetAt(address), flags[0])
                                 : WriteMultipleCoils(device, TargetAt(address), flags);
    case KindHoldingRegister: return WriteRegisterBits(device, address, flags);
    default: return AccessResult::NotServed;
    }
}

// Coils sixteen to an element from coil 16 x offset, always function 15.
AccessResult WriteCoilsAsWords(PlcDevice& device, const RegAddress& address, std::span<const uint16_t> elements)
{
    if (elements.size() > static_cast<std::size_t>(MaxWriteWords)) return AccessResult::Refused;
    std::array<uint16_t, MaxWriteCoils> flags;
    const auto run = ZeroFilledFirst(flags, elements.size() * BitsPerRegister);
    WordsToFlags(elements, run, 0);
    return WriteMultipleCoils(device, Retarget(address, AreaX, int64_t{address.offset} * BitsPerRegister), run);
}

// Single bits from bit `bit` of the plain-word holding register at
// registers.first, counted across the registers that follow: the registers
// are read once, the bits merged (any non-zero element sets its bit) and the
// registers written back whole.
AccessResult WriteBitNumbers(PlcDevice& device, const RequestTarget& registers, uint8_t bit, std::span<const uint16_t> elements)
{
    const auto count = static_cast<int32_t>(elements.size());
    if (bit > HighestBitNumber || count < 1 || count > MaxBitNumberRun) return AccessResult::Refused;
    const int32_t words = RegistersForBits(bit, count);
    if (!WireStart(registers.first, words)) return AccessResult::OutOfRange;
    // The registers must be read first, and no station answers a broadcast.
    if (registers.station == BroadcastStation) return AccessResult::Refused;

    std::array<uint16_t, MaxBitNumberRegisters> run;
    const auto held = ZeroFilledFirst(run, static_cast<std::size_t>(words));
    const AccessResult r = ReadRegisters(device, registers, held);
    if (r != AccessResult::Ok) return r;
    FlagsToWords(elements, held, bit);
    return WriteRegisters(device, registers, held);
}

// Word areas: registers where the numbering puts them, bits inside them, or
// coils sixteen to an element.
AccessResult WriteWordArea(PlcDevice& device, const RegisterNumbering& numbering, const RegAddress& address,
                           std::span<const uint16_t> elements)
{
    switch (address.kind) {
    case KindCoil: return WriteCoilsAsWords(device, address, elements);
    case KindHoldingRegister: {
        const RequestTarget registers = numbering.firstRegister(address);
        if (address.bit == NoBit) return WriteRegisters(device, registers, elements);
        // 32-bit values have no settled bit numbering: refused rather than guessed.
        if (registers.area == AreaD) return AccessResult::Refused;
        return WriteBitNumbers(device, registers, address.bit, elements);
    }
    default: return AccessResult::NotServed;
    }
}

}  // namespace

AccessResult WriteChunk(PlcDevice& device, const RegisterNumbering& numbering, const RegAddress& address,
                        std::span<const uint16_t> elements)
{
    return address.area == AreaX ? WriteBitArea(device, address, elements)
                                 : WriteWordArea(device, numbering, address, elements);
}

}  // namespace mbrtu

// How much one Modbus request carries, by area, kind and direction.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mbrtu/abi.h"
#include "modbus/protocol.h"

namespace mbrtu {

struct RegisterNumbering;

inline constexpr int32_t BitsPerRegister = 16;
inline constexpr int32_t HighestBitNumber = BitsPerRegister - 1;

// Area "D": one 32-bit value, two elements, per request.
inline constexpr int32_t ValueElements = 2;

// Word areas carry coils and inputs sixteen to an element.
inline constexpr int32_t MaxReadWords = MaxReadRegisters;
inline constexpr int32_t MaxWriteWords = MaxWriteRegisters;
static_assert(MaxReadWords * BitsPerRegister == MaxReadBits);
static_assert(MaxWriteWords * BitsPerRegister == MaxWriteCoils);

// The registers that hold `count` bits from bit `startBit` of the first one.
constexpr int32_t RegistersForBits(int32_t startBit, int32_t count)
{
    return (startBit + count + BitsPerRegister - 1) / BitsPerRegister;
}

// The most bits from bit `startBit` (0-15) that `registers` registers hold.
constexpr int32_t BitsInRegisters(int32_t startBit, int32_t registers) { return registers * BitsPerRegister - startBit; }

static_assert(RegistersForBits(0, BitsInRegisters(0, MaxReadRegisters)) == MaxReadRegisters);
static_assert(RegistersForBits(15, BitsInRegisters(15, MaxWriteRegisters)) == MaxWriteRegisters);
static_assert(RegistersForBits(15, BitsInRegisters(15, MaxWriteRegisters) + 1) == MaxWriteRegisters + 1);

// A bit-number write (holding-register bits from bit b of a word-area
// register) is one read-modify-write of the registers that hold its bits; it
// is never split, since a later chunk would advance by registers, not bits.
inline constexpr int32_t MaxBitNumberRun = 125;
inline constexpr int32_t MaxBitNumberRegisters = RegistersForBits(HighestBitNumber, MaxBitNumberRun);
static_assert(MaxBitNumberRegisters <= MaxWriteRegisters);

constexpr std::size_t BytesForBits(int32_t count) { return static_cast<std::size_t>((count + 7) / 8); }

// True for a write of single bits inside word-area holding registers.
constexpr bool IsBitNumberWrite(const RegAddress& address, int32_t direction)
{
    return direction == DirectionWrite && address.area != AreaX && address.kind == KindHoldingRegister && address.bit != NoBit;
}

// The elements of the next chunk: `remaining` or the limit for this address,
// direction and register numbering. Bits inside registers in area "X" are
// cut so that the registers they span stay within one request.
int32_t MaxChunk(const RegisterNumbering& numbering, const RegAddress& address, int32_t remaining, int32_t direction);

}  // namespace mbrtu

// The exchanges every benchmark times, the same work for the driver and for
// libmodbus: what the host asks of slot 3, and what a libmodbus master calls
// to do the same.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "bench/memory_line.h"
#include "mbrtu/abi.h"

namespace mbrtu::bench {

enum class LibmodbusCall {
    ReadRegisters,   // modbus_read_registers
    WriteRegisters,  // modbus_write_registers
    ReadBits,        // modbus_read_bits
    ReadInt32,       // modbus_read_registers of two, joined high register first
    SetRegisterBit,  // modbus_read_registers of one, then modbus_write_register
};

struct Case {
    std::string_view name;
    RegAddress address;
    int32_t direction;
    int32_t count;  // host elements
    int exchanges;  // Modbus exchanges of one call
    LibmodbusCall libmodbus;
    uint16_t start;  // the Modbus address libmodbus is given
    int quantity;    // registers or coils for libmodbus
};

inline constexpr uint8_t BitInRegister = 3;

inline constexpr std::array<Case, 6> Cases{{
    {"read 125 registers", Address('W', KindHoldingRegister, 0), DirectionRead, 125, 1, LibmodbusCall::ReadRegisters, 0, 125},
    {"write 123 registers", Address('W', KindHoldingRegister, 200), DirectionWrite, 123, 1, LibmodbusCall::WriteRegisters, 200,
     123},
    {"read 2000 coils", Address('X', KindCoil, 0), DirectionRead, 2000, 1, LibmodbusCall::ReadBits, 0, 2000},
    {"read 1 register", Address('W', KindHoldingRegister, 10), DirectionRead, 1, 1, LibmodbusCall::ReadRegisters, 10, 1},
    {"read 32-bit value", Address('D', KindHoldingRegister, 20), DirectionRead, 2, 1, LibmodbusCall::ReadInt32, 20, 2},
    {"write bit in register", Address('W', KindHoldingRegister, 30, BitInRegister), DirectionWrite, 1, 2,
     LibmodbusCall::SetRegisterBit, 30, 1},
}};

// Values the write cases send.
inline uint16_t WriteValue(int k) { return static_cast<uint16_t>(0xA000 + 3 * k); }

}  // namespace mbrtu::bench

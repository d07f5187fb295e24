// The Modbus requests, one exchange each through ModbusTransact. Each checks
// its quantity against the Modbus limit and its elements against the 16-bit
// space before anything is sent, and converts data only after a good reply.
// Reads from the broadcast station are refused: no station would answer.
#pragma once

#include <cstdint>
#include <span>

#include "access/access_result.h"
#include "access/request_target.h"
#include "mbrtu/abi.h"

namespace mbrtu {

// Function 1 (function 2 for kind "1"): flags.size() bits, 1 to 2000.
[[nodiscard]] AccessResult ReadBits(PlcDevice& device, const RequestTarget& target, std::span<uint16_t> flags);

// Function 3 (function 4 for kind "3"): elements.size() registers, 1 to 125.
// In area "D" each register pair becomes one 32-bit value in host layout.
[[nodiscard]] AccessResult ReadRegisters(PlcDevice& device, const RequestTarget& target, std::span<uint16_t> elements);

// 0xFF00 (ON) for a non-zero element, 0x0000 for 0.
constexpr uint16_t CoilValue(uint16_t element) { return element != 0 ? 0xFF00 : 0x0000; }

// Function 5 with CoilValue(element).
[[nodiscard]] AccessResult WriteSingleCoil(PlcDevice& device, const RequestTarget& target, uint16_t element);
// Function 6.
[[nodiscard]] AccessResult WriteSingleRegister(PlcDevice& device, const RequestTarget& target, uint16_t value);
// Function 15: flags.size() coils, 1 to 1968; any non-zero flag is ON.
[[nodiscard]] AccessResult WriteMultipleCoils(PlcDevice& device, const RequestTarget& target, std::span<const uint16_t> flags);
// Function 16: elements.size() registers, 1 to 123; in area "D" from 32-bit
// values in host layout, high register first.
[[nodiscard]] AccessResult WriteMultipleRegisters(PlcDevice& device, const RequestTarget& target,
                                                  std::span<const uint16_t> elements);

// Function 6 for one register, function 16 for up to 123; a longer run of
// plain registers (up to 246) goes out as two function-16 requests at
// consecutive registers, 123 and then the rest. The whole run is checked
// against the 16-bit space before the first request.
[[nodiscard]] AccessResult WriteRegisters(PlcDevice& device, const RequestTarget& target, std::span<const uint16_t> elements);

}  // namespace mbrtu

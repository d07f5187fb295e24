// The slave on the other end of the fuzzed line: four tables of 65536
// elements, the checks that every request the driver sends must pass, and
// the answers a sound slave gives.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace mbrtu::fuzz {

inline constexpr std::size_t TableElements = 65536;

enum class Table { Coils, DiscreteInputs, HoldingRegisters, InputRegisters, None };

struct Tables {
    std::array<uint8_t, TableElements> coils;           // 0 or 1
    std::array<uint8_t, TableElements> discreteInputs;  // 0 or 1
    std::array<uint16_t, TableElements> holdingRegisters;
    std::array<uint16_t, TableElements> inputRegisters;
};

// What every run starts from: a pattern derived from the element number.
const Tables& Pristine();

// The slave's tables during a run; Reset() brings back the pristine ones.
Tables& Live();
void ResetLive();

// Functions 1-6, 15 and 16 as the slave reads them.
struct Request {
    uint8_t station = 0;
    uint8_t function = 0;
    uint16_t start = 0;
    uint16_t quantity = 0;  // 1 for functions 5 and 6
    uint16_t value = 0;     // functions 5 and 6
    std::span<const uint8_t> data;  // functions 15 and 16: the data bytes
    Table table = Table::None;
};

Table TableOf(uint8_t function);

// Parses a frame the driver sent, CRC included. A frame a standard slave
// could not take (unknown function, quantity over the Modbus limits, a run
// past element 65535, wrong length, bad CRC, over 256 bytes) is a violation.
Request CheckRequest(std::span<const uint8_t> frame);

// A sound slave's reply, without CRC.
struct Answer {
    std::array<uint8_t, 256> bytes{};
    std::size_t length = 0;
    std::span<const uint8_t> view() const { return {bytes.data(), length}; }
};

// The reply to `r`; with `apply` a write changes `tables`.
Answer Respond(const Request& r, Tables& tables, bool apply);

}  // namespace mbrtu::fuzz

// The slave on the other end of the fuzzed line: the tests' in-memory slave
// tables, the checks that every request the driver sends must pass, and the
// answers a sound slave gives.
#pragma once

#include <cstdint>
#include <span>

#include "tests/support/model_slave.h"

namespace mbrtu::fuzz {

inline constexpr std::size_t TableElements = test::SlaveElements;
using test::Table;
using test::TableOf;
using Tables = test::SlaveTables;
using Request = test::SlaveRequest;  // functions 1-6, 15 and 16 as the slave reads them
using Answer = test::SlaveAnswer;    // a sound slave's reply, without CRC

// What every run starts from: the slave's pattern.
const Tables& Pristine();

// The slave's tables during a run; ResetLive() brings back the pristine ones.
Tables& Live();
void ResetLive();

// Parses a frame the driver sent, CRC included. A frame a standard slave
// could not take (unknown function, quantity over the Modbus limits, a run
// past element 65535, wrong length, bad CRC, over 256 bytes) is a violation.
Request CheckRequest(std::span<const uint8_t> frame);

// The reply to `r`; with `apply` a write changes `tables`.
using test::Respond;

}  // namespace mbrtu::fuzz

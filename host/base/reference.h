// Register references as a person types them: AREA:TYPE:OFFSET[.BIT][@STATION].
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mbrtu/abi.h"
#include "modbus/protocol.h"

namespace mbrtu::host {

struct Reference {
    std::string text;      // as typed
    char area = 0;         // one character, passed to the driver as it is
    std::string typeName;  // 1 to 8 characters
    uint32_t offset = 0;   // never 0xFFFFFFFF, which marks "no number" for the driver
    std::optional<uint8_t> bit;
    std::optional<uint8_t> station;  // absent: the device's default station
    std::string classic;             // the digits of a classic reference (40001), empty otherwise
};

inline constexpr std::size_t TypeNameBytes = 8;
inline constexpr int HighestBit = 15;
inline constexpr int HighestStation = 254;

// Checks the syntax only; what the names mean is the driver's to say.
// The classic five- and six-digit numbers (40001, 400001, 30001, 10001,
// 00001, from 1) become the generic names: W:4:0, W:3:0, X:1:0, X:0:0.
// Throws HostError (BadInput) naming the part at fault.
Reference ParseReference(std::string_view text);

// Whether `text` is a classic reference of the same table as `classic` (a
// classic reference itself): 40101 after 40001, not 100 nor 30101.
bool ClassicOfSameTable(const Reference& classic, std::string_view text);

// "40001 is W:4:0 (holding register 0)" for a classic reference, else empty.
std::string ClassicMapping(const Reference& reference);

// The host's register reference as the driver reads it.
RegDescriptor ToDescriptor(const Reference& reference);

// The same reference with another offset or station, for labelling elements.
std::string WithOffset(const Reference& reference, uint32_t offset);
std::string WithStation(const Reference& reference, unsigned station);

}  // namespace mbrtu::host

// The frame every address translator runs: the input checks, the family's
// name rules, the area check, the station rule and the packing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "mbrtu/abi.h"

namespace mbrtu {

inline constexpr std::size_t TypeNameBytes = sizeof(RegDescriptor::typeName);
static_assert(TypeNameBytes == 8);

// The descriptor fields a family's name rules may look at, read once by the frame.
struct Reference {
    uint8_t area;
    uint8_t bit;
    uint32_t offset;
    std::array<uint8_t, TypeNameBytes> typeName;
};

// What a family's rules make of an accepted name.
struct NameRuling {
    uint8_t kind;
    uint8_t area;      // the descriptor's, or the family's replacement
    uint8_t bit;       // bit byte of the result
    uint32_t element;  // Modbus element number
};

// A family's name rules: the ruling for the reference, or nothing when the
// family rejects its type name.
using NameRules = std::optional<NameRuling> (*)(const PlcDevice& device, const Reference& reference);

// The one translation path of slot 4. Reads nothing of the descriptor beyond
// its 24 bytes and nothing of the device but what the rules read and
// defaultStation; writes nothing. InvalidAddress for every rejection.
RegAddressValue TranslateReference(const PlcDevice* device, const RegDescriptor* descriptor, NameRules rules);

// Length of the type name: its bytes before the first zero, 8 when none is zero.
std::size_t TypeNameLength(const std::array<uint8_t, TypeNameBytes>& typeName);

}  // namespace mbrtu

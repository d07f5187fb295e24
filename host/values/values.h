// How the host's 16-bit elements are shown as values, and how values typed
// by a person become elements.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/base/families.h"
#include "host/base/reference.h"
#include "host/values/layout_choices.h"
#include "host/values/typed_value.h"
#include "mbrtu/abi.h"

namespace mbrtu::host {

enum class Shape {
    Bits,     // one element per bit: area X, "Lamp", bits written inside registers
    Words16,  // one element per value
    Wide,     // several registers per value: 32- and 64-bit numbers, strings
};

struct Layout {
    Shape shape = Shape::Words16;
    ValueType type = ValueType::U16;
    ByteOrder order = ByteOrder::ABCD;  // of 32- and 64-bit numbers
    // Area D: the driver puts each 32-bit value low half first in the buffer;
    // registers of the other areas arrive in wire order, high register first.
    bool pairsLowHalfFirst = false;
    int elementsPerValue = 1;
    uint32_t offsetStep = 1;   // how far the reference's offset moves per value
    bool stationStep = false;  // "Lamp": each value is the next station
    unsigned firstStation = 0;
    bool bitColumn = false;  // a word read at a reference with a bit number
    // Bits read as registers: the value is this bit of each (a tag on a bit of a register).
    std::optional<uint8_t> registerBit;
};

// Chooses the layout for a reference the driver translated; throws HostError
// (BadInput) for a --type, --order or --all-orders that does not fit it.
Layout ChooseLayout(const LayoutChoices& options, const Reference& reference, const RegAddress& address, Family family,
                    bool writing);

// The values of the elements in the layout's type: a number each, or text
// (str, and a register that holds no BCD number).
std::vector<TypedValue> DecodeValues(const Layout& layout, std::span<const uint16_t> elements);

// Values in the layout's type, one string each.
std::vector<std::string> FormatValues(const Layout& layout, const std::vector<uint16_t>& elements);

// The values a person typed, as elements, each checked against the type's
// range; throws HostError (BadInput) naming the value at fault.
std::vector<uint16_t> ParseValues(const Layout& layout, const std::vector<std::string>& texts);

// The registers of each value in wire order, undoing area D's halves.
std::vector<uint16_t> WireRegisters(const Layout& layout, std::span<const uint16_t> elements);

// The reference of value number k, for labels.
std::string ValueReference(const Layout& layout, const Reference& reference, std::size_t k);

// "u16", ..., "str:N".
std::string TypeName(const Layout& layout);
const char* TypeName(ValueType type);

}  // namespace mbrtu::host

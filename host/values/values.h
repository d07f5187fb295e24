// How the host's 16-bit elements are shown as values, and how values typed
// by a person become elements.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/binding/families.h"
#include "host/commands/options.h"
#include "host/binding/reference.h"
#include "mbrtu/abi.h"

namespace mbrtu::host {

enum class Shape {
    Bits,     // one element per bit: area X, "Lamp", bits written inside registers
    Words16,  // one element per value
    Words32,  // two elements per value
};

struct Layout {
    Shape shape = Shape::Words16;
    ValueType type = ValueType::U16;
    bool lowHalfFirst = false;  // order of the two elements of a 32-bit value
    int elementsPerValue = 1;
    uint32_t offsetStep = 1;    // how far the reference's offset moves per value
    bool stationStep = false;   // "Lamp": each value is the next station
    unsigned firstStation = 0;
    bool bitColumn = false;     // a word read at a reference with a bit number
};

// Chooses the layout for a reference the driver translated; throws HostError
// (BadInput) for a --type that does not fit the reference.
Layout ChooseLayout(const Options& options, const Reference& reference, const RegAddress& address, Family family,
                    bool writing);

// Values in the layout's type, one string each.
std::vector<std::string> FormatValues(const Layout& layout, const std::vector<uint16_t>& elements);
// True when the type prints as a JSON number.
bool NumericType(const Layout& layout);

// The values a person typed, as elements; throws HostError (BadInput) naming
// the value at fault.
std::vector<uint16_t> ParseValues(const Layout& layout, const std::vector<std::string>& texts);

// The reference of value number k, for labels.
std::string ValueReference(const Layout& layout, const Reference& reference, std::size_t k);

const char* TypeName(ValueType type);

}  // namespace mbrtu::host

// What a person asked of the values' layout: their type and byte order.
#pragma once

#include <optional>

namespace mbrtu::host {

// How 16-bit elements are shown and how values to write are read.
enum class ValueType { Default, U16, I16, Hex, U32, I32, F32, U64, I64, F64, Str, Bcd };

// Byte order of a 32- or 64-bit value over its registers, A the most
// significant byte: ABCD high register first, high byte first.
enum class ByteOrder { ABCD, CDAB, BADC, DCBA };

// Where a value type was given, so that a refusal names it as it was written.
enum class TypeGiven { ByOption, AfterReference, InTagList };

struct LayoutChoices {
    ValueType type = ValueType::Default;
    TypeGiven typeGiven = TypeGiven::ByOption;
    bool swapWords = false;   // the name CDAB had first
    int stringRegisters = 0;  // --type str:N
    std::optional<ByteOrder> order;
    bool allOrders = false;
};

}  // namespace mbrtu::host

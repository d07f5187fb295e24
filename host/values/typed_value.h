// One value as read from a device: a whole number kept exact, a
// floating-point number, or text (a string, a register that holds no BCD
// number); a tag's scale and decimals applied to its number, and its text
// made in one place for every output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace mbrtu::host {

// How a value's number is written.
enum class Notation {
    Decimal,  // whole numbers and bits
    Hex,      // a register as 0x0047: text in JSON
    Single,   // f32: the shortest text that reads back as the same f32
    Double,   // f64 and every scaled value: the shortest text that reads back as the same double
    Fixed,    // a tag's number to its decimals: 7.85, 8.00
};

// The most decimals a value is shown to: a double's decimal digits.
inline constexpr int MostDecimals = 15;

struct TypedValue {
    std::variant<uint64_t, int64_t, double, std::string> held;
    Notation notation = Notation::Decimal;
    int decimals = 0;  // Fixed: digits after the point

    static TypedValue Unsigned(uint64_t n, Notation notation = Notation::Decimal) { return {n, notation}; }
    static TypedValue Signed(int64_t n) { return {n, Notation::Decimal}; }
    static TypedValue Real(double x, Notation notation = Notation::Double) { return {x, notation}; }
    static TypedValue Text(std::string text) { return {std::move(text), Notation::Decimal}; }
};

// As people read it and CSV carries it: a whole number in decimal (or hex),
// a floating-point number as the shortest text that reads back the same
// ("nan", "inf" and "-inf" as such) or to its fixed decimals, text as it is.
std::string ValueText(const TypedValue& value);

// True when the value is written as a JSON number: hex and text are strings.
bool NumericValue(const TypedValue& value);

// The number the value's text says, for charts and scales: an f32 is the
// decimal its text shows (0.1, not 0.100000001490116); none for text.
std::optional<double> NumberOf(const TypedValue& value);

// The value times a tag's scale: its number multiplied once, in double, and
// rounded to a double's 15 decimal digits, so that 785 times 0.01 is 7.85 and
// not 7.8500000000000005; text stays as it is.
TypedValue Scaled(const TypedValue& value, double scale);

// Whether the scale takes the value's number out of a double's range: a
// finite number whose product is not (148 times 1e308).
bool ScaleOverflows(const TypedValue& value, double scale);

// The decimals a scale gives a whole number: those of the scale's shortest
// decimal text (0.01: 2, 0.25: 2, 0.5: 1, 2: 0); none past MostDecimals.
std::optional<int> ScaleDecimals(double scale);

// The value's number written to `decimals` decimals (0 to MostDecimals), its
// JSON number the same; a whole number stays exact; text and hex stay as
// they are.
TypedValue WithDecimals(const TypedValue& value, int decimals);

}  // namespace mbrtu::host

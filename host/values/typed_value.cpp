/*
 * Turns a typed value into the text or the number it stands for, and applies a scale and a count
 * of decimals to it. ValueText picks the text from the alternative held and its notation, and
 * NumberOf gives the matching double. Scaled and WithDecimals both build on NumberOf and return
 * new values, passing text through unchanged. Decimals go on after scaling, since scaling a fixed
 * real multiplies its already rounded number.
 */
#include "host/values/typed_value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace mbrtu::host {
namespace {

// Gives the shortest text that reads back as the same Float, so the type matters: 0.1 as a float
// gives "0.1", but widened to double it would give "0.10000000149011612".
template <typename Float>
std::string FloatText(Float value)
{
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// Room for the longest fixed text of a double: 309 digits, a sign, a point
// and the most decimals.
constexpr std::size_t FixedTextRoom = 340;

// A text of a negative number that rounds to zero ("-0.00") as the zero it shows.
std::string WithoutNegativeZero(std::string text)
{
    if (text.starts_with('-') && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

// Rounds the exact binary value: 1.005 is held slightly below that, so two decimals give "1.00".
std::string FixedText(double value, int decimals)
{
    if (!std::isfinite(value)) return FloatText(value);
    char text[FixedTextRoom];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return WithoutNegativeZero(std::string(text, result.ptr));
}

// A whole number kept exact, with the zero decimals asked for.
std::string FixedWholeText(std::string whole, int decimals)
{
    // Works on the digits, since a trip through double would change whole numbers past 2^53. "12"
    // with two decimals becomes "12.00".
    return decimals > 0 ? whole + "." + std::string(static_cast<std::size_t>(decimals), '0') : whole;
}

std::string HexText(uint64_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}

// The double nearest the decimal an f32's shortest text shows: what a person
// reading "0.1" means, and what the scale multiplies.
double SingleAsDecimal(double value)
{
    // An f32 of 0.1 arrives as 0.10000000149..., is written as "0.1" and read back as the double
    // 0.1, so a scale of 10 gives 1.
    const auto single = static_cast<float>(value);
    if (!std::isfinite(single)) return value;
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, single);
    double decimal = value;
    std::from_chars(text, written.ptr, decimal);
    return decimal;
}

}  // namespace

std::string ValueText(const TypedValue& value)
{
    const bool fixed = value.notation == Notation::Fixed;
    if (const auto* u = std::get_if<uint64_t>(&value.held)) {
        if (value.notation == Notation::Hex) return HexText(*u);
        return fixed ? FixedWholeText(std::to_string(*u), value.decimals) : std::to_string(*u);
    }
    if (const auto* i = std::get_if<int64_t>(&value.held)) {
        return fixed ? FixedWholeText(std::to_string(*i), value.decimals) : std::to_string(*i);
    }
    if (const auto* d = std::get_if<double>(&value.held)) {
        if (fixed) return FixedText(*d, value.decimals);
        return value.notation == Notation::Single ? FloatText(static_cast<float>(*d)) : FloatText(*d);
    }
    return std::get<std::string>(value.held);
}

// Hex counts as notation, not as a number, so WithDecimals leaves it alone; NumberOf does not ask
// this and still gives its value.
bool NumericValue(const TypedValue& value)
{
    return !std::holds_alternative<std::string>(value.held) && value.notation != Notation::Hex;
}

std::optional<double> NumberOf(const TypedValue& value)
{
    if (const auto* u = std::get_if<uint64_t>(&value.held)) return static_cast<double>(*u);
    if (const auto* i = std::get_if<int64_t>(&value.held)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&value.held)) {
        // Keeps number and text in agreement: 2.346 fixed to two decimals gives 2.35 here.
        if (value.notation == Notation::Fixed && std::isfinite(*d)) {
            // The number the rounded text says.
            const std::string text = ValueText(value);
            double shown = *d;
            std::from_chars(text.data(), text.data() + text.size(), shown);
            return shown;
        }
        return value.notation == Notation::Single ? SingleAsDecimal(*d) : *d;
    }
    return std::nullopt;
}

TypedValue Scaled(const TypedValue& value, double scale)
{
    const std::optional<double> number = NumberOf(value);
    if (!number) return value;
    double product = *number * scale;
    if (std::isfinite(product)) {
        // The product's binary noise lies past a double's decimal digits.
        char text[64];
        // Fifteen significant digits drop the noise: 3 times 0.1 is 0.30000000000000004 and
        // becomes 0.3.
        std::snprintf(text, sizeof text, "%.*g", std::numeric_limits<double>::digits10, product);
        product = std::strtod(text, nullptr);
    }
    // Zero times a negative scale is zero, not "-0".
    if (product == 0) product = 0;
    return TypedValue::Real(product);
}

// True only when scaling itself leaves the range, as 1e308 times 10 does; a reading already
// infinite or NaN is not counted, nor is text.
bool ScaleOverflows(const TypedValue& value, double scale)
{
    const std::optional<double> number = NumberOf(value);
    return number && std::isfinite(*number) && !std::isfinite(*number * scale);
}

// Counts the digits after the point in the scale's shortest fixed text: 0.01 gives 2, -0.5 gives
// 1, 10 gives 0. Too many give nullopt, not a clamped count.
std::optional<int> ScaleDecimals(double scale)
{
    char text[FixedTextRoom];
    const auto result = std::to_chars(text, text + sizeof text, std::fabs(scale), std::chars_format::fixed);
    const std::string_view written(text, static_cast<std::size_t>(result.ptr - text));
    const std::size_t point = written.find('.');
    const int decimals = point == std::string_view::npos ? 0 : static_cast<int>(written.size() - point - 1);
    if (decimals > MostDecimals) return std::nullopt;
    return decimals;
}

TypedValue WithDecimals(const TypedValue& value, int decimals)
{
    if (!NumericValue(value)) return value;
    TypedValue fixed = value;
    // Done while value still says Single: once the notation is Fixed nothing marks an f32, and its
    // digits past the decimal could show. Integers are left as held, so they stay exact.
    if (std::holds_alternative<double>(value.held)) fixed.held = *NumberOf(value);
    fixed.notation = Notation::Fixed;
    fixed.decimals = decimals;
    return fixed;
}

}  // namespace mbrtu::host

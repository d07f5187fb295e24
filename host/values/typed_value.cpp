#include "host/values/typed_value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace mbrtu::host {
namespace {

template <typename Float>
std::string FloatText(Float value)
{
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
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
    if (const auto* u = std::get_if<uint64_t>(&value.held)) {
        return value.notation == Notation::Hex ? HexText(*u) : std::to_string(*u);
    }
    if (const auto* i = std::get_if<int64_t>(&value.held)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&value.held)) {
        return value.notation == Notation::Single ? FloatText(static_cast<float>(*d)) : FloatText(*d);
    }
    return std::get<std::string>(value.held);
}

bool NumericValue(const TypedValue& value)
{
    return !std::holds_alternative<std::string>(value.held) && value.notation != Notation::Hex;
}

std::optional<double> NumberOf(const TypedValue& value)
{
    if (const auto* u = std::get_if<uint64_t>(&value.held)) return static_cast<double>(*u);
    if (const auto* i = std::get_if<int64_t>(&value.held)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&value.held)) {
        return value.notation == Notation::Single ? SingleAsDecimal(*d) : *d;
    }
    return std::nullopt;
}

TypedValue Scaled(const TypedValue& value, double scale)
{
    const std::optional<double> number = NumberOf(value);
    if (!number) return value;
    return TypedValue::Real(*number * scale);
}

}  // namespace mbrtu::host

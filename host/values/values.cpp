// Value types: u16, i16, hex, u32, i32, f32, and single bits.
#include "host/values/values.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "host/commands/errors.h"

namespace mbrtu::host {
namespace {

bool Is32(ValueType type) { return type == ValueType::U32 || type == ValueType::I32 || type == ValueType::F32; }

uint32_t Combine(const Layout& layout, uint16_t first, uint16_t second)
{
    const uint16_t high = layout.lowHalfFirst ? second : first;
    const uint16_t low = layout.lowHalfFirst ? first : second;
    return (uint32_t{high} << 16) | low;
}

void Split(const Layout& layout, uint32_t value, std::vector<uint16_t>& out)
{
    const auto high = static_cast<uint16_t>(value >> 16);
    const auto low = static_cast<uint16_t>(value & 0xFFFF);
    out.push_back(layout.lowHalfFirst ? low : high);
    out.push_back(layout.lowHalfFirst ? high : low);
}

std::string HexText(uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
    return text;
}

std::string FloatText(float value)
{
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(value));
    return text;
}

[[noreturn]] void BadValue(const std::string& text, const std::string& why)
{
    FailBadInput("value '" + text + "' " + why);
}

long long Integer(const std::string& text, long long low, long long high, const char* what)
{
    std::string_view digits = text;
    int base = 10;
    bool negative = false;
    if (!digits.empty() && digits[0] == '-') {
        negative = true;
        digits.remove_prefix(1);
    }
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        base = 16;
    }
    unsigned long long magnitude = 0;
    const char* last = digits.data() + digits.size();
    const auto [end, error] = std::from_chars(digits.data(), last, magnitude, base);
    if (digits.empty() || error != std::errc{} || end != last) BadValue(text, std::string("is not ") + what);
    if (magnitude > 0xFFFFFFFFull) BadValue(text, std::string("is out of range for ") + what);
    const long long value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    if (value < low || value > high) {
        BadValue(text, std::string("is out of range for ") + what + " (" + std::to_string(low) + " to " +
                           std::to_string(high) + ")");
    }
    return value;
}

}  // namespace

const char* TypeName(ValueType type)
{
    switch (type) {
    case ValueType::U16: return "u16";
    case ValueType::I16: return "i16";
    case ValueType::Hex: return "hex";
    case ValueType::U32: return "u32";
    case ValueType::I32: return "i32";
    case ValueType::F32: return "f32";
    default: return "bit";
    }
}

Layout ChooseLayout(const Options& options, const Reference& reference, const RegAddress& address, Family family,
                    bool writing)
{
    Layout layout;
    const bool lamp = address.kind == KindStationStatus;
    const bool registers = address.kind == KindHoldingRegister || address.kind == KindInputRegister;
    // A write at a bit number inside holding registers carries one bit per element.
    const bool bitWrite =
        writing && address.kind == KindHoldingRegister && address.area != AreaX && address.bit != NoBit;

    if (address.area == AreaX || lamp || bitWrite) {
        if (options.type != ValueType::Default) {
            FailBadInput("--type " + std::string(TypeName(options.type)) + " does not apply to '" + reference.text +
                         "': its elements are single bits");
        }
        layout.shape = Shape::Bits;
        layout.type = ValueType::Default;
        layout.stationStep = lamp;
        layout.firstStation = address.station;
        return layout;
    }

    const bool driverValues = address.area == AreaD && registers && AreaDHoldsValues(family);
    layout.type = options.type != ValueType::Default ? options.type : driverValues ? ValueType::U32 : ValueType::U16;
    if (Is32(layout.type)) {
        layout.shape = Shape::Words32;
        layout.elementsPerValue = 2;
        layout.offsetStep = 2;
        // The driver puts a 32-bit value of area D low half first; registers
        // of the other areas arrive in wire order, high register first.
        layout.lowHalfFirst = driverValues != options.swapWords;
    } else {
        if (options.swapWords) FailBadInput("--swap-words needs a 32-bit --type (u32, i32 or f32)");
        layout.shape = Shape::Words16;
        // A word read at a reference with a bit number also shows that bit of each register.
        layout.bitColumn = !writing && reference.bit.has_value() && registers;
    }
    return layout;
}

bool NumericType(const Layout& layout) { return layout.type != ValueType::Hex; }

std::vector<std::string> FormatValues(const Layout& layout, const std::vector<uint16_t>& elements)
{
    std::vector<std::string> texts;
    if (layout.shape == Shape::Words32) {
        for (std::size_t i = 0; i + 1 < elements.size(); i += 2) {
            const uint32_t value = Combine(layout, elements[i], elements[i + 1]);
            switch (layout.type) {
            case ValueType::I32: texts.push_back(std::to_string(static_cast<int32_t>(value))); break;
            case ValueType::F32: texts.push_back(FloatText(std::bit_cast<float>(value))); break;
            default: texts.push_back(std::to_string(value)); break;
            }
        }
        return texts;
    }
    for (const uint16_t e : elements) {
        switch (layout.type) {
        case ValueType::I16: texts.push_back(std::to_string(static_cast<int16_t>(e))); break;
        case ValueType::Hex: texts.push_back(HexText(e, 4)); break;
        case ValueType::Default: texts.push_back(e != 0 ? "1" : "0"); break;
        default: texts.push_back(std::to_string(e)); break;
        }
    }
    return texts;
}

std::vector<uint16_t> ParseValues(const Layout& layout, const std::vector<std::string>& texts)
{
    std::vector<uint16_t> elements;
    for (const std::string& text : texts) {
        switch (layout.shape == Shape::Bits ? ValueType::Default : layout.type) {
        case ValueType::Default:
            if (text != "0" && text != "1") BadValue(text, "is not a bit (0 or 1)");
            elements.push_back(text == "1" ? 1 : 0);
            break;
        case ValueType::I16:
            elements.push_back(static_cast<uint16_t>(Integer(text, -32768, 32767, "a signed 16-bit number")));
            break;
        case ValueType::U16:
        case ValueType::Hex:
            elements.push_back(static_cast<uint16_t>(Integer(text, 0, 65535, "an unsigned 16-bit number")));
            break;
        case ValueType::U32:
            Split(layout, static_cast<uint32_t>(Integer(text, 0, 0xFFFFFFFFll, "an unsigned 32-bit number")),
                  elements);
            break;
        case ValueType::I32:
            Split(layout,
                  static_cast<uint32_t>(Integer(text, -2147483648ll, 2147483647ll, "a signed 32-bit number")),
                  elements);
            break;
        case ValueType::F32: {
            char* end = nullptr;
            const float value = std::strtof(text.c_str(), &end);
            if (text.empty() || end != text.c_str() + text.size()) BadValue(text, "is not a number");
            Split(layout, std::bit_cast<uint32_t>(value), elements);
            break;
        }
        }
    }
    return elements;
}

std::string ValueReference(const Layout& layout, const Reference& reference, std::size_t k)
{
    if (layout.stationStep) {
        return WithStation(reference, layout.firstStation + static_cast<unsigned>(k));
    }
    if (layout.shape == Shape::Bits && reference.bit && reference.area != 'X') {
        // Bits written inside registers run on into the next register.
        const uint32_t position = *reference.bit + static_cast<uint32_t>(k);
        Reference next = reference;
        next.offset = reference.offset + position / 16;
        next.bit = static_cast<uint8_t>(position % 16);
        return WithOffset(next, next.offset);
    }
    return WithOffset(reference, reference.offset + static_cast<uint32_t>(k) * layout.offsetStep);
}

}  // namespace mbrtu::host

// Value types: bits, u16, i16, hex, bcd, u32, i32, f32, u64, i64, f64 and
// str:N, in the four byte orders.
#include "host/values/values.h"

#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "host/base/errors.h"
#include "host/values/byte_order.h"
#include "host/values/value_notation.h"

namespace mbrtu::host {
namespace {

constexpr int DigitsPerBcdRegister = 4;
// The most that four decimal digits hold; ParseValues checks against it before EncodeBcd.
constexpr uint64_t LargestBcd = 9999;
constexpr int CharactersPerRegister = 2;
// The printable ASCII range: DecodeString escapes bytes outside it and EncodeString refuses them.
constexpr char FirstPrintable = ' ';
constexpr char LastPrintable = '~';

bool Is32(ValueType type) { return type == ValueType::U32 || type == ValueType::I32 || type == ValueType::F32; }
bool Is64(ValueType type) { return type == ValueType::U64 || type == ValueType::I64 || type == ValueType::F64; }

// The string length counts for Str alone; bits and every 16-bit type take one element.
int RegistersPerValue(ValueType type, int stringRegisters)
{
    if (Is32(type)) return 2;
    if (Is64(type)) return 4;
    if (type == ValueType::Str) return stringRegisters;
    return 1;
}

[[noreturn]] void BadValue(const std::string& text, const std::string& why) { FailBadInput("value '" + text + "' " + why); }

// Sign and magnitude are kept apart so that one reader serves both ends, -2^63 and 2^64 - 1;
// Unsigned and Signed apply the type's range afterwards.
struct Integer {
    bool negative = false;
    uint64_t magnitude = 0;
};

// [-][0x]DIGITS, the magnitude up to 2^64 - 1.
Integer ReadInteger(const std::string& text, const std::string& what)
{
    std::string_view digits = text;
    Integer n;
    int base = 10;
    if (!digits.empty() && digits[0] == '-') {
        n.negative = true;
        digits.remove_prefix(1);
    }
    // from_chars does not take a 0x prefix itself, so it is cut off here. A lone "0x" is too short
    // for this branch; it is read as decimal, stops at the x and is refused below.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        base = 16;
    }
    const char* last = digits.data() + digits.size();
    const auto [end, error] = std::from_chars(digits.data(), last, n.magnitude, base);
    // Tested before the general check so that a number too long for 64 bits is reported as out of
    // range and not as something that is no number.
    if (error == std::errc::result_out_of_range) BadValue(text, "is out of range for " + what);
    // The whole text must be used up: "1.5" and "12 " stop early and are refused.
    if (digits.empty() || error != std::errc{} || end != last) BadValue(text, "is not " + what);
    return n;
}

uint64_t Unsigned(const std::string& text, uint64_t high, const std::string& what)
{
    const Integer n = ReadInteger(text, what);
    // "-0" passes as 0; any other negative number is out of range.
    if ((n.negative && n.magnitude != 0) || n.magnitude > high) {
        BadValue(text, "is out of range for " + what + " (0 to " + std::to_string(high) + ")");
    }
    return n.magnitude;
}

// Reads a whole number from low to high. The negative limit is worked out from low + 1, because
// negating the 64-bit minimum would overflow: low = -32768 gives 32767 + 1 = 32768.
int64_t Signed(const std::string& text, int64_t low, int64_t high, const std::string& what)
{
    const Integer n = ReadInteger(text, what);
    // The largest magnitude of a negative value is one more than of a positive one.
    const uint64_t limit = n.negative ? static_cast<uint64_t>(-(low + 1)) + 1 : static_cast<uint64_t>(high);
    if (n.magnitude > limit) {
        BadValue(text, "is out of range for " + what + " (" + std::to_string(low) + " to " + std::to_string(high) + ")");
    }
    if (!n.negative) return static_cast<int64_t>(n.magnitude);
    // At the limit low is returned directly: for -2^63 the magnitude does not fit int64_t, so it
    // could not be cast and then negated.
    return n.magnitude == limit ? low : -static_cast<int64_t>(n.magnitude);
}

// A finite text that does not fit the type is refused, never sent as
// infinity or zero; "inf" and "nan" typed as such are taken as they are.
template <typename Float>
Float ReadFloat(const std::string& text, Float (*convert)(const char*, char**), const char* what)
{
    // strtof and strtod set errno on a range error but never clear it, so an ERANGE left by an
    // earlier call would spoil the checks below.
    errno = 0;
    char* end = nullptr;
    const Float value = convert(text.c_str(), &end);
    // On empty text the conversion ends where it began, which equals the end of the text, so
    // emptiness needs its own test.
    if (text.empty() || end != text.c_str() + text.size()) BadValue(text, std::string("is not a number"));
    // Both conditions are needed: a typed "inf" is infinite without ERANGE and is kept, while 1e39
    // as f32 overflows with ERANGE and is refused.
    if (errno == ERANGE && std::isinf(value)) {
        char largest[32];
        std::snprintf(largest, sizeof largest, "%.9g", static_cast<double>(std::numeric_limits<Float>::max()));
        BadValue(text, std::string("is out of range for ") + what + " (largest magnitude " + largest + ")");
    }
    // ERANGE may also be set for a tiny result that is not zero, such as 1e-40 as f32. That one is
    // kept; 1e-50, which becomes 0, is refused.
    if (errno == ERANGE && value == 0) BadValue(text, std::string("is too small for ") + what + ": it would be 0");
    return value;
}

float ToFloat(const char* text, char** end) { return std::strtof(text, end); }
double ToDouble(const char* text, char** end) { return std::strtod(text, end); }

// Reads the four nibbles from the highest down: 0x1234 builds 1, 12, 123, 1234. One nibble above 9
// turns the whole register into text, so no half-read number gets out.
TypedValue DecodeBcd(uint16_t word)
{
    uint64_t value = 0;
    for (int d = DigitsPerBcdRegister - 1; d >= 0; --d) {
        const unsigned digit = (word >> (4 * d)) & 0xF;
        if (digit > 9) return TypedValue::Text("bad BCD " + ValueText(TypedValue::Unsigned(word, Notation::Hex)));
        value = value * 10 + digit;
    }
    return TypedValue::Unsigned(value);
}

// The reverse of DecodeBcd, lowest digit first: 1234 puts 4 in the lowest nibble and ends as
// 0x1234. The value must be at most LargestBcd, since digits past the fourth are dropped without
// an error.
uint16_t EncodeBcd(uint64_t value)
{
    uint16_t word = 0;
    for (int d = 0; d < DigitsPerBcdRegister; ++d, value /= 10) word = static_cast<uint16_t>(word | (value % 10) << (4 * d));
    return word;
}

// Two characters a register, high byte first; trailing NULs and spaces are
// padding. Bytes that are not printable show as \xHH.
std::string DecodeString(std::span<const uint16_t> registers)
{
    // All bytes are gathered before trimming, so only padding at the very end goes: 0x4142 0x4300
    // gives "ABC", while a NUL between characters stays and shows as \x00.
    std::string bytes;
    for (const uint16_t r : registers) {
        bytes += static_cast<char>(r >> 8);
        bytes += static_cast<char>(r & 0xFF);
    }
    while (!bytes.empty() && (bytes.back() == '\0' || bytes.back() == ' ')) bytes.pop_back();
    std::string text;
    for (const char c : bytes) {
        // Bytes from 0x80 up fail this test whether char is signed (they are negative) or unsigned
        // (they lie above '~').
        if (c >= FirstPrintable && c <= LastPrintable) {
            text += c;
        } else {
            char escaped[8];
            // The cast keeps a signed char from being widened with its sign: byte 0xE9 prints as
            // \xE9, not \xFFFFFFE9.
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
            text += escaped;
        }
    }
    return text;
}

// Appends exactly elementsPerValue registers, filled up with NULs, so a short text also overwrites
// what is left of a longer one in the device. For str:2, "ABC" becomes 0x4142 0x4300. Text that is
// too long is refused, not cut, and both checks run before anything is appended.
void EncodeString(const Layout& layout, const std::string& text, std::vector<uint16_t>& out)
{
    const std::size_t capacity = static_cast<std::size_t>(layout.elementsPerValue) * CharactersPerRegister;
    if (text.size() > capacity) {
        BadValue(text, "is " + std::to_string(text.size()) + " characters long; " + TypeName(layout) + " holds at most " +
                           std::to_string(capacity));
    }
    for (const char c : text) {
        if (c < FirstPrintable || c > LastPrintable) BadValue(text, "holds a character that is not printable ASCII");
    }
    for (std::size_t i = 0; i < capacity; i += CharactersPerRegister) {
        const auto high = static_cast<uint8_t>(i < text.size() ? text[i] : '\0');
        const auto low = static_cast<uint8_t>(i + 1 < text.size() ? text[i + 1] : '\0');
        out.push_back(static_cast<uint16_t>(high << 8 | low));
    }
}

// The bits of a 32- or 64-bit number typed in the layout's type.
uint64_t NumberBits(ValueType type, const std::string& text)
{
    switch (type) {
    case ValueType::U32: return Unsigned(text, 0xFFFFFFFFull, "an unsigned 32-bit number");
    case ValueType::I32:
        // Going through uint32_t leaves the upper half zero: -1 becomes 0xFFFFFFFF and not 64 set
        // bits.
        return static_cast<uint32_t>(Signed(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                                            "a signed 32-bit number"));
    case ValueType::F32: return std::bit_cast<uint32_t>(ReadFloat(text, ToFloat, "f32"));
    case ValueType::U64: return Unsigned(text, std::numeric_limits<uint64_t>::max(), "an unsigned 64-bit number");
    case ValueType::I64:
        return static_cast<uint64_t>(Signed(text, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                                            "a signed 64-bit number"));
    case ValueType::F64: return std::bit_cast<uint64_t>(ReadFloat(text, ToDouble, "f64"));
    // ParseValues calls this for wide types other than strings, and ChooseLayout makes only the
    // six types above wide numbers.
    default: return 0;
    }
}

// The reading side of NumberBits: turns joined bits into a value of the type. A 32-bit type uses
// the low half only.
TypedValue NumberOf(ValueType type, uint64_t bits)
{
    switch (type) {
    // Narrowed to 32 bits before the sign is read, so 0xFFFFFFFE becomes -2 and not 4294967294.
    case ValueType::I32: return TypedValue::Signed(static_cast<int32_t>(static_cast<uint32_t>(bits)));
    // The float is held as a double without loss; Notation::Single records that its text should be
    // the short f32 one.
    case ValueType::F32: return TypedValue::Real(std::bit_cast<float>(static_cast<uint32_t>(bits)), Notation::Single);
    case ValueType::I64: return TypedValue::Signed(static_cast<int64_t>(bits));
    case ValueType::F64: return TypedValue::Real(std::bit_cast<double>(bits));
    default: return TypedValue::Unsigned(bits);
    }
}

// Swaps each pair of neighbours in place. Doing it twice restores the order, so reading and
// writing share it; an odd element at the end stays where it is.
void SwapPairs(std::span<uint16_t> elements)
{
    for (std::size_t i = 0; i + 1 < elements.size(); i += 2) std::swap(elements[i], elements[i + 1]);
}

}  // namespace

const char* TypeName(ValueType type)
{
    for (const NamedValueType& t : ValueTypeWords) {
        if (t.type == type) return t.word;
    }
    return "bit";  // ValueType::Default: a reference's own kind, shown as bits
}

// A string's name needs its length, which only the layout knows: five registers give "str:5",
// where the overload for the bare type says "str".
std::string TypeName(const Layout& layout)
{
    if (layout.type == ValueType::Str) return std::string(StringTypePrefix) + std::to_string(layout.elementsPerValue);
    return TypeName(layout.type);
}

namespace {

// The type as the person wrote it: "--type f32", "/f32" after the reference, or the tag list's "type f32".
std::string TypeAsGiven(const LayoutChoices& options, ValueType type)
{
    switch (options.typeGiven) {
    case TypeGiven::AfterReference: return "/" + std::string(TypeName(type));
    case TypeGiven::InTagList: return "type " + std::string(TypeName(type));
    case TypeGiven::ByOption: break;
    }
    return "--type " + std::string(TypeName(type));
}

}  // namespace

// Settles the layout in a fixed order: elements that are single bits return early, then the type
// is chosen, then the order options are checked against it, and last the shape follows from the
// registers per value. Later checks rely on layout.type being final.
Layout ChooseLayout(const LayoutChoices& options, const Reference& reference, const RegAddress& address, Family family,
                    bool writing)
{
    Layout layout;
    const bool lamp = address.kind == KindStationStatus;
    const bool registers = address.kind == KindHoldingRegister || address.kind == KindInputRegister;
    // A write at a bit number inside holding registers carries one bit per element.
    const bool bitWrite = writing && address.kind == KindHoldingRegister && address.area != AreaX && address.bit != NoBit;
    const bool orderGiven = options.order.has_value() || options.swapWords;

    if (writing && options.allOrders) {
        FailBadInput("--all-orders shows a value read in every byte order; a write takes one --order");
    }
    // Nothing about type or order can apply to single bits, so a given option is refused, not
    // ignored. The message names the first one found: type, then --all-orders, --order,
    // --swap-words.
    if (address.area == AreaX || lamp || bitWrite) {
        if (options.type != ValueType::Default || orderGiven || options.allOrders) {
            const std::string what = options.type != ValueType::Default ? TypeAsGiven(options, options.type)
                                     : options.allOrders                ? std::string("--all-orders")
                                     : options.order                    ? std::string("--order")
                                                                        : std::string("--swap-words");
            FailBadInput(what + " does not apply to '" + reference.text + "': its elements are single bits");
        }
        layout.shape = Shape::Bits;
        layout.type = ValueType::Default;
        layout.stationStep = lamp;
        // ValueReference counts up from this station to label each value when stationStep is set.
        layout.firstStation = address.station;
        return layout;
    }

    const bool driverValues = address.area == AreaD && registers && AreaDHoldsValues(family);
    // A given type wins; without one, area D registers are read as u32 where the family keeps
    // values there, and everything else as u16.
    layout.type = options.type != ValueType::Default ? options.type : driverValues ? ValueType::U32 : ValueType::U16;
    if (options.allOrders) {
        if (options.order) FailBadInput("--all-orders shows every byte order: leave out --order");
        // Without a type the 32-bit ones are shown, two registers a value.
        if (options.type == ValueType::Default) layout.type = ValueType::U32;
        if (!Is32(layout.type) && !Is64(layout.type)) {
            FailBadInput("--all-orders needs a 32- or 64-bit --type (u32, i32, f32, u64, i64, f64), or none");
        }
    }
    const bool wideNumber = Is32(layout.type) || Is64(layout.type);
    // Giving both is accepted when they agree, that is, with --order CDAB.
    if (options.order && options.swapWords && *options.order != ByteOrder::CDAB) {
        FailBadInput("--swap-words is --order CDAB: give one of them");
    }
    // This looks at the chosen type and not the given one, so an order without a type passes in
    // area D, where the default is u32, but is refused for a plain u16 register.
    if (orderGiven && !wideNumber) {
        FailBadInput(std::string(options.swapWords ? "--swap-words" : "--order") +
                     " needs a 32- or 64-bit --type (u32, i32, f32, u64, i64, f64)");
    }
    if (driverValues && (Is64(layout.type) || layout.type == ValueType::Str || layout.type == ValueType::Bcd)) {
        FailBadInput(TypeAsGiven(options, layout.type) + " does not apply to '" + reference.text +
                     "': area D carries 32-bit values; read its registers in area W (e.g. W:" + reference.typeName + ":" +
                     std::to_string(reference.offset) + ")");
    }
    layout.order = options.order.value_or(options.swapWords ? ByteOrder::CDAB : ByteOrder::ABCD);

    const int registersPerValue = RegistersPerValue(layout.type, options.stringRegisters);
    // A string of one register is still a string.
    if (registersPerValue > 1 || layout.type == ValueType::Str) {
        layout.shape = Shape::Wide;
        layout.elementsPerValue = registersPerValue;
        // The offset moves by registers, not values: f32 values starting at 300 are labelled 300,
        // 302, 304.
        layout.offsetStep = static_cast<uint32_t>(registersPerValue);
        // Only area D pairs arrive low half first; DecodeValues and ParseValues both act on this
        // flag.
        layout.pairsLowHalfFirst = driverValues;
    } else {
        layout.shape = Shape::Words16;
        // A word read at a reference with a bit number also shows that bit of each register.
        layout.bitColumn = !writing && reference.bit.has_value() && registers;
    }
    return layout;
}

// Works on a copy, so the caller's elements keep the driver's order. In area D 0x12345678 arrives
// as 0x5678 0x1234 and comes out as 0x1234 0x5678.
std::vector<uint16_t> WireRegisters(const Layout& layout, std::span<const uint16_t> elements)
{
    std::vector<uint16_t> wire(elements.begin(), elements.end());
    if (layout.pairsLowHalfFirst) SwapPairs(wire);
    return wire;
}

// Halves are put in wire order first and the byte order is applied after that, by JoinRegisters;
// ParseValues takes the same two steps in reverse.
std::vector<TypedValue> DecodeValues(const Layout& layout, std::span<const uint16_t> elements)
{
    std::vector<TypedValue> values;
    if (layout.shape == Shape::Wide) {
        const std::vector<uint16_t> wire = WireRegisters(layout, elements);
        const auto n = static_cast<std::size_t>(layout.elementsPerValue);
        // Registers that do not fill a whole value are left out: five elements read as f32 give
        // two values. The step n must be at least 1, or the loop would not advance.
        for (std::size_t i = 0; i + n <= wire.size(); i += n) {
            const std::span<const uint16_t> registers(wire.data() + i, n);
            if (layout.type == ValueType::Str) {
                values.push_back(TypedValue::Text(DecodeString(registers)));
            } else {
                values.push_back(NumberOf(layout.type, JoinRegisters(layout.order, registers)));
            }
        }
        return values;
    }
    for (const uint16_t e : elements) {
        // The shape outranks the type, so elements of a bit layout are shown as bits whatever type
        // the layout carries.
        switch (layout.shape == Shape::Bits ? ValueType::Default : layout.type) {
        case ValueType::Default:
            // With registerBit 3, element 0x0008 gives 1 and 0x0007 gives 0; without it any
            // element other than zero counts as 1.
            values.push_back(TypedValue::Unsigned(layout.registerBit ? (e >> *layout.registerBit) & 1 : e != 0 ? 1 : 0));
            break;
        // The same 16 bits read as two's complement: 0xFFFE is -2.
        case ValueType::I16: values.push_back(TypedValue::Signed(static_cast<int16_t>(e))); break;
        case ValueType::Bcd: values.push_back(DecodeBcd(e)); break;
        case ValueType::Hex: values.push_back(TypedValue::Unsigned(e, Notation::Hex)); break;
        default: values.push_back(TypedValue::Unsigned(e)); break;
        }
    }
    return values;
}

std::vector<std::string> FormatValues(const Layout& layout, const std::vector<uint16_t>& elements)
{
    std::vector<std::string> texts;
    for (const TypedValue& value : DecodeValues(layout, elements)) texts.push_back(ValueText(value));
    return texts;
}

// Turns the texts into one run of elements, in the order given. A bad text throws, so the caller
// gets either every value or none.
std::vector<uint16_t> ParseValues(const Layout& layout, const std::vector<std::string>& texts)
{
    std::vector<uint16_t> elements;
    for (const std::string& text : texts) {
        if (layout.shape == Shape::Wide) {
            // Marks where this value begins, so that splitting and swapping leave the values
            // before it alone.
            const std::size_t first = elements.size();
            if (layout.type == ValueType::Str) {
                EncodeString(layout, text, elements);
            } else {
                elements.resize(first + static_cast<std::size_t>(layout.elementsPerValue));
                // The span is taken after the resize, which may move the vector's storage.
                SplitValue(layout.order, NumberBits(layout.type, text), std::span(elements).subspan(first));
            }
            // Puts the low half first, as the driver expects in area D.
            if (layout.pairsLowHalfFirst) SwapPairs(std::span(elements).subspan(first));
            continue;
        }
        switch (layout.shape == Shape::Bits ? ValueType::Default : layout.type) {
        case ValueType::Default:
            // Compared as text, so "01" and "0x1" are refused.
            if (text != "0" && text != "1") BadValue(text, "is not a bit (0 or 1)");
            elements.push_back(text == "1" ? 1 : 0);
            break;
        case ValueType::I16:
            // The cast keeps the two's complement bits: -2 is stored as 0xFFFE.
            elements.push_back(static_cast<uint16_t>(Signed(text, -32768, 32767, "a signed 16-bit number")));
            break;
        case ValueType::Bcd: elements.push_back(EncodeBcd(Unsigned(text, LargestBcd, "a four-digit BCD number"))); break;
        // The hex type is read here too, and only a 0x prefix makes the digits hexadecimal: "47"
        // is decimal 47, "0x47" is 71.
        default: elements.push_back(static_cast<uint16_t>(Unsigned(text, 0xFFFF, "an unsigned 16-bit number"))); break;
        }
    }
    return elements;
}

// Finds what moves from one value to the next: the station, the bit inside a register, or the
// offset. k counts from 0, so value 0 has the reference's own position.
std::string ValueReference(const Layout& layout, const Reference& reference, std::size_t k)
{
    if (layout.stationStep) {
        return WithStation(reference, layout.firstStation + static_cast<unsigned>(k));
    }
    if (layout.shape == Shape::Bits && reference.bit && reference.area != 'X') {
        // Bits written inside registers run on into the next register.
        const uint32_t position = *reference.bit + static_cast<uint32_t>(k);
        Reference next = reference;
        // Starting at bit 14, value 3 has position 17: one register further on, bit 1.
        next.offset = reference.offset + position / 16;
        next.bit = static_cast<uint8_t>(position % 16);
        return WithOffset(next, next.offset);
    }
    return WithOffset(reference, reference.offset + static_cast<uint32_t>(k) * layout.offsetStep);
}

}  // namespace mbrtu::host

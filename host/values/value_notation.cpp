/*
 * Splits text such as W:4:300@7/f32/CDAB into the reference proper and the value type and byte
 * order written after it, then merges those with a command's own choices. SplitTypedReference
 * finds the '/' that begins the notation, hands the type word to ParseValueTypeName and the order
 * word to ParseByteOrder, and throws on a word neither knows; the reference part passes through
 * unchecked. WithValueSpec then lays the parsed spec over the command's LayoutChoices, ready for
 * ChooseLayout.
 */
#include "host/values/value_notation.h"

#include <charconv>

#include "host/base/errors.h"
#include "host/values/byte_order.h"

namespace mbrtu::host {
namespace {

constexpr char NotationSeparator = '/';

bool Wide(ValueType type)
{
    return type == ValueType::U32 || type == ValueType::I32 || type == ValueType::F32 || type == ValueType::U64 ||
           type == ValueType::I64 || type == ValueType::F64;
}

// Where the notation begins: the first '/' after the reference's second
// colon, or in a classic reference (it begins with a digit) the first '/'.
std::size_t NotationStart(std::string_view text)
{
    if (!text.empty() && text.front() >= '0' && text.front() <= '9') return text.find(NotationSeparator);
    const auto first = text.find(':');
    if (first == std::string_view::npos) return std::string_view::npos;
    const auto second = text.find(':', first + 1);
    // With fewer than two colons there is no notation: W:4/f32 stays whole as the reference, '/'
    // included.
    if (second == std::string_view::npos) return std::string_view::npos;
    // In W:4:300@7/f32 the second colon is at index 3, so the search starts at 4 and finds the '/'
    // at 9.
    return text.find(NotationSeparator, second + 1);
}

}  // namespace

std::optional<ValueSpec> ParseValueTypeName(std::string_view text)
{
    for (const NamedValueType& t : ValueTypeWords) {
        // A string is named with its length, str:N.
        if (t.type != ValueType::Str && text == t.word) return ValueSpec{t.type, 0, std::nullopt};
    }
    // A bare "str" also ends here: the loop skips it and it lacks the prefix's colon.
    if (!text.starts_with(StringTypePrefix)) return std::nullopt;
    const std::string_view digits = text.substr(StringTypePrefix.size());
    int registers = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), registers);
    // from_chars stops at the first character that is no digit, so the end must be checked too:
    // str:8x is refused, not read as 8.
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() || registers < 1 ||
        registers > MaxStringRegisters) {
        FailBadInput("type '" + std::string(text) + "': str:N takes N registers, 1 to " + std::to_string(MaxStringRegisters));
    }
    return ValueSpec{ValueType::Str, registers, std::nullopt};
}

std::string ValueTypeList()
{
    std::string list;
    for (const NamedValueType& t : ValueTypeWords) {
        // The " or " reads right only while the string type is the last entry of ValueTypeWords.
        if (!list.empty()) list += t.type == ValueType::Str ? " or " : ", ";
        list += t.type == ValueType::Str ? std::string(StringTypePrefix) + "N" : t.word;
    }
    return list;
}

TypedReference SplitTypedReference(std::string_view text)
{
    TypedReference typed;
    const std::size_t start = NotationStart(text);
    // Without a notation start is npos, and substr then takes the whole text.
    typed.reference = std::string(text.substr(0, start));
    if (start == std::string_view::npos) return typed;
    typed.typed = true;

    std::string_view rest = text.substr(start + 1);
    const auto next = rest.find(NotationSeparator);
    const std::string_view type = rest.substr(0, next);
    const std::string_view order = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
    const std::string whole(text);
    if (type.empty()) FailBadInput("'" + whole + "': the type after '/' is missing (REF/TYPE or REF/TYPE/ORDER)");
    // A str:N out of range throws inside this call; only an unknown word comes back empty.
    const auto spec = ParseValueTypeName(type);
    if (!spec) {
        FailBadInput("'" + whole + "': '" + std::string(type) + "' is no type; after a reference come /TYPE (" +
                     ValueTypeList() + ") and /ORDER (ABCD, CDAB, BADC or DCBA)");
    }
    typed.spec = *spec;
    if (next == std::string_view::npos) return typed;
    const auto byteOrder = ParseByteOrder(order);
    if (!byteOrder) {
        FailBadInput("'" + whole + "': '" + std::string(order) + "' is no byte order (ABCD, CDAB, BADC or DCBA)");
    }
    if (!Wide(spec->type)) {
        FailBadInput("'" + whole + "': a byte order needs a 32- or 64-bit type (u32, i32, f32, u64, i64, f64), not " +
                     std::string(type));
    }
    typed.spec.order = byteOrder;
    return typed;
}

LayoutChoices WithValueSpec(const LayoutChoices& choices, const ValueSpec& spec)
{
    LayoutChoices o = choices;
    if (spec.type != ValueType::Default) {
        o.type = spec.type;
        o.typeGiven = TypeGiven::AfterReference;
        o.stringRegisters = spec.stringRegisters;
    }
    if (spec.order) {
        o.order = spec.order;
        // A reference's own order replaces the command's word swap as well: ChooseLayout refuses
        // swapWords beside any order but CDAB.
        o.swapWords = false;
    } else if (spec.type != ValueType::Default && !Wide(spec.type)) {
        // A command's order speaks of its 32- and 64-bit values only.
        o.order.reset();
        // Left set, either one would make ChooseLayout refuse the 16-bit or string type this
        // reference asks for.
        o.swapWords = false;
    }
    return o;
}

}  // namespace mbrtu::host

// A value type and byte order written next to a reference: W:4:300@7/f32/CDAB.
// The reference grammar uses ':', '.' and '@' and numbers after its second
// colon, so a '/' there can only begin the value's notation.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/values/layout_choices.h"

namespace mbrtu::host {

// How one reference's values are read: its type (Default: the reference's
// own kind, a bit or a u16) and the byte order of 32- and 64-bit values
// (none: the command's --order, else ABCD).
struct ValueSpec {
    ValueType type = ValueType::Default;
    int stringRegisters = 0;  // str:N
    std::optional<ByteOrder> order;
};

inline constexpr int MaxStringRegisters = 125;

// Every value type by the word people write for it: the one list that
// parsing, messages, help and the shell completion read. A string's word
// takes its register count after a colon, str:N.
struct NamedValueType {
    const char* word;
    ValueType type;
};
inline constexpr NamedValueType ValueTypeWords[] = {
    {"u16", ValueType::U16}, {"i16", ValueType::I16}, {"hex", ValueType::Hex}, {"bcd", ValueType::Bcd},
    {"u32", ValueType::U32}, {"i32", ValueType::I32}, {"f32", ValueType::F32}, {"u64", ValueType::U64},
    {"i64", ValueType::I64}, {"f64", ValueType::F64}, {"str", ValueType::Str},
};
inline constexpr std::string_view StringTypePrefix = "str:";

// "u16", "f32", "str:8"...; nothing for a name that is no type. Throws
// HostError (BadInput) for a str:N whose N is out of range.
std::optional<ValueSpec> ParseValueTypeName(std::string_view text);

// The type words for messages: "u16, i16, ..., f64 or str:N".
std::string ValueTypeList();

struct TypedReference {
    std::string reference;  // the reference part, as typed
    ValueSpec spec;
    bool typed = false;  // a /TYPE or /ORDER was written
};

// REF[/TYPE[/ORDER]]; the reference part is left to ParseReference. Throws
// HostError (BadInput) naming the part that is no type or order.
TypedReference SplitTypedReference(std::string_view text);

// The choices a reference's values are laid out with: its own type and
// order where it names them, the command's otherwise; the command's order
// only reaches values of 32 or 64 bits.
LayoutChoices WithValueSpec(const LayoutChoices& choices, const ValueSpec& spec);

}  // namespace mbrtu::host

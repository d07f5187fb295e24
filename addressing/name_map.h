// A family's register-type names as a table of rows. The rows are tried in
// order and the first whose pattern matches the whole name decides, so a
// row written with the wildcard reads as "any other" of the rows above it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "addressing/translator_frame.h"

namespace mbrtu {

// Stands for any one byte of the name in a row's pattern.
inline constexpr char AnyByte = '?';

// The highest element number a family's name reaches; a larger one is rejected.
inline constexpr uint64_t MaxElement = 0xFFFFFFFE;

// The area column of a row: keep the descriptor's letter, or replace it.
inline constexpr uint8_t KeepArea = 0;

enum class Scale : uint8_t { Single = 1, Doubled = 2 };

struct NameRow {
    std::string_view pattern;  // the name, its length included; AnyByte matches any byte
    bool rejected;
    uint8_t kind;
    uint32_t base;  // element number = base + scale * offset, at most MaxElement
    Scale scale;
    uint8_t area;  // KeepArea or the replacement letter
};

constexpr NameRow Row(std::string_view pattern, uint8_t kind, uint32_t base, Scale scale = Scale::Single,
                      uint8_t area = KeepArea)
{
    return NameRow{pattern, false, kind, base, scale, area};
}

constexpr NameRow Rejected(std::string_view pattern) { return NameRow{pattern, true, 0, 0, Scale::Single, KeepArea}; }

// How a family treats a name.
struct NameMap {
    std::span<const NameRow> rows;
    std::optional<NameRow> unlisted;  // ruling for a name no row matches; nothing rejects it
    bool keepsBit;                    // the descriptor's bit passes through, or the result names no bit
};

// The ruling of `map` for the reference, or nothing when the name is rejected.
std::optional<NameRuling> ApplyNameMap(const NameMap& map, const Reference& reference);

// Every pattern names 1 to 8 bytes: a name never has more bytes than its field.
constexpr bool PatternsFit(std::span<const NameRow> rows)
{
    for (const NameRow& row : rows) {
        if (row.pattern.empty() || row.pattern.size() > TypeNameBytes) return false;
    }
    return true;
}

// True when `earlier` matches every name `later` matches: then `later` is
// never reached. Both have one length; AnyByte in `earlier` covers any byte.
constexpr bool Covers(std::string_view earlier, std::string_view later)
{
    if (earlier.size() != later.size()) return false;
    for (std::size_t i = 0; i < earlier.size(); ++i) {
        if (earlier[i] != AnyByte && earlier[i] != later[i]) return false;
    }
    return true;
}

// No row is hidden by a row above it (an "any other" row or a repeated name).
constexpr bool NoRowHidden(std::span<const NameRow> rows)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (Covers(rows[j].pattern, rows[i].pattern)) return false;
        }
    }
    return true;
}

static_assert(!NoRowHidden(std::array{Rejected("?"), Rejected("D")}));
static_assert(!NoRowHidden(std::array{Rejected("C?"), Rejected("CW")}));
static_assert(NoRowHidden(std::array{Rejected("CW"), Rejected("C?"), Rejected("??"), Rejected("C??")}));

}  // namespace mbrtu

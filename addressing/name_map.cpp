#include "addressing/name_map.h"

namespace mbrtu {
namespace {

bool Matches(std::string_view pattern, std::span<const uint8_t> name)
{
    if (pattern.size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (pattern[i] != AnyByte && static_cast<uint8_t>(pattern[i]) != name[i]) return false;
    }
    return true;
}

std::optional<NameRuling> Rule(const NameRow& row, const NameMap& map, const Reference& reference)
{
    if (row.rejected) return std::nullopt;
    // Computed without wrapping: a number past the 32-bit element space
    // names no element, rather than one near 0.
    const uint64_t element = uint64_t{row.base} + uint64_t{static_cast<uint8_t>(row.scale)} * reference.offset;
    if (element > MaxElement) return std::nullopt;
    return NameRuling{row.kind, row.area == KeepArea ? reference.area : row.area,
                      map.keepsBit ? reference.bit : static_cast<uint8_t>(NoBit), static_cast<uint32_t>(element)};
}

}  // namespace

std::optional<NameRuling> ApplyNameMap(const NameMap& map, const Reference& reference)
{
    const std::span<const uint8_t> name(reference.typeName.data(), TypeNameLength(reference.typeName));
    for (const NameRow& row : map.rows) {
        if (Matches(row.pattern, name)) return Rule(row, map, reference);
    }
    if (!map.unlisted) return std::nullopt;
    return Rule(*map.unlisted, map, reference);
}

}  // namespace mbrtu

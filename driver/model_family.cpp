#include "driver/model_family.h"

#include <array>
#include <string_view>

namespace mbrtu {
namespace {

constexpr char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

struct FamilyPrefix {
    std::string_view prefix;
    ModelFamily family;
};

// Tested in this order; the first match decides.
constexpr std::array<FamilyPrefix, 4> FamilyPrefixes{{
    {"Haiwell", FamilyHaiwell},
    {"TianHong", FamilyTianHong},
    {"Emerson", FamilyEmerson},
    {"megmeet", FamilyEmerson},
}};

}  // namespace

bool ModelNameStartsWith(const PlcDevice& device, std::span<const char> prefix)
{
    if (prefix.size() > ModelNameUnits) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char16_t unit = device.modelName[i];
        // A name shorter than the prefix ends in its terminator here and fails.
        if (FoldAscii(unit) != FoldAscii(static_cast<char16_t>(static_cast<unsigned char>(prefix[i])))) return false;
    }
    return true;
}

ModelFamily DetectModelFamily(const PlcDevice& device)
{
    for (const auto& entry : FamilyPrefixes) {
        if (ModelNameStartsWith(device, entry.prefix)) return entry.family;
    }
    return FamilyGeneric;
}

}  // namespace mbrtu

/*
 * Maps a device's model name to a controller family through a fixed prefix table, where two of the
 * prefixes share one family.
 */
#include "driver/model_family.h"

#include <array>
#include <string_view>

namespace mbrtu {
namespace {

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

ModelFamily DetectModelFamily(const PlcDevice& device)
{
    for (const auto& entry : FamilyPrefixes) {
        if (ModelNameStartsWith(device, entry.prefix)) return entry.family;
    }
    // A name that matches no prefix is not an error.
    return FamilyGeneric;
}

}  // namespace mbrtu

// The comparison of the host's model name with a family's prefix.
#pragma once

#include <cstddef>
#include <span>

#include "mbrtu/abi.h"

namespace mbrtu {

constexpr char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// True when the model name begins with `prefix`, ASCII letters compared
// without regard to case (as the C locale folds them). Never reads past the
// prefix or past the end of the model name field, and stops at its terminator.
inline bool ModelNameStartsWith(const PlcDevice& device, std::span<const char> prefix)
{
    if (prefix.size() > ModelNameUnits) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const auto unit = static_cast<char16_t>(device.modelName[i]);
        // A name shorter than the prefix ends in its terminator here and fails.
        if (FoldAscii(unit) != FoldAscii(static_cast<char16_t>(static_cast<unsigned char>(prefix[i])))) return false;
    }
    return true;
}

}  // namespace mbrtu

// Fuzz inputs compiled into the regression test; each table ends in a null row.
#pragma once

#include <cstddef>

namespace mbrtu::fuzz {

struct RegressionInput {
    const char* name;
    const unsigned char* bytes;
    std::size_t size;
};

extern const RegressionInput lineInputs[];
extern const RegressionInput referencesInputs[];
extern const RegressionInput tagsInputs[];

}  // namespace mbrtu::fuzz

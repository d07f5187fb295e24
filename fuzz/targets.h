// The fuzz targets' bodies, shared by the libFuzzer programs and the
// regression test that replays the seed corpora and past findings.
#pragma once

#include <cstdint>
#include <span>

namespace mbrtu::fuzz {

int RunLine(std::span<const uint8_t> input);
int RunReferences(std::span<const uint8_t> input);
int RunTagList(std::span<const uint8_t> input);

}  // namespace mbrtu::fuzz

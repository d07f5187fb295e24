// The fuzzer's bytes, taken from the front one field at a time. Past the end
// every field reads as zero, so every input decodes to some call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace mbrtu::fuzz {

class FuzzInput {
public:
    explicit FuzzInput(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool Empty() const { return next_ >= bytes_.size(); }
    uint8_t Byte() { return Empty() ? 0 : bytes_[next_++]; }
    uint16_t U16() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
    uint32_t U32() { return static_cast<uint32_t>(U16()) | (static_cast<uint32_t>(U16()) << 16); }

private:
    std::span<const uint8_t> bytes_;
    std::size_t next_ = 0;
};

}  // namespace mbrtu::fuzz

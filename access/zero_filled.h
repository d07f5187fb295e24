// Frames and scratch runs are fixed arrays on the stack sized for the largest
// request; one call zero-fills only the part it uses and works on that part
// alone. Clearing a whole worst-case array on every exchange cost more than
// building and checking a short request.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

namespace mbrtu {

// The first n elements of buffer (n at most its size), set to zero.
template <typename T, std::size_t N>
std::span<T> ZeroFilledFirst(std::array<T, N>& buffer, std::size_t n)
{
    const auto used = std::span(buffer).first(n);
    std::fill(used.begin(), used.end(), T{});
    return used;
}

}  // namespace mbrtu

// How long bytes take on a serial line at a given speed: what --pace keeps
// to on a terminal or a socket, which on their own pass bytes at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace mbrtu::sim {

// Start bit, 8 data bits, parity or a second stop bit, stop bit.
constexpr unsigned BitsPerCharacter = 11;
// The silence that closes a frame: 3.5 characters, but never less than
// 1.75 ms, the fixed figure above this speed.
constexpr unsigned FixedSilenceAboveBaud = 19200;
constexpr std::chrono::nanoseconds FixedSilence{1'750'000};

class LineTiming {
public:
    explicit constexpr LineTiming(unsigned baud) : baud_(baud) {}

    // The time `count` characters take, rounded down to the nanosecond,
    // computed from the count so that long runs do not drift.
    constexpr std::chrono::nanoseconds Characters(uint64_t count) const
    {
        return std::chrono::nanoseconds(static_cast<int64_t>(count * BitsPerCharacter * 1'000'000'000ull / baud_));
    }

    // How many whole characters fit in `elapsed`.
    constexpr uint64_t CharactersIn(std::chrono::nanoseconds elapsed) const
    {
        if (elapsed.count() <= 0) return 0;
        return static_cast<uint64_t>(elapsed.count()) * baud_ / (BitsPerCharacter * 1'000'000'000ull);
    }

    // The silence before an answer, after the request's last byte.
    constexpr std::chrono::nanoseconds Silence() const
    {
        if (baud_ > FixedSilenceAboveBaud) return FixedSilence;
        return Characters(7) / 2;
    }

    unsigned Baud() const { return baud_; }

private:
    unsigned baud_;
};

// 3.5 characters at 9600 bit/s: 4.0104 ms; at 19200: 2.0052 ms.
static_assert(LineTiming(9600).Silence() == std::chrono::nanoseconds(4'010'416));
static_assert(LineTiming(115200).Silence() == FixedSilence);
static_assert(LineTiming(9600).CharactersIn(LineTiming(9600).Characters(255)) == 255);

}  // namespace mbrtu::sim

// The faults mbrtu-sim can put on its answers, for tests of a master's
// error handling. Each kind falls on every k-th request (requests counted
// from 1: the k-th, 2k-th, ...).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace mbrtu::sim {

// In the order they act when several fall on one request.
// The bad echo acts on the echo alone, before any of them.
enum class FaultKind : uint8_t {
    Drop,
    Silent,
    Exception,
    WrongFunction,
    WrongStation,
    BadCount,
    BadCrc,
    Short,
    Noise,
    Late,
    BadEcho
};

struct FaultKindName {
    FaultKind kind;
    std::string_view name;
};

constexpr std::array<FaultKindName, 11> FaultKindNames{{
    {FaultKind::Drop, "drop"},
    {FaultKind::Silent, "silent"},
    {FaultKind::Exception, "exception"},
    {FaultKind::WrongFunction, "wrong-function"},
    {FaultKind::WrongStation, "wrong-station"},
    {FaultKind::BadCount, "bad-count"},
    {FaultKind::BadCrc, "bad-crc"},
    {FaultKind::Short, "short"},
    {FaultKind::Noise, "noise"},
    {FaultKind::Late, "late"},
    {FaultKind::BadEcho, "bad-echo"},
}};

std::optional<FaultKind> FaultKindNamed(std::string_view name);
std::string_view NameOf(FaultKind kind);

// The bytes the noise fault sends before the reply.
constexpr std::array<uint8_t, 3> NoiseBytes{0x00, 0xFF, 0x55};

// The code of the exception fault's answer when none is given: server device failure.
constexpr uint8_t DefaultExceptionCode = 4;
constexpr unsigned DefaultLateMs = 1000;

struct FaultPlan {
    std::array<uint32_t, FaultKindNames.size()> every{};  // 0: never
    uint8_t exceptionCode = DefaultExceptionCode;
    unsigned lateMs = DefaultLateMs;

    void Set(FaultKind kind, uint32_t k) { every[static_cast<std::size_t>(kind)] = k; }
    bool Falls(FaultKind kind, uint64_t request) const;
    bool Any() const;
};

// Changes a complete reply frame (CRC included) by the faults that fall on
// `request` and change bytes: wrong function, wrong station, bad CRC, short, noise.
void ApplyByteFaults(const FaultPlan& plan, uint64_t request, std::vector<uint8_t>& reply);

// The other function code a wrong-function answer carries: 1<->2, 3<->4,
// 5<->6, 15<->16, any other code plus one; the exception flag is kept.
uint8_t OtherFunction(uint8_t function);

// The station a wrong-station answer names: the next one (247 -> 1).
uint8_t OtherStation(uint8_t station);

}  // namespace mbrtu::sim

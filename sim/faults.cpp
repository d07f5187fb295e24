/*
 * Decides on which requests a fault falls and rewrites a finished reply frame accordingly. The
 * plan holds one period per kind, indexed by the kind's enum value. The byte changes run in a
 * fixed order: fields first, each with a fresh CRC, then the faults that spoil, cut or shift the
 * frame.
 */
#include "sim/faults.h"

#include "sim/rtu_frames.h"

namespace mbrtu::sim {

std::optional<FaultKind> FaultKindNamed(std::string_view name)
{
    for (const auto& k : FaultKindNames) {
        if (k.name == name) return k.kind;
    }
    return std::nullopt;
}

std::string_view NameOf(FaultKind kind)
{
    for (const auto& k : FaultKindNames) {
        if (k.kind == kind) return k.name;
    }
    return "?";
}

bool FaultPlan::Falls(FaultKind kind, uint64_t request) const
{
    const uint32_t k = every[static_cast<std::size_t>(kind)];
    // A period of 0 means never and must not reach the modulo. With k = 3, requests 3, 6 and 9
    // match.
    return k != 0 && request != 0 && request % k == 0;
}

bool FaultPlan::Any() const
{
    for (uint32_t k : every) {
        if (k != 0) return true;
    }
    return false;
}

uint8_t OtherFunction(uint8_t function)
{
    const uint8_t flag = function & ExceptionFlag;
    // 0x83 splits into 0x80 and 3 and comes back as 0x84.
    const uint8_t code = function & 0x7F;
    uint8_t other;
    switch (code) {
    case 1: other = 2; break;
    case 2: other = 1; break;
    case 3: other = 4; break;
    case 4: other = 3; break;
    case 5: other = 6; break;
    case 6: other = 5; break;
    case 15: other = 16; break;
    case 16: other = 15; break;
    default: other = static_cast<uint8_t>((code + 1) & 0x7F); break;
    }
    return static_cast<uint8_t>(flag | other);
}

uint8_t OtherStation(uint8_t station) { return station >= HighestSlaveStation ? 1 : static_cast<uint8_t>(station + 1); }

void ApplyByteFaults(const FaultPlan& plan, uint64_t request, std::vector<uint8_t>& reply)
{
    // Station, function and CRC must be there for the indexes used below.
    if (reply.size() < 2 + CrcBytes) return;
    if (plan.Falls(FaultKind::WrongFunction, request)) {
        reply[1] = OtherFunction(reply[1]);
        RewriteCrc(reply);
    }
    if (plan.Falls(FaultKind::WrongStation, request)) {
        reply[0] = OtherStation(reply[0]);
        RewriteCrc(reply);
    }
    // A read's answer counts one byte more than it carries, its CRC matching.
    constexpr std::size_t CountAt = 2;
    const uint8_t code = reply[1];
    if (plan.Falls(FaultKind::BadCount, request) && IsCountedRead(code) && reply.size() > CountAt + CrcBytes) {
        ++reply[CountAt];
        RewriteCrc(reply);
    }
    // Has to follow the last RewriteCrc, which would mend the inverted byte.
    if (plan.Falls(FaultKind::BadCrc, request)) reply[reply.size() - 1] ^= 0xFF;
    // A short answer loses its CRC: the master waits for bytes that never come.
    if (plan.Falls(FaultKind::Short, request)) reply.resize(reply.size() - CrcBytes);
    // Last, because the three inserted bytes move the station, function and count away from the
    // indexes used above.
    if (plan.Falls(FaultKind::Noise, request)) reply.insert(reply.begin(), NoiseBytes.begin(), NoiseBytes.end());
}

}  // namespace mbrtu::sim

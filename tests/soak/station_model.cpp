/*
 * Works out what a read of the simulated stations must deliver. The maps hold only written values,
 * so Holding and Coil look there first and fall back to the initial contents. Expected and Written
 * turn element numbers into coils, registers or register bits by the same rules, so a word written
 * through area W can be checked bit by bit through area X. Writes have to be recorded in the order
 * they were carried out, because a later one replaces an earlier one.
 */
#include "station_model.h"

#include "sim/initial_contents.h"

namespace mbrtu::soak {

using namespace mbrtu::sim;

std::string Access::Reference() const
{
    return std::string(1, area) + ":" + std::string(1, type) + ":" + std::to_string(offset) + "@" + std::to_string(station);
}

std::string Access::Describe() const { return Reference() + " x" + std::to_string(count); }

uint16_t StationModel::Holding(uint8_t station, uint32_t r) const
{
    const auto it = holding_.find(Key(station, r));
    return it != holding_.end() ? it->second : InitialHoldingRegister(station, r & 0xFFFF);
}

bool StationModel::Coil(uint8_t station, uint32_t c) const
{
    const auto it = coils_.find(Key(station, c));
    return it != coils_.end() ? it->second : InitialCoil(station, c & 0xFFFF);
}

uint32_t StationModel::RegisterOf(const Access& a, uint32_t i)
{
    if (!a.doubled) return a.offset + i;
    // Each chunk (125 registers, or one pair in area D) starts at twice its own offset less 128.
    const uint32_t chunk = a.area == 'D' ? 2 : 125;
    const uint32_t first = a.offset + i / chunk * chunk;
    // W at offset 100: element 3 is register 2 * 100 - 128 + 3 = 75, while element 130 lies in the
    // second chunk, which starts at offset 225, and is register 450 - 128 + 5 = 327. The mask
    // wraps offsets below 64, so offset 0 gives 65408.
    return (2 * first - 128 + i % chunk) & 0xFFFF;
}

std::vector<uint16_t> StationModel::Expected(const Access& a) const
{
    std::vector<uint16_t> out(static_cast<std::size_t>(a.count), 0);
    const uint8_t s = a.station;
    for (uint32_t i = 0; i < out.size(); ++i) {
        const uint32_t at = a.offset + i;
        uint16_t& e = out[i];
        if (a.area == 'X') {
            if (a.type == '0') e = Coil(s, at);
            if (a.type == '1') e = InitialDiscreteInput(s, at & 0xFFFF);
            // X:4 counts bits through the registers: offset 35 is bit 3 of register 2.
            if (a.type == '4') e = (Holding(s, at / 16) >> (at % 16)) & 1;
        } else if (a.type == '0') {
            for (uint32_t k = 0; k < 16; ++k) e = static_cast<uint16_t>(e | (Coil(s, 16 * at + k) ? 1u << k : 0u));
        } else if (a.area == 'D' && !a.doubled) {
            // Value j is the register pair at offset + 2j, high register first
            // on the line, low half first in the host's elements.
            const uint32_t pair = a.offset + (i & ~1u);
            // D at offset 100: element 0 comes from register 101 and element 1 from register 100.
            e = (i % 2 == 0) ? Holding(s, pair + 1) : Holding(s, pair);
        } else if (a.type == '3') {
            e = InitialInputRegister(s, RegisterOf(a, i) & 0xFFFF);
        } else {
            e = Holding(s, RegisterOf(a, i));
        }
    }
    return out;
}

void StationModel::Written(const Access& a, std::span<const uint16_t> elements)
{
    const uint8_t s = a.station;
    for (uint32_t i = 0; i < elements.size(); ++i) {
        const uint32_t at = a.offset + i;
        const uint16_t e = elements[i];
        if (a.area == 'X' && a.type == '0') {
            SetCoil(s, at, e != 0);
        } else if (a.area == 'X' && a.type == '4') {
            const uint16_t mask = static_cast<uint16_t>(1u << (at % 16));
            // Holding supplies the initial contents for a register not yet written, so the other
            // fifteen bits keep their values when the whole register is recorded.
            const uint16_t old = Holding(s, at / 16);
            SetHolding(s, at / 16, static_cast<uint16_t>(e != 0 ? (old | mask) : (old & ~mask)));
        } else if (a.type == '0') {
            for (uint32_t k = 0; k < 16; ++k) SetCoil(s, 16 * at + k, ((e >> k) & 1) != 0);
        } else if (a.area == 'D' && !a.doubled) {
            const uint32_t pair = a.offset + (i & ~1u);
            SetHolding(s, (i % 2 == 0) ? pair + 1 : pair, e);
        } else {
            SetHolding(s, RegisterOf(a, i), e);
        }
    }
}

}  // namespace mbrtu::soak

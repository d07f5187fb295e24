// What the simulator's stations hold: the initial contents of
// sim/initial_contents.h, changed by every write known to have been carried
// out. The soak and the fault tests compare every value the driver accepts
// with it.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace mbrtu::soak {

// One access as the host names it: AREA:TYPE:OFFSET@STATION and a count of
// elements. Only the shapes the soak uses: X:0, X:1, X:4 (bits), W:0 (coils
// sixteen to a word), W:3, W:4 (registers), D:4 (32-bit values).
struct Access {
    char area = 'W';
    char type = '4';
    uint32_t offset = 0;
    uint8_t station = 1;
    int count = 1;
    // The TianHong family's numbering: the registers of areas W and D at
    // 2 x offset - 128, consecutive within a chunk, area D as plain registers.
    bool doubled = false;

    std::string Reference() const;  // e.g. "W:4:100@1"
    std::string Describe() const;   // the reference and the count
};

class StationModel {
public:
    // The elements a read of `access` must deliver.
    std::vector<uint16_t> Expected(const Access& access) const;
    // Records that `elements` were written at `access`.
    void Written(const Access& access, std::span<const uint16_t> elements);

    uint16_t Holding(uint8_t station, uint32_t r) const;
    bool Coil(uint8_t station, uint32_t c) const;

private:
    // The register element i of a register access reaches.
    static uint32_t RegisterOf(const Access& access, uint32_t i);
    void SetHolding(uint8_t station, uint32_t r, uint16_t value) { holding_[Key(station, r)] = value; }
    void SetCoil(uint8_t station, uint32_t c, bool on) { coils_[Key(station, c)] = on; }
    static uint32_t Key(uint8_t station, uint32_t index) { return (uint32_t{station} << 16) | (index & 0xFFFF); }

    // Only what was written; the rest is the initial contents.
    std::map<uint32_t, uint16_t> holding_;
    std::map<uint32_t, bool> coils_;
};

}  // namespace mbrtu::soak

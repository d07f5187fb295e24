#include "modbus/crc.h"

#include <array>

namespace mbrtu {
namespace {

// The two byte tables of the table-driven method. For an index i, the CRC of
// one byte step is split into the byte folded into the running low byte (t1)
// and the byte that becomes the new high byte (t2).
struct CrcTables {
    std::array<uint8_t, 256> t1{};
    std::array<uint8_t, 256> t2{};
};

constexpr CrcTables MakeCrcTables()
{
    CrcTables t;
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i;
        for (int k = 0; k < 8; ++k) crc = (crc & 1u) ? (crc >> 1) ^ 0xA001u : crc >> 1;
        t.t1[i] = static_cast<uint8_t>(crc & 0xFF);
        t.t2[i] = static_cast<uint8_t>(crc >> 8);
    }
    return t;
}

constexpr CrcTables Tables = MakeCrcTables();

// The published tables begin 00 C1 81 40 and 00 C0 C1 01.
static_assert(Tables.t1[0] == 0x00 && Tables.t1[1] == 0xC1 && Tables.t1[2] == 0x81 && Tables.t1[3] == 0x40);
static_assert(Tables.t2[0] == 0x00 && Tables.t2[1] == 0xC0 && Tables.t2[2] == 0xC1 && Tables.t2[3] == 0x01);

constexpr uint16_t Crc(std::span<const uint8_t> bytes)
{
    uint8_t lo = 0xFF, hi = 0xFF;
    for (uint8_t x : bytes) {
        const uint8_t i = lo ^ x;
        lo = hi ^ Tables.t1[i];
        hi = Tables.t2[i];
    }
    return static_cast<uint16_t>(hi << 8 | lo);
}

constexpr std::array<uint8_t, 6> ReadOneRegister{0x01, 0x03, 0x00, 0x00, 0x00, 0x01};
static_assert(Crc(ReadOneRegister) == 0x0A84, "01 03 00 00 00 01 carries 84 0A");

}  // namespace

uint16_t ModbusCrc16(std::span<const uint8_t> bytes) { return Crc(bytes); }

void AppendCrc(std::span<uint8_t> frame, std::size_t n)
{
    const uint16_t crc = Crc(frame.first(n));
    frame[n] = static_cast<uint8_t>(crc & 0xFF);
    frame[n + 1] = static_cast<uint8_t>(crc >> 8);
}

bool CrcMatches(std::span<const uint8_t> frame, std::size_t n)
{
    const uint16_t crc = Crc(frame.first(n));
    return frame[n] == static_cast<uint8_t>(crc & 0xFF) && frame[n + 1] == static_cast<uint8_t>(crc >> 8);
}

}  // namespace mbrtu

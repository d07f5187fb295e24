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

// Eight bytes a step. Slice[0][i] is one byte step of the two tables above
// joined into a word; Slice[s][i] is the CRC contribution of a byte followed
// by s zero bytes, so the eight contributions of a block fold with XOR.
constexpr std::size_t SliceWidth = 8;
using SliceTables = std::array<std::array<uint16_t, 256>, SliceWidth>;

constexpr SliceTables MakeSliceTables()
{
    SliceTables s{};
    for (unsigned i = 0; i < 256; ++i) s[0][i] = static_cast<uint16_t>(Tables.t2[i] << 8 | Tables.t1[i]);
    for (std::size_t k = 1; k < SliceWidth; ++k)
        for (unsigned i = 0; i < 256; ++i) {
            const uint16_t prev = s[k - 1][i];
            s[k][i] = static_cast<uint16_t>((prev >> 8) ^ s[0][prev & 0xFF]);
        }
    return s;
}

constexpr SliceTables Slices = MakeSliceTables();

constexpr unsigned ByteStep(unsigned crc, uint8_t x) { return (crc >> 8) ^ Slices[0][(crc ^ x) & 0xFF]; }

// Eight bytes a step, then at most one step each of four, two and one byte, so a short
// frame takes as few steps as a long one's tail.
constexpr uint16_t Crc(std::span<const uint8_t> bytes)
{
    unsigned crc = 0xFFFF;
    const uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    for (; n >= 8; n -= 8, p += 8) {
        crc = Slices[7][(p[0] ^ crc) & 0xFF] ^ Slices[6][(p[1] ^ (crc >> 8)) & 0xFF] ^ Slices[5][p[2]] ^ Slices[4][p[3]] ^
              Slices[3][p[4]] ^ Slices[2][p[5]] ^ Slices[1][p[6]] ^ Slices[0][p[7]];
    }
    if (n >= 4) {
        crc = Slices[3][(p[0] ^ crc) & 0xFF] ^ Slices[2][(p[1] ^ (crc >> 8)) & 0xFF] ^ Slices[1][p[2]] ^ Slices[0][p[3]];
        n -= 4;
        p += 4;
    }
    if (n >= 2) {
        crc = Slices[1][(p[0] ^ crc) & 0xFF] ^ Slices[0][(p[1] ^ (crc >> 8)) & 0xFF];
        n -= 2;
        p += 2;
    }
    if (n == 1) crc = ByteStep(crc, *p);
    return static_cast<uint16_t>(crc);
}

constexpr std::array<uint8_t, 6> ReadOneRegister{0x01, 0x03, 0x00, 0x00, 0x00, 0x01};
static_assert(Crc(ReadOneRegister) == 0x0A84, "01 03 00 00 00 01 carries 84 0A");
constexpr std::array<uint8_t, 9> Digits{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
static_assert(Crc(Digits) == 0x4B37, "the eight-, four-, two- and one-byte steps agree");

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

/*
 * Predicts from a call's address, direction and count what the line and the tables should show.
 * ServiceOf decides whether requests may go out, ReachOf and FunctionAllowed bound them, and
 * ExpectedRead and ApplyWrite map elements to table entries. Reads and writes share
 * DoubledRegister and DoubledLimit, so a change there moves both expectations.
 */
#include "fuzz/line_expectations.h"

#include <algorithm>

namespace mbrtu::fuzz {
namespace {

constexpr int64_t Space = 65536;
constexpr int32_t MaxBitNumberRun = 125;

bool IsBitKind(uint8_t kind) { return kind == KindCoil || kind == KindDiscreteInput; }
bool IsRegisterKind(uint8_t kind) { return kind == KindInputRegister || kind == KindHoldingRegister; }
bool InSpace(int64_t n) { return n >= 0 && n < Space; }

bool IsBitNumberWrite(const Call& c)
{
    return c.direction == DirectionWrite && IsWordArea(c) && c.address.kind == KindHoldingRegister && c.address.bit != NoBit;
}

// Registers of the doubled numbering go 2 x offset - 128, each request
// consecutive from there; `limit` elements a request.
int64_t DoubledRegister(const Call& c, int32_t e, int32_t limit)
{
    // Elements of earlier requests are counted in done, so each request jumps to its own doubled
    // offset. With offset 100 and limit 2, elements 0 to 3 land in registers 72, 73, 76 and 77.
    const int32_t done = e / limit * limit;
    return 2 * (int64_t{c.address.offset} + done) - 128 + (e - done);
}

// Both directions cut the same: a chunk's first register follows from its own offset.
int32_t DoubledLimit(const Call& c) { return c.address.area == AreaD ? 2 : 125; }

// Register and bit of element e of a bit-number write.
int64_t BitNumberRegister(const Call& c, int32_t e)
{
    const int64_t base = c.doubled ? 2 * int64_t{c.address.offset} - 128 : int64_t{c.address.offset};
    // Carries into the next register after bit 15: bit 14 with e = 3 gives 17 / 16 = 1, one
    // register past the base.
    return base + (c.address.bit + e) / 16;
}

}  // namespace

bool IsWordArea(const Call& c) { return c.address.area != AreaX; }

int32_t EffectiveCount(const Call& c)
{
    // An odd count loses its last element: 5 becomes 4, and 1 becomes 0.
    if (!c.doubled && c.address.area == AreaD) return c.count / 2 * 2;
    return c.count;
}

Service ServiceOf(const Call& c)
{
    const uint8_t kind = c.address.kind;
    // Nobody answers station 0: nothing that must read is sent to it.
    const bool broadcast = c.address.station == 0;
    if (c.direction == DirectionRead)
        return (IsBitKind(kind) || IsRegisterKind(kind)) && !broadcast ? Service::Served : Service::Refused;
    if (c.direction != DirectionWrite) return Service::Refused;
    if (kind == KindCoil) return Service::Served;
    if (kind != KindHoldingRegister) return Service::Refused;
    // Changing single bits of a register means reading it first, which a broadcast cannot do;
    // whole-register broadcasts stay served.
    if (broadcast && (!IsWordArea(c) || IsBitNumberWrite(c))) return Service::Refused;
    if (!IsBitNumberWrite(c)) return Service::Served;
    // Single bits inside word-area registers: bit 0-15, one request's worth.
    if (c.address.bit >= 16 || EffectiveCount(c) > MaxBitNumberRun) return Service::Refused;
    if (c.address.area == AreaD) return c.doubled ? Service::Unsettled : Service::Refused;
    return Service::Served;
}

Reach ReachOf(const Call& c)
{
    const uint8_t kind = c.address.kind;
    const int64_t o = c.address.offset;
    const int64_t n = std::max(EffectiveCount(c), 0);
    Reach r;
    if (kind == KindCoil) r.table = Table::Coils;
    if (kind == KindDiscreteInput) r.table = Table::DiscreteInputs;
    if (kind == KindInputRegister) r.table = Table::InputRegisters;
    if (kind == KindHoldingRegister) r.table = Table::HoldingRegisters;
    if (r.table == Table::None || n == 0) return Reach{};
    if (!IsWordArea(c)) {
        if (IsBitKind(kind)) return {r.table, o, o + n};
        // Rounds outward to whole registers: offset 30 with 4 elements covers bits 30 to 33, so
        // first is 1 and end is 3.
        return {r.table, o / 16, (o + n - 1) / 16 + 1};
    }
    if (IsBitKind(kind)) return {r.table, 16 * o, 16 * (o + n)};
    if (IsBitNumberWrite(c)) {
        const int64_t first = c.doubled ? 2 * o - 128 : o;
        int64_t end = first + (std::min<int64_t>(c.address.bit, 15) + n - 1) / 16 + 1;
        if (c.doubled) end = std::max(end, 2 * (o + n) - 128);
        return {r.table, first, end};
    }
    // Bounds the span, gaps included: offset 100 with 4 elements gives 72 up to but not including
    // 80, though area D uses only 72, 73, 76 and 77.
    if (c.doubled) return {r.table, 2 * o - 128, 2 * (o + n) - 128};
    return {r.table, o, o + n};
}

bool FunctionAllowed(const Call& c, uint8_t f)
{
    const uint8_t kind = c.address.kind;
    if (c.direction == DirectionRead) {
        switch (kind) {
        case KindCoil: return f == 1;
        case KindDiscreteInput: return f == 2;
        case KindInputRegister: return f == 4;
        case KindHoldingRegister: return f == 3;
        default: return false;
        }
    }
    if (c.direction != DirectionWrite) return false;
    // A word element spans 16 coils, so the single-coil function 5 cannot carry it.
    if (kind == KindCoil) return IsWordArea(c) ? f == 15 : (f == 5 || f == 15);
    if (kind != KindHoldingRegister) return false;
    const bool merges = !IsWordArea(c) || IsBitNumberWrite(c);  // reads the registers it changes
    return f == 6 || f == 16 || (merges && f == 3);
}

int32_t ReadElementsPerRequest(const Call& c)
{
    if (!IsWordArea(c)) return 2000;
    if (c.address.area == AreaD) return 2;
    return 125;
}

int32_t FirstReadChunk(const Call& c)
{
    int32_t limit = ReadElementsPerRequest(c);
    // A run that starts inside a register loses the bits below its start: offset 5 leaves 1995 of
    // the 2000 for the first request.
    if (!IsWordArea(c) && IsRegisterKind(c.address.kind)) limit -= static_cast<int32_t>(c.address.offset % 16);
    if (c.doubled && IsWordArea(c) && IsRegisterKind(c.address.kind)) limit = DoubledLimit(c);
    return std::min(EffectiveCount(c), limit);
}

bool ExpectedRead(const Call& c, const Tables& t, int32_t e, uint16_t& value)
{
    const uint8_t kind = c.address.kind;
    const int64_t o = c.address.offset;
    const auto& bits = kind == KindCoil ? t.coils : t.discreteInputs;
    const auto& regs = kind == KindHoldingRegister ? t.holdingRegisters : t.inputRegisters;
    if (!IsWordArea(c)) {
        const int64_t n = o + e;
        if (IsBitKind(kind)) {
            if (!InSpace(n)) return false;
            value = bits[n];
            return true;
        }
        // The offset counts bits here, so n may go up to 1048575; it is the register number that
        // has to fit.
        if (!InSpace(n / 16)) return false;
        value = (regs[n / 16] >> (n % 16)) & 1u;
        return true;
    }
    if (IsBitKind(kind)) {
        // Sixteen consecutive bits form one value, the lowest-numbered in bit 0. Both ends are
        // tested because a word may straddle the end of the table.
        const int64_t first = 16 * (o + e);
        if (!InSpace(first) || !InSpace(first + 15)) return false;
        value = 0;
        for (int k = 0; k < 16; ++k) value = static_cast<uint16_t>(value | (bits[first + k] << k));
        return true;
    }
    // Undoubled area D swaps each pair: elements 0 and 1 come from registers o + 1 and o.
    // ApplyWrite repeats this mapping, and the two must change together.
    int64_t r;
    if (c.doubled) r = DoubledRegister(c, e, DoubledLimit(c));
    else if (c.address.area == AreaD) r = o + (e % 2 == 0 ? e + 1 : e - 1);  // low half first in the host's buffer
    else r = o + e;
    if (!InSpace(r)) return false;
    value = regs[r];
    return true;
}

bool ApplyWrite(const Call& c, Tables& t, std::span<const uint16_t> elements)
{
    const uint8_t kind = c.address.kind;
    const int64_t o = c.address.offset;
    const int32_t n = static_cast<int32_t>(elements.size());
    // Elements go in one at a time with no rollback: on false, those before the failing one are
    // already in t.
    for (int32_t e = 0; e < n; ++e) {
        const uint16_t v = elements[e];
        if (kind == KindCoil && !IsWordArea(c)) {
            if (!InSpace(o + e)) return false;
            t.coils[o + e] = v != 0;
        } else if (kind == KindCoil) {
            const int64_t first = 16 * (o + e);
            if (!InSpace(first) || !InSpace(first + 15)) return false;
            for (int k = 0; k < 16; ++k) t.coils[first + k] = (v >> k) & 1u;
        } else if (!IsWordArea(c) || IsBitNumberWrite(c)) {
            // Word areas locate the bit by the address's bit number, area X by the offset alone:
            // offset 37 is register 2, bit 5.
            const int64_t r = IsWordArea(c) ? BitNumberRegister(c, e) : (o + e) / 16;
            const int bit = static_cast<int>(IsWordArea(c) ? (c.address.bit + e) % 16 : (o + e) % 16);
            if (!InSpace(r)) return false;
            const uint16_t mask = static_cast<uint16_t>(1u << bit);
            // A nonzero element sets the bit and zero clears it; the register's other 15 bits keep
            // their value.
            t.holdingRegisters[r] = static_cast<uint16_t>(v ? t.holdingRegisters[r] | mask : t.holdingRegisters[r] & ~mask);
        } else {
            int64_t r;
            if (c.doubled) r = DoubledRegister(c, e, DoubledLimit(c));
            else if (c.address.area == AreaD) r = o + (e % 2 == 0 ? e + 1 : e - 1);
            else r = o + e;
            if (!InSpace(r)) return false;
            t.holdingRegisters[r] = v;
        }
    }
    return true;
}

}  // namespace mbrtu::fuzz

#include "fuzz/line_model.h"

#include <cstring>

#include "fuzz/violation.h"
#include "modbus/crc.h"

namespace mbrtu::fuzz {
namespace {

// The Modbus limits of one request.
constexpr uint16_t MaxReadBits = 2000;
constexpr uint16_t MaxReadRegisters = 125;
constexpr uint16_t MaxWriteCoils = 1968;
constexpr uint16_t MaxWriteRegisters = 123;
constexpr std::size_t MaxFrame = 256;

uint32_t Mix(uint32_t n)
{
    n ^= n >> 16;
    n *= 0x7FEB352Du;
    n ^= n >> 15;
    n *= 0x846CA68Bu;
    n ^= n >> 16;
    return n;
}

Tables MakePristine()
{
    Tables t;
    for (uint32_t n = 0; n < TableElements; ++n) {
        t.coils[n] = static_cast<uint8_t>(Mix(n) & 1u);
        t.discreteInputs[n] = static_cast<uint8_t>((Mix(n + 0x10000u) >> 3) & 1u);
        t.holdingRegisters[n] = static_cast<uint16_t>(Mix(n + 0x20000u));
        t.inputRegisters[n] = static_cast<uint16_t>(Mix(n + 0x30000u));
    }
    return t;
}

uint16_t Field(std::span<const uint8_t> f, std::size_t at) { return static_cast<uint16_t>((f[at] << 8) | f[at + 1]); }

void Put16(Answer& a, uint16_t v)
{
    a.bytes[a.length++] = static_cast<uint8_t>(v >> 8);
    a.bytes[a.length++] = static_cast<uint8_t>(v);
}

}  // namespace

const Tables& Pristine()
{
    static const Tables* pristine = new Tables(MakePristine());
    return *pristine;
}

Tables& Live()
{
    static Tables* live = new Tables(Pristine());
    return *live;
}

void ResetLive()
{
    Tables& t = Live();
    std::memcpy(t.coils.data(), Pristine().coils.data(), sizeof t.coils);
    std::memcpy(t.holdingRegisters.data(), Pristine().holdingRegisters.data(), sizeof t.holdingRegisters);
}

Table TableOf(uint8_t function)
{
    switch (function) {
    case 1: case 5: case 15: return Table::Coils;
    case 2: return Table::DiscreteInputs;
    case 3: case 6: case 16: return Table::HoldingRegisters;
    case 4: return Table::InputRegisters;
    default: return Table::None;
    }
}

Request CheckRequest(std::span<const uint8_t> frame)
{
    FUZZ_CHECK(frame.size() <= MaxFrame, "request frame over 256 bytes");
    FUZZ_CHECK(frame.size() >= 8, "request frame shorter than any request");
    FUZZ_CHECK(CrcMatches(frame, frame.size() - 2), "request CRC");
    Request r;
    r.station = frame[0];
    r.function = frame[1];
    r.table = TableOf(r.function);
    FUZZ_CHECK(r.table != Table::None, "request with a function the driver has no use for");
    r.start = Field(frame, 2);
    switch (r.function) {
    case 1: case 2: case 3: case 4:
        FUZZ_CHECK(frame.size() == 8, "read request length");
        r.quantity = Field(frame, 4);
        FUZZ_CHECK(r.quantity >= 1, "read of nothing");
        FUZZ_CHECK(r.quantity <= (r.function <= 2 ? MaxReadBits : MaxReadRegisters), "read over the Modbus limit");
        break;
    case 5: case 6:
        FUZZ_CHECK(frame.size() == 8, "single write request length");
        r.quantity = 1;
        r.value = Field(frame, 4);
        FUZZ_CHECK(r.function == 6 || r.value == 0xFF00 || r.value == 0x0000, "function 5 value other than FF00 or 0000");
        break;
    case 15: case 16:
        FUZZ_CHECK(frame.size() >= 9, "multiple write request length");
        r.quantity = Field(frame, 4);
        FUZZ_CHECK(r.quantity >= 1, "write of nothing");
        FUZZ_CHECK(r.quantity <= (r.function == 15 ? MaxWriteCoils : MaxWriteRegisters), "write over the Modbus limit");
        FUZZ_CHECK(frame[6] == (r.function == 15 ? (r.quantity + 7) / 8 : 2 * r.quantity), "write byte count");
        FUZZ_CHECK(frame.size() == 9u + frame[6], "write request length against its byte count");
        r.data = frame.subspan(7, frame[6]);
        break;
    }
    FUZZ_CHECK(uint32_t{r.start} + r.quantity <= TableElements, "request runs past element 65535");
    return r;
}

Answer Respond(const Request& r, Tables& t, bool apply)
{
    Answer a;
    a.bytes[a.length++] = r.station;
    a.bytes[a.length++] = r.function;
    switch (r.function) {
    case 1: case 2: {
        const auto& bits = r.function == 1 ? t.coils : t.discreteInputs;
        const std::size_t n = (r.quantity + 7u) / 8u;
        a.bytes[a.length++] = static_cast<uint8_t>(n);
        for (std::size_t i = 0; i < r.quantity; ++i)
            if (bits[r.start + i]) a.bytes[a.length + i / 8] |= static_cast<uint8_t>(1u << (i % 8));
        a.length += n;
        break;
    }
    case 3: case 4: {
        const auto& regs = r.function == 3 ? t.holdingRegisters : t.inputRegisters;
        a.bytes[a.length++] = static_cast<uint8_t>(2 * r.quantity);
        for (std::size_t i = 0; i < r.quantity; ++i) Put16(a, regs[r.start + i]);
        break;
    }
    case 5: case 6:
        if (apply && r.function == 5) t.coils[r.start] = r.value == 0xFF00 ? 1 : 0;
        if (apply && r.function == 6) t.holdingRegisters[r.start] = r.value;
        Put16(a, r.start);
        Put16(a, r.value);
        break;
    case 15: case 16:
        if (apply && r.function == 15)
            for (std::size_t i = 0; i < r.quantity; ++i) t.coils[r.start + i] = (r.data[i / 8] >> (i % 8)) & 1u;
        if (apply && r.function == 16)
            for (std::size_t i = 0; i < r.quantity; ++i) t.holdingRegisters[r.start + i] = Field(r.data, 2 * i);
        Put16(a, r.start);
        Put16(a, r.quantity);
        break;
    }
    return a;
}

}  // namespace mbrtu::fuzz

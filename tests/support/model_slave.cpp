/*
 * Plays one Modbus RTU station on tables held in memory. Answer takes a request frame through
 * ParseRequest, notes what is wrong with it, and returns the length of the sealed reply, or 0
 * where the station stays silent. RespondInto builds the reply body and carries out writes; it
 * indexes the tables and the request data without checks, so it relies on ParseRequest having
 * accepted the start, quantity and byte count. Respond gives the same body without a CRC.
 */
#include "tests/support/model_slave.h"

#include <cstdio>

#include "tests/support/reference_crc.h"

namespace mbrtu::test {
namespace {

constexpr uint8_t IllegalFunction = 1;
constexpr uint8_t IllegalAddress = 2;
constexpr uint8_t IllegalValue = 3;
constexpr uint8_t Broadcast = 0;
constexpr std::size_t NotedBytes = 8;  // of a violating frame, its first bytes are kept

uint32_t Mix(uint32_t n)
{
    n ^= n >> 16;
    n *= 0x7FEB352Du;
    n ^= n >> 15;
    n *= 0x846CA68Bu;
    n ^= n >> 16;
    return n;
}

// Modbus sends the high byte first: 01 2C is 300. The caller makes sure that both bytes exist.
uint16_t Field(std::span<const uint8_t> f, std::size_t at) { return static_cast<uint16_t>((f[at] << 8) | f[at + 1]); }

std::size_t Seal(Frame& frame, std::size_t length)
{
    const uint16_t crc = ReferenceCrc16(std::span<const uint8_t>(frame.data(), length));
    // The CRC goes low byte first, unlike the other 16-bit fields: 0x1234 is sent as 34 12. The
    // frame needs two free bytes after `length`.
    frame[length] = static_cast<uint8_t>(crc);
    frame[length + 1] = static_cast<uint8_t>(crc >> 8);
    return length + 2;
}

bool IsWrite(uint8_t function) { return function == 5 || function == 6 || function == 15 || function == 16; }

}  // namespace

Table TableOf(uint8_t function)
{
    switch (function) {
    case 1:
    case 5:
    case 15: return Table::Coils;
    case 2: return Table::DiscreteInputs;
    case 3:
    case 6:
    case 16: return Table::HoldingRegisters;
    case 4: return Table::InputRegisters;
    // ParseRequest takes None as its test for an unknown function. A function added to this switch
    // without a case there would be parsed as a multiple write.
    default: return Table::None;
    }
}

void SlaveTables::FillPattern()
{
    // The values depend on nothing but the element number, so every filled set of tables is the
    // same. Steps of 0x10000 give each table its own inputs to Mix, which lets a read from the
    // wrong table show up as different values.
    for (uint32_t n = 0; n < SlaveElements; ++n) {
        coils[n] = static_cast<uint8_t>(Mix(n) & 1u);
        discreteInputs[n] = static_cast<uint8_t>((Mix(n + 0x10000u) >> 3) & 1u);
        holdingRegisters[n] = static_cast<uint16_t>(Mix(n + 0x20000u));
        inputRegisters[n] = static_cast<uint16_t>(Mix(n + 0x30000u));
    }
}

const char* Describe(Violation v)
{
    switch (v) {
    case Violation::None: return "sound request";
    case Violation::FrameOver256: return "request frame over 256 bytes";
    case Violation::FrameTooShort: return "request frame shorter than any request";
    case Violation::BadCrc: return "request CRC";
    case Violation::UnknownFunction: return "request with a function the driver has no use for";
    case Violation::ReadLength: return "read request length";
    case Violation::ReadOfNothing: return "read of nothing";
    case Violation::ReadOverLimit: return "read over the Modbus limit";
    case Violation::SingleWriteLength: return "single write request length";
    case Violation::CoilValue: return "function 5 value other than FF00 or 0000";
    case Violation::WriteLength: return "write request length against its byte count";
    case Violation::WriteOfNothing: return "write of nothing";
    case Violation::WriteOverLimit: return "write over the Modbus limit";
    case Violation::WriteByteCount: return "write byte count";
    case Violation::PastLastElement: return "request runs past element 65535";
    case Violation::BroadcastRead: return "read from the broadcast station";
    }
    return "?";
}

// The order of the checks decides which violation is reported, as the first one found ends the
// parse. Fields decoded up to then are still returned, and Answer needs the station and function
// of a faulty request to reply with an exception.
SlaveRequest ParseRequest(std::span<const uint8_t> frame, Violation& violation)
{
    SlaveRequest r;
    violation = Violation::None;
    const auto fail = [&](Violation v) {
        violation = v;
        return r;
    };
    // Eight bytes is the shortest request: station, function, two 16-bit fields and the CRC. This
    // check has to come first because the reads of bytes 0 to 5 depend on it.
    if (frame.size() < 8) return fail(Violation::FrameTooShort);
    if (!ReferenceCrcMatches(frame)) return fail(Violation::BadCrc);
    r.station = frame[0];
    r.function = frame[1];
    r.start = Field(frame, 2);
    r.quantity = Field(frame, 4);
    r.table = TableOf(r.function);
    if (r.table == Table::None) return fail(Violation::UnknownFunction);
    switch (r.function) {
    case 1:
    case 2:
    case 3:
    case 4:
        if (frame.size() != 8) return fail(Violation::ReadLength);
        if (r.quantity < 1) return fail(Violation::ReadOfNothing);
        if (r.quantity > (r.function <= 2 ? MaxReadBits : MaxReadRegisters)) return fail(Violation::ReadOverLimit);
        break;
    case 5:
    case 6:
        // Functions 5 and 6 carry the value where the others carry a count. Quantity becomes 1 so
        // that the range check at the end works for them too.
        r.value = r.quantity;
        r.quantity = 1;
        if (frame.size() != 8) return fail(Violation::SingleWriteLength);
        if (r.function == 5 && r.value != 0xFF00 && r.value != 0x0000) return fail(Violation::CoilValue);
        break;
    default: {  // 15 and 16
        if (frame.size() < 9) return fail(Violation::WriteLength);
        if (r.quantity < 1) return fail(Violation::WriteOfNothing);
        if (r.quantity > (r.function == 15 ? MaxWriteCoils : MaxWriteRegisters)) return fail(Violation::WriteOverLimit);
        // Ten coils take (10 + 7) / 8 = 2 bytes, ten registers 20. The frame adds 9 to that: seven
        // bytes ahead of the data and two of CRC.
        const std::size_t dataBytes = r.function == 15 ? (r.quantity + 7u) / 8u : 2u * r.quantity;
        if (frame[6] != dataBytes) return fail(Violation::WriteByteCount);
        if (frame.size() != 9u + dataBytes) return fail(Violation::WriteLength);
        // This is a view into the caller's frame, not a copy, so the frame must outlive the
        // request.
        r.data = frame.subspan(7, dataBytes);
        break;
    }
    }
    // Six elements from 65530 end exactly at 65535 and pass; seven do not.
    if (uint32_t{r.start} + r.quantity > SlaveElements) return fail(Violation::PastLastElement);
    // Checked last, so FrameOver256 means that nothing else is wrong with the request. Answer
    // relies on this when it carries out such a request anyway.
    if (frame.size() > MaxFrameBytes) return fail(Violation::FrameOver256);
    return r;
}

// With `apply` false the reply is the same but a write leaves the tables alone. The length
// returned does not count a CRC.
std::size_t RespondInto(const SlaveRequest& r, SlaveTables& t, bool apply, Frame& out)
{
    std::size_t length = 0;
    const auto put16 = [&](uint16_t v) {
        out[length++] = static_cast<uint8_t>(v >> 8);
        out[length++] = static_cast<uint8_t>(v);
    };
    out[length++] = r.station;
    out[length++] = r.function;
    switch (r.function) {
    case 1:
    case 2: {
        const auto& bits = r.function == 1 ? t.coils : t.discreteInputs;
        const std::size_t n = (r.quantity + 7u) / 8u;
        out[length++] = static_cast<uint8_t>(n);
        // The bits are ORed in below, so leftovers from an earlier reply must be cleared. This
        // also leaves the unused high bits of the last byte at 0: of ten bits, the last goes to
        // bit 1 of the second byte.
        for (std::size_t i = 0; i < n; ++i) out[length + i] = 0;
        for (std::size_t i = 0; i < r.quantity; ++i)
            if (bits[r.start + i]) out[length + i / 8] |= static_cast<uint8_t>(1u << (i % 8));
        length += n;
        break;
    }
    case 3:
    case 4: {
        const auto& regs = r.function == 3 ? t.holdingRegisters : t.inputRegisters;
        out[length++] = static_cast<uint8_t>(2 * r.quantity);
        for (std::size_t i = 0; i < r.quantity; ++i) put16(regs[r.start + i]);
        break;
    }
    case 5:
    case 6:
        if (apply && r.function == 5) t.coils[r.start] = r.value == 0xFF00 ? 1 : 0;
        if (apply && r.function == 6) t.holdingRegisters[r.start] = r.value;
        // The reply to a single write repeats the address and value of the request; a multiple
        // write below returns the address and quantity.
        put16(r.start);
        put16(r.value);
        break;
    case 15:
    case 16:
        if (apply && r.function == 15)
            for (std::size_t i = 0; i < r.quantity; ++i) t.coils[r.start + i] = (r.data[i / 8] >> (i % 8)) & 1u;
        if (apply && r.function == 16)
            for (std::size_t i = 0; i < r.quantity; ++i) t.holdingRegisters[r.start + i] = Field(r.data, 2 * i);
        put16(r.start);
        put16(r.quantity);
        break;
    }
    return length;
}

SlaveAnswer Respond(const SlaveRequest& r, SlaveTables& t, bool apply)
{
    SlaveAnswer a;
    a.length = RespondInto(r, t, apply, a.bytes);
    return a;
}

void ModelSlave::Note(Violation v, std::span<const uint8_t> frame)
{
    if (checks_ != Checks::On) return;
    Noted n{v, {}};
    int at = std::snprintf(n.text.data(), n.text.size(), "%s:", Describe(v));
    // Only the start of the frame is printed, so the full size follows: a frame of 12 bytes shows
    // eight of them and then "(12 bytes)".
    for (std::size_t i = 0; i < frame.size() && i < NotedBytes; ++i)
        at += std::snprintf(n.text.data() + at, n.text.size() - static_cast<std::size_t>(at), " %02X", frame[i]);
    std::snprintf(n.text.data() + at, n.text.size() - static_cast<std::size_t>(at), " (%zu bytes)", frame.size());
    violations_.Add(n);
}

std::size_t ModelSlave::Exception(uint8_t function, uint8_t code, Frame& reply)
{
    ++traffic.exceptions;
    reply[0] = station_;
    // The top bit marks an exception: function 3 is answered as 83. With the code and the CRC the
    // reply is five bytes.
    reply[1] = static_cast<uint8_t>(function | 0x80);
    reply[2] = code;
    return Seal(reply, 3);
}

std::size_t ModelSlave::Answer(std::span<const uint8_t> request, Frame& reply)
{
    ++traffic.exchanges;
    traffic.requestBytes += static_cast<long>(request.size());
    Violation v = Violation::None;
    const SlaveRequest r = ParseRequest(request, v);
    // A frame that cannot be read, or for another station, is not answered.
    if (v == Violation::FrameTooShort || v == Violation::BadCrc) {
        Note(v, request);
        return 0;
    }
    // Comes before the note and the request log, so a readable frame for another station shows up
    // in the traffic counts alone.
    if (r.station != station_ && r.station != Broadcast) return 0;
    if (v != Violation::None) Note(v, request);
    // Faulty requests are logged as well. Functions 5 and 6 log the value, as their quantity is 1
    // each time.
    requests_.Add({r.function, r.start, r.function == 5 || r.function == 6 ? r.value : r.quantity});

    std::size_t length = 0;
    // The length stays 0 throughout this branch. RespondInto still writes to `reply` as scratch
    // space, so the caller has to go by the returned length and not by the buffer. A faulty
    // broadcast write changes nothing.
    if (r.station == Broadcast) {
        // Every station carries out a broadcast write and none replies.
        if (!IsWrite(r.function)) Note(Violation::BroadcastRead, request);
        else if (v == Violation::None) (void)RespondInto(r, *this, true, reply);
    } else if (v == Violation::UnknownFunction) {
        length = Exception(r.function, IllegalFunction, reply);
    } else if (v == Violation::PastLastElement) {
        length = Exception(r.function, IllegalAddress, reply);
    } else if (v != Violation::None && v != Violation::FrameOver256) {
        length = Exception(r.function, IllegalValue, reply);
    } else {
        // An overlong but otherwise sound request ends up here too: it is noted, yet answered
        // normally. A read of two registers gives 3 + 4 bytes and the CRC, 9 in all.
        length = Seal(reply, RespondInto(r, *this, true, reply));
    }
    traffic.replyBytes += static_cast<long>(length);
    return length;
}

}  // namespace mbrtu::test

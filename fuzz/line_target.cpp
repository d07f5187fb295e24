// Fuzz target "line": one call through slot 3 of a bound device, the
// address, count and direction chosen by the fuzzer, and on every attempt a
// port that does what the fuzzer says: answer as a sound slave, stay silent,
// send short, deliver noise, forge a reply with a good CRC, mutate, truncate,
// lie about the count, answer with an exception or from another station.
//
// Beyond surviving, every call must keep these:
//   - the result is 0 or 1, and 1 only where the address is served and every
//     element lies in 0..65535;
//   - nothing outside the call's elements of the host's buffer changes, a
//     write changes none of it, a failed read leaves the failed request's
//     elements as they were;
//   - nothing of the device object changes outside the driver's fields, and
//     of the station bits only the address's station (the "Lamp" range for
//     station-status writes);
//   - every request is one a standard slave takes (Modbus limits, 256 bytes,
//     the 16-bit space), uses a function the address calls for, lies within
//     the elements the call covers, and goes out inside one port batch;
//   - after a reply the transaction cannot take, the next attempt (if any)
//     sends the same frame, within the retry limit; after a short send
//     nothing more goes out; a call that ends on such an attempt leaves the
//     station's bit set, a call that succeeds leaves it clear;
//   - with a sound slave the call succeeds, and when nothing forged could
//     have been accepted, what was read or written is what the slave holds;
//   - station 0 is a broadcast: written once, never awaiting an answer,
//     successful when sent in full; reads and writes that read first are
//     refused with nothing sent.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "access/entries.h"
#include "mbrtu/records.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/line_expectations.h"
#include "fuzz/line_model.h"
#include "fuzz/targets.h"
#include "fuzz/violation.h"
#include "tests/support/port_adapter.h"
#include "tests/support/reference_crc.h"
#include "tests/support/test_device.h"

namespace mbrtu::fuzz {
namespace {

constexpr std::u16string_view ModelNames[] = {
    u"Modbus RTU",
    u"TianHong TH-2",
    u"tianhong",
    u"Haiwell HW",
    u"Emerson EC20",
    u"megmeet",
    u"ModBus RTU Slave(All Fuction OneBaseAddress)",
};
constexpr uint32_t OffsetBases[] = {0,     1,       15,       16,         63,         64,        100,   2047,
                                    4095,  4096,    32767,    32768,      32831,      32832,     65535, 65536,
                                    65537, 0xFFFF0, 0x100000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
constexpr int32_t MaxCount = 4200;      // a few requests of every kind
constexpr int32_t MaxValueCount = 300;  // area "D" makes one request per value
constexpr int32_t GuardElements = 16;
constexpr uint16_t GuardValue = 0x6B6B;

// What the port does on one attempt.
enum Attempt : uint8_t {
    Sound,        // a sound slave's reply
    Unheard,      // the request is lost: silence
    ReplyLost,    // the slave acts on it, its reply is lost
    ShortSend,    // the port sends fewer bytes than the frame holds
    Truncated,    // the reply breaks off
    Noise,        // bytes from the fuzzer, no CRC
    Forged,       // bytes from the fuzzer with our station, function and a good CRC, of the expected length
    Mutated,      // the sound reply with one byte changed and a good CRC
    Exception,    // a Modbus exception reply
    WrongSource,  // the sound reply from another station or with another function
    BadCrc,       // the sound reply with a broken CRC
    CountLie,     // part of the reply arrives, the port reports the whole
    AttemptKinds,
};

struct LineRun {
    FuzzInput* in = nullptr;
    Call call;
    bool defaultAnswers = false;  // what the port does when the input runs out

    // The port's record of the call.
    bool batchOpen = false;
    int opens = 0, closes = 0, prepares = 0, sends = 0, events = 0;
    bool firstWasPrepare = false, lastWasClose = false, awaitingReply = false;
    bool lastSendShort = false;

    // The attempt before: a retry after a reply the transaction cannot have
    // taken sends the same frame again, at most as often as the retry limit allows.
    int32_t retryLimit = 0;
    bool lastTaken = true;  // the last reply may have been taken
    std::array<uint8_t, 256> lastFrame{};
    std::size_t lastLength = 0;
    int attempts = 0;

    // The attempt under way. The request is kept in a copy: the driver
    // receives the reply into the frame it sent from.
    std::array<uint8_t, 256> requestFrame{};
    Request request;
    Answer answer;
    Attempt attempt = Sound;

    bool allAnswered = true;  // every attempt got a sound reply
    bool forgedRead = false;  // a read reply that differs from the slave's may have been accepted
    int acceptableReads = 0;  // read replies the transaction may have accepted
};

LineRun* run = nullptr;

// MBRTU_FUZZ_TRACE=1 prints every frame of a run: for looking at one input.
bool Tracing()
{
    static const bool on = std::getenv("MBRTU_FUZZ_TRACE") != nullptr;
    return on;
}

void Trace(const char* what, std::span<const uint8_t> bytes, int32_t extra)
{
    if (!Tracing()) return;
    std::fprintf(stderr, "%-8s (%d)", what, extra);
    for (uint8_t b : bytes) std::fprintf(stderr, " %02X", b);
    std::fprintf(stderr, "\n");
}

// Stores the CRC of frame[0, n) at frame[n] (low byte) and frame[n + 1].
void Seal(std::span<uint8_t> frame, std::size_t n)
{
    const uint16_t crc = test::ReferenceCrc16(frame.first(n));
    frame[n] = static_cast<uint8_t>(crc);
    frame[n + 1] = static_cast<uint8_t>(crc >> 8);
}

void Note(bool isClose)
{
    ++run->events;
    run->lastWasClose = isClose;
}

int32_t OnPrepare(int32_t zero)
{
    FUZZ_CHECK(zero == 0, "PortPrepare with a non-zero argument");
    if (run->events == 0) run->firstWasPrepare = true;
    ++run->prepares;
    Note(false);
    return 1;
}

int32_t OnBracket(int32_t open)
{
    FUZZ_CHECK(open == 0 || open == 1, "PortBracket argument");
    if (open) {
        FUZZ_CHECK(!run->batchOpen && run->opens == 0, "a second batch opened in one call");
        FUZZ_CHECK(run->firstWasPrepare && run->prepares == 1 && run->events == 1, "batch opened without PortPrepare first");
        run->batchOpen = true;
        ++run->opens;
    } else {
        FUZZ_CHECK(run->batchOpen, "batch closed that was not open");
        FUZZ_CHECK(!run->awaitingReply, "batch closed between a send and its receive");
        run->batchOpen = false;
        ++run->closes;
    }
    Note(!open);
    return 1;
}

Attempt NextAttempt()
{
    if (run->in->Empty()) return run->defaultAnswers ? Sound : Unheard;
    return static_cast<Attempt>(run->in->Byte() % AttemptKinds);
}

int32_t OnSend(void* sendBlock, const uint8_t* frame, int32_t length)
{
    FUZZ_CHECK(run->batchOpen, "request sent outside the port batch");
    FUZZ_CHECK(!run->awaitingReply, "two sends without a receive between them");
    FUZZ_CHECK(frame != nullptr && length > 0, "send of nothing");
    FUZZ_CHECK(sendBlock != nullptr, "send without the device's send block");
    FUZZ_CHECK(!run->lastSendShort, "request sent after a short send");
    Note(false);
    ++run->sends;
    if (!run->lastTaken) {
        FUZZ_CHECK(static_cast<std::size_t>(length) == run->lastLength &&
                       std::memcmp(frame, run->lastFrame.data(), run->lastLength) == 0,
                   "the attempt after a failed one sent another frame");
        ++run->attempts;
        FUZZ_CHECK(run->attempts <= std::max(run->retryLimit + 1, 2), "more attempts than the retry limit allows");
    } else {
        run->attempts = 1;
    }

    const Call& call = run->call;
    const std::span<const uint8_t> sent(frame, static_cast<std::size_t>(length));
    (void)CheckRequest(sent);
    std::memcpy(run->requestFrame.data(), frame, sent.size());
    std::memcpy(run->lastFrame.data(), frame, sent.size());
    run->lastLength = sent.size();
    run->request = CheckRequest({run->requestFrame.data(), sent.size()});
    const Request& r = run->request;
    FUZZ_CHECK(r.station == call.address.station, "request to another station than the address's");
    FUZZ_CHECK(FunctionAllowed(call, r.function), "request with a function this address does not call for");
    const Reach reach = ReachOf(call);
    FUZZ_CHECK(r.table == reach.table, "request to another table than the address's kind");
    FUZZ_CHECK(int64_t{r.start} >= reach.first && int64_t{r.start} + r.quantity <= reach.end,
               "request outside the elements the call covers (wrapped address?)");

    run->attempt = NextAttempt();
    // A broadcast is sent once and never answered: every station takes it if it went out in full.
    if (r.station == 0) {
        FUZZ_CHECK(call.direction == DirectionWrite && r.function >= 5, "a broadcast that expects an answer");
        const bool full = run->attempt != ShortSend;
        run->allAnswered = run->allAnswered && full;
        run->lastSendShort = !full;
        run->lastTaken = full;
        if (full) (void)Respond(r, Live(), true);
        Trace("send", sent, run->attempt);
        return full ? length : length - 1;
    }
    run->allAnswered = run->allAnswered && run->attempt == Sound;
    const bool heard = run->attempt == Sound || run->attempt == ReplyLost || run->attempt == Truncated ||
                       run->attempt == Mutated || run->attempt == WrongSource || run->attempt == BadCrc ||
                       run->attempt == CountLie;
    run->answer = Respond(r, Live(), heard);
    run->lastSendShort = false;
    Trace("send", sent, run->attempt);
    if (run->attempt == ShortSend) {
        const uint8_t p = run->in->Byte();
        run->lastSendShort = true;
        run->lastTaken = false;
        return p < 0xF0 ? length - 1 - p % length : -(p - 0xEF);
    }
    run->awaitingReply = true;
    return length;
}

int32_t OnReceive(int32_t zero, uint8_t* buffer, int32_t expected)
{
    FUZZ_CHECK(zero == 0, "PortReceive with a non-zero second argument");
    FUZZ_CHECK(!run->lastSendShort, "receive after a short send");
    FUZZ_CHECK(run->awaitingReply, "receive without a request");
    FUZZ_CHECK(buffer != nullptr, "receive into nothing");
    run->awaitingReply = false;
    Note(false);

    // A sound reply with its CRC.
    std::array<uint8_t, 258> sound{};
    const std::size_t soundLength = run->answer.length + 2;
    std::memcpy(sound.data(), run->answer.bytes.data(), run->answer.length);
    Seal(sound, run->answer.length);
    FUZZ_CHECK(expected == static_cast<int32_t>(soundLength), "expected response length does not fit the request");
    FUZZ_CHECK(expected <= 256, "expected response over 256 bytes");

    const Request& r = run->request;
    std::array<uint8_t, 258> reply{};
    std::size_t length = 0;
    int32_t reported = -1;  // -1: the bytes delivered
    FuzzInput& in = *run->in;
    auto sealed = [&] {  // recomputes the CRC over all but the last two bytes
        if (length >= 2) Seal(reply, length - 2);
    };
    switch (run->attempt) {
    case Sound: reply = sound, length = soundLength; break;
    case Unheard:
    case ReplyLost:
    case ShortSend: break;
    case Truncated: reply = sound, length = in.Byte() % soundLength; break;
    case Noise:
        length = std::min<std::size_t>(in.Byte(), reply.size());
        for (std::size_t i = 0; i < length; ++i) reply[i] = in.Byte();
        break;
    case Forged:
        length = soundLength;
        reply[0] = r.station, reply[1] = r.function;
        for (std::size_t i = 2; i + 2 < length; ++i) reply[i] = in.Byte();
        sealed();
        break;
    case Mutated: {
        reply = sound, length = soundLength;
        const uint8_t x = in.Byte();
        reply[in.Byte() % (length - 2)] ^= x ? x : 1;
        sealed();
        break;
    }
    case Exception:
        reply[0] = r.station, reply[1] = static_cast<uint8_t>(r.function | 0x80), reply[2] = in.Byte(), length = 5;
        sealed();
        break;
    case WrongSource: {
        reply = sound, length = soundLength;
        const uint8_t p = in.Byte();
        reply[p & 1] ^= static_cast<uint8_t>(1 + (p >> 1) % 255);
        sealed();
        break;
    }
    case BadCrc:
        reply = sound, length = soundLength;
        reply[length - 1 - (in.Byte() & 1)] ^= static_cast<uint8_t>(1 + in.Byte() % 255);
        break;
    case CountLie:
        reply = sound, length = in.Byte() % soundLength;
        reported = expected + in.Byte() % 3;
        break;
    case AttemptKinds: break;
    }
    const std::size_t delivered = std::min<std::size_t>(length, static_cast<std::size_t>(std::max(expected, 0)));
    if (delivered > 0) std::memcpy(buffer, reply.data(), delivered);
    if (reported < 0) reported = static_cast<int32_t>(delivered);
    Trace("receive", {reply.data(), delivered}, reported);

    // Could the transaction take this as a valid reply, and is it the sound one?
    const bool lie = reported > static_cast<int32_t>(delivered);
    const bool full = delivered == soundLength;
    const bool reads = r.function <= 4;
    // A read's byte count must be the one the request implies.
    const bool counted = !reads || reply[2] == soundLength - 5;
    const bool matches = full && reply[0] == r.station && reply[1] == r.function && counted &&
                         test::ReferenceCrcMatches({reply.data(), soundLength});
    const bool acceptable = reported >= expected && (lie || matches);
    const bool sameAsSound = full && !lie && std::memcmp(reply.data(), sound.data(), soundLength) == 0;
    run->lastTaken = acceptable;
    if (reads && acceptable) ++run->acceptableReads;
    if (reads && acceptable && !sameAsSound) run->forgedRead = true;
    // A write's echo identical to the sound one means the slave took the write.
    if (!reads && sameAsSound) (void)Respond(r, Live(), true);
    return reported;
}

// The port the driver sees: every operation is checked as above.
struct FuzzedLine {
    int32_t Prepare(int32_t zero) { return OnPrepare(zero); }
    int32_t Bracket(int32_t open) { return OnBracket(open); }
    int32_t Send(void* sendBlock, const uint8_t* frame, int32_t length) { return OnSend(sendBlock, frame, length); }
    int32_t Receive(int32_t zero, uint8_t* buffer, int32_t expected) { return OnReceive(zero, buffer, expected); }
};

uint8_t Selected(FuzzInput& in, std::span<const uint8_t> table)
{
    const uint8_t s = in.Byte();
    return s < 0xF0 ? table[s % table.size()] : in.Byte();
}

uint32_t ChooseOffset(FuzzInput& in)
{
    const uint8_t mode = in.Byte();
    switch (mode % 4) {
    case 0: return in.U32();
    case 1: return OffsetBases[(mode / 4) % std::size(OffsetBases)] + static_cast<uint32_t>(static_cast<int8_t>(in.Byte()));
    case 2: return in.U16();
    default: return in.U16() | (uint32_t{in.Byte()} << 16);
    }
}

std::string Describe(const Call& c)
{
    char s[256];
    std::snprintf(s, sizeof s, "%s entry, station %u area 0x%02X kind 0x%02X bit 0x%02X offset %u, direction %d, count %d",
                  c.doubled ? "doubled" : "generic", c.address.station, c.address.area, c.address.kind, c.address.bit,
                  c.address.offset, c.direction, c.count);
    return s;
}

bool StationBit(const PlcDevice& d, int s) { return (d.StationFaultBits[s / 8] >> (s % 8)) & 1u; }

}  // namespace

int RunLine(std::span<const uint8_t> data)
{
    FuzzInput in(data);
    LineRun state;
    run = &state;
    state.in = &in;
    ResetLive();

    // The device and the call.
    const std::u16string_view model = ModelNames[in.Byte() % std::size(ModelNames)];
    const uint8_t directionChoice = in.Byte();
    const uint8_t options = in.Byte();
    const int32_t retryLimit = static_cast<int8_t>(in.Byte()) % 5;
    state.defaultAnswers = options & 1;
    state.retryLimit = retryLimit;
    const bool closeFirst = (options & 0x06) == 0x06;
    const bool nullBuffer = (options & 0x18) == 0x18;

    Call& call = state.call;
    call.direction = directionChoice < 0xF0 ? directionChoice & 1 : int32_t{directionChoice} - 0xF0 - 4;
    call.address.station = in.Byte();
    static constexpr uint8_t areas[] = {AreaX, AreaB, AreaW, AreaD};
    static constexpr uint8_t kinds[] = {KindCoil, KindDiscreteInput, KindInputRegister, KindHoldingRegister, KindStationStatus,
                                        0x32};
    call.address.area = Selected(in, areas);
    call.address.kind = Selected(in, kinds);
    const uint8_t bitChoice = in.Byte();
    call.address.bit = bitChoice < 0x80 ? NoBit : bitChoice < 0xF0 ? bitChoice % 20 : in.Byte();
    call.address.offset = ChooseOffset(in);
    int32_t count = static_cast<int16_t>(in.U16());
    const int32_t cap = call.address.area == AreaD ? MaxValueCount : MaxCount;
    if (count > cap) count %= cap;
    call.count = count;
    const uint8_t fill = in.Byte();
    const uint32_t stationSeed = in.U32();

    test::TestDevice device(model, 1, retryLimit);
    FuzzedLine line;
    test::PortAdapter<FuzzedLine> port(line);
    port.port()->commHandle = device.device().port->commHandle;
    device.device().port = port.port();
    uint32_t x = stationSeed | 1u;
    for (uint8_t& b : device.device().StationFaultBits) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        b = static_cast<uint8_t>(x);
    }
    device.HostWrote();
    FUZZ_CHECK(device.Bind() == 1, "binding failed");
    call.doubled = device.ops().readWrite == PLC_ReadWriteDoubled;
    if (closeFirst) FUZZ_CHECK(device.Close() == 1, "close failed");
    std::snprintf(CallContext, sizeof CallContext, "%s", Describe(call).c_str());

    // The host's buffer, fenced by guard elements.
    const int32_t elements = std::max(count, 0);
    std::unique_ptr<uint16_t[]> block(new uint16_t[GuardElements + elements + GuardElements]);
    for (int32_t i = 0; i < GuardElements + elements + GuardElements; ++i) block[i] = GuardValue;
    uint16_t* const buffer = block.get() + GuardElements;
    for (int32_t i = 0; i < elements; ++i) buffer[i] = static_cast<uint16_t>((fill * 0x0101u) ^ (i * 0x9E37u));
    const std::vector<uint16_t> before(buffer, buffer + elements);

    const PlcDevice& d = device.device();
    const DriverOpTable opsBefore = d.ops;
    const int32_t isOpenBefore = d.isOpen;
    void* const blockBefore = d.privateBlock;
    std::array<uint8_t, StationFaultBytes> bitsBefore;
    std::memcpy(bitsBefore.data(), d.StationFaultBits, StationFaultBytes);

    const int32_t result = device.ReadWrite(Pack(call.address), call.direction, nullBuffer ? nullptr : buffer, count);

    if (Tracing()) std::fprintf(stderr, "call     %s: result %d after %d sends\n", CallContext, result, state.sends);

    // The result, the device object and the buffer's fence.
    FUZZ_CHECK(result == 0 || result == 1, "result other than 0 or 1");
    FUZZ_CHECK(device.OnlyDriverFieldsChanged(), "device object changed outside the driver's fields");
    FUZZ_CHECK(std::memcmp(&d.ops, &opsBefore, sizeof opsBefore) == 0 && d.isOpen == isOpenBefore &&
                   d.privateBlock == blockBefore,
               "slot 3 changed the binding");
    for (int32_t i = 0; i < GuardElements; ++i) {
        FUZZ_CHECK(block[i] == GuardValue, "written before the host's buffer");
        FUZZ_CHECK(buffer[elements + i] == GuardValue, "written after the host's buffer");
    }
    FUZZ_CHECK(!state.batchOpen && !state.awaitingReply, "call returned with the batch open");
    if (state.events > 0) FUZZ_CHECK(state.opens == 1 && state.closes == 1 && state.lastWasClose, "batch bracket");

    auto unchangedFrom = [&](int32_t first) {
        for (int32_t i = std::max(first, 0); i < elements; ++i)
            if (buffer[i] != before[i]) return false;
        return true;
    };

    // Calls refused before the port is touched.
    const bool invalid = Pack(call.address) == InvalidAddress;
    const int32_t effective = EffectiveCount(call);
    if (closeFirst || nullBuffer || invalid || effective <= 0) {
        FUZZ_CHECK(state.events == 0, "port used by a call refused at its arguments");
        FUZZ_CHECK(unchangedFrom(0), "buffer changed by a call refused at its arguments");
        // Nothing to do succeeds, except that the generic entry refuses area "D" below one value.
        const bool genericValue = !call.doubled && call.address.area == AreaD;
        const bool empty = !closeFirst && !nullBuffer && !invalid && count <= 0 && !genericValue;
        FUZZ_CHECK(result == (empty ? 1 : 0), "result of a call refused at its arguments");
        FUZZ_CHECK(std::memcmp(bitsBefore.data(), d.StationFaultBits, StationFaultBytes) == 0,
                   "station bits changed without traffic");
        run = nullptr;
        return 0;
    }
    FUZZ_CHECK(state.opens == 1, "call went by without opening the batch");
    FUZZ_CHECK(unchangedFrom(effective), "elements past the count changed");
    if (call.direction == DirectionWrite) FUZZ_CHECK(unchangedFrom(0), "a write changed the host's buffer");

    // Station-status pseudo-registers: no traffic, the bits of stations f..f+n-1.
    if (call.address.kind == KindStationStatus) {
        FUZZ_CHECK(state.sends == 0, "traffic for station-status registers");
        const int first = call.address.station;
        const bool settled = !(call.doubled && call.address.area == AreaD);
        const bool inRecord = first + int64_t{effective} <= 256;
        const bool known = call.direction == DirectionRead || call.direction == DirectionWrite;
        if (settled) FUZZ_CHECK(result == (known && inRecord ? 1 : 0), "station-status result");
        for (int s = 0; s < 256; ++s) {
            const bool now = StationBit(d, s), was = (bitsBefore[s / 8] >> (s % 8)) & 1u;
            const bool covered = s >= first && s < first + effective;
            if (call.direction == DirectionWrite && result == 1 && covered)
                FUZZ_CHECK(now == (buffer[s - first] != 0), "station-status write");
            else FUZZ_CHECK(now == was, "station bit changed outside the station-status write");
        }
        if (call.direction == DirectionRead) {
            for (int32_t e = 0; e < effective; ++e) {
                const bool ok = result == 1 ? buffer[e] == StationBit(d, first + e) : buffer[e] == before[e];
                FUZZ_CHECK(ok, "station-status read");
            }
        }
        if (result == 0) FUZZ_CHECK(unchangedFrom(0), "failed station-status call changed the buffer");
        run = nullptr;
        return 0;
    }

    // Of the station bits, only the address's station may change.
    for (int s = 0; s < 256; ++s)
        if (s != call.address.station)
            FUZZ_CHECK(StationBit(d, s) == ((bitsBefore[s / 8] >> (s % 8)) & 1u), "another station's bit changed");
    if (result == 1 && state.sends > 0) FUZZ_CHECK(!StationBit(d, call.address.station), "success left the station's bit set");
    if (state.sends > 0 && !state.lastTaken)
        FUZZ_CHECK(StationBit(d, call.address.station), "failed exchange without the station's bit set");

    const Service service = ServiceOf(call);
    if (service == Service::Refused) {
        FUZZ_CHECK(result == 0 && state.sends == 0, "refused address reached the line or succeeded");
        FUZZ_CHECK(unchangedFrom(0), "refused address changed the buffer");
        run = nullptr;
        return 0;
    }
    if (service == Service::Unsettled) {
        run = nullptr;
        return 0;
    }

    if (call.direction == DirectionRead) {
        // A failed read fills no element of the request that failed, nor after it.
        if (result == 0) {
            if (effective <= FirstReadChunk(call)) FUZZ_CHECK(unchangedFrom(0), "failed one-request read changed the buffer");
            FUZZ_CHECK(unchangedFrom(state.acceptableReads * ReadElementsPerRequest(call)),
                       "failed read filled elements past the requests that succeeded");
        }
        bool inSpace = true;
        for (int32_t e = 0; e < effective; ++e) {
            uint16_t expected = 0;
            const bool known = ExpectedRead(call, Pristine(), e, expected);
            inSpace = inSpace && known;
            if (result == 1) FUZZ_CHECK(known, "read succeeded outside the 16-bit space");
            if (!state.forgedRead && known)
                FUZZ_CHECK(buffer[e] == expected || (result == 0 && buffer[e] == before[e]), "value read is not the slave's");
        }
        if (state.allAnswered && inSpace) FUZZ_CHECK(result == 1, "read failed against a sound slave");
    } else {
        static Tables* expected = new Tables(Pristine());
        std::memcpy(expected->coils.data(), Pristine().coils.data(), sizeof expected->coils);
        std::memcpy(expected->holdingRegisters.data(), Pristine().holdingRegisters.data(), sizeof expected->holdingRegisters);
        const bool inSpace = ApplyWrite(call, *expected, {buffer, static_cast<std::size_t>(effective)});
        if (result == 1) {
            FUZZ_CHECK(inSpace, "write succeeded outside the 16-bit space");
            if (!state.forgedRead) {
                FUZZ_CHECK(expected->coils == Live().coils, "coils after the write are not what was written");
                FUZZ_CHECK(expected->holdingRegisters == Live().holdingRegisters,
                           "registers after the write are not what was written");
            }
        }
        if (state.allAnswered && inSpace) FUZZ_CHECK(result == 1, "write failed against a sound slave");
    }
    run = nullptr;
    return 0;
}

}  // namespace mbrtu::fuzz

#ifndef MBRTU_FUZZ_NO_MAIN
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return mbrtu::fuzz::RunLine({data, size}); }
#endif

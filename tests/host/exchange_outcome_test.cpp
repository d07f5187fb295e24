// What became of an exchange, judged once for the driver's frames and the
// host's own alike: the reply against its request, and the row each outcome
// reads from (its name for scripts, presence, retry and exit status).
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "host/line/exchange_outcome.h"
#include "host/line/exchange_record.h"
#include "modbus/crc.h"

namespace mbrtu::host {

// Outcomes by their names in a failed expectation.
void PrintTo(ExchangeOutcome outcome, std::ostream* out) { *out << RowOf(outcome).name; }

namespace {

using Bytes = std::vector<uint8_t>;
using O = ExchangeOutcome;

Bytes WithCrc(Bytes bytes)
{
    bytes.resize(bytes.size() + 2);
    AppendCrc(bytes, bytes.size() - 2);
    return bytes;
}

Bytes BadCrc(Bytes bytes)
{
    bytes = WithCrc(bytes);
    bytes.back() ^= 0xFF;
    return bytes;
}

TEST(ExchangeOutcome, EachReplyIsJudgedAgainstItsRequest)
{
    const Bytes read = WithCrc({1, 3, 0x00, 0x64, 0x00, 0x01});
    const Bytes good = WithCrc({1, 3, 2, 0x12, 0x34});
    const Bytes write6 = WithCrc({1, 6, 0x00, 0x10, 0x12, 0x34});
    const Bytes write16 = WithCrc({1, 16, 0x00, 0x20, 0x00, 0x02, 4, 0, 1, 0, 2});
    const Bytes write5 = WithCrc({1, 5, 0x00, 0x07, 0xFF, 0x00});
    const Bytes write15 = WithCrc({1, 15, 0x00, 0x07, 0x00, 0x0A, 2, 0xFF, 0x03});
    const Bytes ident = WithCrc({1, 0x2B, 0x0E, 1, 0});
    const Bytes serverId = WithCrc({1, 0x11});
    struct Case {
        const char* name;
        Bytes request, reply;
        int expected;  // what the wait was for (-1: no rule, 0: too few bytes to tell)
        O outcome;
        uint8_t code;
        const char* described;
    } const cases[] = {
        {"good read", read, good, 7, O::Good, 0, "good"},
        {"nothing", read, {}, 7, O::Silent, 0, "timed out, no reply"},
        {"short", read, {1, 3, 2, 0x12, 0x34}, 7, O::Short, 0, "short, 5 of 7 bytes"},
        {"too few bytes to tell its length", read, {1, 0x2B, 0x0E, 0x01}, 0, O::Short, 0, "short, 4 bytes"},
        {"bad CRC", read, BadCrc({1, 3, 2, 0x12, 0x34}), 7, O::BadCrc, 0, "bad CRC"},
        {"another station", read, WithCrc({2, 3, 2, 0x12, 0x34}), 7, O::WrongStation, 0, "wrong station 2 (asked 1)"},
        {"another station's exception", read, WithCrc({2, 0x83, 0x02}), 7, O::WrongStation, 0, "wrong station 2 (asked 1)"},
        {"another function", read, WithCrc({1, 4, 2, 0x12, 0x34}), 7, O::WrongFunction, 0, "wrong function 4 (asked 3)"},
        // A refusal is five bytes, however long the reply awaited.
        {"exception", read, WithCrc({1, 0x83, 0x02}), 7, O::Exception, 2, "exception 0x02 illegal data address"},
        {"exception by its own length", read, WithCrc({1, 0x83, 0x0B}), 5, O::Exception, 0x0B,
         "exception 0x0B gateway target device failed to respond"},
        // An exception frame counts only with its own CRC good (C0 F1 here);
        // otherwise it is five bytes of the seven a reply takes.
        {"exception with a bad CRC", read, {1, 0x83, 0x02, 0x3F, 0x0E}, 7, O::Short, 0, "short, 5 of 7 bytes"},
        {"exception, CRC high byte wrong", read, {1, 0x83, 0x02, 0xC0, 0xF0}, 7, O::Short, 0, "short, 5 of 7 bytes"},
        {"exception, CRC low byte wrong", read, {1, 0x83, 0x02, 0xC1, 0xF1}, 7, O::Short, 0, "short, 5 of 7 bytes"},
        // Right length and CRC, but a count that does not fit the quantity asked for.
        {"byte count", read, WithCrc({1, 3, 3, 0x12, 0x34}), 7, O::ByteCount, 0, "byte count 3, 2 expected"},
        {"no rule: all that came, good", read, good, -1, O::Good, 0, "good"},
        {"no rule: all that came, bad CRC", read, BadCrc({1, 3, 2, 0x12, 0x34}), -1, O::BadCrc, 0, "bad CRC"},
        // A write's reply repeats its address and quantity or value.
        {"single register echoed", write6, write6, 8, O::Good, 0, "good"},
        {"single register, other value", write6, WithCrc({1, 6, 0x00, 0x10, 0x12, 0x35}), 8, O::EchoDiffers, 0, "echo differs"},
        {"single register, other address", write6, WithCrc({1, 6, 0x00, 0x11, 0x12, 0x34}), 8, O::EchoDiffers, 0,
         "echo differs"},
        {"registers echoed", write16, WithCrc({1, 16, 0x00, 0x20, 0x00, 0x02}), 8, O::Good, 0, "good"},
        {"registers, other quantity", write16, WithCrc({1, 16, 0x00, 0x20, 0x00, 0x01}), 8, O::EchoDiffers, 0, "echo differs"},
        {"registers, other address", write16, WithCrc({1, 16, 0x00, 0x21, 0x00, 0x02}), 8, O::EchoDiffers, 0, "echo differs"},
        {"single coil echoed", write5, write5, 8, O::Good, 0, "good"},
        {"single coil, other state", write5, WithCrc({1, 5, 0x00, 0x07, 0x00, 0x00}), 8, O::EchoDiffers, 0, "echo differs"},
        {"coils echoed", write15, WithCrc({1, 15, 0x00, 0x07, 0x00, 0x0A}), 8, O::Good, 0, "good"},
        {"coils, other quantity", write15, WithCrc({1, 15, 0x00, 0x07, 0x00, 0x09}), 8, O::EchoDiffers, 0, "echo differs"},
        {"an echo cut short, no rule", write6, WithCrc({1, 6, 0x00}), -1, O::EchoDiffers, 0, "echo differs"},
        {"bad CRC before the echo", write6, BadCrc({1, 6, 0x00, 0x10, 0x12, 0x35}), 8, O::BadCrc, 0, "bad CRC"},
        {"a write answered by another station", write6, WithCrc({2, 6, 0x00, 0x10, 0x12, 0x34}), 8, O::WrongStation, 0,
         "wrong station 2 (asked 1)"},
        {"a write answered as another function", write6, WithCrc({1, 16, 0x00, 0x10, 0x12, 0x34}), 8, O::WrongFunction, 0,
         "wrong function 16 (asked 6)"},
        {"a write refused", write6, WithCrc({1, 0x86, 2}), 8, O::Exception, 2, "exception 0x02 illegal data address"},
        // A whole frame of the station's own (good CRC) that stops short of, or runs past, what its
        // counts make: its counts are at fault, not the line.
        {"a read's whole reply that counts fewer bytes", read, WithCrc({1, 3, 0}), 7, O::ByteCount, 0,
         "byte count 0, 2 expected"},
        {"a write's echo, whole but cut", write6, WithCrc({1, 6, 0x00, 0x10}), 8, O::Malformed, 0,
         "malformed, a whole frame of 6 bytes with a good CRC where its counts make 8"},
        {"identification naming two objects, carrying one", ident, WithCrc({1, 0x2B, 0x0E, 1, 0x81, 0, 0, 2, 0, 1, 'A'}), 0,
         O::Malformed, 0, "malformed, a whole frame of 13 bytes with a good CRC that its own counts run past"},
        {"identification, an object shorter than its bytes", ident, WithCrc({1, 0x2B, 0x0E, 1, 0x81, 0, 0, 1, 0, 1, 'A', 'B'}),
         13, O::Malformed, 0, "malformed, a whole frame of 14 bytes with a good CRC where its counts make 13"},
        {"server ID counting more than it carries", serverId, WithCrc({1, 0x11, 4, 0x2A, 0xFF}), 9, O::Malformed, 0,
         "malformed, a whole frame of 7 bytes with a good CRC where its counts make 9"},
        {"server ID counting less than it carries", serverId, WithCrc({1, 0x11, 1, 0x2A, 0xFF, 'o'}), 6, O::Malformed, 0,
         "malformed, a whole frame of 8 bytes with a good CRC where its counts make 6"},
        {"server ID as counted", serverId, WithCrc({1, 0x11, 2, 0x2A, 0xFF}), 7, O::Good, 0, "good"},
        // Cut short and not a frame of its own: the line's doing.
        {"server ID cut", serverId, {1, 0x11, 4, 0x2A, 0xFF, 0x00, 0x00}, 9, O::Short, 0, "short, 7 of 9 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t code = 0;
        const O outcome = JudgeReply(c.request, c.reply, c.expected, code);
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(DescribeOutcome(outcome, c.request, c.reply, c.expected, code), c.described);
    }
}

TEST(ExchangeOutcome, WhatTheLineDidIsNamedForIt)
{
    EXPECT_EQ(JudgeUnsent(LineFault::None), O::ShortSend);
    EXPECT_EQ(JudgeUnsent(LineFault::EchoDiffers), O::AdapterEcho);
    EXPECT_EQ(JudgeUnsent(LineFault::NoEcho), O::NoEcho);
    for (LineFault down : {LineFault::NotReady, LineFault::ConnectionLost, LineFault::ConnectionDown}) {
        EXPECT_EQ(JudgeUnsent(down), O::NotSent);
    }
    // A connection that closed before any byte is not a silent station; bytes that came are judged as they are.
    EXPECT_EQ(JudgeAnswered(O::Silent, LineFault::ConnectionLost, 0), O::ConnectionClosed);
    EXPECT_EQ(JudgeAnswered(O::Short, LineFault::ConnectionLost, 3), O::Short);
    EXPECT_EQ(JudgeAnswered(O::Silent, LineFault::None, 0), O::Silent);
}

// A row per outcome, as scripts, scan, poll and check read it.
TEST(ExchangeOutcome, EveryOutcomeHasItsRow)
{
    constexpr Presence Absent = Presence::Absent, Garbled = Presence::Garbled;
    constexpr ExitStatus Failed = ExitStatus::ExchangeFailed, Ok = ExitStatus::Ok;
    struct Case {
        O outcome;
        const char* name;
        Presence presence;
        bool retried;
        ExitStatus exit;
    } const cases[] = {
        {O::Good, "good", Presence::Answered, false, Ok},
        // A refusal shows the station there, and asking again gets the same refusal.
        {O::Exception, "exception", Presence::Refused, false, Failed},
        {O::Silent, "silent", Absent, true, Failed},
        // Its own bytes, spoiled: there, likely at other line settings; a retry may get them whole.
        {O::Short, "short", Garbled, true, Failed},
        {O::BadCrc, "bad-crc", Garbled, true, Failed},
        // Another station's reply may be a late answer to the request before: it shows nothing of this one.
        {O::WrongStation, "wrong-station", Absent, true, Failed},
        {O::WrongFunction, "wrong-function", Garbled, false, Failed},
        {O::EchoDiffers, "echo-differs", Absent, false, Failed},
        {O::ByteCount, "byte-count", Garbled, false, Failed},
        // A whole frame of its own (good CRC) that does not add up: the station heard the request and
        // the line is sound; asking again gets the same frame.
        {O::Malformed, "malformed", Presence::Answered, false, Failed},
        // What the line or the adapter did says nothing of the station.
        {O::ShortSend, "short-send", Absent, false, Failed},
        {O::NotSent, "not-sent", Absent, false, Failed},
        {O::ConnectionClosed, "connection-closed", Absent, false, Failed},
        {O::AdapterEcho, "echo-differs", Absent, false, Failed},
        {O::NoEcho, "no-echo", Absent, false, Failed},
        {O::Broadcast, "broadcast", Absent, false, Ok},
    };
    ASSERT_EQ(std::size(cases), ExchangeOutcomeCount);
    std::map<std::string, std::set<O>> byName;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(static_cast<std::size_t>(c.outcome), k) << "the cases go in the outcomes' order";
        const OutcomeRow& row = RowOf(c.outcome);
        EXPECT_STREQ(row.name, c.name);
        EXPECT_EQ(row.presence, c.presence);
        EXPECT_EQ(row.retried, c.retried);
        EXPECT_EQ(row.exit, c.exit);
        // Every failure says what it usually means.
        EXPECT_EQ(std::string(row.cause).empty(), c.exit == Ok);
        byName[row.name].insert(c.outcome);
    }
    // One name, one outcome; only echo-differs names both echoes, the station's and the adapter's.
    for (const auto& [name, outcomes] : byName) {
        EXPECT_EQ(outcomes.size(), name == "echo-differs" ? 2u : 1u) << name;
    }
}

// The record judges each frame as the port hands it over, by what the line
// said of it, and the tally of an access reads those outcomes.
TEST(ExchangeRecord, JudgesEachFrameByWhatTheLineSaid)
{
    const Bytes read = WithCrc({1, 3, 0x00, 0x00, 0x00, 0x01});
    const Bytes good = WithCrc({1, 3, 2, 0x12, 0x34});
    const int length = static_cast<int>(read.size());
    struct Case {
        const char* name;
        int sent;
        LineFault sendFault;
        bool answered;
        Bytes reply;
        LineFault replyFault;
        O outcome;
    } const cases[] = {
        {"answered", length, LineFault::None, true, good, LineFault::None, O::Good},
        {"silent", length, LineFault::None, true, {}, LineFault::None, O::Silent},
        {"closed before any byte", length, LineFault::None, true, {}, LineFault::ConnectionLost, O::ConnectionClosed},
        {"closed after a few bytes", length, LineFault::None, true, Bytes(good.begin(), good.begin() + 3),
         LineFault::ConnectionLost, O::Short},
        {"taken in part", 3, LineFault::None, false, {}, LineFault::None, O::ShortSend},
        {"the connection down", 0, LineFault::ConnectionDown, false, {}, LineFault::None, O::NotSent},
        {"the adapter's echo differs", 0, LineFault::EchoDiffers, false, {}, LineFault::None, O::AdapterEcho},
        {"no echo", 0, LineFault::NoEcho, false, {}, LineFault::None, O::NoEcho},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExchangeRecord record;
        const std::size_t mark = record.Mark();
        record.Sent(read.data(), length, c.sent, {}, c.sendFault);
        if (c.answered) record.Received(c.reply.data(), static_cast<int>(c.reply.size()), 7, c.replyFault);
        const auto exchanges = record.ExchangesSince(mark);
        ASSERT_EQ(exchanges.size(), 1u);
        EXPECT_EQ(exchanges[0].outcome, c.outcome);
        const Tally tally = record.Since(mark);
        EXPECT_EQ(tally.good, c.outcome == O::Good ? 1 : 0);
        EXPECT_EQ(tally.failed, c.outcome == O::Good ? 0 : 1);
    }
}

}  // namespace
}  // namespace mbrtu::host

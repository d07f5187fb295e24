// The report room's own judgements: what a reply is called, how times are
// written, and what a poll counts from the exchanges it saw.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "host/report/poll_statistics.h"
#include "host/report/timestamp.h"
#include "host/report/trace.h"
#include "modbus/crc.h"

namespace mbrtu::host {
namespace {

std::vector<uint8_t> WithCrc(std::vector<uint8_t> bytes)
{
    const uint16_t crc = ModbusCrc16(std::span<const uint8_t>(bytes));
    bytes.push_back(static_cast<uint8_t>(crc & 0xFF));
    bytes.push_back(static_cast<uint8_t>(crc >> 8));
    return bytes;
}

TEST(ReplyVerdict, EachReplyGetsItsClass)
{
    const auto read = WithCrc({0x01, 0x03, 0x00, 0x64, 0x00, 0x01});
    const auto write = WithCrc({0x01, 0x06, 0x00, 0x0A, 0x00, 0x4F});
    auto badCrc = WithCrc({0x01, 0x03, 0x02, 0x12, 0x34});
    badCrc.back() ^= 0xFF;
    struct Case {
        const char* name;
        std::vector<uint8_t> request;
        std::vector<uint8_t> reply;
        int expected;
        ReplyClass verdict;
        const char* described;
    } const cases[] = {
        {"good read", read, WithCrc({0x01, 0x03, 0x02, 0x12, 0x34}), 7, ReplyClass::Good, "good"},
        {"nothing", read, {}, 7, ReplyClass::TimedOut, "timed out, no reply"},
        {"short", read, {0x01, 0x03, 0x02, 0x12, 0x34}, 7, ReplyClass::Short, "short, 5 of 7 bytes"},
        {"bad CRC", read, badCrc, 7, ReplyClass::BadCrc, "bad CRC"},
        {"other station", read, WithCrc({0x02, 0x03, 0x02, 0x12, 0x34}), 7, ReplyClass::WrongStation,
         "wrong station 2 (asked 1)"},
        {"other function", read, WithCrc({0x01, 0x04, 0x02, 0x12, 0x34}), 7, ReplyClass::WrongFunction,
         "wrong function 4 (asked 3)"},
        {"exception", read, WithCrc({0x01, 0x83, 0x02}), 7, ReplyClass::Exception,
         "exception 0x02 illegal data address"},
        {"write echoed", write, write, 8, ReplyClass::Good, "good"},
        {"write echo with another value", write, WithCrc({0x01, 0x06, 0x00, 0x0A, 0x00, 0x50}), 8,
         ReplyClass::EchoDiffers, "echo differs"},
        {"write echo at another register", write, WithCrc({0x01, 0x06, 0x00, 0x0B, 0x00, 0x4F}), 8,
         ReplyClass::EchoDiffers, "echo differs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exchange e;
        e.request = c.request;
        e.reply = c.reply;
        e.expected = c.expected;
        e.answered = true;
        e.outcome = Classify(e.request, e.reply, e.expected, e.exceptionCode);
        EXPECT_EQ(e.outcome, c.verdict);
        EXPECT_EQ(Describe(e), c.described);
    }
}

TEST(Timestamp, Rfc3339InUtcWithTheDigitsAsked)
{
    using namespace std::chrono;
    struct Case {
        long long micros;  // since 1970
        int digits;
        const char* text;
    } const cases[] = {
        {0, 3, "1970-01-01T00:00:00.000Z"},
        {951'782'400'123'456LL, 6, "2000-02-29T00:00:00.123456Z"},  // a leap day
        {951'782'400'123'999LL, 3, "2000-02-29T00:00:00.123Z"},     // milliseconds cut, not rounded up
        {1'798'761'599'999'999LL, 6, "2026-12-31T23:59:59.999999Z"},
        {-1, 6, "1969-12-31T23:59:59.999999Z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rfc3339(system_clock::time_point(duration_cast<system_clock::duration>(microseconds(c.micros))),
                          c.digits),
                  c.text);
    }
}

Exchange Answered(ReplyClass outcome, double sentMs, double receivedMs, uint8_t code = 0)
{
    Exchange e;
    e.answered = true;
    e.outcome = outcome;
    e.sentAtMs = sentMs;
    e.receivedAtMs = receivedMs;
    e.exceptionCode = code;
    return e;
}

TEST(PollStatistics, LossIsCountedByExchangeAndFailuresByClass)
{
    // Two references on station 1, one on station 2.
    PollStatistics s({"W:4:0", "W:4:5", "W:4:0@2"}, {1, 1, 2});
    const Exchange good = Answered(ReplyClass::Good, 0, 4);
    const Exchange slow = Answered(ReplyClass::Good, 10, 20);
    const Exchange crc = Answered(ReplyClass::BadCrc, 0, 3);
    const Exchange silent = Answered(ReplyClass::TimedOut, 0, 100);
    const Exchange refused = Answered(ReplyClass::Exception, 0, 2, 0x02);

    const std::vector<Exchange> retried{crc, good};
    s.Read(0, retried, true);            // one of two exchanges lost, the read good
    s.Read(1, std::vector{slow}, true);
    s.Read(1, std::vector{refused}, false);
    s.Read(2, std::vector{silent}, false);
    s.Skipped(2);

    const ReadCounts& first = s.OfReference(0);
    EXPECT_EQ(first.reads, 1);
    EXPECT_EQ(first.failed, 0);
    EXPECT_EQ(first.exchanges.exchanges, 2);
    EXPECT_EQ(first.exchanges.lost, 1);
    EXPECT_EQ(first.exchanges.Of(FailureClass::BadCrc), 1);

    const ReadCounts station1 = s.OfStation(1);
    EXPECT_EQ(station1.reads, 3);
    EXPECT_EQ(station1.failed, 1);
    EXPECT_EQ(station1.exchanges.exchanges, 4);
    EXPECT_EQ(station1.exchanges.lost, 2);
    EXPECT_EQ(station1.exchanges.exceptions.at(0x02), 1);
    // Response times of good replies only: 4 and 10 ms.
    EXPECT_EQ(station1.exchanges.timed, 2);
    EXPECT_DOUBLE_EQ(station1.exchanges.minMs, 4);
    EXPECT_DOUBLE_EQ(station1.exchanges.maxMs, 10);
    EXPECT_DOUBLE_EQ(station1.exchanges.sumMs / station1.exchanges.timed, 7);

    const ReadCounts station2 = s.OfStation(2);
    EXPECT_EQ(station2.skipped, 1);
    EXPECT_EQ(station2.exchanges.Of(FailureClass::Silent), 1);
    EXPECT_EQ(station2.exchanges.timed, 0);

    EXPECT_EQ(ReadFailureClass(std::vector{silent, refused}), "exception 02");
    EXPECT_EQ(ReadFailureClass(std::vector{crc, silent}), "silent");
    EXPECT_EQ(ReadFailureClass({}), "refused");
}

}  // namespace
}  // namespace mbrtu::host

// One exchange through the host port: the exact order of port calls, pauses
// and purges, the retry limits and the station's bit.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "modbus/transact.h"
#include "tests/support/test_device.h"

namespace mbrtu {
namespace {

using test::Event;
using test::Reply;
using test::TestDevice;
using test::TheLog;
using test::WithCrc;

// Six bytes without CRC, as the caller hands them over; the CRC is appended in the frame during
// the call.
const std::vector<uint8_t> Request{0x01, 0x03, 0x00, 0x00, 0x00, 0x01};
// The same request as the port must see it: CRC 0x0A84 goes out low byte first, as 84 0A.
const std::vector<uint8_t> RequestOnWire{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A};
// Five bytes before the CRC: station, function, byte count 2 and two data bytes.
const std::vector<uint8_t> GoodReply{0x01, 0x03, 0x02, 0x12, 0x34};

// One device and one frame buffer for a single call. The 16 bytes hold the request and then the
// response in the same place, each with its CRC.
struct Exchange {
    TestDevice device;
    std::array<uint8_t, 16> frame{};

    explicit Exchange(int32_t retryLimit) : device(u"Modbus RTU", 1, retryLimit) {}

    TransactResult Run(std::vector<Reply> replies, uint8_t station = 1)
    {
        // Once the scripted replies run out the line is silent, so an empty script gives timeouts.
        device.port().Script(std::move(replies));
        std::copy(Request.begin(), Request.end(), frame.begin());
        // Changing the station also changes the CRC, so RequestOnWire and Attempt describe only
        // runs with station 1.
        frame[0] = station;
        // Lengths are given without CRC: 6 becomes 8 bytes sent, and 5 becomes 7 bytes asked of
        // the port.
        return ModbusTransact(device.device(), frame, 6, 5, ReplyForm::Counted);
    }
};

// The events of one attempt that the port answered with `delivered`.
std::vector<Event> Attempt(std::vector<uint8_t> delivered)
{
    // The last number is the count asked for, not the count delivered: it stays 7 (5 plus CRC)
    // even when nothing arrives.
    return {{Event::Prepare, {}, 0}, {Event::Send, RequestOnWire, 8}, {Event::Receive, std::move(delivered), 7}};
}

// Follows each failed receive, the last one included. The purges come after the pause, so bytes
// that arrive late during it are dropped too.
std::vector<Event> Recovery() { return {{Event::Sleep, {}, 5}, {Event::PurgeRx, {}, 0}, {Event::PurgeTx, {}, 0}}; }

std::vector<Event> Join(std::initializer_list<std::vector<Event>> parts)
{
    std::vector<Event> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(Transact, GoodExchangeLeavesResponseInFrameAndClearsBit)
{
    Exchange x(3);
    x.device.SetStationBit(1, true);
    EXPECT_EQ(x.Run({Reply{GoodReply}}), TransactResult::Ok);
    EXPECT_EQ(TheLog(), Attempt(WithCrc(GoodReply))) << test::Describe(TheLog());
    const auto wire = WithCrc(GoodReply);
    EXPECT_TRUE(std::equal(wire.begin(), wire.end(), x.frame.begin()));
    EXPECT_EQ(x.frame[7], 0);  // the request was longer than the response: its tail is zero
    EXPECT_FALSE(x.device.StationBit(1));
    ASSERT_EQ(x.device.port().sendBlocks.size(), 1u);
    // The port must be given the device's own send block, not a copy.
    EXPECT_EQ(x.device.port().sendBlocks[0], x.device.device().sendBlock);
}

TEST(Transact, SilentStationUsesRetryLimitAttempts)
{
    Exchange x(3);
    EXPECT_EQ(x.Run({}), TransactResult::Timeout);
    // Three timeouts reach the limit of 3. The third is still followed by a pause and purges,
    // although no further attempt comes.
    EXPECT_EQ(TheLog(), Join({Attempt({}), Recovery(), Attempt({}), Recovery(), Attempt({}), Recovery()}))
        << test::Describe(TheLog());
    EXPECT_TRUE(x.device.StationBit(1));
    // After a failure the frame holds the request again, CRC included.
    EXPECT_TRUE(std::equal(RequestOnWire.begin(), RequestOnWire.end(), x.frame.begin()));
}

TEST(Transact, RetryLimitZeroOrLessMakesOneTimedOutAttempt)
{
    for (int32_t limit : {0, -5, 1}) {
        Exchange x(limit);
        EXPECT_EQ(x.Run({}), TransactResult::Timeout);
        EXPECT_EQ(x.device.port().Exchanges(), 1) << "retry limit " << limit;
    }
}

TEST(Transact, SecondBadResponseEndsTheCall)
{
    const auto wrongStation = WithCrc({0x02, 0x03, 0x02, 0x12, 0x34});
    auto badCrc = WithCrc(GoodReply);
    // Bytes 5 and 6 of the seven are the CRC, so only its byte order is wrong.
    std::swap(badCrc[5], badCrc[6]);
    Exchange x(3);
    EXPECT_EQ(x.Run({Reply::Raw(wrongStation), Reply::Silence(), Reply::Raw(badCrc)}), TransactResult::BadResponse);
    // The timeout in between neither resets the count of bad responses nor adds to it: the second
    // bad one ends the call with only one of three timeouts used.
    EXPECT_EQ(TheLog(), Join({Attempt(wrongStation), Recovery(), Attempt({}), Recovery(), Attempt(badCrc), Recovery()}))
        << test::Describe(TheLog());
    EXPECT_TRUE(x.device.StationBit(1));
}

TEST(Transact, CountersAreIndependent)
{
    // Retry limit 3: two timeouts and one bad response still leave room for a good reply.
    const auto wrongFunction = WithCrc({0x01, 0x04, 0x02, 0x12, 0x34});
    // With a single shared counter the third failure would reach the limit, and the good fourth
    // reply would never be asked for.
    Exchange x(3);
    x.device.SetStationBit(1, true);
    EXPECT_EQ(x.Run({Reply::Silence(), Reply::Raw(wrongFunction), Reply::Silence(), Reply{GoodReply}}), TransactResult::Ok);
    EXPECT_EQ(x.device.port().Exchanges(), 4);
    EXPECT_FALSE(x.device.StationBit(1));
}

TEST(Transact, ShortSendStopsAtOnceWithoutPauseOrPurge)
{
    Exchange x(3);
    EXPECT_EQ(x.Run({Reply::ShortSend(7)}), TransactResult::ShortSend);
    // The port took 7 of the 8 bytes. The event holds the 8 that were asked for, and no receive
    // follows.
    const std::vector<Event> expected{{Event::Prepare, {}, 0}, {Event::Send, RequestOnWire, 8}};
    EXPECT_EQ(TheLog(), expected) << test::Describe(TheLog());
    EXPECT_TRUE(x.device.StationBit(1));
}

// An exception reply is 3 bytes plus CRC, 5 in all, which is short of the 7 asked for. It is
// therefore judged by its length before its content, and with a limit of 1 it ends the call.
TEST(Transact, ExceptionReplyIsShortAndCountsAsTimeout)
{
    Exchange x(1);
    EXPECT_EQ(x.Run({Reply{{0x01, 0x83, 0x02}}}), TransactResult::Timeout);
    EXPECT_TRUE(x.device.StationBit(1));
}

TEST(Transact, PortReportingMoreThanAskedIsABadResponse)
{
    Reply tooMany{GoodReply};
    // The bytes themselves are a good reply; only the reported 9, above the 7 asked for, makes it
    // bad.
    tooMany.reportedCount = 9;
    Exchange x(3);
    EXPECT_EQ(x.Run({tooMany, tooMany}), TransactResult::BadResponse);
    EXPECT_EQ(x.device.port().Exchanges(), 2);
}

TEST(Transact, StationBitsAtBothEndsOfTheRecord)
{
    // Station 0 is the broadcast address: its bit is shown by the broadcast tests.
    for (uint8_t station : {uint8_t{1}, uint8_t{8}, uint8_t{255}}) {
        Exchange x(1);
        EXPECT_EQ(x.Run({}, station), TransactResult::Timeout);
        // Station 1 is bit 1 of byte 0 (0x02), station 8 is bit 0 of byte 1 (0x01), and station
        // 255 is bit 7 of byte 31 (0x80).
        EXPECT_EQ(x.device.device().StationFaultBits[station / 8], 1u << (station % 8));
        for (int i = 0; i < StationFaultBytes; ++i)
            if (i != station / 8) EXPECT_EQ(x.device.device().StationFaultBits[i], 0) << "byte " << i;
        EXPECT_TRUE(x.device.OnlyDriverFieldsChanged());
    }
}

TEST(Transact, LengthsThatDoNotFitAreRefusedBeforeSending)
{
    struct Case {
        std::size_t request, response;
        std::size_t frame;
        ReplyForm form;
    };
    // In order: an empty request; a request and then a response that pass 256 bytes with CRC (255
    // + 2 = 257) although the buffer has room; a response and then a request that overrun the
    // buffer (15 + 2 = 17 of 16); a one-byte response; and a counted response too short to hold
    // its count, which is the third byte.
    const Case cases[] = {
        {0, 5, 16, ReplyForm::Fixed},   {255, 5, 300, ReplyForm::Fixed}, {6, 255, 300, ReplyForm::Fixed},
        {6, 15, 16, ReplyForm::Fixed},  {15, 5, 16, ReplyForm::Fixed},   {6, 1, 16, ReplyForm::Fixed},
        {6, 2, 16, ReplyForm::Counted},
    };
    for (const auto& c : cases) {
        TestDevice device;
        std::vector<uint8_t> frame(c.frame, 0x01);
        EXPECT_EQ(ModbusTransact(device.device(), frame, c.request, c.response, c.form), TransactResult::Refused)
            << c.request << " / " << c.response;
        // A refusal touches neither the port nor the station's bit, so a caller's wrong length
        // does not mark the station as faulty.
        EXPECT_TRUE(TheLog().empty());
        EXPECT_FALSE(device.StationBit(1));
    }
    // The longest request, one whole RTU frame, still goes out.
    TestDevice device;
    std::vector<uint8_t> frame(256, 0x01);
    // 254 + 2 is exactly 256. Nothing is scripted, so a timeout rather than a refusal shows that
    // the request was sent.
    EXPECT_EQ(ModbusTransact(device.device(), frame, 254, 5), TransactResult::Timeout);
    EXPECT_EQ(device.port().Sent().at(0).size(), 256u);
}

TEST(Transact, ByteCountOtherThanTheRequestImpliesIsABadResponse)
{
    // A 5-byte response has 3 bytes before its data, so the only count accepted is 2.
    for (uint8_t count : {uint8_t{0x00}, uint8_t{0x01}, uint8_t{0x03}, uint8_t{0xFF}}) {
        // The CRC is computed over the wrong count and so is valid: only the count check can
        // reject this reply.
        const auto lying = WithCrc({0x01, 0x03, count, 0x12, 0x34});
        {
            Exchange x(3);
            EXPECT_EQ(x.Run({Reply::Raw(lying), Reply::Raw(lying)}), TransactResult::BadResponse) << int{count};
            EXPECT_EQ(TheLog(), Join({Attempt(lying), Recovery(), Attempt(lying), Recovery()})) << test::Describe(TheLog());
            EXPECT_TRUE(x.device.StationBit(1));
            // The slave's bytes are gone: the frame holds the request again.
            EXPECT_TRUE(std::equal(RequestOnWire.begin(), RequestOnWire.end(), x.frame.begin()));
        }
        // Retried as a bad CRC is: a good reply after it succeeds.
        Exchange x(3);
        EXPECT_EQ(x.Run({Reply::Raw(lying), Reply{GoodReply}}), TransactResult::Ok) << int{count};
        EXPECT_EQ(x.device.port().Exchanges(), 2);
    }
    // A write's reply has no count: its third byte is an address, whatever it holds.
    Exchange x(3);
    const std::vector<uint8_t> write{0x01, 0x06, 0x00, 0x00, 0x00, 0x01};
    std::copy(write.begin(), write.end(), x.frame.begin());
    x.device.port().Script({Reply{write}});
    // The slave echoes the write. A count check would want 6 - 3 = 3 in the third byte and reject
    // the 0 found there.
    EXPECT_EQ(ModbusTransact(x.device.device(), x.frame, 6, 6), TransactResult::Ok);
}

TEST(Transact, BroadcastIsSentOnceAndNotAnswered)
{
    const std::vector<uint8_t> broadcast{0x00, 0x06, 0x00, 0x01, 0x00, 0x03};
    struct Case {
        const char* name;
        std::vector<Reply> script;
        TransactResult result;
        bool bitAfter;
    };
    // The first case has a reply waiting that must stay unread, and the second would time out for
    // any other station. Both end Ok, because a full send is all that a broadcast needs.
    const Case cases[] = {
        {"sent in full", {Reply{{0x00, 0x06, 0x00, 0x01, 0x00, 0x03}}}, TransactResult::Ok, false},
        {"nothing scripted", {}, TransactResult::Ok, false},
        {"short send", {Reply::ShortSend(7)}, TransactResult::ShortSend, true},
    };
    for (const Case& c : cases) {
        // The retry limit must make no difference: there is one send with either value.
        for (int32_t limit : {0, 3}) {
            TestDevice device(u"Modbus RTU", 1, limit);
            // Starts the bit at the opposite of the expected value, so a call that leaves it alone
            // fails the test.
            device.SetStationBit(0, !c.bitAfter);
            device.port().Script(c.script);
            std::array<uint8_t, 16> frame{};
            std::copy(broadcast.begin(), broadcast.end(), frame.begin());
            EXPECT_EQ(ModbusTransact(device.device(), frame, 6, 6), c.result) << c.name;
            const auto wire = WithCrc(broadcast);
            // No receive, pause or purge may follow the send, whether it was full or short.
            const std::vector<Event> expected{{Event::Prepare, {}, 0}, {Event::Send, wire, static_cast<int64_t>(wire.size())}};
            EXPECT_EQ(TheLog(), expected) << c.name << ": " << test::Describe(TheLog());
            EXPECT_EQ(device.StationBit(0), c.bitAfter) << c.name;
            // With no response read into it, the frame still holds the request with its CRC.
            EXPECT_TRUE(std::equal(wire.begin(), wire.end(), frame.begin())) << c.name;
        }
    }
}

}  // namespace
}  // namespace mbrtu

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

const std::vector<uint8_t> Request{0x01, 0x03, 0x00, 0x00, 0x00, 0x01};
const std::vector<uint8_t> RequestOnWire{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A};
const std::vector<uint8_t> GoodReply{0x01, 0x03, 0x02, 0x12, 0x34};

struct Exchange {
    TestDevice device;
    std::array<uint8_t, 16> frame{};

    explicit Exchange(int32_t retryLimit) : device(u"Modbus RTU", 1, retryLimit) {}

    TransactResult Run(std::vector<Reply> replies, uint8_t station = 1)
    {
        device.port().Script(std::move(replies));
        std::copy(Request.begin(), Request.end(), frame.begin());
        return ModbusTransact(device.device(), frame, 6, 5, station);
    }
};

// The events of one attempt that the port answered with `delivered`.
std::vector<Event> Attempt(std::vector<uint8_t> delivered)
{
    return {{Event::Prepare, {}, 0}, {Event::Send, RequestOnWire, 8}, {Event::Receive, std::move(delivered), 7}};
}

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
    EXPECT_EQ(x.device.port().sendBlocks[0], x.device.device().sendBlock);
}

TEST(Transact, SilentStationUsesRetryLimitAttempts)
{
    Exchange x(3);
    EXPECT_EQ(x.Run({}), TransactResult::Timeout);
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
    std::swap(badCrc[5], badCrc[6]);
    Exchange x(3);
    EXPECT_EQ(x.Run({Reply::Raw(wrongStation), Reply::Silence(), Reply::Raw(badCrc)}), TransactResult::BadResponse);
    EXPECT_EQ(TheLog(), Join({Attempt(wrongStation), Recovery(), Attempt({}), Recovery(), Attempt(badCrc), Recovery()}))
        << test::Describe(TheLog());
    EXPECT_TRUE(x.device.StationBit(1));
}

TEST(Transact, CountersAreIndependent)
{
    // Retry limit 3: two timeouts and one bad response still leave room for a good reply.
    const auto wrongFunction = WithCrc({0x01, 0x04, 0x02, 0x12, 0x34});
    Exchange x(3);
    x.device.SetStationBit(1, true);
    EXPECT_EQ(x.Run({Reply::Silence(), Reply::Raw(wrongFunction), Reply::Silence(), Reply{GoodReply}}),
              TransactResult::Ok);
    EXPECT_EQ(x.device.port().Exchanges(), 4);
    EXPECT_FALSE(x.device.StationBit(1));
}

TEST(Transact, ShortSendStopsAtOnceWithoutPauseOrPurge)
{
    Exchange x(3);
    EXPECT_EQ(x.Run({Reply::ShortSend(7)}), TransactResult::ShortSend);
    const std::vector<Event> expected{{Event::Prepare, {}, 0}, {Event::Send, RequestOnWire, 8}};
    EXPECT_EQ(TheLog(), expected) << test::Describe(TheLog());
    EXPECT_TRUE(x.device.StationBit(1));
}

TEST(Transact, ExceptionReplyIsShortAndCountsAsTimeout)
{
    Exchange x(1);
    EXPECT_EQ(x.Run({Reply{{0x01, 0x83, 0x02}}}), TransactResult::Timeout);
    EXPECT_TRUE(x.device.StationBit(1));
}

TEST(Transact, PortReportingMoreThanAskedIsABadResponse)
{
    Reply tooMany{GoodReply};
    tooMany.reportedCount = 9;
    Exchange x(3);
    EXPECT_EQ(x.Run({tooMany, tooMany}), TransactResult::BadResponse);
    EXPECT_EQ(x.device.port().Exchanges(), 2);
}

TEST(Transact, StationBitsAtBothEndsOfTheRecord)
{
    for (uint8_t station : {uint8_t{0}, uint8_t{255}}) {
        Exchange x(1);
        EXPECT_EQ(x.Run({}, station), TransactResult::Timeout);
        EXPECT_EQ(x.device.device().StationFaultBits[station / 8], 1u << (station % 8));
        for (int i = 0; i < StationFaultBytes; ++i)
            if (i != station / 8) EXPECT_EQ(x.device.device().StationFaultBits[i], 0) << "byte " << i;
        EXPECT_TRUE(x.device.OnlyDriverFieldsChanged());
    }
}

TEST(Transact, LengthsThatDoNotFitAreRefusedBeforeSending)
{
    struct Case {
        int32_t request, response;
        std::size_t frame;
    };
    const Case cases[] = {{0, 5, 16}, {263, 5, 300}, {6, 15, 16}, {15, 5, 16}, {6, 1, 16}};
    for (const auto& c : cases) {
        TestDevice device;
        std::vector<uint8_t> frame(c.frame, 0x01);
        EXPECT_EQ(ModbusTransact(device.device(), frame, c.request, c.response, 1), TransactResult::Refused);
        EXPECT_TRUE(TheLog().empty());
        EXPECT_FALSE(device.StationBit(1));
    }
    // The longest request the save area takes still goes out.
    TestDevice device;
    std::vector<uint8_t> frame(264, 0x01);
    EXPECT_EQ(ModbusTransact(device.device(), frame, 262, 5, 1), TransactResult::Timeout);
    EXPECT_EQ(device.port().Sent().at(0).size(), 264u);
}

}  // namespace
}  // namespace mbrtu

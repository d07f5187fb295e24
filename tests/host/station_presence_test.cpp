// The one rule for whether a station is on the line, as scan, poll and check
// read it: from how an access ended, an exchange's outcome or the access's own fault.
#include <gtest/gtest.h>

#include <string>

#include "host/binding/station_presence.h"

namespace mbrtu::host {
namespace {

TEST(StationPresence, EveryWayAnAccessEndsSaysWhetherTheStationIsThere)
{
    const struct {
        FailureKind kind;
        Presence presence;
    } cases[] = {
        {ExchangeOutcome::Good, Presence::Answered},
        // A refusal is an answer.
        {ExchangeOutcome::Exception, Presence::Refused},
        // Its own bytes, spoiled or not fitting the request.
        {ExchangeOutcome::BadCrc, Presence::Garbled},
        {ExchangeOutcome::Short, Presence::Garbled},
        {ExchangeOutcome::WrongFunction, Presence::Garbled},
        {ExchangeOutcome::ByteCount, Presence::Garbled},
        {AccessFault::ReplyMismatch, Presence::Garbled},
        // A whole frame of its own, good CRC, whose counts do not fit it: there, on a sound line.
        {ExchangeOutcome::Malformed, Presence::Answered},
        // Nothing of its own: a reply from another station may be a late
        // answer to the request before; the line's and the adapter's faults
        // and the access's own say nothing of the station.
        {ExchangeOutcome::Silent, Presence::Absent},
        {ExchangeOutcome::WrongStation, Presence::Absent},
        {ExchangeOutcome::EchoDiffers, Presence::Absent},
        {ExchangeOutcome::ShortSend, Presence::Absent},
        {ExchangeOutcome::NotSent, Presence::Absent},
        {ExchangeOutcome::ConnectionClosed, Presence::Absent},
        {ExchangeOutcome::AdapterEcho, Presence::Absent},
        {ExchangeOutcome::NoEcho, Presence::Absent},
        {ExchangeOutcome::Broadcast, Presence::Absent},
        {AccessFault::BroadcastAwaited, Presence::Absent},
        {AccessFault::Stopped, Presence::Absent},
        {AccessFault::PortGone, Presence::Absent},
        {AccessFault::Refused, Presence::Absent},
    };
    ASSERT_EQ(std::size(cases), FailureKindCount);
    for (const auto& c : cases) {
        SCOPED_TRACE(FailureKindName(c.kind));
        EXPECT_EQ(PresenceOf(c.kind), c.presence);
    }
}

TEST(StationPresence, AccessFaultsHaveRowsOfTheirOwn)
{
    // The names and exit statuses scripts read for the faults of an access's own.
    const struct {
        AccessFault fault;
        const char* name;
        ExitStatus exit;
    } cases[] = {
        {AccessFault::ReplyMismatch, "echo-differs", ExitStatus::ExchangeFailed},
        {AccessFault::BroadcastAwaited, "broadcast-awaited", ExitStatus::ExchangeFailed},
        {AccessFault::Stopped, "stopped", ExitStatus::Stopped},
        {AccessFault::PortGone, "port-gone", ExitStatus::ExchangeFailed},
        {AccessFault::Refused, "refused", ExitStatus::BadInput},
    };
    ASSERT_EQ(std::size(cases), AccessFaultCount);
    for (const auto& c : cases) {
        EXPECT_STREQ(FailureKindName(c.fault), c.name);
        EXPECT_EQ(FailureExitStatus(c.fault), c.exit) << c.name;
        EXPECT_FALSE(std::string(RowOf(FailureKind(c.fault)).cause).empty()) << c.name;
        // An access fault is no exchange's outcome.
        EXPECT_FALSE(FailureKind(c.fault).Outcome().has_value()) << c.name;
    }
    EXPECT_EQ(FailureKind(ExchangeOutcome::Silent).Outcome(), ExchangeOutcome::Silent);
}

}  // namespace
}  // namespace mbrtu::host

// scan's rule for which stations are there.
#include <gtest/gtest.h>

#include <string>

#include "host/binding/station_presence.h"

namespace mbrtu::host {
namespace {

TEST(ScanPresence, EveryFailureKindSaysWhetherTheStationIsThere)
{
    struct Case {
        FailureKind kind;
        Presence presence;
    } const cases[] = {
        {FailureKind::None, Presence::Answered},
        // An exception is an answer: the station is there and refused.
        {FailureKind::Exception, Presence::Refused},
        // Its own bytes, spoiled: there, at other settings most likely.
        {FailureKind::BadCrc, Presence::Garbled},
        {FailureKind::Short, Presence::Garbled},
        {FailureKind::WrongFunction, Presence::Garbled},
        {FailureKind::ReplyMismatch, Presence::Garbled},
        {FailureKind::ByteCount, Presence::Garbled},
        // Nothing of its own.
        {FailureKind::Silent, Presence::Absent},
        {FailureKind::WrongStation, Presence::Absent},
        {FailureKind::ShortSend, Presence::Absent},
        {FailureKind::NotSent, Presence::Absent},
        {FailureKind::ConnectionClosed, Presence::Absent},
        {FailureKind::NoEcho, Presence::Absent},
        {FailureKind::Stopped, Presence::Absent},
        {FailureKind::PortGone, Presence::Absent},
        {FailureKind::Refused, Presence::Absent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FailureKindName(c.kind));
        EXPECT_EQ(PresenceOf(c.kind), c.presence);
    }
    EXPECT_TRUE(CleanAnswer(Presence::Answered));
    EXPECT_TRUE(CleanAnswer(Presence::Refused));
    EXPECT_FALSE(CleanAnswer(Presence::Garbled));
}

}  // namespace
}  // namespace mbrtu::host

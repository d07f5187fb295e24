// The pace of repeated rounds (poll, write --times): each due on its
// schedule, whatever the rounds before it took.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "host/schedule/round_pacing.h"

namespace mbrtu::host {
namespace {

using std::chrono::milliseconds;

TEST(RoundPacing, EachRoundIsDueOnItsScheduleWithoutDriftOrBursts)
{
    struct Round {
        int endsAtMs;  // when the round before it ended, from the start
        int dueAtMs;   // when this one is due
    };
    struct Case {
        const char* name;
        int intervalMs;
        std::vector<Round> rounds;
    };
    const std::vector<Case> cases = {
        {"rounds that take a little: each at its own multiple, not a round's time later",
         100,
         {{3, 100}, {104, 200}, {290, 300}, {307, 400}}},
        {"a round that ends after the next was due: the next at once, then back on the schedule",
         100,
         {{30, 100}, {230, 230}, {260, 300}, {320, 400}}},
        {"a round that overran several: one at once, not a burst for those missed", 100, {{570, 570}, {580, 600}, {650, 700}}},
        {"a round that ends just as the next is due", 100, {{100, 100}, {200, 200}}},
        {"no interval: every round at once", 0, {{5, 5}, {9, 9}, {9, 9}}},
        {"a short interval keeps its grid too", 10, {{3, 10}, {13, 20}, {29, 30}, {30, 40}}},
        {"a short interval overrun by several: one at once, then its grid", 10, {{3, 10}, {55, 55}, {58, 60}, {61, 70}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RoundPacing::Clock::time_point start{};
        RoundPacing schedule(start, milliseconds(c.intervalMs));
        for (const Round& r : c.rounds) {
            SCOPED_TRACE(r.endsAtMs);
            EXPECT_EQ(schedule.Next(start + milliseconds(r.endsAtMs)) - start, milliseconds(r.dueAtMs));
        }
    }
}

}  // namespace
}  // namespace mbrtu::host

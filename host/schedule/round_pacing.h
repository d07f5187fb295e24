// When each round is due: on a grid from the first round's start, round k at
// first + k * interval, so rounds do not drift by what each one took. A round
// that overruns its slot is followed at once, and the slots it passed are
// dropped rather than made up in a burst.
#pragma once

#include <chrono>

namespace mbrtu::host {

class RoundPacing {
public:
    using Clock = std::chrono::steady_clock;

    RoundPacing(Clock::time_point first, Clock::duration interval) : first_(first), interval_(interval) {}

    // When the next round is due, asked once a round has ended at `now`.
    Clock::time_point Next(Clock::time_point now);
    // Waits in one sleep until the next round is due; false when a stop came first.
    bool WaitForNext();

private:
    Clock::time_point first_;
    Clock::duration interval_;
    long long slot_ = 0;  // the grid slot of the round that just ran
};

}  // namespace mbrtu::host

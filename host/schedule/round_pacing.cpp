#include "host/schedule/round_pacing.h"

#include "host/line/stop_request.h"

namespace mbrtu::host {

RoundPacing::Clock::time_point RoundPacing::Next(Clock::time_point now)
{
    if (interval_ <= Clock::duration::zero()) return now;
    const Clock::time_point next = first_ + (slot_ + 1) * interval_;
    if (now <= next) {
        ++slot_;
        return next;
    }
    // Overrun: the next round starts now, in the slot it falls in; the one
    // after it is back on the grid.
    slot_ = (now - first_) / interval_;
    return now;
}

bool RoundPacing::WaitForNext()
{
    const auto now = Clock::now();
    const auto due = Next(now);
    // A round due at once costs no call to sleep.
    return due > now ? SleepUnlessStopped(due) : !StopRequested();
}

}  // namespace mbrtu::host

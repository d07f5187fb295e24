#include "host/schedule/round_pacing.h"

namespace mbrtu::host {

RoundPacing::Clock::time_point RoundPacing::NextDue(Clock::time_point now)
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

}  // namespace mbrtu::host

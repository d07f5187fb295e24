// A run of rounds: each on its slot, its results to the outputs, until the
// rounds asked for are done, a stop, or output that was lost.
#pragma once

#include <chrono>

#include "host/schedule/read_outcome.h"
#include "host/schedule/round_outputs.h"
#include "host/schedule/round_schedule.h"

namespace mbrtu::host {

struct RoundsPlan {
    int times = 0;  // 0: until stopped
    std::chrono::milliseconds interval{0};
};

// Begins and ends the outputs around the rounds; the last round's result.
RoundResult RunRounds(RoundSchedule& schedule, RoundReader& reader, RoundOutputs& outputs, const RoundsPlan& plan);

}  // namespace mbrtu::host

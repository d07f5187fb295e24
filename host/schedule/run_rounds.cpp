/*
 * Drives the schedule round by round between the outputs' Begin and End, waiting for the next slot
 * in between.
 */
#include "host/schedule/run_rounds.h"

#include <optional>

#include "host/schedule/round_pacing.h"

namespace mbrtu::host {

RoundResult RunRounds(RoundSchedule& schedule, RoundReader& reader, RoundOutputs& outputs, const RoundsPlan& plan)
{
    outputs.Begin();
    RoundResult last;
    std::optional<RoundPacing> pacing;
    while (!reader.StopRequested() && (plan.times == 0 || schedule.rounds() < plan.times)) {
        last = schedule.Run(reader, [&](const RoundResult& round, std::size_t item) { outputs.Item(round, item); });
        // The grid hangs on the first round's start: begun at 0 s, done at 3 s, interval 10 s, the
        // next is due at 10 s.
        if (!pacing) pacing.emplace(last.start, plan.interval);
        outputs.Round(last);
        if (outputs.Lost() || last.stopped) break;
        // The loop's condition would end the run too, but only after one more wait.
        if (plan.times != 0 && schedule.rounds() >= plan.times) break;
        (void)pacing->WaitForNext();
    }
    outputs.End();
    return last;
}

}  // namespace mbrtu::host

/*
 * Runs one round at a time over a fixed list of items and keeps, per station and per item, what
 * the reads showed. Run decides from that state before a read and Learn updates it after, so an
 * answer early in a round already changes how the station's later items are read.
 */
#include "host/schedule/round_schedule.h"

#include "host/report/timestamp.h"

namespace mbrtu::host {

RoundSchedule::RoundSchedule(std::vector<unsigned> stations, SilentStations rule, int attempts)
    : stations_(std::move(stations)), rule_(rule), attempts_(attempts), silent_(stations_.size(), false)
{
    for (unsigned s : stations_) ++state_[s].items;
}

void RoundSchedule::Learn(Station& s, std::size_t position, bool probe, const ReadOutcome& outcome)
{
    // What a stop cut off says nothing of the station, and spends no probe.
    if (outcome.end == ReadOutcome::End::Stopped) return;
    if (outcome.presence != Presence::Absent) s.answered = true;
    if (s.answered) s.unanswered = false;
    // A read that sent nothing spends no probe.
    if (!probe || !outcome.sent) return;
    s.probed = true;
    // The next probe takes the item after this one and wraps: of 3 items, position 1 gives 2 and
    // position 2 gives 0.
    s.probeFrom = position + 1 < s.items ? position + 1 : 0;
    if (!s.answered) s.unanswered = true;
}

RoundResult RoundSchedule::Run(RoundReader& reader, const ItemDone& itemDone)
{
    RoundResult result;
    result.round = ++rounds_;
    result.start = std::chrono::steady_clock::now();
    result.wallStart = WallNow();
    result.items.resize(stations_.size());
    for (std::size_t k = 0; k < stations_.size(); ++k) result.items[k].station = stations_[k];
    for (auto& [number, s] : state_) {
        // A station that answers in round 1 and then falls silent is still on the line in round 2,
        // and probed from round 3.
        s.answeredLast = s.answered;
        s.answered = false;
        s.probed = false;
        s.seen = 0;
    }
    reader.BeginRound();
    for (std::size_t k = 0; k < stations_.size(); ++k) {
        if (reader.StopRequested()) {
            result.stopped = true;
            break;
        }
        Station& s = state_[stations_[k]];
        const std::size_t position = s.seen++;
        const bool probe = !s.OnLine();
        ItemStep& step = result.items[k];
        step.at = WallNow();
        // A probe that sent nothing leaves probed false, so the station's next item is tried in
        // the same round.
        if (rule_ == SilentStations::ProbeOne && probe && (s.probed || position < s.probeFrom)) {
            step.was = ItemStep::Was::Skipped;
            reader.Skipped(k);
        } else {
            step.was = ItemStep::Was::Read;
            step.attempts = (probe && s.unanswered) || (!probe && silent_[k]) ? 1 : attempts_;
            step.read = reader.Read(k, step.attempts);
            Learn(s, position, probe, step.read);
            if (step.read.end != ReadOutcome::End::Stopped && step.read.sent) {
                // Silence on a probe is the station's, not the item's, so it clears the mark.
                silent_[k] = !probe && step.read.end == ReadOutcome::End::Failed && step.read.presence == Presence::Absent;
            }
        }
        if (itemDone) itemDone(result, k);
        if (step.Stopped()) {
            result.stopped = true;
            break;
        }
    }
    // A probe that found nothing to send starts again at the first item.
    for (auto& [number, s] : state_) {
        // Otherwise a probe starting at position 2 of 3 that sends nothing would start there every
        // round and never reach 0 and 1.
        if (!s.OnLine() && !s.probed) s.probeFrom = 0;
    }
    return result;
}

}  // namespace mbrtu::host

// Which item a round reads next, how hard, and what each outcome changes:
// the policy behind poll's rounds and check's one round.
//
// A station is on the line when a read of this round or the last showed it
// (PresenceOf: a value, an exception or a garbled reply; a reply from
// another station, a line fault or a read that sent nothing show nothing).
// One that is not is probed, at the next of its items in turn, so a device
// whose first item lies outside its register map is still found. Once a
// probe has gone unanswered, later ones get one attempt: a station that is
// not there costs a time-out, not its retries too. So does an item the
// station stayed silent on while it answered: after its first silent round,
// one attempt a round until it answers again.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <vector>

#include "host/schedule/read_outcome.h"
#include "host/schedule/round_result.h"

namespace mbrtu::host {

enum class SilentStations {
    ProbeOne,  // poll: one exchange a round probes the station; its other items are skipped
    AskEach,   // check: every item is asked, each a probe
};

class RoundSchedule {
public:
    // stations: the station of each item, in the order they are read.
    // attempts: what a read of a station on the line is given.
    RoundSchedule(std::vector<unsigned> stations, SilentStations rule, int attempts);

    // Told of each item as it ends, with the round so far.
    using ItemDone = std::function<void(const RoundResult& round, std::size_t item)>;

    // One round: each item read through `reader` or skipped, in order, until
    // a stop ends it.
    RoundResult Run(RoundReader& reader, const ItemDone& itemDone = {});

    int rounds() const { return rounds_; }

private:
    struct Station {
        bool answeredLast = false;
        bool answered = false;
        bool probed = false;        // this round's probe is spent
        bool unanswered = false;    // a probe went unanswered since it last answered
        std::size_t seen = 0;       // its items met so far this round
        std::size_t probeFrom = 0;  // which of them the next probe starts at
        std::size_t items = 0;

        bool OnLine() const { return answered || answeredLast; }
    };

    // What the read of the station's item at `position` changes.
    static void Learn(Station& station, std::size_t position, bool probe, const ReadOutcome& outcome);

    std::vector<unsigned> stations_;
    SilentStations rule_;
    int attempts_;
    std::map<unsigned, Station> state_;
    std::vector<bool> silent_;  // the item's last read, on a station on the line, showed nothing
    int rounds_ = 0;
};

}  // namespace mbrtu::host

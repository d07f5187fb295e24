// What became of each item in one round, as every output of the round sees it.
#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

#include "host/schedule/read_outcome.h"

namespace mbrtu::host {

struct ItemStep {
    enum class Was { NotReached, Skipped, Read };
    Was was = Was::NotReached;  // NotReached: a stop ended the round before it
    unsigned station = 0;       // the station of the item
    int attempts = 0;           // Read: the attempts each exchange was given
    std::chrono::system_clock::time_point at;
    ReadOutcome read;  // Read: how it ended

    bool Ok() const { return was == Was::Read && read.end == ReadOutcome::End::Ok; }
    bool Stopped() const { return was == Was::Read && read.end == ReadOutcome::End::Stopped; }
    // Not read, or read and failed; a read a stop cut off is neither.
    bool Failed() const { return was == Was::Skipped || (was == Was::Read && read.end == ReadOutcome::End::Failed); }
};

struct RoundResult {
    int round = 0;  // from 1
    std::chrono::system_clock::time_point wallStart;
    std::chrono::steady_clock::time_point start;
    std::vector<ItemStep> items;  // one per item, in the schedule's order
    bool stopped = false;         // a stop ended the round

    // A read of this round, so far, showed the station on the line.
    bool Answered(unsigned station) const
    {
        for (const ItemStep& step : items) {
            if (step.station == station && step.was == ItemStep::Was::Read && step.read.presence != Presence::Absent)
                return true;
        }
        return false;
    }
};

}  // namespace mbrtu::host

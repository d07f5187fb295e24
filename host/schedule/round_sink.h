// One output of a run of rounds: the terminal view, the rows, the wide rows,
// the --output file, the report page. Each is told of the start, of each item
// as it ends, of each round and of the end; one that cannot write throws
// HostError, and RoundOutputs takes that the same way for all of them.
#pragma once

#include <cstddef>

#include "host/schedule/round_result.h"

namespace mbrtu::host {

class RoundSink {
public:
    virtual ~RoundSink() = default;
    // Before the first round: a path that cannot take the output is found
    // before anything is sent.
    virtual void Begin() {}
    virtual void Item(const RoundResult& round, std::size_t item)
    {
        (void)round;
        (void)item;
    }
    virtual void Round(const RoundResult& round) { (void)round; }
    // After the last round, or the one that a stop or lost output ended.
    virtual void End() {}
};

}  // namespace mbrtu::host

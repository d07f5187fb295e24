// The outputs of a run, told in the order given, and what a failing one
// means: its output is lost, so the run ends after the round (its later
// rounds would be lost too); the others still end; the command says the
// failure once and exits with OutputFailed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/schedule/round_sink.h"

namespace mbrtu::host {

class RoundOutputs {
public:
    // Sinks without an output this run (a null) are left out.
    void Add(RoundSink* sink);

    // A sink that cannot start throws its HostError on, with its own status:
    // nothing has been measured yet.
    void Begin();
    void Item(const RoundResult& round, std::size_t item);
    void Round(const RoundResult& round);
    void End();

    // A sink failed, or standard output or the trace file could not be written.
    bool Lost() const;
    // The first sink's failure in words.
    const std::optional<std::string>& Failure() const { return failure_; }

private:
    struct Entry {
        RoundSink* sink;
        bool failed = false;
    };
    template <typename Call>
    void Each(const Call& call);

    std::vector<Entry> sinks_;
    std::optional<std::string> failure_;
};

}  // namespace mbrtu::host

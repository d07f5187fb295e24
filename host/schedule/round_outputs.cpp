/*
 * Passes each call to the sinks in the order they were added; once they have begun, a sink's
 * HostError is kept as a message that makes Lost true, and the other sinks carry on.
 */
#include "host/schedule/round_outputs.h"

#include "host/base/errors.h"
#include "host/report/output_fault.h"

namespace mbrtu::host {

void RoundOutputs::Add(RoundSink* sink)
{
    if (sink != nullptr) sinks_.push_back({sink});
}

template <typename Call>
void RoundOutputs::Each(const Call& call)
{
    for (Entry& e : sinks_) {
        // A sink that threw once gets no further call, not even End.
        if (e.failed) continue;
        try {
            call(*e.sink);
        } catch (const HostError& error) {
            e.failed = true;
            if (!failure_) failure_ = error.what();
        }
    }
}

void RoundOutputs::Begin()
{
    // Not through Each, which would swallow the HostError.
    for (Entry& e : sinks_) e.sink->Begin();
}

void RoundOutputs::Item(const RoundResult& round, std::size_t item)
{
    Each([&](RoundSink& s) { s.Item(round, item); });
}

void RoundOutputs::Round(const RoundResult& round)
{
    Each([&](RoundSink& s) { s.Round(round); });
}

void RoundOutputs::End()
{
    Each([](RoundSink& s) { s.End(); });
}

bool RoundOutputs::Lost() const { return failure_.has_value() || OutputFault().has_value(); }

}  // namespace mbrtu::host

#include "host/commands/session_reader.h"

#include "host/line/stop_request.h"

namespace mbrtu::host {

SessionReader::SessionReader(Session& session, std::vector<ReadItem>& items, const Options& options, PollStatistics& statistics)
    : session_(session), items_(items), options_(options), statistics_(statistics)
{
}

SessionReader::~SessionReader() { session_.device().SetRetryLimit(session_.device().retryLimit()); }

bool SessionReader::StopRequested() const { return host::StopRequested(); }

ReadOutcome SessionReader::Read(std::size_t k, int attempts)
{
    ReadItem& item = items_[k];
    session_.device().SetRetryLimit(attempts);
    LimitFor(session_, item, options_);
    Trace& trace = session_.trace();
    const std::size_t before = trace.Mark();
    const auto failure = session_.TryRead(item.reference, item.address, item.elements);
    const auto exchanges = trace.ExchangesSince(before);
    // With --quiet good exchanges are only counted, not kept.
    const auto counted = static_cast<std::size_t>(trace.Since(before).exchanges);
    if (!failure) {
        statistics_.Read(k, exchanges, true, static_cast<int>(counted - exchanges.size()));
        ReadOutcome r = OutcomeOf(FailureKind::None, counted > 0, true);
        r.portGone = session_.PortGone();
        return r;
    }
    const Failure& f = session_.LastFailure();
    // The one failure the session does not record: the port still gone.
    const FailureKind kind = f.kind == FailureKind::None ? FailureKind::PortGone : f.kind;
    if (kind == FailureKind::Stopped) {
        // The exchanges the stop cut off say nothing of the device: only the
        // attempts that ended before it are counted.
        statistics_.Stopped(k, exchanges);
    } else {
        statistics_.Read(k, exchanges, false, static_cast<int>(counted - exchanges.size()));
    }
    ReadOutcome r = OutcomeOf(kind, counted > 0, f.tally.good > 0);
    if (r.end == ReadOutcome::End::Failed) r.failure = ReadFailureClass(exchanges);
    r.message = *failure;
    r.cause = CauseLine(f);
    r.portGone = session_.PortGone();
    return r;
}

}  // namespace mbrtu::host

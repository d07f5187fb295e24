#include "host/commands/session_reader.h"

#include "host/binding/station_presence.h"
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
    ReadOutcome r;
    r.sent = counted > 0;
    r.portGone = session_.PortGone();
    // A read that sent no frame shows nothing of its station, even when it
    // succeeded (a station's bit the driver keeps itself).
    r.presence = r.sent ? Presence::Answered : Presence::Absent;
    if (!failure) {
        statistics_.Read(k, exchanges, true, static_cast<int>(counted - exchanges.size()));
        return r;
    }
    const Failure& f = session_.LastFailure();
    r.kind = f.kind;
    r.message = *failure;
    r.cause = CauseLine(f);
    if (f.kind == FailureKind::Stopped) {
        // The exchanges the stop cut off say nothing of the device: only the
        // attempts that ended before it are counted.
        statistics_.Stopped(k, exchanges);
        r.end = ReadOutcome::End::Stopped;
        r.failure = FailureKindName(FailureKind::Stopped);
        r.presence = Presence::Absent;
        return r;
    }
    statistics_.Read(k, exchanges, false, static_cast<int>(counted - exchanges.size()));
    r.end = ReadOutcome::End::Failed;
    r.failure = ReadFailureClass(exchanges);
    // An access cut into several requests shows its station by any good one.
    if (r.sent && f.tally.good == 0) r.presence = PresenceOf(f.kind);
    return r;
}

}  // namespace mbrtu::host

#include "host/commands/session_reader.h"

#include "host/commands/access_failure.h"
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
    ExchangeRecord& record = session_.record();
    const std::size_t before = record.Mark();
    const auto failure = TryRead(session_, item.reference, item.address, item.elements);
    const auto exchanges = record.ExchangesSince(before);
    // With --quiet good exchanges are only counted, not kept.
    const auto counted = static_cast<std::size_t>(record.Since(before).exchanges);
    const int countedOnly = static_cast<int>(counted - exchanges.size());
    // What the read's exchanges showed of the station, the good ones only counted among them.
    Presence showed = countedOnly > 0 ? Presence::Answered : Presence::Absent;
    for (const Exchange& e : exchanges) {
        if (showed == Presence::Absent) showed = RowOf(e.outcome).presence;
    }
    if (!failure) {
        // A good read whose scale leaves no number to show has failed, its station answering.
        const bool outOfRange = ScaledOutOfRange(item);
        statistics_.Read(k, exchanges, !outOfRange, countedOnly);
        ReadOutcome r = OutcomeOf(ExchangeOutcome::Good, counted > 0, showed);
        r.portGone = session_.PortGone();
        if (outOfRange) {
            r.end = ReadOutcome::End::Failed;
            r.failure = OutOfRangeFailure;
            r.message = "tag '" + item.name + "': " + OutOfRangeCause;
            r.cause = OutOfRangeCause;
        }
        return r;
    }
    const Failure& f = session_.LastFailure();
    if (f.kind == AccessFault::Stopped) {
        // The exchanges the stop cut off say nothing of the device: only the
        // attempts that ended before it are counted.
        statistics_.Stopped(k, exchanges);
    } else {
        statistics_.Read(k, exchanges, false, countedOnly);
    }
    ReadOutcome r = OutcomeOf(f.kind, counted > 0, showed);
    if (r.end == ReadOutcome::End::Failed) r.failure = ReadFailureClass(exchanges);
    r.message = *failure;
    r.cause = CauseLine(f);
    r.portGone = session_.PortGone();
    return r;
}

}  // namespace mbrtu::host

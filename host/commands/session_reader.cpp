/*
 * Carries out scheduled reads through one session and turns what each left in the exchange record
 * into an outcome and counts. A read sets the attempts and the request limit, marks the record,
 * tries the read, and lets OutcomeSince judge the exchanges after the mark. ReadAlone counts them
 * at once. ReadBlock parks them in pending_ under the item that asked, until Shared is called for
 * that item.
 */
#include "host/commands/session_reader.h"

#include <algorithm>

#include "host/commands/access_failure.h"
#include "host/line/stop_request.h"
#include "host/schedule/wire_span.h"

namespace mbrtu::host {

SessionReader::SessionReader(Session& session, std::vector<ReadItem>& items, const Options& options, PollStatistics& statistics)
    : session_(session), items_(items), options_(options), statistics_(statistics)
{
}

// Each read leaves its own number of attempts on the device, so the limit is put back for the
// session's next user. The session must outlive this reader.
SessionReader::~SessionReader() { session_.device().SetRetryLimit(session_.device().retryLimit()); }

bool SessionReader::StopRequested() const { return host::StopRequested(); }

ReadOutcome SessionReader::OutcomeSince(std::size_t before, const std::optional<std::string>& failure,
                                        std::vector<Exchange>& exchanges, int& countedOnly)
{
    ExchangeRecord& record = session_.record();
    const auto since = record.ExchangesSince(before);
    exchanges.assign(since.begin(), since.end());
    // With --quiet good exchanges are only counted, not kept.
    const auto counted = static_cast<std::size_t>(record.Since(before).exchanges);
    // If the record counted 5 exchanges and kept 2 of them, 3 were good ones that were only
    // counted.
    countedOnly = static_cast<int>(counted - exchanges.size());
    // What the read's exchanges showed of the station, the good ones only counted among them.
    Presence showed = countedOnly > 0 ? Presence::Answered : Presence::Absent;
    for (const Exchange& e : exchanges) {
        // The first exchange that shows more than Absent decides, and later ones do not change it.
        // With good exchanges only counted, the answer is settled before the loop.
        if (showed == Presence::Absent) showed = RowOf(e.outcome).presence;
    }
    if (!failure) {
        ReadOutcome r = OutcomeOf(ExchangeOutcome::Good, counted > 0, showed);
        r.portGone = session_.PortGone();
        return r;
    }
    const Failure& f = session_.LastFailure();
    ReadOutcome r = OutcomeOf(f.kind, counted > 0, showed);
    if (r.end == ReadOutcome::End::Failed) r.failure = ReadFailureClass(exchanges);
    // Only the last exchange gives the code: an exception followed by another kind of ending
    // leaves none.
    if (!exchanges.empty() && exchanges.back().outcome == ExchangeOutcome::Exception) {
        r.exceptionCode = exchanges.back().exceptionCode;
    }
    r.message = *failure;
    r.cause = CauseLine(f);
    r.portGone = session_.PortGone();
    return r;
}

ReadOutcome SessionReader::ReadAlone(std::size_t k, int attempts)
{
    ReadItem& item = items_[k];
    session_.device().SetRetryLimit(attempts);
    LimitFor(session_, item, options_);
    // The mark has to be taken before the read, or the exchanges of earlier reads would be counted
    // to this item.
    const std::size_t before = session_.record().Mark();
    const auto failure = TryRead(session_, item.reference, item.address, item.elements);
    std::vector<Exchange> exchanges;
    int countedOnly = 0;
    // The scale is checked before the statistics are told, so a value out of range counts as a
    // failed read though the exchange was good.
    const ReadOutcome r = ItemOutcome(k, OutcomeSince(before, failure, exchanges, countedOnly));
    if (r.end == ReadOutcome::End::Stopped) {
        // The exchanges the stop cut off say nothing of the device: only the
        // attempts that ended before it are counted.
        statistics_.Stopped(k, exchanges);
    } else {
        statistics_.Read(k, exchanges, r.end == ReadOutcome::End::Ok, countedOnly);
    }
    return r;
}

ReadOutcome SessionReader::ReadBlock(std::span<const std::size_t> items, uint32_t first, uint32_t count, std::size_t askedBy,
                                     int attempts)
{
    const ReadItem& lead = items_[items.front()];
    session_.device().SetRetryLimit(attempts);
    // A block of one item keeps that item's own limit and may be cut into several requests.
    if (items.size() == 1) {
        LimitFor(session_, lead, options_);
    } else {
        session_.LimitPerRequest(count, 1);  // the block is within one request's limits
    }
    block_.assign(count, 0);
    const std::size_t before = session_.record().Mark();
    const auto failure = TryRead(session_, lead.reference, BlockAddress(lead.address, first), block_);
    Pending& p = pending_[askedBy];
    std::vector<Exchange> exchanges;
    int countedOnly = 0;
    const ReadOutcome r = OutcomeSince(before, failure, exchanges, countedOnly);
    // Appended, not replaced: another block read for the same asking item adds to what is already
    // waiting.
    p.exchanges.insert(p.exchanges.end(), exchanges.begin(), exchanges.end());
    p.countedOnly += countedOnly;
    if (r.end == ReadOutcome::End::Ok) {
        // Each item's elements as a read of it alone gives them.
        for (std::size_t j : items) {
            ReadItem& item = items_[j];
            // With first at 100, an item at offset 104 with 2 elements takes block_[4] and
            // block_[5]. Each item must lie wholly within the block. After a failed read nothing
            // is copied, and the items keep their earlier elements.
            const auto at = block_.begin() + (item.address.offset - first);
            std::copy(at, at + static_cast<std::ptrdiff_t>(item.elements.size()), item.elements.begin());
        }
    }
    return r;
}

ReadOutcome SessionReader::ItemOutcome(std::size_t k, const ReadOutcome& block)
{
    // Starts from the block's outcome, so what the read showed of the station is kept; only the
    // end and its explanation change.
    ReadOutcome r = block;
    if (r.end != ReadOutcome::End::Ok || !ScaledOutOfRange(items_[k])) return r;
    r.end = ReadOutcome::End::Failed;
    r.failure = OutOfRangeFailure;
    r.message = "tag '" + items_[k].name + "': " + OutOfRangeCause;
    r.cause = OutOfRangeCause;
    return r;
}

void SessionReader::Shared(std::size_t k, const ReadOutcome& outcome)
{
    // An item whose block was asked for by another finds nothing pending and is counted with no
    // exchanges, so an exchange shared by several items is counted once. The entry is erased so
    // the item's next read starts afresh.
    Pending p;
    if (const auto found = pending_.find(k); found != pending_.end()) {
        p = std::move(found->second);
        pending_.erase(found);
    }
    if (outcome.end == ReadOutcome::End::Stopped) {
        statistics_.Stopped(k, p.exchanges);
    } else {
        statistics_.Read(k, p.exchanges, outcome.end == ReadOutcome::End::Ok, p.countedOnly);
    }
}

void SessionReader::Note(const std::string& text)
{
    if (options_.trace) session_.TraceNote(text);
}

std::string SessionReader::Name(std::span<const std::size_t> items) const
{
    // The items must not be empty. Three items a, b and c are named "a..c".
    if (items.size() == 1) return items_[items.front()].name;
    return items_[items.front()].name + ".." + items_[items.back()].name;
}

BlockReader JoinedReader(SessionReader& line, const std::vector<ReadItem>& items, Session& session, const Options& options)
{
    std::vector<WireSpan> spans;
    std::vector<uint32_t> perRequest;
    const Family family = session.device().family();
    for (const ReadItem& item : items) {
        // The items must be bound already: the span comes from their address, layout and number of
        // elements. Both lists are filled in item order, so one index serves them and the items
        // alike.
        WireSpan span = WireSpanOf(item.address, item.layout, item.elements.size(), family, options.maxGap);
        if (options.perReference) span.joinable = false;
        spans.push_back(span);
        perRequest.push_back(static_cast<uint32_t>(item.maxPerRequest != 0 ? item.maxPerRequest : options.maxPerRequest));
    }
    return BlockReader(line, std::move(spans), std::move(perRequest));
}

}  // namespace mbrtu::host

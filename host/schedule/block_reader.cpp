/*
 * Serves reads of single items from requests that cover a whole block. Read sends the block's
 * request when its first item is asked for, leaves the outcome in read_ for the others, and each
 * takes its own from there once. A failure that looks like a hole goes to Split, which reads parts
 * of the block, marks where new blocks start and has Rejoin group the items again. BeginRound must
 * come before each round, as it drops outcomes left over and ages the record of which stations
 * were heard.
 */
#include "host/schedule/block_reader.h"

#include <algorithm>

namespace mbrtu::host {

// The sizes come from the member spans_, since the parameter has been moved from; spans_ must
// therefore stay declared ahead of startsBlock_ and read_.
BlockReader::BlockReader(BlockLine& line, std::vector<WireSpan> spans, std::vector<uint32_t> perRequest)
    : line_(line), spans_(std::move(spans)), perRequest_(std::move(perRequest)), startsBlock_(spans_.size(), false),
      read_(spans_.size())
{
    Rejoin();
}

void BlockReader::Rejoin()
{
    blocks_ = JoinBlocks(spans_, perRequest_, startsBlock_);
    // The way back from an item to its block; it must be rebuilt whenever blocks_ is, or Read
    // would look up the wrong block.
    blockOf_.assign(spans_.size(), 0);
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
        for (std::size_t k : blocks_[b].items) blockOf_[k] = b;
    }
}

void BlockReader::BeginRound()
{
    for (auto& r : read_) r.reset();
    heardLast_ = std::move(heardNow_);
    // A set that was moved from need not be empty, so it is cleared. Splits and triedAlone_ are
    // left as they are and last beyond the round.
    heardNow_.clear();
}

void BlockReader::Heard(const ReadOutcome& outcome, unsigned station)
{
    if (outcome.presence != Presence::Absent) heardNow_.insert(station);
}

bool BlockReader::OnLine(unsigned station) const { return heardNow_.contains(station) || heardLast_.contains(station); }

bool BlockReader::IsHole(const ReadOutcome& outcome, unsigned station) const
{
    if (outcome.end != ReadOutcome::End::Failed) return false;
    if (outcome.kind == ExchangeOutcome::Exception) return outcome.exceptionCode == 0x02;
    // Silence alone proves nothing about a hole: a station that is switched off is silent too.
    // Only one heard this round or the last is taken to be there.
    return outcome.kind == ExchangeOutcome::Silent && OnLine(station);
}

ReadOutcome BlockReader::Read(std::size_t k, int attempts)
{
    if (read_[k]) {
        const ReadOutcome o = line_.ItemOutcome(k, *read_[k]);
        // Emptied once taken, so asking for the same item again in this round goes to the line and
        // does not repeat an old value.
        read_[k].reset();
        line_.Shared(k, o);
        return o;
    }
    const unsigned station = StationOf(spans_[k]);
    const std::size_t b = blockOf_[k];
    if (blocks_[b].items.size() == 1) {
        const ReadOutcome o = line_.ReadAlone(k, attempts);
        Heard(o, station);
        return o;
    }
    // A copy, because Split can replace blocks_ while the block is still in use.
    const Block block = blocks_[b];
    ReadOutcome o = line_.ReadBlock(block.items, block.first, block.count, k, attempts);
    Heard(o, station);
    if (o.end == ReadOutcome::End::Failed && o.kind == ExchangeOutcome::Silent && !OnLine(station) &&
        !triedAlone_.contains(k)) {
        // A block silent on a station not heard lately: the tag asked for,
        // alone, tells a silent station from a hole; once for each tag, so a
        // station that is not there costs a second time-out only that often.
        triedAlone_.insert(k);
        const std::size_t asked[] = {k};
        const ReadOutcome alone = line_.ReadBlock(asked, spans_[k].first, spans_[k].count, k, 1);
        // Only the presence is used, not the values: if the station answered, OnLine now holds and
        // the block's silence counts as a hole below.
        Heard(alone, station);
    }
    if (IsHole(o, station)) {
        Split(b, k, attempts, o);
    } else {
        for (std::size_t j : block.items) read_[j] = o;
    }
    // Set on both ways here: the whole block's outcome was stored for each item, or Split read
    // both halves and so covered every item.
    o = line_.ItemOutcome(k, *read_[k]);
    read_[k].reset();
    line_.Shared(k, o);
    return o;
}

void BlockReader::Split(std::size_t b, std::size_t askedBy, int attempts, const ReadOutcome& failed)
{
    const Block block = blocks_[b];
    const std::string why = failed.kind == ExchangeOutcome::Exception ? "refused (exception 02)" : "silent";
    line_.Note("block " + line_.Name(block.items) + " (" + std::to_string(block.items.size()) + " tags, " +
               std::to_string(block.count) + " elements from " + std::to_string(block.first) + ") " + why +
               ": split by halving");
    const unsigned station = StationOf(spans_[askedBy]);
    const bool silence = failed.kind == ExchangeOutcome::Silent;
    bool answered = false;
    int reads = 0;
    // from and to are places within block.items, not item numbers.
    const auto read = [&](std::size_t from, std::size_t to) {
        const std::span<const std::size_t> items(block.items.data() + from, to - from);
        uint32_t first = spans_[items.front()].first;
        uint64_t end = 0;
        for (std::size_t j : items) {
            first = std::min(first, spans_[j].first);
            // The furthest end need not be the last item's, as a long span can reach past a later
            // short one. 64 bits keep the sum from wrapping.
            end = std::max(end, uint64_t{spans_[j].first} + spans_[j].count);
        }
        // A tag alone counts its own exchanges: it is the one that failed.
        const std::size_t by = items.size() == 1 ? items.front() : askedBy;
        const ReadOutcome o = line_.ReadBlock(items, first, static_cast<uint32_t>(end - first), by, attempts);
        Heard(o, station);
        answered = answered || o.presence != Presence::Absent;
        for (std::size_t j : items) read_[j] = o;
        if (o.end == ReadOutcome::End::Ok) return RunVerdict::Ok;
        // Both halves silent with nothing heard: the station has gone
        // quiet, not found a hole; the halving goes no deeper.
        if (silence && !answered && ++reads >= 2) return RunVerdict::Other;
        return IsHole(o, station) ? RunVerdict::Hole : RunVerdict::Other;
    };
    const std::vector<std::size_t> cuts = SplitByHalving(block.items.size(), read);
    // Nothing is marked, so the next round asks for the whole block again.
    if (cuts.empty()) {
        line_.Note("block " + line_.Name(block.items) + " kept whole: no part of it answered");
        return;
    }
    for (std::size_t p : cuts) startsBlock_[block.items[p]] = true;
    // Joins all items anew, not just this block's. The last part is now shorter than the old
    // block, so items after it that did not fit before can join it.
    Rejoin();
    std::string into;
    std::vector<std::size_t> seen;
    for (std::size_t j : block.items) {
        const std::size_t nb = blockOf_[j];
        // Items of one new block share its number, so each block is named once.
        if (std::find(seen.begin(), seen.end(), nb) != seen.end()) continue;
        seen.push_back(nb);
        into += (into.empty() ? "" : ", ") + line_.Name(blocks_[nb].items);
    }
    line_.Note("block " + line_.Name(block.items) + " read from now on as " + into);
}

}  // namespace mbrtu::host

// A round's reads of tags joined into blocks: the first tag of a block the
// schedule asks for reads the whole block in one request; the others take
// its outcome. A block refused as a hole is split by halving, and the split
// kept for the rest of the run.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/schedule/blocks.h"
#include "host/schedule/read_outcome.h"

namespace mbrtu::host {

// The line a block reader reads through: the session in a command, a script in a test.
class BlockLine {
public:
    virtual ~BlockLine() = default;
    // One tag alone, as a read of it without blocks.
    virtual ReadOutcome ReadAlone(std::size_t item, int attempts) = 0;
    // Elements [first, first + count) of the items' table in one request;
    // on success each item's values from its slice. Its exchanges are
    // counted to `askedBy`, the item the schedule asked for.
    virtual ReadOutcome ReadBlock(std::span<const std::size_t> items, uint32_t first, uint32_t count, std::size_t askedBy,
                                  int attempts) = 0;
    // The item was read by its block's request: counted, with no exchanges of its own.
    virtual void Shared(std::size_t item, const ReadOutcome& outcome) = 0;
    // The item's own outcome of its block's read: the block's, or a failure
    // of the item's values themselves (a scale that takes one out of range).
    virtual ReadOutcome ItemOutcome(std::size_t item, const ReadOutcome& block)
    {
        (void)item;
        return block;
    }
    // A line for the trace: which block was split, and why.
    virtual void Note(const std::string& text) = 0;
    // Names the items [from, to) of a block for the note (their first and last tag).
    virtual std::string Name(std::span<const std::size_t> items) const = 0;
    virtual void Skipped(std::size_t item) { (void)item; }
    virtual bool StopRequested() const = 0;
};

class BlockReader : public RoundReader {
public:
    // spans and perRequest: one per item (perRequest 0: no limit of its own).
    BlockReader(BlockLine& line, std::vector<WireSpan> spans, std::vector<uint32_t> perRequest);

    void BeginRound() override;
    ReadOutcome Read(std::size_t item, int attempts) override;
    void Skipped(std::size_t item) override { line_.Skipped(item); }
    bool StopRequested() const override { return line_.StopRequested(); }

    const std::vector<Block>& blocks() const { return blocks_; }

private:
    // Whether a failed read of a block is a hole a split mends: refused as
    // outside the map (exception 02), or silent on a station on the line.
    bool IsHole(const ReadOutcome& outcome, unsigned station) const;
    void Split(std::size_t block, std::size_t askedBy, int attempts, const ReadOutcome& failed);
    void Rejoin();
    void Heard(const ReadOutcome& outcome, unsigned station);
    // Heard this round or the last, as the schedule takes a station to be on the line.
    bool OnLine(unsigned station) const;

    BlockLine& line_;
    std::vector<WireSpan> spans_;
    std::vector<uint32_t> perRequest_;
    std::vector<bool> startsBlock_;
    std::vector<Block> blocks_;
    std::vector<std::size_t> blockOf_;
    std::vector<std::optional<ReadOutcome>> read_;  // this round's outcome of each item read by a block
    std::set<unsigned> heardNow_, heardLast_;       // stations a read showed this round, and the last
    std::set<std::size_t> triedAlone_;              // items read alone once after their block was silent
};

// The station of a span's table.
inline unsigned StationOf(const WireSpan& span) { return static_cast<unsigned>(span.table & 0xFF); }

}  // namespace mbrtu::host

// Which tags go out together in one request: tags of one station and table
// whose elements lie close are joined into a block, read at once and each
// decoded from its slice; a block the device refuses is split by halving.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace mbrtu::host {

// What of a tag lies on the wire, for the joining rule.
struct WireSpan {
    bool joinable = false;  // false: read alone, as its own request
    uint64_t table = 0;     // station, area and kind: only spans of one table join
    uint32_t first = 0;     // its first element in the table
    uint32_t count = 0;     // its elements: never split between requests
    uint32_t most = 0;      // the most elements one request may carry in this table
    uint32_t mostFrom = 0;  // bits inside registers (16): less the block's first bit within its register
    uint32_t maxGap = 0;    // the most unused elements read between two spans of the table
};

struct Block {
    std::vector<std::size_t> items;  // in the order of their elements
    uint32_t first = 0;
    uint32_t count = 0;
};

// The most elements a request from `first` may carry for a span.
uint32_t MostFrom(const WireSpan& span, uint32_t first, uint32_t perRequest);

// Joins the spans into the fewest blocks: spans of one table, each block
// within the request limits (and `perRequest` of each span when not 0), a
// gap of at most maxGap unused elements taken in. startsBlock (empty, or one
// per span) marks spans that must begin a block of their own: the splits
// found on the line. Blocks come in the order of their first item.
std::vector<Block> JoinBlocks(std::span<const WireSpan> spans, std::span<const uint32_t> perRequest,
                              const std::vector<bool>& startsBlock = {});

// What a read of some of a block's items said.
enum class RunVerdict {
    Ok,
    Hole,   // refused as outside the map (or silent on a live station): split further
    Other,  // failed for a reason a split does not mend: its items failed
};

// A block of `items` whose read was refused as a hole, split by halving:
// read(from, to) reads items [from, to) of it joined (the last read that
// covers an item decides it). A half that reads stays joined; one refused
// is halved again, down to the item whose own elements are the hole; two
// halves that read where their whole did not have the hole between them.
// Gives the positions (1 to items - 1) that begin a block from now on.
std::vector<std::size_t> SplitByHalving(std::size_t items,
                                        const std::function<RunVerdict(std::size_t from, std::size_t to)>& read);

}  // namespace mbrtu::host

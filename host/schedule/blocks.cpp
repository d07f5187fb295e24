/*
 * Groups spans into blocks that one request can cover, and finds where to cut a block that cannot
 * be read whole. JoinBlocks sorts the spans and makes one greedy pass, adding each to the latest
 * block while table, gap and size allow. SplitByHalving knows nothing of spans: it hands ranges of
 * positions to its callback and gathers cuts from the verdicts. Such cuts can come back to
 * JoinBlocks through startsBlock, which counts by item and not by position.
 */
#include "host/schedule/blocks.h"

#include <algorithm>
#include <numeric>

namespace mbrtu::host {

uint32_t MostFrom(const WireSpan& span, uint32_t first, uint32_t perRequest)
{
    // The limit shrinks with the start's distance past a multiple of mostFrom: with most 100,
    // mostFrom 8 and first 13, it is 100 - 5 = 95.
    uint32_t most = span.mostFrom != 0 ? span.most - first % span.mostFrom : span.most;
    if (perRequest != 0) most = std::min(most, perRequest);
    return most;
}

std::vector<Block> JoinBlocks(std::span<const WireSpan> spans, std::span<const uint32_t> perRequest,
                              const std::vector<bool>& startsBlock)
{
    std::vector<std::size_t> order(spans.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Joinable spans by table and first element, the others alone after them.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const WireSpan& x = spans[a];
        const WireSpan& y = spans[b];
        if (x.joinable != y.joinable) return x.joinable;
        // Spans that cannot be joined count as equal, and the stable sort leaves them in the order
        // given.
        if (!x.joinable) return false;
        return x.table != y.table ? x.table < y.table : x.first < y.first;
    });
    std::vector<Block> blocks;
    std::vector<uint32_t> blockMost;  // the limit of each block, its items' own included
    const WireSpan* last = nullptr;
    for (std::size_t k : order) {
        const WireSpan& s = spans[k];
        // Either list may be shorter than spans; an item beyond its end has no limit of its own
        // and no forced start.
        const uint32_t own = k < perRequest.size() ? perRequest[k] : 0;
        const bool split = k < startsBlock.size() && startsBlock[k];
        if (last != nullptr && s.joinable && last->joinable && last->table == s.table && !split) {
            Block& b = blocks.back();
            const uint64_t end = std::max<uint64_t>(uint64_t{b.first} + b.count, uint64_t{s.first} + s.count);
            const uint64_t blockEnd = uint64_t{b.first} + b.count;
            // Measured from the block's first element, where the request starts, and never above
            // what the items already in it allow.
            const uint32_t most = std::min(blockMost.back(), MostFrom(s, b.first, own));
            // The first test also guards the subtraction, which is unsigned and would wrap for a
            // span that starts inside the block.
            const bool close = s.first <= blockEnd || s.first - blockEnd <= s.maxGap;
            // A block of 10 from 0 and a span of 2 at 12 with maxGap 4: the gap is 2 and the end
            // 14, so they join as 14 elements if the limit allows.
            if (close && end - b.first <= most) {
                b.items.push_back(k);
                b.count = static_cast<uint32_t>(end - b.first);
                blockMost.back() = most;
                last = &s;
                continue;
            }
        }
        blocks.push_back(Block{{k}, s.first, s.count});
        blockMost.push_back(MostFrom(s, s.first, own));
        last = &s;
    }
    // Back from table order to the order of the input, each block placed by its lowest item.
    std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) {
        return *std::min_element(a.items.begin(), a.items.end()) < *std::min_element(b.items.begin(), b.items.end());
    });
    return blocks;
}

namespace {

void Halve(std::size_t from, std::size_t to, const std::function<RunVerdict(std::size_t, std::size_t)>& read,
           std::vector<std::size_t>& startsAt)
{
    if (to - from == 1) {
        // The item's own elements are the hole: it is read alone from now on.
        startsAt.push_back(from);
        startsAt.push_back(to);
        return;
    }
    const std::size_t mid = from + (to - from) / 2;
    const RunVerdict left = read(from, mid);
    const RunVerdict right = read(mid, to);
    // Both halves are read before either is cut further, so the callback has seen every item by
    // then. Any verdict but Hole ends the descent on that side.
    if (left == RunVerdict::Hole) Halve(from, mid, read, startsAt);
    if (right == RunVerdict::Hole) Halve(mid, to, read, startsAt);
    // Each half reads where the whole did not: the hole is in the gap between them.
    if (left == RunVerdict::Ok && right == RunVerdict::Ok) startsAt.push_back(mid);
}

}  // namespace

std::vector<std::size_t> SplitByHalving(std::size_t items,
                                        const std::function<RunVerdict(std::size_t from, std::size_t to)>& read)
{
    std::vector<std::size_t> startsAt;
    if (items > 1) Halve(0, items, read, startsAt);
    // With four items and a hole at 2, the halves 0-1 and 3 read well and 2 alone does not. The
    // cuts are 2 and 3, giving blocks of 0-1, 2 and 3.
    std::sort(startsAt.begin(), startsAt.end());
    startsAt.erase(std::unique(startsAt.begin(), startsAt.end()), startsAt.end());
    // A single item marks both its ends, which at the edge of the block are no cuts at all.
    std::erase_if(startsAt, [&](std::size_t p) { return p == 0 || p >= items; });
    return startsAt;
}

}  // namespace mbrtu::host

// Tags joined into blocks: the joining rule as a table (gaps, limits, 32-bit
// values and strings at a limit, bits inside registers, tables apart), the
// split of a refused block by halving, and rounds over a scripted map with
// holes, counting what each hole costs.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "host/schedule/block_reader.h"
#include "host/schedule/blocks.h"
#include "host/schedule/run_rounds.h"
#include "host/schedule/wire_span.h"

namespace mbrtu::host {
namespace {

struct Tag {
    uint64_t table;
    uint32_t first;
    uint32_t count;
    uint32_t perRequest = 0;
};

WireSpan Registers(const Tag& t, uint32_t maxGap)
{
    return WireSpan{.joinable = true, .table = t.table, .first = t.first, .count = t.count, .most = 125, .maxGap = maxGap};
}

std::string Shown(const std::vector<Block>& blocks)
{
    std::string text;
    for (const Block& b : blocks) {
        if (!text.empty()) text += ' ';
        text += '{';
        for (std::size_t k = 0; k < b.items.size(); ++k) text += (k ? "," : "") + std::to_string(b.items[k]);
        text += "}" + std::to_string(b.first) + "+" + std::to_string(b.count);
    }
    return text;
}

TEST(JoinBlocks, TableOfTagLists)
{
    struct Case {
        const char* name;
        std::vector<Tag> tags;
        uint32_t maxGap;
        const char* blocks;  // {items}first+count, in the order of their first item
    } const cases[] = {
        {"adjacent u16 tags join", {{1, 0, 1}, {1, 1, 1}, {1, 2, 1}}, 10, "{0,1,2}0+3"},
        {"a gap of max-gap registers is read too", {{1, 0, 1}, {1, 11, 1}}, 10, "{0,1}0+12"},
        {"a gap of one more is a second request", {{1, 0, 1}, {1, 12, 1}}, 10, "{0}0+1 {1}12+1"},
        {"max-gap 0: adjacent tags still join, a gap does not", {{1, 0, 1}, {1, 1, 2}, {1, 4, 1}}, 0, "{0,1}0+3 {2}4+1"},
        {"tags out of order join by their registers", {{1, 10, 1}, {1, 0, 2}, {1, 5, 1}}, 10, "{1,2,0}0+11"},
        {"overlapping tags join", {{1, 0, 2}, {1, 1, 1}}, 0, "{0,1}0+2"},
        {"a u32 ending on register 125 fits", {{1, 0, 123}, {1, 123, 2}}, 10, "{0,1}0+125"},
        {"a u32 that would cross 125 goes whole to the next request", {{1, 0, 124}, {1, 124, 2}}, 10, "{0}0+124 {1}124+2"},
        {"a string is never split", {{1, 0, 120}, {1, 120, 10}, {1, 130, 1}}, 10, "{0}0+120 {1,2}120+11"},
        {"--max-per-request: blocks of at most N",
         {{1, 0, 1, 2}, {1, 1, 1, 2}, {1, 2, 1, 2}, {1, 3, 1, 2}},
         10,
         "{0,1}0+2 {2,3}2+2"},
        {"a tag's own max_per_request limits its block",
         {{1, 0, 1}, {1, 1, 1}, {1, 2, 1, 2}, {1, 3, 1}},
         10,
         "{0,1}0+2 {2,3}2+2"},
        {"stations and tables apart", {{1, 0, 1}, {2, 1, 1}, {1, 1, 1}, {3, 2, 1}}, 10, "{0,2}0+2 {1}1+1 {3}2+1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<WireSpan> spans;
        std::vector<uint32_t> perRequest;
        for (const Tag& t : c.tags) {
            spans.push_back(Registers(t, c.maxGap));
            perRequest.push_back(t.perRequest);
        }
        EXPECT_EQ(Shown(JoinBlocks(spans, perRequest)), c.blocks);
    }
}

// Bits and bits inside registers: 2000 bits a request, the latter less the
// first bit's place in its register; a tag read alone stays alone.
TEST(JoinBlocks, BitsAndTagsReadAlone)
{
    const WireSpan coil{.joinable = true, .table = 7, .count = 1, .most = 2000, .maxGap = 2000};
    WireSpan a = coil, b = coil;
    b.first = 1999;
    EXPECT_EQ(Shown(JoinBlocks(std::vector{a, b}, {})), "{0,1}0+2000");
    b.first = 2000;
    EXPECT_EQ(Shown(JoinBlocks(std::vector{a, b}, {})), "{0}0+1 {1}2000+1");
    // Bits inside registers from bit 15 of a register: 125 registers hold 1985 of them.
    a.mostFrom = b.mostFrom = 16;
    a.first = 15;
    b.first = 1999;
    EXPECT_EQ(Shown(JoinBlocks(std::vector{a, b}, {})), "{0,1}15+1985");
    b.first = 2000;
    EXPECT_EQ(Shown(JoinBlocks(std::vector{a, b}, {})), "{0}15+1 {1}2000+1");
    // A tag that is not joinable (a run of stations, area D) splits nothing around it but itself.
    WireSpan lone = coil;
    lone.joinable = false;
    lone.first = 1;
    b.first = 2;
    b.mostFrom = a.mostFrom = 0;
    a.first = 0;
    EXPECT_EQ(Shown(JoinBlocks(std::vector{a, lone, b}, {})), "{0,2}0+3 {1}1+1");
    // A split found on the line: the marked tag begins a block of its own.
    EXPECT_EQ(Shown(JoinBlocks(std::vector{a, b}, {}, {false, true})), "{0}0+1 {1}2+1");
}

TEST(WireSpanOf, OnlyPlainTablesJoin)
{
    const Layout u16;
    Layout lamp;
    lamp.stationStep = true;
    const auto span = [](uint8_t area, uint8_t kind, const Layout& layout, Family family) {
        return WireSpanOf(RegAddress{1, area, kind, NoBit, 40}, layout, 2, family, -1);
    };
    EXPECT_TRUE(span(AreaW, KindHoldingRegister, u16, Family::Generic).joinable);
    EXPECT_EQ(span(AreaW, KindHoldingRegister, u16, Family::Generic).maxGap, DefaultRegisterGap);
    EXPECT_EQ(span(AreaX, KindCoil, u16, Family::Generic).maxGap, DefaultBitGap);
    EXPECT_EQ(span(AreaX, KindHoldingRegister, u16, Family::Generic).mostFrom, 16u);
    EXPECT_FALSE(span(AreaD, KindHoldingRegister, u16, Family::Generic).joinable);
    EXPECT_FALSE(span(AreaW, KindHoldingRegister, u16, Family::TianHong).joinable);
    EXPECT_TRUE(span(AreaW, KindCoil, u16, Family::TianHong).joinable);
    EXPECT_FALSE(span(AreaW, KindHoldingRegister, lamp, Family::Generic).joinable);
    EXPECT_FALSE(span(AreaX, KindStationStatus, u16, Family::Generic).joinable);
    EXPECT_NE(span(AreaW, KindHoldingRegister, u16, Family::Generic).table,
              span(AreaW, KindInputRegister, u16, Family::Generic).table);
}

// Items k at register 2k, a gap register 2k + 1 after each; a read of items
// [from, to) is refused when a hole lies in its registers.
TEST(SplitByHalving, TableOfHoles)
{
    struct Case {
        const char* name;
        std::set<uint32_t> holes;
        std::vector<std::size_t> startsAt;
        std::string failed;  // per item: x where the last read covering it failed
    } const cases[] = {
        {"a hole at the first tag", {0}, {1}, "x......."},
        {"a hole at the last tag", {14}, {7}, ".......x"},
        {"a tag in the middle is the hole: read alone, its neighbours joined", {6}, {3, 4}, "...x...."},
        {"a hole in the gap between two tags", {7}, {4}, "........"},
        {"two holes: a tag and a gap", {2, 11}, {1, 2, 6}, ".x......"},
        {"two neighbouring tags are holes", {8, 10}, {4, 5, 6}, "....xx.."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string failed(8, '?');
        const auto read = [&](std::size_t from, std::size_t to) {
            bool hole = false;
            for (uint32_t r = 2 * static_cast<uint32_t>(from); r < 2 * static_cast<uint32_t>(to) - 1; ++r) {
                hole = hole || c.holes.contains(r);
            }
            for (std::size_t k = from; k < to; ++k) failed[k] = hole ? 'x' : '.';
            return hole ? RunVerdict::Hole : RunVerdict::Ok;
        };
        EXPECT_EQ(SplitByHalving(8, read), c.startsAt);
        EXPECT_EQ(failed, c.failed);
    }
}

// A table of registers with holes behind a block reader: each request and
// whether it failed, the items' values from their slices.
class MapLine : public BlockLine {
public:
    MapLine(std::vector<WireSpan> spans, std::set<uint32_t> holes, bool silentHoles)
        : spans_(std::move(spans)), holes_(std::move(holes)), silentHoles_(silentHoles), values_(spans_.size(), -1)
    {
    }

    ReadOutcome ReadAlone(std::size_t item, int attempts) override
    {
        const std::size_t items[] = {item};
        return ReadBlock(items, spans_[item].first, spans_[item].count, item, attempts);
    }
    ReadOutcome ReadBlock(std::span<const std::size_t> items, uint32_t first, uint32_t count, std::size_t askedBy,
                          int attempts) override
    {
        (void)askedBy;
        ++requests;
        bool hole = stationSilent;
        for (uint32_t r = first; r < first + count; ++r) hole = hole || holes_.contains(r);
        if (hole) {
            ++failedRequests;
            failedAttempts.push_back(attempts);
            const FailureKind kind = silentHoles_ || stationSilent ? ExchangeOutcome::Silent : ExchangeOutcome::Exception;
            ReadOutcome o = OutcomeOf(kind, true, RowOf(kind).presence);
            o.exceptionCode = 0x02;
            return o;
        }
        // Register r holds r * 10: each item its first register's value.
        for (std::size_t k : items) values_[k] = static_cast<int>(spans_[k].first) * 10;
        return OutcomeOf(ExchangeOutcome::Good, true, Presence::Answered);
    }
    void Shared(std::size_t item, const ReadOutcome& outcome) override
    {
        (void)item;
        (void)outcome;
    }
    void Note(const std::string& text) override { notes.push_back(text); }
    std::string Name(std::span<const std::size_t> items) const override
    {
        const std::string first = "t" + std::to_string(items.front());
        return items.size() == 1 ? first : first + "..t" + std::to_string(items.back());
    }
    bool StopRequested() const override { return false; }

    int requests = 0;
    int failedRequests = 0;
    std::vector<int> failedAttempts;  // the attempts each failed request was given
    bool stationSilent = false;
    std::vector<std::string> notes;
    const std::vector<int>& values() const { return values_; }

private:
    std::vector<WireSpan> spans_;
    std::set<uint32_t> holes_;
    bool silentHoles_;
    std::vector<int> values_;
};

// Requests and failed requests per round, and each round's failed items.
struct Rounds {
    std::vector<int> requests;
    std::vector<int> failed;
    std::vector<std::string> failedItems;
};

class CountingSink : public RoundSink {
public:
    explicit CountingSink(MapLine& line, Rounds& rounds) : line_(line), rounds_(rounds) {}
    void Round(const RoundResult& round) override
    {
        rounds_.requests.push_back(line_.requests - requests_);
        rounds_.failed.push_back(line_.failedRequests - failed_);
        requests_ = line_.requests;
        failed_ = line_.failedRequests;
        std::string items;
        for (const ItemStep& step : round.items) items += step.Ok() ? '.' : 'x';
        rounds_.failedItems.push_back(items);
    }

private:
    MapLine& line_;
    Rounds& rounds_;
    int requests_ = 0;
    int failed_ = 0;
};

Rounds RunOver(const std::vector<uint32_t>& registers, const std::set<uint32_t>& holes, bool silent, int times,
               std::vector<std::string>* notes = nullptr, std::vector<int>* values = nullptr)
{
    std::vector<WireSpan> spans;
    for (uint32_t r : registers) spans.push_back(Registers({1, r, 1}, 10));
    // A tag of another table first, so that the station of the block has answered before.
    spans.insert(spans.begin(), Registers({0x330001, 0, 1}, 10));
    MapLine line(spans, holes, silent);
    BlockReader reader(line, spans, std::vector<uint32_t>(spans.size(), 0));
    RoundSchedule schedule(std::vector<unsigned>(spans.size(), 1), SilentStations::ProbeOne, 3);
    Rounds rounds;
    CountingSink sink(line, rounds);
    RoundOutputs outputs;
    outputs.Add(&sink);
    RunRounds(schedule, reader, outputs, {times, {}});
    if (notes) *notes = line.notes;
    if (values) *values = line.values();
    return rounds;
}

TEST(BlockReader, AHoleCostsOneFailedRequestOnce)
{
    // Tags at 0, 1, 3 and 4, register 2 not served: one block, split once at the gap.
    std::vector<std::string> notes;
    std::vector<int> values;
    const Rounds gap = RunOver({0, 1, 3, 4}, {2}, false, 3, &notes, &values);
    EXPECT_EQ(gap.failed, (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(gap.requests, (std::vector<int>{1 + 3, 1 + 2, 1 + 2}));
    EXPECT_EQ(gap.failedItems, (std::vector<std::string>(3, ".....")));
    EXPECT_EQ(values, (std::vector<int>{0, 0, 10, 30, 40}));
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], "block t1..t4 (4 tags, 5 elements from 0) refused (exception 02): split by halving");
    EXPECT_EQ(notes[1], "block t1..t4 read from now on as t1..t2, t3..t4");

    // The same hole silent on a station that answers its other tags.
    const Rounds silent = RunOver({0, 1, 3, 4}, {2}, true, 3);
    EXPECT_EQ(silent.failed, (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(silent.requests, gap.requests);

    // A tag whose own register is the hole fails alone every round; its neighbours stay joined.
    const Rounds tag = RunOver({0, 1, 2, 3, 4}, {2}, false, 3, &notes);
    EXPECT_EQ(tag.failedItems, (std::vector<std::string>(3, "...x..")));
    EXPECT_EQ(tag.requests[1], 1 + 3);
    EXPECT_EQ(tag.requests[2], 1 + 3);
    EXPECT_EQ(tag.failed[1], 1);
    EXPECT_EQ(notes.back(), "block t1..t5 read from now on as t1..t2, t3, t4..t5");
}

// Halving a silent block: the block itself had its retries; each part is
// given one attempt, since a hole is silent every time.
TEST(BlockReader, APartOfASilentBlockGetsOneAttempt)
{
    std::vector<WireSpan> spans;
    spans.push_back(Registers({0x330001, 0, 1}, 10));  // the station answers another table first
    for (uint32_t r : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u}) spans.push_back(Registers({1, r, 1}, 10));
    MapLine line(spans, {7}, true);
    BlockReader reader(line, spans, std::vector<uint32_t>(spans.size(), 0));
    RoundSchedule schedule(std::vector<unsigned>(spans.size(), 1), SilentStations::ProbeOne, 3);
    RoundOutputs outputs;
    RunRounds(schedule, reader, outputs, {1, {}});
    ASSERT_GE(line.failedAttempts.size(), 2u);
    EXPECT_EQ(line.failedAttempts.front(), 3);
    for (std::size_t k = 1; k < line.failedAttempts.size(); ++k) EXPECT_EQ(line.failedAttempts[k], 1) << "failed request " << k;
}

TEST(BlockReader, ASilentStationIsNotSplit)
{
    std::vector<WireSpan> spans;
    for (uint32_t r : {0u, 1u, 2u}) spans.push_back(Registers({1, r, 1}, 10));
    MapLine line(spans, {}, true);
    line.stationSilent = true;
    BlockReader reader(line, spans, {0, 0, 0});
    RoundSchedule schedule({1, 1, 1}, SilentStations::ProbeOne, 3);
    RoundOutputs outputs;
    RunRounds(schedule, reader, outputs, {6, {}});
    // One request a round, the block as the station's probe at the next of
    // its tags, and the first time each tag is the probe, that tag alone,
    // which tells a silent station from a hole.
    EXPECT_EQ(line.requests, 6 + 3);
    EXPECT_TRUE(line.notes.empty());
    EXPECT_EQ(reader.blocks().size(), 1u);
}

// A station that answered and then went quiet: a few reads find that it is
// the station, not a hole, and its block stays whole for when it is back.
TEST(BlockReader, AStationThatGoesQuietIsNotCutUp)
{
    std::vector<WireSpan> spans;
    for (uint32_t r = 0; r < 8; ++r) spans.push_back(Registers({1, r, 1}, 10));
    MapLine line(spans, {}, true);
    BlockReader reader(line, spans, std::vector<uint32_t>(8, 0));
    RoundSchedule schedule(std::vector<unsigned>(8, 1), SilentStations::ProbeOne, 3);
    class GoesQuiet : public RoundSink {
    public:
        explicit GoesQuiet(MapLine& line) : line_(line) {}
        void Round(const RoundResult&) override { line_.stationSilent = true; }

    private:
        MapLine& line_;
    } quiet(line);
    RoundOutputs outputs;
    outputs.Add(&quiet);
    RunRounds(schedule, reader, outputs, {2, {}});
    // The block once, then the block, its halves and the left half's halves.
    EXPECT_EQ(line.requests, 1 + 5);
    EXPECT_EQ(reader.blocks().size(), 1u);
    EXPECT_EQ(line.notes.back(), "block t0..t7 kept whole: no part of it answered");
}

}  // namespace
}  // namespace mbrtu::host

#include "host/commands/poll_outputs.h"

#include <cstdio>

#include "host/base/outside_text.h"
#include "host/report/output_fault.h"
#include "host/report/timestamp.h"
#include "host/report/wide_rows.h"

namespace mbrtu::host {
namespace {

// How often a poll rewrites its --report page while it runs.
constexpr auto ReportEvery = std::chrono::seconds(5);

constexpr const char* SkippedFailure = "skipped: station silent";

}  // namespace

std::vector<PollColumn> PollColumns(const std::vector<ReadItem>& items)
{
    std::vector<PollColumn> columns;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const ReadItem& item = items[k];
        if (item.values == 1) {
            columns.push_back({k, 0, item.tag ? item.name : item.reference.text});
            continue;
        }
        for (std::size_t v = 0; v < item.values; ++v) {
            columns.push_back({k, v, ValueReference(item.layout, item.reference, v)});
        }
    }
    return columns;
}

std::vector<std::vector<Cell>> PollItemRows(const ReadItem& item, const ItemStep& step, int round,
                                            const std::vector<std::string>& columns)
{
    ReadMoment moment{step.at, round, std::nullopt};
    if (step.was == ItemStep::Was::Skipped) moment.failure = SkippedFailure;
    if (step.was == ItemStep::Was::Read && !step.Ok()) moment.failure = step.read.failure;
    return ReadRows(ReadingOf(item, item.address.station, moment), columns);
}

PollView::Mode PollView::ModeHere() { return IsTerminal(stdout) && LiveView().usable() ? Mode::InPlace : Mode::Lines; }

PollView::PollView(const std::vector<ReadItem>& items, const PollStatistics& statistics, Mode mode)
    : items_(items), statistics_(statistics), mode_(mode), shown_(items.size())
{
}

void PollView::Item(const RoundResult& round, std::size_t k)
{
    if (!begun_) {
        started_ = round.start;
        begun_ = true;
    }
    const ItemStep& step = round.items[k];
    const ReadItem& item = items_[k];
    if (step.Stopped()) {
        shown_[k] = step.read.failure;
    } else if (step.was == ItemStep::Was::Skipped) {
        shown_[k] = std::string("FAILED: ") + SkippedFailure;
    } else if (!step.Ok()) {
        // The class of the failure; a port that is gone is named as such.
        shown_[k] = "FAILED: " + (step.read.portGone ? step.read.message : step.read.failure);
    } else {
        shown_[k] = ValuesWithUnit(ShownValues(item), item.unit);
    }
    if (mode_ == Mode::InPlace) return;
    const long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(round.start - started_).count());
    const ReadCounts& r = statistics_.OfReference(k);
    // The counts of the closing table's row, as they stand.
    const std::string skipped = r.skipped > 0 ? ", skipped " + std::to_string(r.skipped) : "";
    std::printf("%6d %8ld ms  %s  %s  [reads %d, failed %d%s, loss %s]\n", round.round, ms, ShownText(item.name).c_str(),
                ShownText(shown_[k]).c_str(), r.reads, r.failed, skipped.c_str(),
                LossText(r.exchanges.lost, r.exchanges.exchanges).c_str());
    FlushResults(stdout);
}

void PollView::Round(const RoundResult& round)
{
    if (mode_ != Mode::InPlace) return;
    Table latest;
    latest.columns = {"reference", "value"};
    for (std::size_t k = 0; k < items_.size(); ++k) latest.rows.push_back({Cell{items_[k].name}, Cell{shown_[k]}});
    live_.Draw("round " + std::to_string(round.round) + "\n" + TableText(latest) + "\n" +
               TableText(statistics_.AsTable(PollStatistics::Columns::Compact)));
}

WideRoundRows::WideRoundRows(RowSink& rows, const std::vector<ReadItem>& items, std::vector<PollColumn> columns)
    : rows_(rows), items_(items), columns_(std::move(columns))
{
}

void WideRoundRows::Round(const RoundResult& round)
{
    std::vector<WideCell> cells;
    for (const PollColumn& c : columns_) {
        const ReadItem& item = items_[c.item];
        WideCell cell{c.name, std::nullopt};
        // An item this round did not read (a stop ended it first) has no value in it.
        if (round.items[c.item].Ok()) {
            const std::vector<TypedValue> values = ShownValues(item);
            if (c.value < values.size()) cell.value = ValueCell(values[c.value]);
        }
        cells.push_back(cell);
    }
    rows_.Row(WideRow(round.wallStart, round.round, cells));
    rows_.EndRound();
}

PollPage::PollPage(std::string path, std::string title, const std::vector<ReadItem>& items, std::vector<PollColumn> columns,
                   const PollStatistics& statistics)
    : path_(std::move(path)), items_(items), columns_(std::move(columns)), statistics_(statistics)
{
    page_.title = std::move(title);
    for (const PollColumn& c : columns_) {
        const ReadItem& item = items_[c.item];
        ReportTag t;
        t.name = c.name;
        t.reference = ValueReference(item.layout, item.reference, c.value);
        t.type = TypeWord(item.layout);
        t.unit = item.unit;
        t.description = item.description;
        t.numeric = Chartable(item.layout);
        page_.tags.push_back(std::move(t));
    }
}

void PollPage::Item(const RoundResult& round, std::size_t k)
{
    const ItemStep& step = round.items[k];
    const ReadItem& item = items_[k];
    const std::vector<TypedValue> values = step.Ok() ? ShownValues(item) : std::vector<TypedValue>();
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        if (columns_[c].item != k) continue;
        ReportTag& t = page_.tags[c];
        ++t.reads;
        t.lastFailed = !step.Ok();
        if (step.Ok()) {
            const TypedValue& value = values[columns_[c].value];
            t.lastValue = ValueText(value);
            if (t.numeric) t.AddRound(NumberOf(value));
            continue;
        }
        ++t.failed;
        if (step.was == ItemStep::Was::Skipped) {
            t.lastFailure = SkippedFailure;
            t.lastCause.clear();
        } else {
            t.lastFailure = step.read.failure;
            t.lastCause = step.read.portGone ? step.read.message : step.read.cause;
        }
        t.AddRound(std::nullopt);
    }
}

void PollPage::Round(const RoundResult& round)
{
    rounds_ = round.round;
    if (std::chrono::steady_clock::now() - written_ >= ReportEvery) Write(true);
}

void PollPage::Write(bool running)
{
    const ReadCounts total = statistics_.Total();
    page_.running = running;
    page_.generated = Rfc3339(WallNow(), 0);
    page_.summary = std::to_string(rounds_) + " rounds, " + std::to_string(total.reads) + " reads, " +
                    std::to_string(total.failed) + " failed, loss " +
                    LossText(total.exchanges.lost, total.exchanges.exchanges) + ", " + std::to_string(total.skipped) +
                    " skipped";
    page_.stations = statistics_.AsTable(PollStatistics::Columns::Compact);
    WriteReport(path_, page_);
    written_ = std::chrono::steady_clock::now();
}

}  // namespace mbrtu::host

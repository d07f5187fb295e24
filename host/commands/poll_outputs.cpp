#include "host/commands/poll_outputs.h"

#include <algorithm>
#include <cstdio>

#include "host/base/outside_text.h"
#include "host/line/stop_request.h"
#include "host/report/local_time.h"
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
        const ItemStep& step = round.items[c.item];
        // An item a stop cut off, or kept from being read, has neither a value nor a failure.
        cell.notRead = step.was == ItemStep::Was::NotReached || step.Stopped();
        if (step.Ok()) {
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
    : path_(std::move(path)), items_(items), columns_(std::move(columns)), statistics_(statistics), tagState_(items.size())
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
        t.chart = item.chart;
        t.numeric = Chartable(item.layout);
        t.bit = item.layout.shape == Shape::Bits;
        page_.tags.push_back(std::move(t));
    }
    for (const ReadItem& item : items_) {
        const unsigned s = item.address.station;
        const bool known =
            std::any_of(page_.stations.begin(), page_.stations.end(), [&](const ReportStation& r) { return r.number == s; });
        if (!known) {
            ReportStation station;
            station.number = s;
            page_.stations.push_back(station);
        }
    }
    std::sort(page_.stations.begin(), page_.stations.end(),
              [](const ReportStation& a, const ReportStation& b) { return a.number < b.number; });
}

void PollPage::SetIdentity(unsigned station, std::string identity)
{
    for (ReportStation& s : page_.stations) {
        if (s.number == station) s.identity = std::move(identity);
    }
}

void PollPage::Item(const RoundResult& round, std::size_t k)
{
    const ItemStep& step = round.items[k];
    const ReadItem& item = items_[k];
    // Neither a reading nor a failure: a stop cut it off or kept it from being read.
    if (step.Stopped() || step.was == ItemStep::Was::NotReached) return;
    const std::vector<TypedValue> values = step.Ok() ? ShownValues(item) : std::vector<TypedValue>();
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        if (columns_[c].item != k) continue;
        ReportTag& t = page_.tags[c];
        t.lastFailed = !step.Ok();
        if (step.Ok()) {
            const TypedValue& value = values[columns_[c].value];
            t.lastValue = ValueText(value);
            t.lastGoodAt = step.at;
            if (t.numeric) t.trend.Add(step.at, NumberOf(value));
            continue;
        }
        // Not asked, its station silent: its last value is as stale as after a failed read.
        const bool skipped = step.was == ItemStep::Was::Skipped;
        t.lastFailure = skipped ? SkippedFailure : step.read.failure;
        t.lastCause = skipped ? std::string() : step.read.portGone ? step.read.message : step.read.cause;
        if (t.numeric) t.trend.Add(step.at, std::nullopt);
    }
}

void PollPage::Round(const RoundResult& round)
{
    rounds_ = round.round;
    // The round's events, told in the order they happened.
    std::vector<ReportEvent> events;
    for (ReportStation& s : page_.stations) Learn(s, round, events);
    // The round's failures in the words the whole round allows: a station
    // that answered other items did not go silent for this one.
    for (std::size_t k = 0; k < items_.size(); ++k) {
        const ItemStep& step = round.items[k];
        if (step.was != ItemStep::Was::Read || step.Stopped()) continue;
        const std::string cause = step.read.portGone ? step.read.message
                                                     : CauseShown(step.read, step.station, round.Answered(step.station));
        if (!step.Ok()) {
            for (std::size_t c = 0; c < columns_.size(); ++c) {
                if (columns_[c].item == k) page_.tags[c].lastCause = cause;
            }
        }
        // A tag of a station that is silent or garbled is told by the station's event.
        const bool answering = std::any_of(page_.stations.begin(), page_.stations.end(), [&](const ReportStation& s) {
            return s.number == step.station && s.state == ReportStation::State::Answering;
        });
        if (!answering) continue;
        TagState& state = tagState_[k];
        const TagState now = step.Ok() ? TagState::Ok : TagState::Failed;
        if (now == TagState::Failed && state != TagState::Failed) {
            events.push_back({step.at, "tag " + items_[k].name + " failed: " + step.read.failure, cause});
        } else if (now == TagState::Ok && state == TagState::Failed) {
            events.push_back({step.at, "tag " + items_[k].name + " recovered", ""});
        }
        state = now;
    }
    std::stable_sort(events.begin(), events.end(), [](const ReportEvent& a, const ReportEvent& b) { return a.at < b.at; });
    for (ReportEvent& e : events) page_.events.Add(std::move(e));
    if (std::chrono::steady_clock::now() - written_ >= ReportEvery) Write(true);
}

void PollPage::Learn(ReportStation& s, const RoundResult& round, std::vector<ReportEvent>& events)
{
    // What this round's reads showed of the station: answered (a value or an
    // exception), garbled, or nothing.
    std::optional<ReportStation::State> state;
    std::optional<std::chrono::system_clock::time_point> at;
    std::string cause;
    for (const ItemStep& step : round.items) {
        if (step.station != s.number || step.was != ItemStep::Was::Read || step.Stopped()) continue;
        const Presence p = step.read.presence;
        if (p == Presence::Answered || p == Presence::Refused) {
            state = ReportStation::State::Answering;
            s.lastAnswer = step.at;
        } else if (p == Presence::Garbled && state != ReportStation::State::Answering) {
            if (state != ReportStation::State::Garbled) {
                at = step.at;
                cause = step.read.cause;
            }
            state = ReportStation::State::Garbled;
        } else if (!state) {
            state = ReportStation::State::Silent;
            at = step.at;
            cause = step.read.portGone ? step.read.message : step.read.cause;
        }
    }
    if (!state || *state == s.state) return;
    const std::string station = "station " + std::to_string(s.number);
    switch (*state) {
    case ReportStation::State::Answering:
        if (s.state != ReportStation::State::NotRead) events.push_back({*s.lastAnswer, station + " answered again", ""});
        s.since.reset();
        break;
    case ReportStation::State::Garbled:
        events.push_back({*at, station + " began to answer garbled", cause});
        s.since = at;
        break;
    case ReportStation::State::Silent:
        events.push_back({*at, station + (s.state == ReportStation::State::NotRead ? " silent from the start" : " went silent"),
                          cause});
        s.since = at;
        break;
    case ReportStation::State::NotRead: break;
    }
    s.state = *state;
}

void PollPage::End()
{
    if (StopRequested()) page_.events.Add({WallNow(), "the poll was stopped", ""});
    Write(false);
}

void PollPage::Write(bool running)
{
    const ReadCounts total = statistics_.Total();
    page_.running = running;
    page_.generated = LocalStamp(WallNow());
    page_.summary = std::to_string(rounds_) + " rounds, " + std::to_string(total.reads) + " reads, " +
                    std::to_string(total.failed) + " failed, loss " +
                    LossText(total.exchanges.lost, total.exchanges.exchanges) + ", " + std::to_string(total.skipped) +
                    " skipped";
    // Every figure from the statistics the closing table prints.
    for (std::size_t c = 0; c < columns_.size(); ++c) page_.tags[c].Count(statistics_.OfReference(columns_[c].item));
    for (ReportStation& s : page_.stations) s.counts = statistics_.OfStation(s.number);
    page_.statistics = statistics_.AsTable(PollStatistics::Columns::Compact);
    WriteReport(path_, page_);
    written_ = std::chrono::steady_clock::now();
}

}  // namespace mbrtu::host

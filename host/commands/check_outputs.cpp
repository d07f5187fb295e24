#include "host/commands/check_outputs.h"

#include <algorithm>
#include <cstdio>

#include "host/line/stop_request.h"
#include "host/report/html_report.h"
#include "host/report/local_time.h"
#include "host/report/timestamp.h"

namespace mbrtu::host {
namespace {

// The failure's class; a port that is gone is named as such.
std::string FailureOf(const ItemStep& step) { return step.read.portGone ? "port gone" : step.read.failure; }
// Its cause as the round shows it: a station that answered other tags is not
// sent to the wiring for this one.
std::string CauseOf(const ItemStep& step, bool stationAnswered)
{
    const std::string cause = CauseShown(step.read, step.station, stationAnswered);
    return cause.empty() ? step.read.message : cause;
}

}  // namespace

std::vector<std::string> CheckRowColumns() { return {"name", "reference", "type", "value", "unit", "failed", "cause"}; }

std::vector<std::vector<Cell>> CheckRows(const ReadItem& item, const ItemStep& step, bool stationAnswered)
{
    const bool failed = !step.Ok();
    const ReadMoment moment{step.at, 1, failed ? std::optional(FailureOf(step)) : std::nullopt};
    return {ReadingCells(ReadingOf(item, item.address.station, moment))
                .Set("cause", failed ? Cell{CauseOf(step, stationAnswered)} : Cell{"", true})
                .In(CheckRowColumns())};
}

std::string CheckClosing(const RoundResult& round, bool stopped)
{
    std::size_t answered = 0;
    for (const ItemStep& step : round.items) answered += step.Ok() ? 1 : 0;
    return std::to_string(answered) + " of " + std::to_string(round.items.size()) + " tags answered" +
           (stopped ? " (stopped)" : "");
}

void CheckTable::End()
{
    const std::string closing = CheckClosing(round_, StopRequested());
    if (rowsOnStdout_) {
        std::fprintf(stderr, "check: %s\n", closing.c_str());
        return;
    }
    Table table;
    table.columns = {"name", "reference", "value"};
    for (std::size_t k = 0; k < items_.size(); ++k) {
        const ItemStep& step = round_.items[k];
        const std::string shown = step.Ok() ? ValuesWithUnit(ShownValues(items_[k]), items_[k].unit)
                                  : step.was == ItemStep::Was::NotReached ? "not read: stopped"
                                                                          : "FAILED: " + FailureOf(step);
        table.rows.push_back({Cell{items_[k].name}, Cell{items_[k].reference.text}, Cell{shown}});
    }
    // Each failure's cause on a line of its own under its tag.
    const std::string text = TableText(table);
    std::size_t start = text.find('\n') + 1;
    std::fputs(text.substr(0, start).c_str(), stdout);
    for (std::size_t k = 0; k < items_.size(); ++k) {
        const std::size_t end = text.find('\n', start);
        std::fputs(text.substr(start, end - start + 1).c_str(), stdout);
        start = end + 1;
        if (round_.items[k].Failed() || round_.items[k].Stopped()) {
            const ItemStep& step = round_.items[k];
            std::printf("    cause: %s\n", CauseOf(step, round_.Answered(step.station)).c_str());
        }
    }
    std::printf("check: %s\n", closing.c_str());
    std::fflush(stdout);
}

void CheckPage::Begin()
{
    ReportPage first;
    first.title = "mbrtu-host check " + list_;
    first.summary = "checking " + std::to_string(items_.size()) + " tags";
    WriteReport(path_, first);
}

void CheckPage::End()
{
    ReportPage page;
    page.title = "mbrtu-host check " + list_;
    page.generated = LocalStamp(WallNow());
    page.summary = CheckClosing(round_, StopRequested());
    page.charts = false;  // one reading a tag draws no trend
    for (std::size_t k = 0; k < items_.size(); ++k) {
        const ReadItem& item = items_[k];
        const ItemStep& step = round_.items[k];
        ReportTag t;
        t.name = item.name;
        t.reference = item.reference.text;
        t.type = TypeWord(item.layout);
        t.unit = item.unit;
        t.description = item.description;
        t.Count(statistics_.OfReference(k));
        // A tag a stop kept from being read, or cut off, has no reading on the page.
        if (step.was == ItemStep::Was::Read && !step.Stopped()) {
            t.lastFailed = !step.Ok();
            const std::vector<TypedValue> values = step.Ok() ? ShownValues(item) : std::vector<TypedValue>();
            if (step.Ok()) {
                t.lastValue = ValuesText(values);
                t.lastGoodAt = step.at;
            } else {
                t.lastFailure = FailureOf(step);
                t.lastCause = CauseOf(step, round_.Answered(step.station));
            }
        }
        page.tags.push_back(std::move(t));
    }
    for (const ReadItem& item : items_) {
        const unsigned s = item.address.station;
        if (std::any_of(page.stations.begin(), page.stations.end(), [&](const ReportStation& r) { return r.number == s; })) {
            continue;
        }
        ReportStation station;
        station.number = s;
        station.counts = statistics_.OfStation(s);
        bool read = false;
        for (const ItemStep& step : round_.items) {
            if (step.station != s || step.was != ItemStep::Was::Read || step.Stopped()) continue;
            read = true;
            if (step.read.presence == Presence::Answered || step.read.presence == Presence::Refused)
                station.lastAnswer = step.at;
        }
        station.state = !read ? ReportStation::State::NotRead
                        : round_.Answered(s)
                            ? (station.lastAnswer ? ReportStation::State::Answering : ReportStation::State::Garbled)
                            : ReportStation::State::Silent;
        page.stations.push_back(station);
    }
    std::sort(page.stations.begin(), page.stations.end(),
              [](const ReportStation& a, const ReportStation& b) { return a.number < b.number; });
    page.statistics = statistics_.AsTable(PollStatistics::Columns::Compact);
    WriteReport(path_, page);
}

}  // namespace mbrtu::host

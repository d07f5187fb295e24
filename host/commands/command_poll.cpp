// poll REF [COUNT] [REF [COUNT]]...: every reference read each round, as a
// panel's cycle does, with the accounting per reference and per station.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

#include "host/binding/failure.h"
#include "host/binding/session.h"
#include "host/commands/access_failure.h"
#include "host/commands/command_support.h"
#include "host/commands/commands.h"
#include "host/base/errors.h"
#include "host/report/output_fault.h"
#include "host/commands/read_items.h"
#include "host/commands/row_sink.h"
#include "host/report/html_report.h"
#include "host/report/poll_statistics.h"
#include "host/report/wide_rows.h"
#include "host/report/terminal.h"
#include "host/report/timestamp.h"
#include "host/report/value_rows.h"
#include "host/line/stop_request.h"
#include "modbus/protocol.h"

namespace mbrtu::host {
namespace {

// How often a poll rewrites its --report page while it runs.
constexpr auto ReportEvery = std::chrono::seconds(5);

// Sleeps until the next round is due, unless interrupted or the last round is done.
void WaitUntil(std::chrono::steady_clock::time_point next, int times, int rounds)
{
    while (!StopRequested() && (times == 0 || rounds < times) && std::chrono::steady_clock::now() < next) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// One value of a polled item: a column of the wide rows and a tag of the report.
struct Column {
    std::size_t item = 0;
    std::size_t value = 0;
    std::string name;
};

std::vector<Column> ColumnsOf(const std::vector<ReadItem>& items)
{
    std::vector<Column> columns;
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

// Whether these exchanges show the station on the line: a good reply, an
// exception, a bad CRC or a cut-short reply all do.
bool AnyAnswer(std::span<const Exchange> exchanges)
{
    return std::any_of(exchanges.begin(), exchanges.end(),
                       [](const Exchange& e) { return RowOf(e.outcome).presence != Presence::Absent; });
}

// What a round knows of each station. A station that answered in this round
// or the last is read in full. One that answered in neither is probed: one
// exchange a round, at the next of its references each round, so a device
// whose first reference is outside its map is still found when it answers;
// the references around the probe are skipped.
struct StationRound {
    bool answeredLast = false;
    bool answered = false;
    bool probed = false;        // this round's one exchange is spent
    bool everProbed = false;    // a probe has gone unanswered: later ones get one attempt
    std::size_t seen = 0;       // the station's references met so far this round
    std::size_t probeFrom = 0;  // which of them the next probe starts at
    std::size_t references = 0;

    bool Alive() const { return answered || answeredLast; }
    void NextRound()
    {
        answeredLast = answered;
        answered = false;
        probed = false;
        seen = 0;
    }
};

}  // namespace

int RunPoll(const Invocation& invocation)
{
    const Options& o = invocation.options;
    std::optional<TagList> list;
    // A stop from here on, the tag file's read included, ends the command as stopped.
    StopSignalScope stopSignals;
    if (!o.tags.empty()) {
        if (!invocation.arguments.empty()) FailBadInput("poll --tags FILE takes no references: the file names them");
        list = ReadTagList(o.tags);
    } else {
        ExpectOperands(invocation, 1, TableAddresses);
    }
    std::vector<ReadItem> polled = list ? ItemsFromTags(*list) : ItemsFromOperands(invocation.arguments, o, "poll", true);

    Session session(o, Session::Line::Open);
    // The statistics take each exchange's class and response time; --quiet
    // keeps the loop as cheap as a bare master's: good exchanges only counted.
    if (!o.quiet) session.RecordEveryFrame();
    const bool timed = !o.quiet || o.trace || !o.traceFile.empty();  // a trace records every frame
    BindItems(polled, session, o, list ? &*list : nullptr);
    std::vector<std::string> names;
    std::vector<unsigned> stations;
    std::vector<std::string> shown(polled.size());  // the last round's values, or its failure
    bool bitColumn = false;
    for (const ReadItem& p : polled) {
        names.push_back(p.name);
        stations.push_back(p.address.station);
        bitColumn = bitColumn || p.layout.bitColumn;
    }
    PollStatistics statistics(names, stations);
    if (!timed) statistics.TimesNotMeasured();
    const std::vector<Column> columns = ColumnsOf(polled);
    std::vector<std::string> columnNames;
    for (const Column& c : columns) columnNames.push_back(c.name);
    const std::vector<std::string> rowColumns = list ? TagRowColumns(bitColumn) : ValueRowColumns(bitColumn);
    std::optional<RowSink> sink;
    if (!o.quiet || !o.outputFile.empty()) sink.emplace(o, o.wide ? WideColumns(columnNames) : rowColumns);
    const bool rowsOnStdout = sink && sink->Rows() && !sink->ToFile();
    const bool keepValues = !o.reportFile.empty() || o.wide;
    std::vector<std::optional<Cell>> lastCells(columns.size());  // each column's last value, for the wide rows

    // The report's tags, one per column.
    ReportPage page;
    page.title = "mbrtu-host poll" + (list ? " " + list->path : std::string());
    for (const Column& c : columns) {
        const ReadItem& item = polled[c.item];
        ReportTag t;
        t.name = c.name;
        t.reference = ValueReference(item.layout, item.reference, c.value);
        t.type = TypeWord(item.layout);
        t.unit = item.unit;
        t.description = item.description;
        t.numeric = Chartable(item.layout);
        page.tags.push_back(std::move(t));
    }

    Device& device = session.device();
    std::map<unsigned, StationRound> stationRounds;
    for (const ReadItem& p : polled) ++stationRounds[p.address.station].references;
    int rounds = 0;
    bool anyFailed = false;
    const auto started = std::chrono::steady_clock::now();
    LiveView live;
    const bool inPlace = !rowsOnStdout && !o.quiet && IsTerminal(stdout) && live.usable();
    auto lastReport = std::chrono::steady_clock::now();
    std::optional<HostError> sinkError;
    const auto writePage = [&](bool running) {
        const ReadCounts total = statistics.Total();
        page.running = running;
        page.generated = Rfc3339(WallNow(), 0);
        page.summary = std::to_string(rounds) + " rounds, " + std::to_string(total.reads) + " reads, " +
                       std::to_string(total.failed) + " failed, loss " +
                       LossText(total.exchanges.lost, total.exchanges.exchanges) + ", " + std::to_string(total.skipped) +
                       " skipped";
        page.stations = statistics.AsTable(PollStatistics::Columns::Compact);
        WriteReport(o.reportFile, page);
        lastReport = std::chrono::steady_clock::now();
    };

    // The page is there from the start: a path that cannot take it is found before the first round.
    if (!o.reportFile.empty()) writePage(true);
    while (!StopRequested() && (o.times == 0 || rounds < o.times)) {
        const auto roundStart = std::chrono::steady_clock::now();
        const auto roundTime = WallNow();
        ++rounds;
        for (auto& [station, state] : stationRounds) state.NextRound();
        for (std::size_t k = 0; k < polled.size() && !StopRequested(); ++k) {
            ReadItem& p = polled[k];
            const unsigned station = p.address.station;
            StationRound& state = stationRounds[station];
            const std::size_t position = state.seen++;
            ReadMoment moment{WallNow(), rounds, std::nullopt};
            std::string failureText;
            bool cutOff = false;  // a stop ended the read, not the device
            const bool probe = !state.Alive();
            if (probe && (state.probed || position < state.probeFrom)) {
                statistics.Skipped(k);
                moment.failure = "skipped: station silent";
            } else {
                device.SetRetryLimit(probe && state.everProbed ? 1 : device.retryLimit());
                LimitFor(session, p, o);
                const std::size_t before = session.record().Mark();
                const auto failure = TryRead(session, p.reference, p.address, p.elements);
                const auto exchanges = session.record().ExchangesSince(before);
                // With --quiet good exchanges are only counted, not kept.
                const auto counted = static_cast<std::size_t>(session.record().Since(before).exchanges);
                cutOff = failure && session.LastFailure().kind == AccessFault::Stopped;
                if (cutOff) {
                    // The exchanges the stop cut off say nothing of the device:
                    // only the attempts that ended before it are counted.
                    statistics.Stopped(k, exchanges);
                    moment.failure = FailureKindName(AccessFault::Stopped);
                } else {
                    statistics.Read(k, exchanges, !failure, static_cast<int>(counted - exchanges.size()));
                }
                if (!failure || AnyAnswer(exchanges)) state.answered = true;
                // A read that sent nothing ("Lamp") spends no probe, nor does one a stop cut off.
                if (probe && counted > 0 && !cutOff) {
                    state.probed = true;
                    state.probeFrom = position + 1 < state.references ? position + 1 : 0;
                    if (!state.answered) state.everProbed = true;
                }
                if (state.answered) state.everProbed = false;
                if (failure && !cutOff) {
                    failureText = *failure;
                    moment.failure = ReadFailureClass(exchanges);
                }
            }
            anyFailed = anyFailed || (moment.failure.has_value() && !cutOff);
            // The values as the outputs show them; --quiet alone shows none.
            const bool shownAnywhere = keepValues || (sink && !o.wide) || !(o.quiet || rowsOnStdout);
            const Reading reading = shownAnywhere ? ReadingOf(p, station, moment) : Reading{};
            // The page and the wide rows keep each value.
            if (keepValues) {
                const std::vector<TypedValue>& values = reading.values;
                for (std::size_t c = 0; c < columns.size(); ++c) {
                    if (columns[c].item != k) continue;
                    ReportTag& t = page.tags[c];
                    ++t.reads;
                    t.lastFailed = moment.failure.has_value();
                    lastCells[c].reset();
                    if (moment.failure) {
                        ++t.failed;
                        t.lastFailure = *moment.failure;
                        t.lastCause = session.PortGone() || moment.failure->starts_with("skipped")
                                          ? failureText
                                          : CauseLine(session.LastFailure());
                        t.AddRound(std::nullopt);
                        continue;
                    }
                    const TypedValue& value = values[columns[c].value];
                    t.lastValue = ValueText(value);
                    lastCells[c] = ValueCell(value);
                    if (t.numeric) t.AddRound(NumberOf(value));
                }
            }
            if (sink && !o.wide) {
                for (const auto& row : ReadRows(reading, rowColumns)) sink->Row(row);
            }
            if (o.quiet || rowsOnStdout) continue;
            shown[k].clear();
            if (cutOff) {
                shown[k] = *moment.failure;
            } else if (moment.failure) {
                // The class of the failure; a port that is gone is named as such.
                shown[k] = "FAILED: " + (session.PortGone() ? failureText : *moment.failure);
            } else {
                shown[k] = ValuesWithUnit(reading.values, p.unit);
            }
            if (!inPlace) {
                const long ms =
                    static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(roundStart - started).count());
                const ReadCounts& r = statistics.OfReference(k);
                // The counts of the closing table's row, as they stand.
                const std::string skipped = r.skipped > 0 ? ", skipped " + std::to_string(r.skipped) : "";
                std::printf("%6d %8ld ms  %s  %s  [reads %d, failed %d%s, loss %s]\n", rounds, ms, names[k].c_str(),
                            shown[k].c_str(), r.reads, r.failed, skipped.c_str(),
                            LossText(r.exchanges.lost, r.exchanges.exchanges).c_str());
                FlushResults(stdout);
            }
        }
        device.SetRetryLimit(device.retryLimit());
        // A probe that found nothing to send starts again at the first reference.
        for (auto& [station, state] : stationRounds) {
            if (!state.Alive() && !state.probed) state.probeFrom = 0;
        }
        if (inPlace) {
            Table latest;
            latest.columns = {"reference", "value"};
            for (std::size_t k = 0; k < polled.size(); ++k) {
                latest.rows.push_back({Cell{names[k]}, Cell{shown[k]}});
            }
            live.Draw("round " + std::to_string(rounds) + "\n" + TableText(latest) + "\n" +
                      TableText(statistics.AsTable(PollStatistics::Columns::Compact)));
        }
        if (sink && o.wide) {
            std::vector<WideCell> cells;
            for (std::size_t c = 0; c < columns.size(); ++c) cells.push_back(WideCell{columns[c].name, lastCells[c]});
            sink->Row(WideRow(roundTime, rounds, cells));
        }
        if (sink) {
            // A row that cannot be written ends the poll: its later rounds would be lost.
            try {
                sink->EndRound();
            } catch (const HostError& e) {
                sinkError = e;
                break;
            }
        }
        if (!o.reportFile.empty() && std::chrono::steady_clock::now() - lastReport >= ReportEvery) {
            // A page that cannot be written ends the poll as a row would.
            try {
                writePage(true);
            } catch (const HostError& e) {
                sinkError = e;
                break;
            }
        }
        // Rows that can no longer be written end the poll: its closing count
        // still says what it measured.
        if (OutputFault()) break;
        WaitUntil(roundStart + std::chrono::milliseconds(o.intervalMs), o.times, rounds);
    }
    if (sink && !sinkError) {
        try {
            sink->Finish();
        } catch (const HostError& e) {
            sinkError = e;
        }
    }
    if (!o.reportFile.empty() && !sinkError) {
        try {
            writePage(false);
        } catch (const HostError& e) {
            sinkError = e;
        }
    }

    const ReadCounts total = statistics.Total();
    const bool stopped = StopRequested();
    const bool outputLost = OutputFault().has_value();
    std::fprintf(stderr,
                 "poll: %d rounds, %d reads, %d failed, loss %s (%d of %d exchanges), %d skipped, %zu frames sent%s%s\n",
                 rounds, total.reads, total.failed, LossText(total.exchanges.lost, total.exchanges.exchanges).c_str(),
                 total.exchanges.lost, total.exchanges.exchanges, total.skipped, session.record().Total(),
                 stopped ? ", stopped" : "", outputLost ? ", ended: its output could not be written" : "");
    if (!inPlace) PrintTable(stderr, OutputFormat::Table, statistics.AsTable());
    if (!timed) std::fprintf(stderr, "response times: not measured with --quiet (good replies only counted)\n");
    stopSignals.Release();
    if (sinkError) std::fprintf(stderr, "mbrtu-host: %s\n", sinkError->what());
    if (stopped) return StoppedExitStatus;
    if (sinkError) return static_cast<int>(sinkError->status());
    return anyFailed ? 1 : 0;
}

}  // namespace mbrtu::host

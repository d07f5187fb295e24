// poll REF [COUNT] [REF [COUNT]]...: every reference read each round, as a
// panel's cycle does, with the accounting per reference and per station.
#include <chrono>
#include <cstdio>
#include <optional>

#include "host/base/outside_text.h"
#include "host/binding/session.h"
#include "host/commands/command_support.h"
#include "host/commands/commands.h"
#include "host/commands/poll_outputs.h"
#include "host/commands/read_items.h"
#include "host/commands/row_sink.h"
#include "host/commands/session_reader.h"
#include "host/line/stop_request.h"
#include "host/report/output_fault.h"
#include "host/report/poll_statistics.h"
#include "host/report/value_rows.h"
#include "host/report/wide_rows.h"
#include "host/schedule/run_rounds.h"

namespace mbrtu::host {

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
    if (list) {
        // The items carry all of each tag that the run needs: the list keeps its path only.
        list->tags = std::vector<Tag>();
    }
    std::vector<std::string> names;
    std::vector<unsigned> stations;
    bool bitColumn = false;
    for (const ReadItem& p : polled) {
        names.push_back(p.name);
        stations.push_back(p.address.station);
        bitColumn = bitColumn || p.layout.bitColumn;
    }
    PollStatistics statistics(std::move(names), stations);
    if (!timed) statistics.TimesNotMeasured();

    // The outputs of the rounds: rows (or wide rows) to standard output or
    // --output, else the view on the terminal; the report page.
    const std::vector<PollColumn> columns = PollColumns(polled);
    std::vector<std::string> columnNames;
    for (const PollColumn& c : columns) columnNames.push_back(c.name);
    const std::vector<std::string> rowColumns = list ? TagRowColumns(bitColumn) : ValueRowColumns(bitColumn);
    std::optional<RowSink> rows;
    if (!o.quiet || !o.outputFile.empty()) rows.emplace(o, o.wide ? WideColumns(columnNames) : rowColumns);
    const bool rowsOnStdout = rows && rows->Rows() && !rows->ToFile();
    std::optional<ItemRows> itemRows;
    std::optional<WideRoundRows> wideRows;
    if (rows && o.wide) wideRows.emplace(*rows, polled, columns);
    if (rows && !o.wide) {
        itemRows.emplace(*rows, [&](const RoundResult& round, std::size_t k) {
            return PollItemRows(polled[k], round.items[k], round.round, rowColumns);
        });
    }
    std::optional<PollView> view;
    const bool inPlace = !rowsOnStdout && !o.quiet && PollView::ModeHere() == PollView::Mode::InPlace;
    if (!o.quiet && !rowsOnStdout) view.emplace(polled, statistics, inPlace ? PollView::Mode::InPlace : PollView::Mode::Lines);
    std::optional<PollPage> page;
    if (!o.reportFile.empty()) {
        page.emplace(o.reportFile, "mbrtu-host poll" + (list ? " " + list->path : std::string()), polled, columns, statistics);
    }
    // In the order they write: a round's rows, its view, its wide row, the page.
    RoundOutputs outputs;
    outputs.Add(itemRows ? &*itemRows : nullptr);
    outputs.Add(view ? &*view : nullptr);
    outputs.Add(wideRows ? &*wideRows : nullptr);
    outputs.Add(page ? &*page : nullptr);

    RoundSchedule schedule(stations, SilentStations::ProbeOne, session.device().retryLimit());
    {
        SessionReader line(session, polled, o, statistics);
        BlockReader reader = JoinedReader(line, polled, session, o);
        RunRounds(schedule, reader, outputs, {o.times, std::chrono::milliseconds(o.intervalMs)});
    }

    const ReadCounts total = statistics.Total();
    const bool stopped = StopRequested();
    const bool outputLost = outputs.Lost();
    std::fprintf(stderr,
                 "poll: %d rounds, %d reads, %d failed, loss %s (%d of %d exchanges), %d skipped, %zu frames sent%s%s\n",
                 schedule.rounds(), total.reads, total.failed,
                 LossText(total.exchanges.lost, total.exchanges.exchanges).c_str(), total.exchanges.lost,
                 total.exchanges.exchanges, total.skipped, session.record().Total(), stopped ? ", stopped" : "",
                 outputLost ? ", ended: its output could not be written" : "");
    if (!inPlace) PrintTable(stderr, OutputFormat::Table, statistics.AsTable());
    if (!timed) std::fprintf(stderr, "response times: not measured with --quiet (good replies only counted)\n");
    stopSignals.Release();
    if (outputs.Failure()) std::fprintf(stderr, "mbrtu-host: %s\n", ShownLines(*outputs.Failure()).c_str());
    if (stopped) return StoppedExitStatus;
    if (outputs.Failure()) return static_cast<int>(ExitStatus::OutputFailed);
    return total.failed > 0 || total.skipped > 0 ? 1 : 0;
}

}  // namespace mbrtu::host

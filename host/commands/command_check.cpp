// check --tags FILE: every tag read once, as a panel's first cycle reads
// them, and for each what it answered or why it did not.
#include <optional>

#include "host/binding/session.h"
#include "host/commands/check_outputs.h"
#include "host/commands/command_support.h"
#include "host/commands/commands.h"
#include "host/commands/read_items.h"
#include "host/commands/row_sink.h"
#include "host/commands/session_reader.h"
#include "host/line/stop_request.h"
#include "host/report/poll_statistics.h"
#include "host/schedule/run_rounds.h"

namespace mbrtu::host {

int RunCheck(const Invocation& invocation)
{
    const Options& o = invocation.options;
    if (o.tags.empty()) FailBadInput("check reads the tags of a list: mbrtu-host check --tags FILE");
    if (!invocation.arguments.empty()) FailBadInput("check --tags FILE takes no references: the file names them");
    // A stop from here on, the tag file's read included, ends the command as stopped.
    StopSignalScope stopSignals;
    TagList list = ReadTagList(o.tags);
    std::vector<ReadItem> items = ItemsFromTags(list);
    Session session(o, Session::Line::Open);
    if (!o.reportFile.empty()) session.RecordEveryFrame();
    BindItems(items, session, o, &list);
    // The items carry all of each tag that the run needs: the list keeps its path only.
    list.tags = std::vector<Tag>();
    std::vector<std::string> names;
    std::vector<unsigned> stations;
    for (const ReadItem& item : items) {
        names.push_back(item.name);
        stations.push_back(item.address.station);
    }
    PollStatistics statistics(std::move(names), stations);

    RowSink rows(o, CheckRowColumns());
    ItemRows itemRows(rows, [&](const RoundResult& round, std::size_t k) {
        const ItemStep& step = round.items[k];
        return step.was == ItemStep::Was::Read ? CheckRows(items[k], step, round.Answered(step.station))
                                               : std::vector<std::vector<Cell>>();
    });
    CheckTable table(items, rows.Rows() && !rows.ToFile());
    std::optional<CheckPage> page;
    if (!o.reportFile.empty()) page.emplace(o.reportFile, list.path, items, statistics);
    RoundOutputs outputs;
    outputs.Add(&itemRows);
    outputs.Add(&table);
    outputs.Add(page ? &*page : nullptr);

    // A device may stay silent outside its register map instead of refusing:
    // one silent tag says nothing of the station's others, so every tag is
    // asked; one that has shown nothing gets one attempt a tag.
    RoundSchedule schedule(stations, SilentStations::AskEach, session.device().retryLimit());
    RoundResult round;
    {
        SessionReader line(session, items, o, statistics);
        BlockReader reader = JoinedReader(line, items, session, o);
        round = RunRounds(schedule, reader, outputs, {1, {}});
    }
    stopSignals.Release();
    if (outputs.Failure()) throw HostError(ExitStatus::OutputFailed, *outputs.Failure());
    if (StopRequested()) return StoppedExitStatus;
    std::size_t answered = 0;
    for (const ItemStep& step : round.items) answered += step.Ok() ? 1 : 0;
    return answered == items.size() ? 0 : static_cast<int>(ExitStatus::ExchangeFailed);
}

}  // namespace mbrtu::host

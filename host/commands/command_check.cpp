// check --tags FILE: every tag read once, as a panel's first cycle reads
// them, and for each what it answered or why it did not.
#include <cstdio>
#include <set>

#include "host/binding/failure.h"
#include "host/binding/session.h"
#include "host/commands/access_failure.h"
#include "host/commands/command_support.h"
#include "host/commands/commands.h"
#include "host/base/errors.h"
#include "host/commands/read_items.h"
#include "host/commands/row_sink.h"
#include "host/line/stop_request.h"
#include "host/report/html_report.h"
#include "host/report/poll_statistics.h"
#include "host/report/timestamp.h"

namespace mbrtu::host {
namespace {

struct Checked {
    bool failed = false;
    std::string failure;             // its class
    std::string cause;               // what that usually means
    std::vector<TypedValue> values;  // as shown, scaled
};

// The rows of a check: a tag each, what it answered or why not.
const std::vector<std::string> CheckColumns{"name", "reference", "type", "value", "unit", "failed", "cause"};

bool AllSilent(std::span<const Exchange> exchanges)
{
    for (const Exchange& e : exchanges) {
        if (RowOf(e.outcome).presence != Presence::Absent) return false;
    }
    return !exchanges.empty();
}

}  // namespace

int RunCheck(const Invocation& invocation)
{
    const Options& o = invocation.options;
    if (o.tags.empty()) FailBadInput("check reads the tags of a list: mbrtu-host check --tags FILE");
    if (!invocation.arguments.empty()) FailBadInput("check --tags FILE takes no references: the file names them");
    // A stop from here on, the tag file's read included, ends the command as stopped.
    StopSignalScope stopSignals;
    const TagList list = ReadTagList(o.tags);
    std::vector<ReadItem> items = ItemsFromTags(list);
    Session session(o, Session::Line::Open);
    if (!o.reportFile.empty()) session.RecordEveryFrame();
    BindItems(items, session, o, &list);

    RowSink sink(o, CheckColumns);
    std::vector<std::string> names;
    std::vector<unsigned> stations;
    for (const ReadItem& item : items) {
        names.push_back(item.name);
        stations.push_back(item.address.station);
    }
    PollStatistics statistics(names, stations);

    // The page's path is tried before the first tag is read.
    if (!o.reportFile.empty()) {
        ReportPage first;
        first.title = "mbrtu-host check " + list.path;
        first.summary = "checking " + std::to_string(items.size()) + " tags";
        WriteReport(o.reportFile, first);
    }
    std::vector<Checked> checked(items.size());
    // A device may stay silent outside its register map instead of refusing:
    // one silent tag says nothing of the station's others, so every tag is
    // asked. A station that has given no byte yet gets one attempt a tag, so
    // one that is not there costs a time-out a tag, not its retries too.
    std::set<unsigned> answering;
    std::set<unsigned> silent;
    Device& device = session.device();
    for (std::size_t k = 0; k < items.size() && !StopRequested(); ++k) {
        ReadItem& item = items[k];
        Checked& c = checked[k];
        const unsigned station = item.address.station;
        const bool probe = silent.count(station) != 0 && answering.count(station) == 0;
        device.SetRetryLimit(probe ? 1 : device.retryLimit());
        LimitFor(session, item, o);
        const std::size_t before = session.record().Mark();
        const auto failure = TryRead(session, item.reference, item.address, item.elements);
        const auto exchanges = session.record().ExchangesSince(before);
        const auto counted = static_cast<std::size_t>(session.record().Since(before).exchanges);
        statistics.Read(k, exchanges, !failure, static_cast<int>(counted - exchanges.size()));
        if (failure) {
            c.failed = true;
            c.failure = session.PortGone() ? "port gone" : ReadFailureClass(exchanges);
            c.cause = CauseLine(session.LastFailure()).empty() ? *failure : CauseLine(session.LastFailure());
            if (AllSilent(exchanges)) {
                silent.insert(station);
            } else {
                answering.insert(station);
            }
        } else {
            answering.insert(station);
        }
        const Reading reading = ReadingOf(item, station, {WallNow(), 1, c.failed ? std::optional(c.failure) : std::nullopt});
        c.values = reading.values;
        if (sink.Rows()) {
            sink.Row(ReadingCells(reading).Set("cause", c.failed ? Cell{c.cause} : Cell{"", true}).In(CheckColumns));
        }
    }
    device.SetRetryLimit(device.retryLimit());
    stopSignals.Release();
    sink.EndRound();
    sink.Finish();

    std::size_t answered = 0;
    for (const Checked& c : checked) answered += c.failed ? 0 : 1;
    const std::string closing = std::to_string(answered) + " of " + std::to_string(items.size()) + " tags answered" +
                                (StopRequested() ? " (stopped)" : "");
    if (!sink.Rows() || sink.ToFile()) {
        Table table;
        table.columns = {"name", "reference", "value"};
        for (std::size_t k = 0; k < items.size(); ++k) {
            const Checked& c = checked[k];
            table.rows.push_back({Cell{items[k].name}, Cell{items[k].reference.text},
                                  Cell{c.failed ? "FAILED: " + c.failure : ValuesWithUnit(c.values, items[k].unit)}});
        }
        // Each failure's cause on a line of its own under its tag.
        const std::string text = TableText(table);
        std::size_t start = text.find('\n') + 1;
        std::fputs(text.substr(0, start).c_str(), stdout);
        for (std::size_t k = 0; k < items.size(); ++k) {
            const std::size_t end = text.find('\n', start);
            std::fputs(text.substr(start, end - start + 1).c_str(), stdout);
            start = end + 1;
            if (checked[k].failed) std::printf("    cause: %s\n", checked[k].cause.c_str());
        }
        std::printf("check: %s\n", closing.c_str());
        std::fflush(stdout);
    } else {
        std::fprintf(stderr, "check: %s\n", closing.c_str());
    }

    if (!o.reportFile.empty()) {
        ReportPage page;
        page.title = "mbrtu-host check " + list.path;
        page.generated = Rfc3339(WallNow(), 0);
        page.summary = closing;
        for (std::size_t k = 0; k < items.size(); ++k) {
            const ReadItem& item = items[k];
            ReportTag t;
            t.name = item.name;
            t.reference = item.reference.text;
            t.type = TypeWord(item.layout);
            t.unit = item.unit;
            t.description = item.description;
            t.numeric = Chartable(item.layout);
            t.reads = 1;
            t.failed = checked[k].failed ? 1 : 0;
            t.lastFailed = checked[k].failed;
            t.lastFailure = checked[k].failure;
            t.lastCause = checked[k].cause;
            const std::vector<TypedValue>& values = checked[k].values;
            if (!checked[k].failed) t.lastValue = ValuesText(values);
            t.AddRound(checked[k].failed || values.empty() ? std::nullopt : NumberOf(values.front()));
            page.tags.push_back(std::move(t));
        }
        page.stations = statistics.AsTable(PollStatistics::Columns::Compact);
        WriteReport(o.reportFile, page);
    }
    if (StopRequested()) return StoppedExitStatus;
    return answered == items.size() ? 0 : static_cast<int>(ExitStatus::ExchangeFailed);
}

}  // namespace mbrtu::host

// poll REF [COUNT] [REF [COUNT]]...: every reference read each round, as a
// panel's cycle does, with the accounting per reference and per station.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

#include "host/binding/session.h"
#include "host/commands/command_support.h"
#include "host/commands/commands.h"
#include "host/base/errors.h"
#include "host/report/poll_statistics.h"
#include "host/report/terminal.h"
#include "host/report/timestamp.h"
#include "host/report/value_rows.h"
#include "host/line/stop_request.h"

namespace mbrtu::host {
namespace {

constexpr long MaxValues = 65536;

// Sleeps until the next round is due, unless interrupted or the last round is done.
void WaitUntil(std::chrono::steady_clock::time_point next, int times, int rounds)
{
    while (!StopRequested() && (times == 0 || rounds < times) && std::chrono::steady_clock::now() < next) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

struct Polled {
    Reference reference;
    std::size_t values = 1;
    RegAddress address{};
    Layout layout;
    std::vector<uint16_t> elements;
    std::string shown;  // the last round's values, or its failure
};

bool IsCount(const std::string& text) { return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos; }

// A plain number after a reference is that reference's COUNT.
std::vector<Polled> ParseOperands(const Invocation& invocation)
{
    std::vector<Polled> polled;
    bool countTaken = true;
    for (const std::string& operand : invocation.arguments) {
        if (!polled.empty() && !countTaken && IsCount(operand)) {
            // 40101 after 40001 reads as a COUNT of 40101, which no one means
            // without saying so: the two ways to say what was meant.
            const Reference& before = polled.back().reference;
            if (ClassicOfSameTable(before, operand)) {
                FailBadInput("'" + before.text + " " + operand + "' is ambiguous: " + operand +
                             " could be a second reference or the COUNT of " + before.text + "; write '" + before.text + " 1 " +
                             operand + "' for the two references, or '" + WithOffset(before, before.offset) + " " + operand +
                             "' to read " + operand + " values from " + before.text);
            }
            polled.back().values = static_cast<std::size_t>(ParseOperand(operand, "COUNT", 1, MaxValues));
            countTaken = true;
            continue;
        }
        Polled p;
        p.reference = ParseReference(operand);
        RefuseBroadcastRead(invocation.options, p.reference, "poll");
        polled.push_back(std::move(p));
        countTaken = false;
    }
    return polled;
}

// Whether a station gave any byte back in these exchanges: a good reply, an
// exception, a bad CRC or a cut-short reply all show it is on the line.
bool AnyAnswer(std::span<const Exchange> exchanges)
{
    return std::any_of(exchanges.begin(), exchanges.end(), [](const Exchange& e) {
        return !Failed(e) || (ClassOf(e) != FailureClass::Silent && ClassOf(e) != FailureClass::NotSent);
    });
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
    ExpectOperands(invocation, 1, MaxValues);
    const Options& o = invocation.options;
    std::vector<Polled> polled = ParseOperands(invocation);

    Session session(o, Session::Line::Open);
    // The statistics take each exchange's class and response time; --quiet
    // keeps the loop as cheap as a bare master's: good exchanges only counted.
    if (!o.quiet) session.RecordEveryFrame();
    std::vector<std::string> names;
    std::vector<unsigned> stations;
    bool bitColumn = false;
    for (Polled& p : polled) {
        p.address = session.Translate(p.reference);
        p.layout = ChooseLayout(o, p.reference, p.address, session.device().family(), false);
        p.elements.assign(ElementCount(p.layout, p.address, p.values), 0);
        names.push_back(p.values > 1 ? p.reference.text + " " + std::to_string(p.values) : p.reference.text);
        stations.push_back(p.address.station);
        bitColumn = bitColumn || p.layout.bitColumn;
    }
    PollStatistics statistics(names, stations);

    CatchStopSignals();

    const bool table = o.format == OutputFormat::Table;
    LiveView live;
    const bool inPlace = table && !o.quiet && IsTerminal(stdout) && live.usable();
    std::unique_ptr<RowWriter> rows;
    if (!table && !o.quiet) rows = std::make_unique<RowWriter>(stdout, o.format, ValueRowColumns(bitColumn));

    Device& device = session.device();
    std::map<unsigned, StationRound> stationRounds;
    for (const Polled& p : polled) ++stationRounds[p.address.station].references;
    int rounds = 0;
    bool anyFailed = false;
    const auto started = std::chrono::steady_clock::now();

    while (!StopRequested() && (o.times == 0 || rounds < o.times)) {
        const auto roundStart = std::chrono::steady_clock::now();
        ++rounds;
        for (auto& [station, state] : stationRounds) state.NextRound();
        for (std::size_t k = 0; k < polled.size() && !StopRequested(); ++k) {
            Polled& p = polled[k];
            const unsigned station = p.address.station;
            StationRound& state = stationRounds[station];
            const std::size_t position = state.seen++;
            ReadMoment moment{WallNow(), rounds, std::nullopt};
            std::string failureText;
            const bool probe = !state.Alive();
            if (probe && (state.probed || position < state.probeFrom)) {
                statistics.Skipped(k);
                moment.failure = "skipped: station silent";
            } else {
                device.SetRetryLimit(probe && state.everProbed ? 1 : device.retryLimit());
                const std::size_t before = session.trace().Mark();
                const auto failure = session.TryRead(p.reference, p.address, p.elements);
                const auto exchanges = session.trace().ExchangesSince(before);
                // With --quiet good exchanges are only counted, not kept.
                const auto counted = static_cast<std::size_t>(session.trace().Since(before).exchanges);
                statistics.Read(k, exchanges, !failure, static_cast<int>(counted - exchanges.size()));
                if (!failure || AnyAnswer(exchanges)) state.answered = true;
                // A read that sent nothing ("Lamp") spends no probe.
                if (probe && counted > 0) {
                    state.probed = true;
                    state.probeFrom = position + 1 < state.references ? position + 1 : 0;
                    if (!state.answered) state.everProbed = true;
                }
                if (state.answered) state.everProbed = false;
                if (failure) {
                    failureText = *failure;
                    moment.failure = ReadFailureClass(exchanges);
                }
            }
            anyFailed = anyFailed || moment.failure.has_value();
            if (o.quiet) continue;
            if (rows) {
                for (const auto& row : ReadRows(p.layout, p.reference, station, p.values, p.elements, moment)) {
                    rows->Row(row);
                }
                continue;
            }
            p.shown.clear();
            if (moment.failure) {
                // The class of the failure; a port that is gone is named as such.
                p.shown = "FAILED: " + (session.PortGone() ? failureText : *moment.failure);
            } else {
                for (const std::string& v : FormatValues(p.layout, p.elements)) {
                    p.shown += (p.shown.empty() ? "" : " ") + v;
                }
            }
            if (!inPlace) {
                const long ms =
                    static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(roundStart - started).count());
                const ReadCounts& r = statistics.OfReference(k);
                // The counts of the closing table's row, as they stand.
                const std::string skipped = r.skipped > 0 ? ", skipped " + std::to_string(r.skipped) : "";
                std::printf("%6d %8ld ms  %s  %s  [reads %d, failed %d%s, loss %s]\n", rounds, ms, names[k].c_str(),
                            p.shown.c_str(), r.reads, r.failed, skipped.c_str(),
                            LossText(r.exchanges.lost, r.exchanges.exchanges).c_str());
                std::fflush(stdout);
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
                latest.rows.push_back({Cell{names[k]}, Cell{polled[k].shown}});
            }
            live.Draw("round " + std::to_string(rounds) + "\n" + TableText(latest) + "\n" +
                      TableText(statistics.AsTable(PollStatistics::Columns::Compact)));
        }
        WaitUntil(roundStart + std::chrono::milliseconds(o.intervalMs), o.times, rounds);
    }
    if (rows) rows->Finish();

    const ReadCounts total = statistics.Total();
    std::fprintf(stderr, "poll: %d rounds, %d reads, %d failed, loss %s (%d of %d exchanges), %d skipped, %zu frames sent\n",
                 rounds, total.reads, total.failed, LossText(total.exchanges.lost, total.exchanges.exchanges).c_str(),
                 total.exchanges.lost, total.exchanges.exchanges, total.skipped, session.trace().Total());
    if (!inPlace) PrintTable(stderr, OutputFormat::Table, statistics.AsTable());
    ReleaseStopSignals();
    return anyFailed ? 1 : 0;
}

}  // namespace mbrtu::host

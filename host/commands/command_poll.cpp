// poll REF [COUNT] [REF [COUNT]]...: every reference read each round, as a
// panel's cycle does, with the accounting per reference and per station.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

#include "host/binding/session.h"
#include "host/commands/command_support.h"
#include "host/commands/commands.h"
#include "host/base/errors.h"
#include "host/report/output_fault.h"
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

bool AllSilent(std::span<const Exchange> exchanges)
{
    for (const Exchange& e : exchanges) {
        if (!Failed(e) || ClassOf(e) != FailureClass::Silent) return false;
    }
    return !exchanges.empty();
}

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
    const bool timed = !o.quiet || o.trace || !o.traceFile.empty();  // a trace records every frame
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
    if (!timed) statistics.TimesNotMeasured();

    CatchStopSignals();

    const bool table = o.format == OutputFormat::Table;
    LiveView live;
    const bool inPlace = table && !o.quiet && IsTerminal(stdout) && live.usable();
    std::unique_ptr<RowWriter> rows;
    if (!table && !o.quiet) rows = std::make_unique<RowWriter>(stdout, o.format, ValueRowColumns(bitColumn));

    Device& device = session.device();
    std::set<unsigned> silent;  // stations whose last read saw no byte at all
    int rounds = 0;
    bool anyFailed = false;
    const auto started = std::chrono::steady_clock::now();

    while (!StopRequested() && (o.times == 0 || rounds < o.times)) {
        const auto roundStart = std::chrono::steady_clock::now();
        ++rounds;
        // A silent station costs the round one exchange: one attempt at its
        // first reference, and its other references wait for the next round.
        std::set<unsigned> silentThisRound;
        for (std::size_t k = 0; k < polled.size() && !StopRequested(); ++k) {
            Polled& p = polled[k];
            const unsigned station = p.address.station;
            ReadMoment moment{WallNow(), rounds, std::nullopt};
            std::string failureText;
            bool cutOff = false;  // a stop ended the read, not the device
            if (silentThisRound.count(station) != 0) {
                statistics.Skipped(k);
                moment.failure = "skipped: station silent";
            } else {
                device.SetRetryLimit(silent.count(station) != 0 ? 1 : device.retryLimit());
                const std::size_t before = session.trace().Mark();
                const auto failure = session.TryRead(p.reference, p.address, p.elements);
                const auto exchanges = session.trace().ExchangesSince(before);
                // With --quiet good exchanges are only counted, not kept.
                const auto counted = static_cast<std::size_t>(session.trace().Since(before).exchanges);
                cutOff = failure && session.LastFailure().kind == FailureKind::Stopped;
                if (cutOff) {
                    // The exchanges the stop cut off say nothing of the device:
                    // only the attempts that ended before it are counted.
                    statistics.Stopped(k, exchanges);
                    moment.failure = FailureKindName(FailureKind::Stopped);
                } else {
                    statistics.Read(k, exchanges, !failure, static_cast<int>(counted - exchanges.size()));
                }
                if (failure && !cutOff) {
                    failureText = *failure;
                    moment.failure = ReadFailureClass(exchanges);
                    if (AllSilent(exchanges)) {
                        silent.insert(station);
                        silentThisRound.insert(station);
                    }
                } else if (!failure) {
                    silent.erase(station);
                }
            }
            anyFailed = anyFailed || (moment.failure.has_value() && !cutOff);
            if (o.quiet) continue;
            if (rows) {
                for (const auto& row : ReadRows(p.layout, p.reference, station, p.values, p.elements, moment)) {
                    rows->Row(row);
                }
                continue;
            }
            p.shown.clear();
            if (cutOff) {
                p.shown = *moment.failure;
            } else if (moment.failure) {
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
                std::printf("%6d %8ld ms  %s  %s  [reads %d, failed %d, loss %s]\n", rounds, ms, names[k].c_str(),
                            p.shown.c_str(), r.reads + r.skipped, r.failed + r.skipped,
                            LossText(r.exchanges.lost, r.exchanges.exchanges).c_str());
                FlushResults(stdout);
            }
        }
        device.SetRetryLimit(device.retryLimit());
        if (inPlace) {
            Table latest;
            latest.columns = {"reference", "value"};
            for (std::size_t k = 0; k < polled.size(); ++k) {
                latest.rows.push_back({Cell{names[k]}, Cell{polled[k].shown}});
            }
            live.Draw("round " + std::to_string(rounds) + "\n" + TableText(latest) + "\n" +
                      TableText(statistics.AsTable(PollStatistics::Columns::Compact)));
        }
        // Rows that can no longer be written end the poll: its closing count
        // still says what it measured.
        if (OutputFault()) break;
        WaitUntil(roundStart + std::chrono::milliseconds(o.intervalMs), o.times, rounds);
    }
    if (rows) rows->Finish();

    const ReadCounts total = statistics.Total();
    const bool stopped = StopRequested();
    const bool outputLost = OutputFault().has_value();
    std::fprintf(stderr,
                 "poll: %d rounds, %d reads, %d failed, loss %s (%d of %d exchanges), %d skipped, %zu frames sent%s%s\n",
                 rounds, total.reads, total.failed, LossText(total.exchanges.lost, total.exchanges.exchanges).c_str(),
                 total.exchanges.lost, total.exchanges.exchanges, total.skipped, session.trace().Total(),
                 stopped ? ", stopped" : "", outputLost ? ", ended: its output could not be written" : "");
    if (!inPlace) PrintTable(stderr, OutputFormat::Table, statistics.AsTable());
    if (!timed) std::fprintf(stderr, "response times: not measured with --quiet (good replies only counted)\n");
    ReleaseStopSignals();
    if (stopped) return StoppedExitStatus;
    return anyFailed ? 1 : 0;
}

}  // namespace mbrtu::host

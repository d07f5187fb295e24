// status [FIRST [COUNT]]: station-status bits through the Lamp references.
#include <algorithm>
#include <cstdio>

#include "host/commands/command_support.h"
#include "host/commands/commands.h"
#include "host/base/errors.h"
#include "host/binding/session.h"
#include "host/report/timestamp.h"
#include "host/report/value_rows.h"
#include "host/line/stop_request.h"

namespace mbrtu::host {

int RunStatus(const Invocation& invocation)
{
    ExpectOperands(invocation, 0, 2);
    const Options& o = invocation.options;
    const long first = invocation.arguments.size() > 0
                           ? ParseOperand(invocation.arguments[0], "FIRST", BroadcastStation, HighestStation)
                           : o.station;
    RefuseBroadcastStation(first, invocation.arguments.empty() ? "--station 0" : "FIRST 0", "ask");
    long count = invocation.arguments.size() > 1 ? ParseOperand(invocation.arguments[1], "COUNT", 1, HighestStation - first + 1)
                                                 : 1;

    Session session(o, Session::Line::Open);
    Device& device = session.device();

    // The bits say how the last exchange with each station went: make one.
    StopSignalScope stopSignals;
    long asked = 0;  // the stations whose exchange ran to its end
    for (long s = first; s < first + count && !StopRequested(); ++s) {
        const Reference probe = ParseReference(ProbeReference(device.family(), static_cast<unsigned>(s)));
        const RegAddress address = session.Translate(probe);
        std::vector<uint16_t> one(1, 0);
        (void)session.Probe(address, one);
        if (!StopRequested()) ++asked;
    }
    stopSignals.Release();
    // A stop shows the stations already asked; the one it cut off says nothing.
    const bool stopped = StopRequested();
    if (stopped) count = asked;
    if (count == 0) {
        std::fprintf(stderr, "status: stopped before any station was asked\n");
        return StoppedExitStatus;
    }

    // All bits in one read of the Lamp references where the family has them.
    const ReadMoment moment{WallNow(), 1, std::nullopt};
    Reference lamp = ParseReference("W:Lamp:0@" + std::to_string(first));
    std::vector<uint16_t> bits(static_cast<std::size_t>(count), 0);
    const auto address = device.Translate(lamp);
    const bool viaLamp = address && address->kind == KindStationStatus;
    if (viaLamp) {
        if (!device.Read(*address, bits)) FailExchange("the driver did not return the station-status bits");
    } else {
        for (long s = first; s < first + count; ++s) {
            bits[static_cast<std::size_t>(s - first)] = device.StationFailed(static_cast<uint8_t>(s)).value_or(true);
        }
    }

    Table table;
    table.columns = {"station", "reference", "bit", "state"};
    Table rows;  // for scripts: the common columns, and what the bit says
    rows.columns = ValueRowColumns();
    rows.columns.emplace_back("state");
    for (long s = first; s < first + count; ++s) {
        const bool failed = bits[static_cast<std::size_t>(s - first)] != 0;
        table.rows.push_back({Cell{std::to_string(s), true},
                              Cell{viaLamp ? "W:Lamp:0@" + std::to_string(s) : "(device object)"},
                              Cell{failed ? "1" : "0", true}, Cell{failed ? "last exchange failed" : "ok"}});
        rows.rows.push_back(ValueRow(moment, static_cast<unsigned>(s), table.rows.back()[1].text, "bit",
                                     Cell{failed ? "1" : "0", true}));
        rows.rows.back().push_back(table.rows.back()[3]);
    }
    PrintTable(stdout, o.format, o.format == OutputFormat::Table ? table : rows);
    if (stopped) {
        std::fprintf(stderr, "status: stopped after %ld of the stations were asked\n", asked);
        return StoppedExitStatus;
    }
    // A station whose bit is set failed its last exchange: a script sees it in the status.
    const bool anyFailed = std::any_of(bits.begin(), bits.end(), [](uint16_t bit) { return bit != 0; });
    return static_cast<int>(anyFailed ? ExitStatus::ExchangeFailed : ExitStatus::Ok);
}

}  // namespace mbrtu::host

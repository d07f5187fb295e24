// scan [FIRST [LAST]]: which stations answer a one-register read.
#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

#include "host/commands/command_support.h"
#include "host/commands/commands.h"
#include "host/binding/session.h"
#include "host/report/timestamp.h"
#include "host/report/value_rows.h"

namespace mbrtu::host {
namespace {
constexpr long LastUnicastStation = 247;
}

int RunScan(const Invocation& invocation)
{
    ExpectOperands(invocation, 0, 2);
    Options o = invocation.options;
    if (!o.retriesGiven) o.retries = 1;  // a scan asks each station once
    const long first = invocation.arguments.size() > 0 ? ParseOperand(invocation.arguments[0], "FIRST", BroadcastStation, HighestStation) : 1;
    RefuseBroadcastStation(first, "FIRST 0", "scan");
    const long last = invocation.arguments.size() > 1 ? ParseOperand(invocation.arguments[1], "LAST", first, HighestStation)
                                                      : (first > LastUnicastStation ? first : LastUnicastStation);

    Session session(o, Session::Line::Open);
    Device& device = session.device();
    const bool terminal = isatty(fileno(stderr)) != 0;

    Table table;
    table.columns = {"station", "reference", "value"};
    Table rows;  // for scripts
    rows.columns = ValueRowColumns();
    for (long s = first; s <= last; ++s) {
        std::fprintf(stderr, "%sscanning station %ld (%ld to %ld): %zu answered%s", terminal ? "\r" : "", s, first, last,
                     table.rows.size(), terminal ? "" : "\n");
        std::fflush(stderr);
        const Reference probe = ParseReference(ProbeReference(device.family(), static_cast<unsigned>(s)));
        const RegAddress address = session.Translate(probe);
        std::vector<uint16_t> one(1, 0);
        const ReadMoment moment{WallNow(), 1, std::nullopt};
        if (device.Read(address, one)) {
            table.rows.push_back({Cell{std::to_string(s), true}, Cell{probe.text}, Cell{std::to_string(one[0]), true}});
            rows.rows.push_back(
                ValueRow(moment, static_cast<unsigned>(s), probe.text, "u16", Cell{std::to_string(one[0]), true}));
        }
    }
    std::fprintf(stderr, "%sscanned stations %ld to %ld: %zu answered%s\n", terminal ? "\r" : "", first, last,
                 table.rows.size(), terminal ? "          " : "");
    PrintTable(stdout, o.format, o.format == OutputFormat::Table ? table : rows);
    return table.rows.empty() ? 1 : 0;
}

}  // namespace mbrtu::host

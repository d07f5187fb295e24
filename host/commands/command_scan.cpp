// scan [FIRST [LAST]]: which stations answer a one-register read, on one
// line setting or on each of a sweep of speeds and parities.
#include <chrono>
#include <cstdio>

#include "host/binding/own_line.h"
#include "host/binding/session.h"
#include "host/commands/command_support.h"
#include "host/commands/commands.h"
#include "host/report/terminal.h"
#include "host/report/timestamp.h"
#include "host/report/value_rows.h"
#include "host/line/device_identity.h"
#include "host/line/stop_request.h"

namespace mbrtu::host {
namespace {

constexpr long LastUnicastStation = 247;

std::string SettingsText(const LineSettings& s)
{
    const char parity = s.parity == Parity::Even ? 'E' : s.parity == Parity::Odd ? 'O' : 'N';
    return std::to_string(s.baud) + " " + std::to_string(s.dataBits) + parity + std::to_string(s.stopBits);
}

// The probe for one station: the family's first holding register, or
// --probe with its station replaced.
Reference ProbeFor(const Options& o, Family family, long station)
{
    std::string text = o.probe.empty() ? ProbeReference(family, static_cast<unsigned>(station)) : o.probe;
    if (!o.probe.empty()) {
        text = text.substr(0, text.find('@')) + "@" + std::to_string(station);
    }
    return ParseReference(text);
}

struct Sweep {
    long first = 1;
    long last = LastUnicastStation;
    bool terminal = false;
    int settingsScanned = 0;
    Table table;  // for people
    Table rows;   // for scripts
};

// What a station that answered says of itself, by function 43 on the
// session's own line; null cells where it does not tell.
std::pair<Cell, Cell> VendorAndProduct(Session& session, long station)
{
    if (session.line() == nullptr) return {Cell{"", true}, Cell{"", true}};
    const Identification id =
        ReadBasicIdentification(*session.line(), static_cast<uint8_t>(station), TraceWatch(session.trace()), 1);
    const auto object = [&id](uint8_t number) {
        const auto found = id.objects.find(number);
        return found == id.objects.end() ? Cell{"", true} : Cell{found->second};
    };
    return {object(0), object(1)};
}

// One setting: every station once. False when a stop was asked for.
bool ScanSetting(const Options& o, Sweep& sweep)
{
    const std::string settings = SettingsText(o.line);
    Session session(o, Session::Line::Open, true);
    if (!session.LineNotes().empty()) {
        std::fprintf(stderr, "%s: skipped, the port does not take these settings (a pseudo-terminal takes no parity)\n",
                     settings.c_str());
        return true;
    }
    ++sweep.settingsScanned;
    Device& device = session.device();
    for (long s = sweep.first; s <= sweep.last && !StopRequested(); ++s) {
        std::fprintf(stderr, "%sscanning %s, station %ld (%ld to %ld): %zu answered%s", sweep.terminal ? "\r" : "",
                     settings.c_str(), s, sweep.first, sweep.last, sweep.table.rows.size(), sweep.terminal ? "" : "\n");
        std::fflush(stderr);
        const Reference probe = ProbeFor(o, device.family(), s);
        const RegAddress address = session.Translate(probe);
        std::vector<uint16_t> one(1, 0);
        const ReadMoment moment{WallNow(), 1, std::nullopt};
        const auto started = std::chrono::steady_clock::now();
        const auto failure = session.TryRead(probe, address, one);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        std::string answer;
        if (!failure) {
            answer = "value " + std::to_string(one[0]);
        } else if (session.LastFailure().kind == FailureKind::Exception) {
            // A refusal is an answer: the station is there.
            const int code = session.LastFailure().exceptionCode;
            answer = "exception " + std::to_string(code) + " " + ExceptionName(static_cast<uint8_t>(code));
        } else {
            continue;
        }
        char time[32];
        std::snprintf(time, sizeof time, "%.1f", ms);
        sweep.table.rows.push_back({Cell{std::to_string(s), true}, Cell{settings}, Cell{probe.text}, Cell{answer},
                                    Cell{time, true}});
        std::vector<Cell> row = ValueRow(moment, static_cast<unsigned>(s), probe.text, "u16",
                                         failure ? Cell{"", true} : Cell{std::to_string(one[0]), true});
        row.insert(row.end(), {Cell{settings}, Cell{answer}, Cell{time, true}});
        if (o.scanIdent) {
            const auto [vendor, product] = VendorAndProduct(session, s);
            sweep.table.rows.back().insert(sweep.table.rows.back().end(), {vendor, product});
            row.insert(row.end(), {vendor, product});
        }
        sweep.rows.rows.push_back(std::move(row));
    }
    return !StopRequested();
}

}  // namespace

int RunScan(const Invocation& invocation)
{
    ExpectOperands(invocation, 0, 2);
    Options o = invocation.options;
    if (!o.retriesGiven) o.retries = 1;  // a scan asks each station once
    Sweep sweep;
    sweep.first =
        invocation.arguments.size() > 0 ? ParseOperand(invocation.arguments[0], "FIRST", BroadcastStation, HighestStation) : 1;
    RefuseBroadcastStation(sweep.first, "FIRST 0", "scan");
    sweep.last = invocation.arguments.size() > 1 ? ParseOperand(invocation.arguments[1], "LAST", sweep.first, HighestStation)
                                                 : (sweep.first > LastUnicastStation ? sweep.first : LastUnicastStation);
    if (!o.probe.empty()) (void)ParseReference(o.probe);  // a bad probe is refused before any port is opened
    sweep.terminal = IsTerminal(stderr);
    sweep.table.columns = {"station", "settings", "reference", "answer", "response_ms"};
    // For scripts: the columns of every command's rows, then how the station answered.
    sweep.rows.columns = ValueRowColumns();
    sweep.rows.columns.insert(sweep.rows.columns.end(), {"settings", "answer", "response_ms"});
    if (o.scanIdent) {
        for (Table* t : {&sweep.table, &sweep.rows}) t->columns.insert(t->columns.end(), {"vendor", "product"});
    }

    const std::vector<uint32_t> bauds = o.scanBauds.empty() ? std::vector<uint32_t>{o.line.baud} : o.scanBauds;
    const std::vector<Parity> parities = o.scanParities.empty() ? std::vector<Parity>{o.line.parity} : o.scanParities;
    CatchStopSignals();
    bool finished = true;
    for (const uint32_t baud : bauds) {
        for (const Parity parity : parities) {
            if (!finished) break;
            o.line.baud = baud;
            o.line.parity = parity;
            finished = ScanSetting(o, sweep);
        }
    }
    ReleaseStopSignals();
    const std::string settings =
        bauds.size() * parities.size() > 1 ? " on " + std::to_string(sweep.settingsScanned) + " settings" : "";
    std::fprintf(stderr, "%sscanned stations %ld to %ld%s: %zu answered%s%s\n", sweep.terminal ? "\r" : "", sweep.first,
                 sweep.last, settings.c_str(), sweep.table.rows.size(), finished ? "" : ", stopped",
                 sweep.terminal ? "          " : "");
    PrintTable(stdout, o.format, o.format == OutputFormat::Table ? sweep.table : sweep.rows);
    if (!finished) return StoppedExitStatus;
    return sweep.table.rows.empty() ? 1 : 0;
}

}  // namespace mbrtu::host

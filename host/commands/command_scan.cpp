// scan [FIRST [LAST]]: which stations answer a one-register read, on one
// line setting or on each of a sweep of speeds and parities.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include "host/binding/own_line.h"
#include "host/binding/session.h"
#include "host/binding/station_presence.h"
#include "host/commands/access_failure.h"
#include "host/commands/command_support.h"
#include "host/commands/commands.h"
#include "host/report/frame_verdicts.h"
#include "host/report/poll_statistics.h"
#include "host/report/terminal.h"
#include "host/report/timestamp.h"
#include "host/report/value_rows.h"
#include "host/line/device_identity.h"
#include "host/line/stop_request.h"
#include "host/line/tcp_line.h"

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
    if (o.probe.empty()) return ParseReference(ProbeReference(family, static_cast<unsigned>(station)));
    return ParseReference(o.probe + "@" + std::to_string(station));
}

// --probe as typed: a reference without a station, since the scan puts
// each station's number there; refused in the user's own words.
void RefuseProbeText(const std::string& probe)
{
    Reference typed;
    try {
        typed = ParseReference(probe);
    } catch (const HostError& e) {
        FailBadInput(std::string("--probe: ") + e.what());
    }
    if (typed.station) {
        FailBadInput("--probe " + probe +
                     ": the scan reads the probe at each station in turn, so it takes no @STATION; "
                     "leave out @" +
                     std::to_string(*typed.station));
    }
}

// A probe tells a station is there only if its read goes on the line: one
// the driver serves without traffic ("Lamp") would find every station.
void RefuseProbeOffTheLine(const Options& o, long station)
{
    const Reference probe = ProbeFor(o, Family::Generic, station);
    Session session(o, Session::Line::None);
    (void)session.Translate(probe);  // a reference the translator refuses is refused here, naming the part
    const DryRunResult dry = session.DryRun(probe, 1);
    if (!dry.read.frames.empty()) return;
    FailBadInput("--probe " + o.probe + ": " +
                 (dry.read.succeeded ? "the driver reads it without sending anything (the host's own station-status bits), "
                                       "so every station would seem to answer"
                                     : "the driver sends no request for a read of it") +
                 "; give a register the stations hold, e.g. --probe W:4:0");
}

struct Sweep {
    long first = 1;
    long last = LastUnicastStation;
    int settingsScanned = 0;
    std::optional<ProgressLine> progress;  // on a terminal only
    // Each station found, the table's row and the script's, with how cleanly it answered.
    struct Found {
        Presence presence;
        std::vector<Cell> shown;
        std::vector<Cell> row;
    };
    std::vector<Found> found;
    std::size_t Garbled() const
    {
        return static_cast<std::size_t>(std::count_if(found.begin(), found.end(),
                                                      [](const Found& f) { return !CleanAnswer(f.presence); }));
    }
};

// What a station that answered says of itself by function 43, on the
// session's own line: its vendor and product (null where it does not tell),
// and how the identification went. It adds to the station's row; the
// station stays found whatever it says.
struct IdentityCells {
    Cell vendor{"", true};
    Cell product{"", true};
    Cell identity;  // "good", or what kept it from being read
};

// A device that does not know function 43 may not know where the request
// ends either, and take it to end only at a longer silence than the line's:
// the line is left quiet this long before the next station's probe.
constexpr int QuietAfterFailedIdentityMs = 100;

IdentityCells IdentityOf(Session& session, long station)
{
    IdentityCells cells;
    if (session.line() == nullptr) return cells;
    const Identification id =
        ReadBasicIdentification(*session.line(), static_cast<uint8_t>(station), RecordWatch(session.record()), 1);
    if (id.source == Identification::Source::DeviceIdentification) {
        const auto object = [&id](uint8_t number) {
            const auto found = id.objects.find(number);
            return found == id.objects.end() ? Cell{"", true} : Cell{found->second};
        };
        cells.vendor = object(0);
        cells.product = object(1);
        cells.identity = Cell{RowOf(ExchangeOutcome::Good).words};
        return cells;
    }
    if (id.refusedCode != 0) {
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", id.refusedCode);
        cells.identity = Cell{std::string("exception ") + code + " " + ExceptionName(id.refusedCode)};
        return cells;
    }
    cells.identity = Cell{VerdictText(id.failed) + (id.problem.empty() ? "" : ": " + id.problem)};
    if (!StopRequested()) session.record().Discarded(session.line()->DiscardUntilQuiet(QuietAfterFailedIdentityMs));
    return cells;
}

// One setting: every station once. False when a stop was asked for.
bool ScanSetting(const Options& o, Sweep& sweep)
{
    const std::string settings = SettingsText(o.line);
    Session session(o, Session::Line::Open, true);
    if (!session.LineNotes().empty()) {
        if (sweep.progress) sweep.progress->Clear();
        std::fprintf(stderr, "%s: skipped, the port does not take these settings (a pseudo-terminal takes no parity)\n",
                     settings.c_str());
        return true;
    }
    ++sweep.settingsScanned;
    Device& device = session.device();
    for (long s = sweep.first; s <= sweep.last && !StopRequested(); ++s) {
        if (sweep.progress) {
            sweep.progress->Show("scanning " + settings + ", station " + std::to_string(s) + " (" +
                                 std::to_string(sweep.first) + " to " + std::to_string(sweep.last) +
                                 "): " + std::to_string(sweep.found.size() - sweep.Garbled()) + " answered");
        }
        const Reference probe = ProbeFor(o, device.family(), s);
        const RegAddress address = session.Translate(probe);
        std::vector<uint16_t> one(1, 0);
        ReadMoment moment{WallNow(), 1, std::nullopt};
        const std::size_t mark = session.record().Mark();
        const auto started = std::chrono::steady_clock::now();
        const auto failure = TryRead(session, probe, address, one);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        const Failure& why = session.LastFailure();
        const Presence presence = PresenceOf(failure ? why.kind : FailureKind(ExchangeOutcome::Good));
        std::string answer;
        std::string cause;
        switch (presence) {
        case Presence::Absent: continue;
        case Presence::Answered:
            if (!failure) {
                answer = "value " + std::to_string(one[0]);
                break;
            }
            // A whole frame of its own that does not add up: the station is there.
            moment.failure = ReadFailureClass(session.record().ExchangesSince(mark));
            answer = *moment.failure;
            cause = CauseLine(why);
            break;
        case Presence::Refused:
            // A refusal is an answer: the station is there.
            answer = "exception " + std::to_string(why.exceptionCode) + " " +
                     ExceptionName(static_cast<uint8_t>(why.exceptionCode));
            break;
        case Presence::Garbled:
            // Its bytes came back spoiled: the best clue to the line's settings.
            moment.failure = ReadFailureClass(session.record().ExchangesSince(mark));
            answer = "garbled: " + *moment.failure;
            cause = CauseLine(why);
            break;
        }
        char time[32];
        std::snprintf(time, sizeof time, "%.1f", ms);
        Sweep::Found f{presence, {}, {}};
        f.shown = {
            Cell{std::to_string(s), true}, Cell{settings}, Cell{probe.text}, Cell{answer}, Cell{time, true}, Cell{cause}};
        f.row = ValueRow(moment, static_cast<unsigned>(s), probe.text, "u16",
                         failure ? Cell{"", true} : Cell{std::to_string(one[0]), true});
        f.row.insert(f.row.end(), {Cell{settings}, Cell{answer}, Cell{time, true}});
        if (o.scanIdent) {
            // A garbled station would garble its identification too: not asked.
            const IdentityCells id = CleanAnswer(presence) ? IdentityOf(session, s)
                                                           : IdentityCells{.identity = Cell{"not asked: garbled"}};
            f.shown.insert(f.shown.end() - 1, {id.vendor, id.product, id.identity});
            f.row.insert(f.row.end(), {id.vendor, id.product, id.identity});
        }
        f.row.push_back(Cell{cause});
        sweep.found.push_back(std::move(f));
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
    if (!o.probe.empty()) {
        // Before any port is opened.
        RefuseProbeText(o.probe);
        RefuseProbeOffTheLine(o, sweep.first);
    }
    if (IsTerminal(stderr)) sweep.progress.emplace(stderr);
    Table table;  // for people
    table.columns = {"station", "settings", "reference", "answer", "response_ms", "cause"};
    Table rows;  // for scripts: the columns of every command's rows, then how the station answered
    rows.columns = ValueRowColumns();
    rows.columns.insert(rows.columns.end(), {"settings", "answer", "response_ms", "cause"});
    if (o.scanIdent) {
        for (Table* t : {&table, &rows}) t->columns.insert(t->columns.end() - 1, {"vendor", "product", "identity"});
    }

    // A serial server's line settings are made on the server: a sweep over one
    // would only repeat the same scan under names of settings never applied.
    if (IsTcpPort(o.port) && (!o.scanBauds.empty() || !o.scanParities.empty())) {
        FailBadInput("a sweep of --baud or --parity cannot be made through " + o.port +
                     ": the serial server's own settings apply to its serial side; set them on the server and scan once");
    }
    const std::vector<uint32_t> bauds = o.scanBauds.empty() ? std::vector<uint32_t>{o.line.baud} : o.scanBauds;
    const std::vector<Parity> parities = o.scanParities.empty() ? std::vector<Parity>{o.line.parity} : o.scanParities;
    StopSignalScope stopSignals;
    bool finished = true;
    for (const uint32_t baud : bauds) {
        for (const Parity parity : parities) {
            if (!finished) break;
            o.line.baud = baud;
            o.line.parity = parity;
            finished = ScanSetting(o, sweep);
        }
    }
    stopSignals.Release();
    // Clean answers first, then garbled ones, each in the order found.
    std::stable_partition(sweep.found.begin(), sweep.found.end(),
                          [](const Sweep::Found& f) { return CleanAnswer(f.presence); });
    for (const Sweep::Found& f : sweep.found) {
        table.rows.push_back(f.shown);
        rows.rows.push_back(f.row);
    }
    const std::size_t garbled = sweep.Garbled();
    const std::size_t answered = sweep.found.size() - garbled;
    const std::string settings =
        bauds.size() * parities.size() > 1 ? " on " + std::to_string(sweep.settingsScanned) + " settings" : "";
    const std::string garbledText = garbled > 0 ? ", " + std::to_string(garbled) + " garbled" : "";
    if (sweep.progress) sweep.progress->Clear();
    std::fprintf(stderr, "scanned stations %ld to %ld%s: %zu answered%s%s\n", sweep.first, sweep.last, settings.c_str(),
                 answered, garbledText.c_str(), finished ? "" : ", stopped");
    PrintTable(stdout, o.format, o.format == OutputFormat::Table ? table : rows);
    if (!finished) return StoppedExitStatus;
    // Garbled answers alone found no station that can be used at these settings.
    return answered == 0 ? 1 : 0;
}

}  // namespace mbrtu::host

// ident: who the station is, from its device identification objects
// (function 43/14), or its server ID report (function 17) where it refuses
// those or gives no answer to them.
#include <cstdio>

#include "host/commands/command_support.h"
#include "host/commands/commands.h"
#include "host/commands/own_frame_run.h"
#include "host/base/errors.h"
#include "host/line/device_identity.h"
#include "host/report/frame_verdicts.h"

namespace mbrtu::host {
namespace {

constexpr uint8_t RunIndicatorOn = 0xFF;
constexpr uint8_t RunIndicatorOff = 0x00;

std::string Hex2(uint8_t b)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", b);
    return text;
}

// A device's bytes as text, every one kept: the writers show them by the rule for text from outside.
std::string DeviceText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string FieldOf(uint8_t object)
{
    const std::string named = ObjectField(object);
    return named.empty() ? "object_" + Hex2(object) : named;
}

std::string ConformityText(uint8_t level)
{
    const uint8_t category = level & 0x7F;
    std::string text = category == 1   ? "basic"
                       : category == 2 ? "regular"
                       : category == 3 ? "extended"
                                       : "level " + Hex2(category);
    if ((level & 0x80) != 0) text += ", individual access";
    return text;
}

std::string RunIndicator(uint8_t b)
{
    return b == RunIndicatorOn ? "on" : b == RunIndicatorOff ? "off" : "unknown (" + Hex2(b) + ")";
}

void PrintObjects(const Options& o, int station, const Identification& id)
{
    if (o.format == OutputFormat::Table) {
        std::printf("station %d: device identification, conformity %s (%s)\n", station, Hex2(id.conformity).c_str(),
                    ConformityText(id.conformity).c_str());
        Table table;
        table.columns = {"object", "name", "value"};
        for (const auto& [object, value] : id.objects) {
            const std::string name = ObjectName(object);
            table.rows.push_back({Cell{Hex2(object)}, Cell{name.empty() ? "object " + Hex2(object) : name}, Cell{value}});
        }
        PrintTable(stdout, o.format, table);
        return;
    }
    std::vector<std::pair<std::string, Cell>> fields{{"station", Cell{std::to_string(station), true}},
                                                     {"function", Cell{"43", true}},
                                                     {"conformity", Cell{Hex2(id.conformity)}}};
    // The named objects always, null where the device has none; the rest as it serves them.
    for (uint8_t object = 0; *ObjectField(object) != '\0'; ++object) {
        const auto found = id.objects.find(object);
        fields.push_back({FieldOf(object), found != id.objects.end() ? Cell{found->second} : Cell{"", true}});
    }
    for (const auto& [object, value] : id.objects) {
        if (*ObjectField(object) == '\0') fields.push_back({FieldOf(object), Cell{value}});
    }
    std::string raw;
    for (const auto& [object, value] : id.objects) {
        raw += (raw.empty() ? "" : " ") + Hex2(object) + "=" +
               HexBytes(std::vector<uint8_t>(value.begin(), value.end()), false);
    }
    fields.push_back({"objects_hex", Cell{raw}});
    PrintRecord(stdout, o.format, fields);
}

// Where the run indicator sits: the server ID's length is the device's own
// choice, so it is the byte after a one-byte ID where that byte is 00 or FF,
// else the last byte where that one is; npos when neither is.
std::size_t RunIndicatorAt(const std::vector<uint8_t>& data)
{
    const auto isIndicator = [](uint8_t b) { return b == RunIndicatorOn || b == RunIndicatorOff; };
    if (data.size() > 1 && isIndicator(data[1])) return 1;
    if (data.size() > 1 && isIndicator(data.back())) return data.size() - 1;
    return std::string::npos;
}

void PrintServerId(const Options& o, int station, const Identification& id)
{
    const std::vector<uint8_t>& data = id.serverId.data;
    const std::string refusal = id.silentOn43 ? std::string("no answer")
                                              : "exception " + Hex2(id.refusedCode) + " " + ExceptionName(id.refusedCode);
    const std::size_t at = RunIndicatorAt(data);
    const bool found = at != std::string::npos;
    const std::string run = !found ? "not found (no 00 or FF after the ID or at the end)"
                                   : RunIndicator(data[at]) + (at == 1 ? " (byte 2)" : " (last byte)");
    const std::vector<uint8_t> serverId(data.begin(),
                                        found ? data.begin() + static_cast<long>(at) : data.begin() + (data.empty() ? 0 : 1));
    std::vector<uint8_t> rest(data.begin() + static_cast<long>(serverId.size()), data.end());
    if (found && at == data.size() - 1 && !rest.empty()) rest.pop_back();
    if (found && at == 1 && !rest.empty()) rest.erase(rest.begin());
    if (o.format == OutputFormat::Table) {
        std::printf("station %d %s function 43 (read device identification)%s%s; its server ID report (function 17):\n",
                    station, id.silentOn43 ? "gives no answer to" : "does not serve", id.silentOn43 ? "" : ": ",
                    id.silentOn43 ? "" : refusal.c_str());
        Table table;
        table.columns = {"field", "value"};
        table.rows = {{Cell{"server ID"}, Cell{HexBytes(serverId, false) + "  " + DeviceText(serverId)}},
                      {Cell{"run indicator"}, Cell{run}},
                      {Cell{"text"}, Cell{DeviceText(rest)}},
                      {Cell{"hex"}, Cell{HexBytes(data, false)}}};
        PrintTable(stdout, o.format, table);
        return;
    }
    PrintRecord(stdout, o.format,
                {{"station", Cell{std::to_string(station), true}},
                 {"function", Cell{"17", true}},
                 {"function_43", Cell{refusal}},
                 {"server_id", Cell{HexBytes(serverId, false)}},
                 {"run_indicator", found ? Cell{RunIndicator(data[at])} : Cell{"", true}},
                 {"text", Cell{DeviceText(rest)}},
                 {"hex", Cell{HexBytes(data, false)}}});
}

}  // namespace

int RunIdent(const Invocation& invocation)
{
    ExpectOperands(invocation, 0, 0);
    const Options& o = invocation.options;
    RefuseBroadcastStation(o.station, "--station 0", "identify");
    OwnFrameRun run(o);
    const Identification id = run.Exchange([&](Line& line, const FrameWatch& watch) {
        return ReadIdentification(line, static_cast<uint8_t>(o.station), watch, o.retries);
    });
    const std::string subject = "ident of station " + std::to_string(o.station);
    if (StopRequested()) return run.Stopped(subject);
    for (const std::string& note : id.notes) std::fprintf(stderr, "mbrtu-host: note: %s\n", note.c_str());
    switch (id.source) {
    case Identification::Source::DeviceIdentification: PrintObjects(o, o.station, id); return 0;
    case Identification::Source::ServerId: PrintServerId(o, o.station, id); return 0;
    case Identification::Source::Failed: break;
    }
    const bool fellBack = id.refusedCode != 0 || id.silentOn43;
    if (fellBack && id.failed.outcome == ExchangeOutcome::Exception) {
        // The station is there and answers, but says nothing of who it is.
        const std::string on43 = id.silentOn43 ? "no answer"
                                               : "exception " + Hex2(id.refusedCode) + " " + ExceptionName(id.refusedCode);
        std::fprintf(stderr,
                     "mbrtu-host: station %d serves neither function 43 (read device identification: %s) nor "
                     "function 17 (report server ID: exception %s %s)\n",
                     o.station, on43.c_str(), Hex2(id.failed.exceptionCode).c_str(), ExceptionName(id.failed.exceptionCode));
        return static_cast<int>(ExitStatus::ExchangeFailed);
    }
    // Silent on both: a plain read tells a station that serves neither from none at all.
    if (id.plainRead) return run.SilentOn(subject + " failed", id.failed, *id.plainRead, "function 43 or 17");
    if (!id.problem.empty()) return run.Failed(subject + " failed", id.failed, ": " + id.problem, false);
    return run.Failed(subject + " failed", id.failed,
                      id.refusedCode != 0 ? " (to function 17, after function 43 was refused)"
                      : id.silentOn43     ? " (to function 17, after function 43 gave no answer)"
                                          : "");
}

}  // namespace mbrtu::host

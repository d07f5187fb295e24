// diag: function 8 on the host's own line: the loop-back, compared byte for
// byte, and the station's counters where it serves them.
#include <cstdio>

#include "host/commands/command_support.h"
#include "host/commands/commands.h"
#include "host/commands/own_frame_run.h"
#include "host/base/errors.h"
#include "host/line/line_diagnostics.h"
#include "host/report/frame_verdicts.h"
#include "modbus/protocol.h"

namespace mbrtu::host {
namespace {

constexpr std::size_t DataAt = 4;  // station, function, subfunction

std::string Subfunction(uint16_t sub)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X", sub);
    return text;
}

// What the step's value column says, and whether the step went as it should.
struct Shown {
    Cell value;
    std::string answer;
    bool fault = false;
};

Shown Show(const DiagnosticsStep& step)
{
    const FrameReply& r = step.reply;
    if (r.outcome != ExchangeOutcome::Good) return {Cell{"", true}, VerdictText(r), r.outcome != ExchangeOutcome::Exception};
    if (step.subfunction == 0x00) {
        const std::vector<uint8_t> pattern(LoopbackPattern.begin(), LoopbackPattern.end());
        if (step.echoed) return {Cell{HexBytes(pattern, false)}, "echoed byte for byte"};
        const std::vector<uint8_t> data = r.bytes.size() > DataAt + CrcBytes
                                              ? std::vector<uint8_t>(r.bytes.begin() + DataAt, r.bytes.end() - CrcBytes)
                                              : std::vector<uint8_t>{};
        return {Cell{HexBytes(data, false)},
                "echo differs: sent " + HexBytes(r.request, false) + ", got " + HexBytes(r.bytes, false), true};
    }
    if (step.counter) return {Cell{std::to_string(*step.counter), true}, "good"};
    return {Cell{"", true},
            "the reply is not a counter for subfunction " + Subfunction(step.subfunction) + ": " + HexBytes(r.bytes, false),
            true};
}

}  // namespace

int RunDiag(const Invocation& invocation)
{
    ExpectOperands(invocation, 0, 0);
    const Options& o = invocation.options;
    RefuseBroadcastStation(o.station, "--station 0", "diagnose");
    OwnFrameRun run(o);
    const std::vector<DiagnosticsStep> steps = run.Exchange([&](Line& line, const FrameWatch& watch) {
        return RunDiagnostics(line, static_cast<uint8_t>(o.station), watch, o.retries);
    });

    Table table;
    const bool people = o.format == OutputFormat::Table;
    table.columns = people ? std::vector<std::string>{"subfunction", "name", "value", "answer"}
                           : std::vector<std::string>{"station", "subfunction", "name", "value", "verdict", "answer"};
    bool fault = false;
    for (const DiagnosticsStep& step : steps) {
        const Shown shown = Show(step);
        fault = fault || shown.fault;
        if (people) {
            table.rows.push_back({Cell{Subfunction(step.subfunction)}, Cell{step.name}, shown.value, Cell{shown.answer}});
        } else {
            table.rows.push_back({Cell{std::to_string(o.station), true}, Cell{std::to_string(step.subfunction), true},
                                  Cell{step.field}, shown.value, Cell{RowOf(step.reply.outcome).name}, Cell{shown.answer}});
        }
    }
    // A station that gives no answer at all is absent: only its cause is shown.
    const bool absent = steps.size() == 1 && !Answered(steps[0].reply.outcome);
    if (!absent) PrintTable(stdout, o.format, table);
    const std::string subject = "diag of station " + std::to_string(o.station);
    if (StopRequested() || steps.empty()) return run.Stopped(subject);
    const FrameReply& last = steps.back().reply;
    const std::string headline = subject + " failed at " + steps.back().name;
    // Silent on function 8: the plain read after it says whether anything is there.
    if (steps.back().plainRead) return run.SilentOn(headline, last, *steps.back().plainRead, "function 8");
    if (!Answered(last.outcome)) return run.Failed(headline, last);
    return fault ? static_cast<int>(ExitStatus::ExchangeFailed) : 0;
}

}  // namespace mbrtu::host

// poll REF [COUNT]: the same read at an interval, with a running count of loss.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "host/commands/command_support.h"
#include "host/commands/commands.h"
#include "host/binding/session.h"
#include "host/line/stop_request.h"

namespace mbrtu::host {
namespace {

constexpr long MaxValues = 65536;
std::string Loss(int failed, int rounds)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.1f%%", rounds ? 100.0 * failed / rounds : 0.0);
    return text;
}

// Sleeps until the next round is due, unless interrupted or the last round is done.
void WaitUntil(std::chrono::steady_clock::time_point next, int times, int rounds)
{
    while (!StopRequested() && (times == 0 || rounds < times) && std::chrono::steady_clock::now() < next) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

int RunPoll(const Invocation& invocation)
{
    ExpectOperands(invocation, 1, 2);
    const Options& o = invocation.options;
    const Reference reference = ParseReference(invocation.arguments[0]);
    const std::size_t values = invocation.arguments.size() > 1 ? ParseOperand(invocation.arguments[1], "COUNT", 1, MaxValues) : 1;

    Session session(o, Session::Line::Open);
    const RegAddress address = session.Translate(reference);
    const Layout layout = ChooseLayout(o, reference, address, session.device().family(), false);
    const std::size_t elementCount = ElementCount(layout, address, values);

    CatchStopSignals();

    const bool table = o.format == OutputFormat::Table;
    int rounds = 0;
    int failed = 0;
    const auto started = std::chrono::steady_clock::now();
    if (!o.quiet && o.format == OutputFormat::Csv) std::printf("round,time_ms,result,values,exchanges,failed,loss\n");
    if (!o.quiet && o.format == OutputFormat::Json) std::printf("[");

    // One buffer for every round: a good read fills it whole, and a round
    // costs no allocation.
    std::vector<uint16_t> elements(elementCount, 0);
    while (!StopRequested() && (o.times == 0 || rounds < o.times)) {
        const auto roundStart = std::chrono::steady_clock::now();
        const auto failure = session.TryRead(reference, address, elements);
        ++rounds;
        if (failure) ++failed;
        if (o.quiet) {
            WaitUntil(roundStart + std::chrono::milliseconds(o.intervalMs), o.times, rounds);
            continue;
        }
        const long ms = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(roundStart - started).count());

        std::string shown;
        if (!failure) {
            for (const std::string& v : FormatValues(layout, elements)) shown += (shown.empty() ? "" : " ") + v;
        }
        const std::string counts = "reads " + std::to_string(rounds) + ", failed " + std::to_string(failed) +
                                   ", loss " + Loss(failed, rounds) + ", frames " +
                                   std::to_string(session.trace().Total());
        if (table) {
            std::printf("%6d %8ld ms  %s  [%s]\n", rounds, ms, failure ? ("FAILED: " + *failure).c_str() : shown.c_str(),
                        counts.c_str());
        } else if (o.format == OutputFormat::Csv) {
            std::printf("%d,%ld,%s,%s,%d,%d,%s\n", rounds, ms, failure ? "failed" : "ok", shown.c_str(), rounds, failed,
                        Loss(failed, rounds).c_str());
        } else {
            std::printf("%s{\"round\": %d, \"time_ms\": %ld, \"ok\": %s, \"values\": \"%s\", \"failed\": %d}",
                        rounds > 1 ? ",\n " : "", rounds, ms, failure ? "false" : "true", shown.c_str(), failed);
        }
        std::fflush(stdout);

        WaitUntil(roundStart + std::chrono::milliseconds(o.intervalMs), o.times, rounds);
    }
    if (!o.quiet && o.format == OutputFormat::Json) std::printf("]\n");
    std::fprintf(stderr, "poll %s: %d reads, %d failed, loss %s, %zu frames sent\n", reference.text.c_str(), rounds,
                 failed, Loss(failed, rounds).c_str(), session.trace().Total());
    ReleaseStopSignals();
    return failed > 0 ? 1 : 0;
}

}  // namespace mbrtu::host

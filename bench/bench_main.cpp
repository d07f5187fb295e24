// mbrtu-bench: the driver's own work per exchange beside libmodbus's, both
// on a line inside the process that answers at once, and the CRC's
// throughput. Prints Google Benchmark's lines, then one table with the ratios:
// with --benchmark_repetitions=N and --benchmark_enable_random_interleaving,
// each side's median over the repetitions, and the spread of the ratio of
// the two sides' k-th repetitions. Exits 1 when a case could not run.
//   mbrtu-bench [--instructions-from DIR] [--summary FILE] [benchmark options]
//   mbrtu-bench --count-instructions   (run under callgrind: see tools/bench.sh)
//   mbrtu-bench --wire [--summary FILE] (exchanges, bytes and line time beside the Modbus limits)
// --summary appends the figures to FILE, one "section side work figures..." line each.
#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "bench/cases.h"
#include "bench/instructions.h"
#include "bench/runners.h"
#include "bench/wire.h"
#include "modbus/crc.h"

namespace mbrtu::bench {
namespace {

std::string Key(std::string_view side, std::string_view name) { return std::string(side) + "/" + std::string(name); }

// The runner is built before the loop, so its set-up stays out of the measured time. A runner that
// reports an error skips the case; the message reaches TableReporter, which makes the program exit
// with 1. The pointer must stay valid until the benchmarks have run.
template <typename Runner>
void TimeCase(benchmark::State& state, const Case* c)
{
    Runner runner(*c);
    if (!runner.error().empty()) {
        state.SkipWithError(runner.error().c_str());
        return;
    }
    for (auto _ : state) {
        // Using the result and marking memory as touched keep the compiler from dropping the call
        // or the stores it makes.
        int32_t ok = runner.Run();
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    }
    // kIsRate divides the total by the elapsed time: two exchanges a call over 1000 iterations in
    // 0.01 s shows 200000 exchanges a second.
    state.counters["exchanges"] = benchmark::Counter(
        static_cast<double>(c->exchanges) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void TimeCrc(benchmark::State& state)
{
    std::vector<uint8_t> bytes(static_cast<std::size_t>(state.range(0)));
    // 13 is odd, so any 256 bytes in a row hold every byte value once: 7, 20, 33 and so on, with
    // index 20 wrapping from 267 to 11.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13 + 7);
    for (auto _ : state) {
        uint16_t crc = ModbusCrc16(bytes);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// What one benchmark gave over its repetitions. Once a repetition fails, ok stays false, because
// nothing sets it back, and error holds the last message. bytesPerSecond keeps the figure of the
// last repetition that had one.
struct Result {
    bool ok = true;
    std::string error;
    std::vector<double> cpuNs;  // per call, one figure a repetition, in the order they ran
    double bytesPerSecond = 0;
};

// Takes a copy because it sorts: RatioOf pairs repetitions by their place in the caller's list,
// which must keep its order. An even count gives the mean of the middle two, so 4, 1, 3, 2 gives
// 2.5; an empty list gives 0.
double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

// Collects the raw figures while the console output goes on as usual. main reads results once the
// benchmarks have run.
class TableReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, Result> results;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // With repetitions the library also reports mean, median and deviation rows; taken in
            // here, they would count as extra repetitions.
            if (run.run_type == Run::RT_Aggregate) continue;
            // Repetitions of a benchmark share its name, so they gather under one entry. For the
            // cases that name is what Key builds, which is how the tables find them again.
            Result& r = results[run.benchmark_name()];
            if (run.error_occurred) {
                r.ok = false;
                r.error = run.error_message;
                continue;
            }
            // CPU time of one iteration, thus of one Run call and not of one exchange; the tables
            // divide by the case's exchanges later.
            r.cpuNs.push_back(run.GetAdjustedCPUTime());
            if (auto b = run.counters.find("bytes_per_second"); b != run.counters.end()) r.bytesPerSecond = b->second;
        }
        // The base class prints the usual lines, so it gets all the runs, including the aggregates
        // and errors passed over above.
        ConsoleReporter::ReportRuns(runs);
    }
};

// The driver's time over libmodbus's: the ratio of the medians, and the
// lowest and highest ratio of two repetitions of the same rank.
struct TimeRatio {
    double median = 0, low = 0, high = 0;
};

// Driver times 10, 12, 11 against 20, 20, 22 give medians 11 and 20, so 0.55; the pairs give 0.5,
// 0.6 and 0.5, so the spread is 0.5 to 0.6. Repetitions beyond the shorter list have no partner
// and are left out of the spread.
TimeRatio RatioOf(const Result& driver, const Result& libmodbus)
{
    TimeRatio t;
    t.median = Median(driver.cpuNs) / Median(libmodbus.cpuNs);
    const std::size_t n = std::min(driver.cpuNs.size(), libmodbus.cpuNs.size());
    for (std::size_t k = 0; k < n; ++k) {
        const double r = driver.cpuNs[k] / libmodbus.cpuNs[k];
        t.low = k == 0 ? r : std::min(t.low, r);
        t.high = k == 0 ? r : std::max(t.high, r);
    }
    return t;
}

// Summary fields are separated by spaces, so a name must be one word: "read 1 register" becomes
// "read-1-register".
std::string Word(std::string_view name)
{
    std::string w(name);
    for (char& c : w)
        if (c == ' ') c = '-';
    return w;
}

// One line a side and case: "inprocess SIDE WORK ns-per-exchange instructions-per-exchange",
// and one a case: "inprocess-ratio WORK time-median time-low time-high instructions".
void WriteSummary(const char* path, const std::map<std::string, Result>& results, const InstructionCounts& instructions)
{
    // Appending lets several runs gather in one file. If it cannot be opened the summary is left
    // out, and the exit status does not change.
    std::FILE* out = std::fopen(path, "a");
    if (out == nullptr) return;
    for (const Case& c : Cases) {
        for (const char* side : {"mbrtu", "libmodbus"}) {
            const auto r = results.find(Key(side, c.name));
            if (r == results.end() || !r->second.ok) continue;
            // Both figures are for one exchange: a call of 3000 ns that makes two exchanges is
            // written as 1500.0. An instruction figure of 0 means the case was not counted.
            std::fprintf(out, "inprocess %s %s %.1f %.0f\n", side, Word(c.name).c_str(), Median(r->second.cpuNs) / c.exchanges,
                         instructions.PerCall(Key(side, c.name)) / c.exchanges);
        }
        const auto d = results.find(Key("mbrtu", c.name));
        const auto l = results.find(Key("libmodbus", c.name));
        if (d == results.end() || l == results.end() || !d->second.ok || !l->second.ok) continue;
        const TimeRatio t = RatioOf(d->second, l->second);
        const double dI = instructions.PerCall(Key("mbrtu", c.name));
        const double lI = instructions.PerCall(Key("libmodbus", c.name));
        // 0.000 stands for a ratio that has no count on one side or the other, which also avoids
        // dividing by zero.
        std::fprintf(out, "inprocess-ratio %s %.3f %.3f %.3f %.3f\n", Word(c.name).c_str(), t.median, t.low, t.high,
                     dI > 0 && lI > 0 ? dI / lI : 0.0);
    }
    std::fclose(out);
}

void PrintTable(const std::map<std::string, Result>& results, const InstructionCounts& instructions)
{
    std::printf("\nIn-process, per Modbus exchange, on a line in memory that answers at once with replies\n"
                "recorded from the model slave (CPU time: median of the repetitions; instructions: callgrind):\n\n");
    std::printf("| %-22s | %5s | %8s | %12s | %18s | %12s | %12s | %7s |\n", "work", "exch.", "mbrtu ns", "libmodbus ns",
                "time ratio (spread)", "mbrtu instr.", "libm. instr.", "ratio");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|%s|\n", "------------------------", "-------", "----------", "--------------",
                "---------------------", "--------------", "--------------", "---------");
    for (const Case& c : Cases) {
        const auto d = results.find(Key("mbrtu", c.name));
        const auto l = results.find(Key("libmodbus", c.name));
        // Each cell starts as a dash and keeps it when there is no figure, for instance when a
        // benchmark filter left the case out. A case that ran and reported an error shows "failed"
        // instead.
        char dn[32] = "-", ln[32] = "-", ratio[48] = "-", di[32] = "-", li[32] = "-", iratio[32] = "-";
        const bool dOk = d != results.end() && d->second.ok;
        const bool lOk = l != results.end() && l->second.ok;
        if (dOk) std::snprintf(dn, sizeof dn, "%.0f", Median(d->second.cpuNs) / c.exchanges);
        else if (d != results.end()) std::snprintf(dn, sizeof dn, "failed");
        if (lOk) std::snprintf(ln, sizeof ln, "%.0f", Median(l->second.cpuNs) / c.exchanges);
        else if (l != results.end()) std::snprintf(ln, sizeof ln, "failed");
        if (dOk && lOk) {
            const TimeRatio t = RatioOf(d->second, l->second);
            std::snprintf(ratio, sizeof ratio, "%.2f (%.2f-%.2f)", t.median, t.low, t.high);
        }
        const double dI = instructions.PerCall(Key("mbrtu", c.name));
        const double lI = instructions.PerCall(Key("libmodbus", c.name));
        if (dI > 0) std::snprintf(di, sizeof di, "%.0f", dI / c.exchanges);
        if (lI > 0) std::snprintf(li, sizeof li, "%.0f", lI / c.exchanges);
        // Both counts are for a whole call of the same case, so the number of exchanges would
        // cancel out and is not divided in.
        if (dI > 0 && lI > 0) std::snprintf(iratio, sizeof iratio, "%.2f", dI / lI);
        // The name is a string_view, which need not end in a null character, so its length is
        // passed as the precision.
        std::printf("| %-22.*s | %5d | %8s | %12s | %19s | %12s | %12s | %7s |\n", static_cast<int>(c.name.size()),
                    c.name.data(), c.exchanges, dn, ln, ratio, di, li, iratio);
    }
    for (const auto& [name, r] : results)
        if (!r.ok) std::printf("  %s: %s\n", name.c_str(), r.error.c_str());
    std::printf("\nratio = mbrtu / libmodbus, the same calls on the same line in the same process;\n"
                "spread = the lowest and highest ratio of two repetitions of the same rank.\n"
                "(\"-\" instructions: valgrind missing or not run.)\n");
    // Skipping four characters drops "crc/" from the name. The rate is in decimal megabytes, 1e6
    // bytes each.
    for (const auto& [name, r] : results)
        if (name.rfind("crc", 0) == 0 && r.ok)
            std::printf("CRC-16 (%s): %.0f MB/s\n", name.c_str() + 4, r.bytesPerSecond / 1e6);
}

// Under callgrind: each case's calls, counted apart by a dump named after it.
int CountInstructions()
{
    // Uncounted calls made first, so that work done only on early calls, such as binding library
    // functions, does not weigh on the average.
    constexpr int Warmup = 20;
    const auto count = [](const std::string& key, auto& runner) {
        // No dump is made for a runner that failed, so its instruction count later reads as 0 and
        // prints as a dash.
        if (!runner.error().empty()) return;
        for (int i = 0; i < Warmup; ++i) (void)runner.Run();
        // Clearing the counters here drops the set-up and warm-up. The loop must make exactly
        // InstructionCounts::Calls calls, since PerCall divides the dump's total by that number,
        // and the dump must carry the Key text, by which Load files it.
        CALLGRIND_ZERO_STATS;
        for (int i = 0; i < InstructionCounts::Calls; ++i) (void)runner.Run();
        CALLGRIND_DUMP_STATS_AT(key.c_str());
    };
    // Outside valgrind these requests do nothing: the calls still run, but no dump is written.
    CALLGRIND_START_INSTRUMENTATION;
    for (const Case& c : Cases) {
        {
            // The inner block destroys the driver's runner before libmodbus's is built, so the two
            // never exist together.
            DriverRunner driver(c);
            count(Key("mbrtu", c.name), driver);
        }
        LibmodbusRunner libmodbus(c);
        count(Key("libmodbus", c.name), libmodbus);
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    return 0;
}

}  // namespace
}  // namespace mbrtu::bench

// Takes out the bench's own options and leaves the rest to Google Benchmark. The cases must be
// registered before RunSpecifiedBenchmarks, and the tables need the results that the reporter has
// gathered by then.
int main(int argc, char** argv)
{
    using namespace mbrtu::bench;
    std::vector<char*> args{argv[0]};
    const char* instructionsDir = nullptr;
    const char* summary = nullptr;
    bool wire = false;
    for (int i = 1; i < argc; ++i) {
        // Counting starts at once and ignores whatever follows, while --wire is only noted, so
        // that --summary may stand before or after it.
        if (std::strcmp(argv[i], "--count-instructions") == 0) return CountInstructions();
        if (std::strcmp(argv[i], "--wire") == 0) {
            wire = true;
        } else if (std::strcmp(argv[i], "--instructions-from") == 0 && i + 1 < argc) {
            instructionsDir = argv[++i];
        } else if (std::strcmp(argv[i], "--summary") == 0 && i + 1 < argc) {
            summary = argv[++i];
        } else {
            args.push_back(argv[i]);
        }
    }
    if (wire) return PrintWireTable(summary);
    for (const Case& c : Cases) {
        // The benchmark keeps a pointer to the case, which is valid because Cases lasts as long as
        // the program.
        benchmark::RegisterBenchmark(Key("mbrtu", c.name).c_str(), TimeCase<DriverRunner>, &c);
        benchmark::RegisterBenchmark(Key("libmodbus", c.name).c_str(), TimeCase<LibmodbusRunner>, &c);
    }
    // The argument is the buffer size TimeCrc reads as range(0); the library also adds it to the
    // benchmark's name.
    benchmark::RegisterBenchmark("crc/256-byte frames", TimeCrc)->Arg(256);
    // Initialize removes the options it knows from args and lowers n to match.
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const InstructionCounts instructions = instructionsDir ? InstructionCounts::Load(instructionsDir) : InstructionCounts{};
    PrintTable(reporter.results, instructions);
    if (summary != nullptr) WriteSummary(summary, reporter.results, instructions);
    benchmark::Shutdown();
    // all_of is true for an empty map, so emptiness is tested apart: a filter that matches nothing
    // exits with 1.
    const bool allRan = std::all_of(reporter.results.begin(), reporter.results.end(),
                                    [](const auto& r) { return r.second.ok && !r.second.cpuNs.empty(); });
    return allRan && !reporter.results.empty() ? 0 : 1;
}

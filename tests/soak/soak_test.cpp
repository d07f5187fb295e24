// The soak: many thousands of reads and writes of every shape through the
// host's session to mbrtu-sim, with about 2% of the simulator's answers
// faulted in mixed kinds. Every value a successful read delivers must equal
// the simulator's (its initial contents changed by the writes that
// succeeded), every failed call must show in the station's bit and every good
// one clear it. Prints what happened. MBRTU_SOAK_CALLS sets the number of
// calls (default 20000), shared by three runs: a generic device with the
// host's three attempts, one with a single attempt, a TianHong device.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "sim_line.h"
#include "station_model.h"

namespace mbrtu::soak {
namespace {

using host::ExchangeOutcome;

// Generous beside the simulator's answer of well under a millisecond, so that
// a busy machine does not turn answers into late ones.
constexpr int TimeoutMs = 150;
constexpr uint16_t Untouched = 0xBEEF;
constexpr uint8_t Stations[] = {1, 2};
// Where reads and writes meet, so that reads see what was written.
constexpr uint32_t RegisterWindow = 2048;
constexpr uint32_t CoilWindow = 8192;
constexpr int RewriteLimit = 10;
constexpr uint32_t DoubledBase = 128;

struct Fault {
    const char* kind;
    uint32_t every;  // on every k-th request; primes, so kinds rarely fall together
};
constexpr Fault Faults[] = {
    {"silent", 401},  {"exception", 409}, {"wrong-function", 419}, {"wrong-station", 421},
    {"bad-crc", 431}, {"short", 433},     {"noise", 439},          {"late", 443},
};

enum class Op {
    ReadOne,
    ReadBlock,
    ReadChunked,
    ReadInputs,
    ReadCoils,
    ReadDiscrete,
    ReadRegisterBits,
    ReadCoilWords,
    ReadValues,
    WriteOne,
    WriteBlock,
    WriteCoil,
    WriteCoils,
    WriteCoilWords,
    WriteValues,
    WriteRegisterBits,
};

struct OpRow {
    Op op;
    const char* name;
    int weight;
    bool write;
};
constexpr OpRow Ops[] = {
    {Op::ReadOne, "read W:4 x1 (fn 3)", 10, false},
    {Op::ReadBlock, "read W:4 x2-125 (fn 3)", 10, false},
    {Op::ReadChunked, "read W:4 x126-300 (chunks)", 3, false},
    {Op::ReadInputs, "read W:3 x1-125 (fn 4)", 6, false},
    {Op::ReadCoils, "read X:0 x1-2000 (fn 1)", 6, false},
    {Op::ReadDiscrete, "read X:1 x1-2000 (fn 2)", 5, false},
    {Op::ReadRegisterBits, "read X:4 bits x1-100", 4, false},
    {Op::ReadCoilWords, "read W:0 x1-8 (coils in words)", 4, false},
    {Op::ReadValues, "read D:4 x1-4 values (TianHong x1-8)", 6, false},
    {Op::WriteOne, "write W:4 x1 (fn 6)", 8, true},
    {Op::WriteBlock, "write W:4 x2-123 (fn 16)", 6, true},
    {Op::WriteCoil, "write X:0 x1 (fn 5)", 6, true},
    {Op::WriteCoils, "write X:0 x2-1968 (fn 15)", 4, true},
    {Op::WriteCoilWords, "write W:0 x1-8 (fn 15)", 3, true},
    {Op::WriteValues, "write D:4 x1-3 values (TianHong x1-6)", 6, true},
    {Op::WriteRegisterBits, "write X:4 bits x1-40 (merged)", 3, true},
};

constexpr std::array<ExchangeOutcome, 7> AllClasses{
    ExchangeOutcome::Good,         ExchangeOutcome::Silent,        ExchangeOutcome::Short,    ExchangeOutcome::BadCrc,
    ExchangeOutcome::WrongStation, ExchangeOutcome::WrongFunction, ExchangeOutcome::Exception};

struct Counts {
    int calls = 0, failed = 0, recovered = 0, rewrites = 0;
    int falseSuccesses = 0, wrongInFailedReads = 0, bitMismatches = 0, bitsCleared = 0;
    long attempts = 0;
    std::map<ExchangeOutcome, long> byClass;
    std::map<const char*, std::pair<int, int>> byOp;  // calls, failed
};

class Soak {
public:
    Soak(const LineSetup& setup, bool doubled, uint32_t seed) : line_(setup), doubled_(doubled), random_(seed) {}
    bool Ready() const { return line_.Ready(); }
    const std::string& Problem() const { return line_.Problem(); }
    const Counts& counts() const { return counts_; }

    void Run(int calls)
    {
        std::vector<int> weights;
        for (const OpRow& row : Ops) weights.push_back(row.weight);
        std::discrete_distribution<int> pick(weights.begin(), weights.end());
        while (counts_.calls < calls) One(Ops[pick(random_)]);
    }

    // Reads back both windows of every station: nothing was written where it
    // should not have been, nothing that succeeded was lost.
    void ReadBackEverything()
    {
        for (uint8_t s : Stations) {
            for (uint32_t r = 0; r < RegisterWindow; r += 124) {
                Access a{'W', '4', r, s, 124, doubled_};
                if (doubled_) a.offset = DoubledBase / 2 + r / 2;
                ReadUntilGood(a);
            }
            for (uint32_t c = 0; c < CoilWindow; c += 2000) ReadUntilGood(Access{'X', '0', c, s, 2000});
        }
    }

private:
    uint32_t Uniform(uint32_t low, uint32_t high) { return std::uniform_int_distribution<uint32_t>(low, high)(random_); }

    // Mostly inside the window; now and then at the top of the address space.
    uint32_t Start(uint32_t window, uint32_t span)
    {
        if (Uniform(0, 15) == 0) return 65536 - span - Uniform(0, 8);
        return Uniform(0, window - span);
    }

    // A register access of the TianHong numbering reaches registers from
    // 2 x offset - 128 over up to twice its count (each chunk starts at twice
    // its own offset); now and then it ends at the top of the register space.
    // (Offsets below 64 would start below register 0: the driver refuses them.)
    uint32_t DoubledStart(uint32_t count)
    {
        if (Uniform(0, 15) == 0) return (65536 + DoubledBase - 2 * count) / 2 - Uniform(0, 8);
        return DoubledBase / 2 + Uniform(0, (RegisterWindow - 2 * count) / 2);
    }

    Access Make(Op op)
    {
        Access a;
        a.doubled = doubled_;
        a.station = Stations[Uniform(0, 1)];
        switch (op) {
        case Op::ReadOne:
        case Op::WriteOne: a.count = 1; break;
        case Op::ReadBlock: a.count = static_cast<int>(Uniform(2, 125)); break;
        case Op::ReadChunked: a.count = static_cast<int>(Uniform(126, 300)); break;
        case Op::ReadInputs:
            a.type = '3';
            a.count = static_cast<int>(Uniform(1, 125));
            break;
        case Op::WriteBlock: a.count = static_cast<int>(Uniform(2, 123)); break;
        // The TianHong numbering moves area D as plain registers, odd counts too.
        case Op::ReadValues:
            a.area = 'D';
            a.count = doubled_ ? static_cast<int>(Uniform(1, 8)) : 2 * static_cast<int>(Uniform(1, 4));
            break;
        case Op::WriteValues:
            a.area = 'D';
            a.count = doubled_ ? static_cast<int>(Uniform(1, 6)) : 2 * static_cast<int>(Uniform(1, 3));
            break;
        case Op::ReadCoils:
        case Op::ReadDiscrete:
        case Op::WriteCoil:
        case Op::WriteCoils:
            a.area = 'X';
            a.type = op == Op::ReadDiscrete ? '1' : '0';
            a.count = op == Op::WriteCoil
                          ? 1
                          : static_cast<int>(Uniform(op == Op::WriteCoils ? 2 : 1, op == Op::WriteCoils ? 1968 : 2000));
            a.offset = Start(CoilWindow, static_cast<uint32_t>(a.count));
            return a;
        case Op::ReadRegisterBits:
        case Op::WriteRegisterBits:
            a.area = 'X';
            a.count = static_cast<int>(Uniform(1, op == Op::ReadRegisterBits ? 100 : 40));
            a.offset = 16 * Uniform(0, RegisterWindow - 8) + Uniform(0, 15);
            return a;
        case Op::ReadCoilWords:
        case Op::WriteCoilWords:
            a.type = '0';
            a.count = static_cast<int>(Uniform(1, 8));
            a.offset = Uniform(0, CoilWindow / 16 - 8);
            return a;
        }
        a.offset = doubled_ ? DoubledStart(static_cast<uint32_t>(a.count))
                            : Start(RegisterWindow, static_cast<uint32_t>(a.count));
        return a;
    }

    std::vector<uint16_t> Values(const Access& a)
    {
        std::vector<uint16_t> v(static_cast<std::size_t>(a.count));
        const bool bits = a.area == 'X';
        for (uint16_t& e : v) e = static_cast<uint16_t>(bits ? Uniform(0, 1) : Uniform(0, 0xFFFF));
        return v;
    }

    void One(const OpRow& row)
    {
        const Access a = Make(row.op);
        auto& [calls, failed] = counts_.byOp[row.name];
        if (!row.write) {
            ++calls;
            if (!Read(a)) ++failed;
            return;
        }
        const std::vector<uint16_t> values = Values(a);
        // A failed write may or may not have been carried out: write again
        // until it succeeds, which leaves the values certain.
        for (int i = 0; i < RewriteLimit; ++i) {
            ++calls;
            if (i > 0) ++counts_.rewrites;
            if (Call(a, line_.Write(a, values))) {
                model_.Written(a, values);
                return;
            }
            ++failed;
        }
        ADD_FAILURE() << "write " << a.Describe() << " failed " << RewriteLimit << " times in a row";
    }

    bool Read(const Access& a)
    {
        std::vector<uint16_t> got(static_cast<std::size_t>(a.count), Untouched);
        const bool ok = Call(a, line_.Read(a, got));
        const std::vector<uint16_t> expected = model_.Expected(a);
        for (std::size_t i = 0; i < got.size(); ++i) {
            if (got[i] == expected[i]) continue;
            // After a failure the elements of the failed chunk and the later ones stay as they were.
            if (!ok && got[i] == Untouched) continue;
            if (ok) {
                if (++counts_.falseSuccesses <= 5) {
                    ADD_FAILURE() << "read " << a.Describe() << " succeeded with element " << i << " = " << got[i]
                                  << ", the station holds " << expected[i];
                }
            } else if (++counts_.wrongInFailedReads <= 5) {
                ADD_FAILURE() << "failed read " << a.Describe() << " left " << got[i] << " in element " << i
                              << ", neither the old contents nor the station's " << expected[i];
            }
            break;
        }
        return ok;
    }

    void ReadUntilGood(const Access& a)
    {
        for (int i = 0; i < RewriteLimit; ++i) {
            if (Read(a)) return;
        }
        ADD_FAILURE() << "read " << a.Describe() << " failed " << RewriteLimit << " times in a row";
    }

    // Counts the call and checks both stations' bits after it.
    bool Call(const Access& a, const CallRecord& r)
    {
        ++counts_.calls;
        counts_.attempts += static_cast<long>(r.attempts.size());
        bool sawFailure = false;
        for (ExchangeOutcome c : r.attempts) {
            ++counts_.byClass[c];
            sawFailure = sawFailure || c != ExchangeOutcome::Good;
        }
        if (!r.ok) ++counts_.failed;
        if (r.ok && sawFailure) ++counts_.recovered;
        for (uint8_t s : Stations) {
            const bool expected = s == a.station ? !r.ok : bits_[s];
            const auto bit = line_.StationBit(s);
            if (bit != std::optional<bool>(expected)) {
                if (++counts_.bitMismatches <= 5) {
                    ADD_FAILURE() << "after " << (r.ok ? "a good " : "a failed ") << a.Describe() << " station " << int{s}
                                  << "'s bit is " << (bit ? (*bit ? "1" : "0") : "unreadable");
                }
            }
            if (s == a.station && r.ok && bits_[s] && bit == std::optional<bool>(false)) ++counts_.bitsCleared;
            bits_[s] = bit.value_or(expected);
        }
        return r.ok;
    }

    SimLine line_;
    bool doubled_;
    StationModel model_;
    std::mt19937 random_;
    Counts counts_;
    std::map<uint8_t, bool> bits_{{1, false}, {2, false}};
};

int CallsFromEnvironment()
{
    const char* text = std::getenv("MBRTU_SOAK_CALLS");
    const int calls = text != nullptr ? std::atoi(text) : 20000;
    return calls > 0 ? calls : 20000;
}

void Print(const char* title, const Counts& c, double seconds)
{
    std::printf("soak, %s:\n", title);
    std::printf("  %d calls through slot 3 in %.1f s (%d rewrites after failed writes), %ld attempts on the line\n", c.calls,
                seconds, c.rewrites, c.attempts);
    std::printf("  %d calls failed, %d succeeded after a failed attempt; station bits cleared by the next good call: %d\n",
                c.failed, c.recovered, c.bitsCleared);
    std::printf("  false successes %d, wrong values left by failed reads %d, station bits out of step %d\n", c.falseSuccesses,
                c.wrongInFailedReads, c.bitMismatches);
    std::printf("  attempts by what the host saw:");
    for (ExchangeOutcome k : AllClasses) {
        const auto it = c.byClass.find(k);
        std::printf(" %s %ld;", ClassName(k), it != c.byClass.end() ? it->second : 0L);
    }
    std::printf("\n  faults the simulator put on those %ld requests:", c.attempts);
    for (const Fault& f : Faults) std::printf(" %s %ld;", f.kind, c.attempts / f.every);
    std::printf("\n  calls (failed) by shape:\n");
    for (const OpRow& row : Ops) {
        const auto it = c.byOp.find(row.name);
        if (it != c.byOp.end()) std::printf("    %-38s %6d (%d)\n", row.name, it->second.first, it->second.second);
    }
    std::fflush(stdout);
}

struct Phase {
    const char* name;  // the test's name
    const char* title;
    const char* model;
    int retries;
    bool doubled;
};

// Three attempts: retries hide nearly every fault. One attempt: every
// missing reply fails its call, so the bits are set and cleared often.
// The TianHong family: its own entry in slot 3 and register numbering.
constexpr Phase Phases[] = {
    {"generic_3_attempts", "generic, the host's 3 attempts", "ModBus RTU Slave", 3, false},
    {"generic_1_attempt", "generic, 1 attempt", "ModBus RTU Slave", 1, false},
    {"TianHong_3_attempts", "TianHong, 3 attempts", "TianHong", 3, true},
};

// One ctest entry per run, so that the three runs go side by side; each has
// its own simulator and its share of the calls.
class SoakRun : public ::testing::TestWithParam<Phase> {};

TEST_P(SoakRun, MixedFaultsNeverYieldAWrongValueAndAlwaysShowInTheStationBit)
{
    const int total = CallsFromEnvironment();
    const Phase& phase = GetParam();
    SCOPED_TRACE(phase.title);
    LineSetup setup;
    setup.simArgs = {"--stations", "1,2", "--late-ms", std::to_string(TimeoutMs + 10)};
    for (const Fault& f : Faults) {
        setup.simArgs.push_back("--fault");
        setup.simArgs.push_back(std::string(f.kind) + ":" + std::to_string(f.every));
    }
    setup.model = phase.model;
    setup.retries = phase.retries;
    setup.timeoutMs = TimeoutMs;
    setup.simSeconds = 300 + 0.02 * total;
    Soak soak(setup, phase.doubled, 20261230u + static_cast<uint32_t>(phase.retries) + (phase.doubled ? 7 : 0));
    ASSERT_TRUE(soak.Ready()) << soak.Problem();

    const auto start = std::chrono::steady_clock::now();
    soak.Run(total / static_cast<int>(std::size(Phases)));
    soak.ReadBackEverything();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Print(phase.title, soak.counts(), seconds);

    const Counts& c = soak.counts();
    EXPECT_EQ(c.falseSuccesses, 0);
    EXPECT_EQ(c.wrongInFailedReads, 0);
    EXPECT_EQ(c.bitMismatches, 0);
    // Once every kind has fallen a few times: the faults did reach the
    // driver, and were got over.
    if (c.attempts >= 3 * static_cast<long>(Faults[std::size(Faults) - 1].every)) {
        EXPECT_GT(c.recovered, 0);
        if (phase.retries == 1) EXPECT_GT(c.failed, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Soak, SoakRun, ::testing::ValuesIn(Phases), [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace mbrtu::soak

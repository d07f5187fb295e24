/*
 * Gives the driver's and the libmodbus master the same command line and the same stopwatch, so
 * that their output can be compared directly. ParseMasterOptions reads option pairs and then
 * exactly four arguments; on bad input it prints the reason and returns false, and both programs
 * exit with 2. MasterClock notes wall and CPU time in Start and prints the differences in Report,
 * so Start must be called first.
 */
#include "bench/master_options.h"

#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mbrtu::bench {
namespace {

// The whole text must be a decimal number: "" and "12x" fail on the end pointer. A number too
// large for long is clamped by strtol and then fails the range test. value is overwritten even
// when the result is false.
bool Number(const char* text, long low, long high, long& value)
{
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= low && value <= high;
}

double WallSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// User and system time together, so the kernel's share of the serial calls counts too.
double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto seconds = [](const timeval& v) { return static_cast<double>(v.tv_sec) + static_cast<double>(v.tv_usec) * 1e-6; };
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

}  // namespace

bool ParseMasterOptions(int argc, char** argv, MasterOptions& o)
{
    int i = 1;
    long value = 0;
    // Options come in pairs. With "--port P read-registers 0 10 5", i stops at 3 and four
    // arguments remain.
    for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
        if (std::strcmp(argv[i], "--port") == 0) o.port = argv[i + 1];
        else if (std::strcmp(argv[i], "--station") == 0 && Number(argv[i + 1], 1, 247, value))
            o.station = static_cast<int>(value);
        else {
            std::fprintf(stderr, "%s: bad option %s %s\n", argv[0], argv[i], argv[i + 1]);
            return false;
        }
    }
    long start = 0, count = 0, times = 0;
    // The count of arguments is tested before the numbers, so argv is not read past its end.
    if (o.port.empty() || argc - i != 4 || !Number(argv[i + 1], 0, 65535, start) || !Number(argv[i + 2], 1, 2000, count) ||
        !Number(argv[i + 3], 1, 100000000, times)) {
        std::fprintf(stderr,
                     "usage: %s --port PATH [--station N] read-registers|write-registers|read-coils START COUNT TIMES\n",
                     argv[0]);
        return false;
    }
    const std::string work = argv[i];
    if (work == "read-registers") o.work = MasterWork::ReadRegisters;
    else if (work == "write-registers") o.work = MasterWork::WriteRegisters;
    else if (work == "read-coils") o.work = MasterWork::ReadCoils;
    else {
        std::fprintf(stderr, "%s: unknown work %s\n", argv[0], work.c_str());
        return false;
    }
    // The limit of 2000 above is for coils; registers are held to 125, the size of the libmodbus
    // master's array.
    if (o.work != MasterWork::ReadCoils && count > 125) {
        std::fprintf(stderr, "%s: at most 125 registers a round\n", argv[0]);
        return false;
    }
    o.start = static_cast<int>(start);
    o.count = static_cast<int>(count);
    o.times = times;
    return true;
}

void MasterClock::Start()
{
    wall_ = WallSeconds();
    cpu_ = CpuSeconds();
}

void MasterClock::Report(long exchanges, long failures) const
{
    std::printf("exchanges %ld failures %ld wall %.6f cpu %.6f\n", exchanges, failures, WallSeconds() - wall_,
                CpuSeconds() - cpu_);
}

}  // namespace mbrtu::bench

/*
 * Measures how close the driver comes to the least traffic Modbus permits for large transfers.
 * Each job runs once through slot 3 against the model slave, whose counters give the exchanges and
 * bytes, and the data is checked afterwards. The same job is then worked out on paper with
 * full-sized requests. Both results are turned into line time at each speed and printed side by
 * side, with an optional plain line appended to a summary file.
 */
#include "bench/wire.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "access/chunk_limits.h"
#include "bench/memory_line.h"
#include "bench/model_slave.h"

namespace mbrtu::bench {
namespace {

// Station, function and CRC: the bytes every frame carries.
constexpr long FrameOverhead = 4;
// Start address and quantity.
constexpr long RangeBytes = 4;

// A start bit, eight data bits, a parity or second stop bit, and a stop bit.
constexpr double BitsPerCharacter = 11;
constexpr double SilenceCharacters = 3.5;  // between one frame and the next
constexpr std::array<double, 3> Speeds{9600, 19200, 115200};

enum class Job { ReadRegisters, WriteRegisters, ReadCoils, WriteCoils };

// `count` is in registers or coils, as the job has it, and covers the whole transfer, not one
// request.
struct WireJob {
    std::string_view name;
    Job job;
    int count;
};

constexpr std::array<WireJob, 4> Jobs{{
    {"read 10000 registers", Job::ReadRegisters, 10000},
    {"write 10000 registers", Job::WriteRegisters, 10000},
    {"read 20000 coils", Job::ReadCoils, 20000},
    {"write 20000 coils", Job::WriteCoils, 20000},
}};

// Coils are packed eight to a byte and rounded up: 10 coils take 2 bytes, 10 registers take 20.
long DataBytes(Job job, long quantity)
{
    return job == Job::ReadRegisters || job == Job::WriteRegisters ? 2 * quantity : (quantity + 7) / 8;
}

// Request and reply of one exchange carrying `quantity` elements.
long ExchangeBytes(Job job, long quantity)
{
    const bool read = job == Job::ReadRegisters || job == Job::ReadCoils;
    const long data = DataBytes(job, quantity);
    // The side that carries data also carries a byte count, the extra 1. Reading 125 registers
    // takes 8 bytes out and 4 + 1 + 250 = 255 back, 263 in all; writing 123 also comes to 263,
    // with the long frame going out.
    const long request = FrameOverhead + RangeBytes + (read ? 0 : 1 + data);
    const long reply = FrameOverhead + (read ? 1 + data : RangeBytes);
    return request + reply;
}

// The most elements one request may carry. It must stay above 0, or the loop in Least would not
// advance.
int Limit(Job job)
{
    switch (job) {
    case Job::ReadRegisters: return MaxReadRegisters;
    case Job::WriteRegisters: return MaxWriteRegisters;
    case Job::ReadCoils: return MaxReadBits;
    case Job::WriteCoils: return MaxWriteCoils;
    }
    return 1;
}

struct Traffic {
    long exchanges = 0;
    long bytes = 0;
};

// Full requests, then the rest: the fewest exchanges, and since the limits
// are multiples of 8 coils, no request carries a partly used byte it could avoid.
Traffic Least(const WireJob& w)
{
    Traffic t;
    for (long done = 0; done < w.count;) {
        // With a limit of 125, 10000 registers make 80 exchanges; a count that doesn't divide
        // evenly ends in one shorter request.
        const long n = std::min<long>(Limit(w.job), w.count - done);
        ++t.exchanges;
        t.bytes += ExchangeBytes(w.job, n);
        done += n;
    }
    return t;
}

// Fields of the summary line are separated by spaces, so a name must have none: "read 10000
// registers" becomes "read-10000-registers".
std::string Word(std::string_view name)
{
    std::string word(name);
    for (char& c : word)
        if (c == ' ') c = '-';
    return word;
}

// Each exchange has two frames, hence two silences. One exchange of 263 bytes counts as 263 + 7 =
// 270 characters, or 2970 bits, about 0.309 s at 9600 bit/s.
double LineSeconds(const Traffic& t, double bitsPerSecond)
{
    const double characters = static_cast<double>(t.bytes) + 2 * SilenceCharacters * static_cast<double>(t.exchanges);
    return characters * BitsPerCharacter / bitsPerSecond;
}

// Runs the job through slot 3; empty when the data came out right.
const char* RunThroughDriver(const WireJob& w, Traffic& traffic)
{
    auto slave = std::make_unique<ModelSlave>();
    slave->FillPattern();
    ModelLine line(*slave);
    BoundDevice device(line.port());
    if (!device.bound()) return "PLC_Init refused the device";
    std::vector<uint16_t> elements(static_cast<std::size_t>(w.count));
    const bool registers = w.job == Job::ReadRegisters || w.job == Job::WriteRegisters;
    const bool write = w.job == Job::WriteRegisters || w.job == Job::WriteCoils;
    // Each register gets a value of its own, so a chunk written to the wrong place shows. For a
    // read the elements stay 0 until the driver fills them.
    for (int k = 0; write && k < w.count; ++k)
        elements[k] = registers ? static_cast<uint16_t>(0x5000 + 7 * k) : static_cast<uint16_t>(k % 3 == 1);
    const RegAddress address = registers ? Address('W', KindHoldingRegister, 0) : Address('X', KindCoil, 0);
    // Reset after binding, so the counts belong to this one call.
    slave->traffic = {};
    const int32_t ok = device.ReadWrite(address, write ? DirectionWrite : DirectionRead, elements.data(), w.count);
    // Stored before the checks, so a failed job still has its traffic in the table.
    traffic.exchanges = slave->traffic.exchanges;
    traffic.bytes = slave->traffic.requestBytes + slave->traffic.replyBytes;
    if (ok != 1) return "slot 3 returned 0";
    if (slave->traffic.exceptions != 0) return "the slave refused a request";
    // One comparison serves both directions, since slave and elements must agree after a read as
    // after a write.
    for (int k = 0; k < w.count; ++k) {
        const uint16_t on = registers ? slave->holdingRegisters[k] : slave->coils[k];
        if (on != elements[k]) return write ? "the slave holds other values" : "other values were read";
    }
    return nullptr;
}

}  // namespace

// With a null `summary`, or a file that can't be opened, the table is still printed and only the
// appended lines are left out. A failed job doesn't stop the others: its ratio and times become
// dashes, a message follows its row, and its summary line ends in 0 instead of 1.
int PrintWireTable(const char* summary)
{
    std::FILE* out = summary != nullptr ? std::fopen(summary, "a") : nullptr;
    std::printf("Wire efficiency through slot 3 (model slave in memory): exchanges and bytes on the line,\n"
                "and the line time at 11 bits a character with 3.5 characters of silence after every frame\n"
                "(the slave's turnaround not counted):\n\n");
    std::printf("| %-21s | %11s | %13s | %5s |", "work", "exchanges", "bytes", "ratio");
    for (double s : Speeds) std::printf(" %6.0f bit/s s   |", s);
    std::printf("\n|-----------------------|-------------|---------------|-------|");
    for (std::size_t i = 0; i < Speeds.size(); ++i) std::printf("-------------------|");
    std::printf("\n");
    for (const WireJob& w : Jobs) {
        Traffic driver;
        const char* error = RunThroughDriver(w, driver);
        const Traffic least = Least(w);
        char exchanges[32], bytes[32], ratio[16] = "-";
        std::snprintf(exchanges, sizeof exchanges, "%ld / %ld", driver.exchanges, least.exchanges);
        std::snprintf(bytes, sizeof bytes, "%ld / %ld", driver.bytes, least.bytes);
        if (!error)
            std::snprintf(ratio, sizeof ratio, "%.3f", static_cast<double>(driver.bytes) / static_cast<double>(least.bytes));
        // The name is a string_view, so its length is passed along, as an int because `%.*s` takes
        // one.
        std::printf("| %-21.*s | %11s | %13s | %5s |", static_cast<int>(w.name.size()), w.name.data(), exchanges, bytes, ratio);
        for (double s : Speeds) {
            if (error) std::printf(" %17s |", "-");
            else std::printf(" %7.3f / %7.3f |", LineSeconds(driver, s), LineSeconds(least, s));
        }
        std::printf("\n");
        if (error) std::printf("  %.*s: %s\n", static_cast<int>(w.name.size()), w.name.data(), error);
        if (out != nullptr)
            std::fprintf(out, "wire mbrtu %s %ld %ld %ld %ld %d\n", Word(w.name).c_str(), driver.exchanges, least.exchanges,
                         driver.bytes, least.bytes, error == nullptr);
    }
    std::printf("\nEach cell: mbrtu / the least the Modbus limits allow (%d registers read, %d written,\n"
                "%d coils read, %d written per request). ratio = bytes of mbrtu / least; target 1.000.\n",
                MaxReadRegisters, MaxWriteRegisters, MaxReadBits, MaxWriteCoils);
    if (out != nullptr) std::fclose(out);
    return 0;
}

}  // namespace mbrtu::bench

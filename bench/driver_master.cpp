// mbrtu-driver-master: the bench's work done by the driver on a real line,
// through PLC_Init and slot 3, with the plainest host port there is: a raw
// terminal, one write per frame, reads until the expected length arrived.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "bench/master_options.h"
#include "mbrtu/abi.h"
#include "tests/support/port_adapter.h"

namespace {

constexpr int ReplyTimeoutMs = 500;

// The monotonic clock does not jump when the system time is set, so a deadline built on it holds.
long long NowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The raw terminal as the driver's port.
struct SerialLine {
    int fd = -1;

    // The terminal is set up once in main, so these two have nothing to do for an exchange.
    int32_t Prepare(int32_t) { return 0; }
    int32_t Bracket(int32_t) { return 0; }

    // A write may take only part of a frame: if 5 of 8 bytes go out, the next round sends the last
    // 3. An interrupted call is repeated; any other failure ends the loop, and the caller gets the
    // short count.
    int32_t Send(void*, const uint8_t* frame, int32_t length)
    {
        int32_t sent = 0;
        while (sent < length) {
            const ssize_t n = write(fd, frame + sent, static_cast<size_t>(length - sent));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            sent += static_cast<int32_t>(n);
        }
        return sent;
    }

    int32_t Receive(int32_t, uint8_t* buffer, int32_t expected)
    {
        // One deadline covers the whole reply. Bytes that trickle in do not extend it, so the wait
        // stays within about 500 ms.
        const long long deadline = NowMs() + ReplyTimeoutMs;
        int32_t got = 0;
        while (got < expected) {
            // Reading comes before waiting, so bytes already there cost no poll. Asking only for
            // what is missing leaves later bytes in the terminal. The result may be short, or 0
            // when nothing came.
            const ssize_t n = read(fd, buffer + got, static_cast<size_t>(expected - got));
            if (n > 0) {
                got += static_cast<int32_t>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) break;
            const long long left = deadline - NowMs();
            if (left <= 0) break;
            pollfd ready{fd, POLLIN, 0};
            if (poll(&ready, 1, static_cast<int>(left)) <= 0) break;
        }
        return got;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    using namespace mbrtu::bench;
    MasterOptions o;
    if (!ParseMasterOptions(argc, argv, o)) return 2;
    // O_NONBLOCK makes read return at once, which leaves the waiting to poll and its deadline.
    // O_NOCTTY keeps the line from becoming the process's controlling terminal.
    const int fd = open(o.port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios settings{};
    if (fd < 0 || tcgetattr(fd, &settings) != 0) {
        std::fprintf(stderr, "%s: cannot open %s: %s\n", argv[0], o.port.c_str(), std::strerror(errno));
        return 1;
    }
    // Frames are binary: without raw mode the terminal could echo, translate or act on some byte
    // values.
    cfmakeraw(&settings);
    cfsetspeed(&settings, B115200);
    (void)tcsetattr(fd, TCSANOW, &settings);

    SerialLine line{fd};
    mbrtu::test::PortAdapter<SerialLine> port(line);
    port.port()->commHandle = reinterpret_cast<PlcCommHandle>(static_cast<intptr_t>(fd));

    static constexpr char16_t Model[] = u"ModBus RTU Slave";
    PlcDevice device{};
    // The size includes the terminating zero: 17 units of two bytes, 34 bytes in all.
    std::memcpy(device.modelName, Model, sizeof Model);
    device.defaultStation = o.station;
    device.port = port.port();
    device.retryLimit = 3;
    device.opTableSize = sizeof(DriverTableImage);
    if (PLC_Init(&device, 0) != 1) {
        std::fprintf(stderr, "%s: PLC_Init refused the device\n", argv[0]);
        return 1;
    }
    const bool coils = o.work == MasterWork::ReadCoils;
    const RegAddress address{static_cast<uint8_t>(o.station), static_cast<uint8_t>(coils ? AreaX : AreaW),
                             static_cast<uint8_t>(coils ? KindCoil : KindHoldingRegister), NoBit,
                             static_cast<uint32_t>(o.start)};
    const int32_t direction = o.work == MasterWork::WriteRegisters ? DirectionWrite : DirectionRead;
    // 2000 is the largest count ParseMasterOptions accepts, so the fill loop stays inside the
    // array.
    std::array<uint16_t, 2000> elements{};
    long failures = 0;
    MasterClock clock;
    clock.Start();
    for (long round = 0; round < o.times; ++round) {
        // The values are made inside the timed part, as in the libmodbus master, so both sides
        // bear the same cost.
        if (direction == DirectionWrite)
            for (int k = 0; k < o.count; ++k) elements[k] = MasterValue(round, k);
        if (device.ops.readWrite(&device, MbrtuPackAddress(address), direction, elements.data(), o.count, 0) != 1) ++failures;
    }
    // Reporting before the close keeps the shutdown out of the measured time.
    clock.Report(o.times, failures);
    (void)device.ops.close(&device, 0);
    close(fd);
    return failures == 0 ? 0 : 1;
}

// The simulator's serving loop in this process, on one end of a socket pair:
// what it counts of the line for function 8, what clears the counts, and its
// own answers to 17 and 43/14 among the frames libmodbus answers.
#include <gtest/gtest.h>

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "raw_line.h"
#include "sim/line.h"
#include "sim/options.h"
#include "sim/server.h"
#include "sim/station_tables.h"

namespace mbrtu::testing {
namespace {

using namespace mbrtu::sim;

using Bytes = std::vector<uint8_t>;

// The server's end of the pair.
class SocketLine final : public Line {
public:
    explicit SocketLine(int fd) : fd_(fd) {}
    const std::string& Name() const override { return name_; }
    int Fd() const override { return fd_; }
    int PendingForReader() const override { return 0; }

private:
    int fd_;
    std::string name_ = "socket pair";
};

// Set by the wake-up signal's handler, which runs on the server's thread.
volatile sig_atomic_t stopServing = 0;
void OnWake(int) { stopServing = 1; }

// A server for the stations of `options` running on a thread of its own
// until the fixture ends; the test is the master on the other end.
class ServedLine {
public:
    explicit ServedLine(Options options) : options_(std::move(options))
    {
        std::string error;
        ok_ = tables_.Build(options_.stations, error) && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) == 0;
        EXPECT_TRUE(ok_) << error;
        if (!ok_) return;
        struct sigaction a {};
        a.sa_handler = OnWake;
        sigemptyset(&a.sa_mask);
        sigaction(SIGUSR1, &a, nullptr);
        stopServing = 0;
        thread_ = std::thread([this] { Serve(); });
    }
    ~ServedLine()
    {
        if (thread_.joinable()) {
            pthread_kill(thread_.native_handle(), SIGUSR1);
            thread_.join();
        }
        EXPECT_EQ(status_, 0) << error_;
        for (int fd : fds_) {
            if (fd >= 0) close(fd);
        }
    }
    ServedLine(const ServedLine&) = delete;
    ServedLine& operator=(const ServedLine&) = delete;

    bool Ok() const { return ok_; }

    // Sends `request` (CRC included) and returns what comes back: `expect`
    // bytes and whatever follows them at once, or, when nothing is expected,
    // what came before the line was quiet for `quietMs`.
    Bytes Exchange(const Bytes& request, std::size_t expect, int quietMs = 120)
    {
        if (write(fds_[0], request.data(), request.size()) != static_cast<ssize_t>(request.size())) return {};
        Bytes answer;
        while (true) {
            const int waitMs = answer.size() < expect ? 2000 : expect == 0 ? quietMs : 5;
            pollfd p{fds_[0], POLLIN, 0};
            if (poll(&p, 1, waitMs) <= 0) break;
            uint8_t buf[300];
            const ssize_t n = read(fds_[0], buf, sizeof buf);
            if (n <= 0) break;
            answer.insert(answer.end(), buf, buf + n);
        }
        return answer;
    }

private:
    void Serve()
    {
        // The wake-up signal is held back except while the server waits, as
        // the simulator's own main holds back its stop signals.
        sigset_t wake, waitMask;
        sigemptyset(&wake);
        sigaddset(&wake, SIGUSR1);
        pthread_sigmask(SIG_BLOCK, &wake, &waitMask);
        sigdelset(&waitMask, SIGUSR1);
        SocketLine line(fds_[1]);
        Server server(options_, line, tables_, waitMask, stopServing);
        if (!server.Start(error_)) {
            status_ = -1;
            return;
        }
        status_ = server.Run();
    }

    Options options_;
    StationTables tables_;
    int fds_[2] = {-1, -1};
    bool ok_ = false;
    std::thread thread_;
    int status_ = 0;
    std::string error_;
};

Options Stations(std::vector<uint8_t> stations)
{
    Options o;
    o.stations = std::move(stations);
    return o;
}

Bytes Diagnostics(uint8_t station, uint8_t sub, uint8_t hi = 0, uint8_t lo = 0)
{
    return WithCrc({station, 0x08, 0x00, sub, hi, lo});
}

// Bus messages, bus errors, exception errors, server messages and no
// response, as a master reads them one after another (each request counts itself).
using Counts = std::array<unsigned, 5>;

Counts ReadCounters(ServedLine& line, uint8_t station)
{
    Counts counts{};
    for (uint8_t k = 0; k < 5; ++k) {
        const uint8_t sub = static_cast<uint8_t>(0x0B + k);
        const Bytes answer = line.Exchange(Diagnostics(station, sub), 8);
        EXPECT_EQ(answer.size(), 8u) << "subfunction " << int(sub);
        if (answer.size() != 8) continue;
        EXPECT_EQ(answer, WithCrc({station, 0x08, 0x00, sub, answer[4], answer[5]}));
        counts[k] = static_cast<unsigned>(answer[4] << 8 | answer[5]);
    }
    return counts;
}

TEST(SimServer, CountersFollowTheLineAndTheClearingSubfunctionsResetThem)
{
    struct Case {
        const char* name;
        Bytes request;
        Bytes answer;
        Counts station1, station2;  // read after it, station 1 first
    } cases[] = {
        {"restart communications", Diagnostics(1, 0x01), Diagnostics(1, 0x01), {1, 0, 0, 4, 0}, {22, 1, 0, 10, 1}},
        {"restart communications, log cleared",
         Diagnostics(1, 0x01, 0xFF),
         Diagnostics(1, 0x01, 0xFF),
         {1, 0, 0, 4, 0},
         {22, 1, 0, 10, 1}},
        {"clear counters", Diagnostics(1, 0x0A), Diagnostics(1, 0x0A), {1, 0, 0, 4, 0}, {22, 1, 0, 10, 1}},
        {"loop-back clears nothing",
         Diagnostics(1, 0x00, 0x12, 0x34),
         Diagnostics(1, 0x00, 0x12, 0x34),
         {17, 1, 1, 13, 1},
         {22, 1, 0, 10, 1}},
        {"restart of station 2 leaves station 1's",
         Diagnostics(2, 0x01),
         Diagnostics(2, 0x01),
         {17, 1, 1, 12, 1},
         {6, 0, 0, 4, 0}},
        {"broadcast restart clears every station", Diagnostics(0, 0x01), {}, {1, 0, 0, 4, 0}, {6, 0, 0, 4, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServedLine line(Stations({1, 2}));
        ASSERT_TRUE(line.Ok());
        // A read, a frame with a bad CRC, one for a station not served, a
        // broadcast write and a read libmodbus refuses.
        EXPECT_EQ(line.Exchange(WithCrc({1, 0x03, 0, 0, 0, 1}), 7).size(), 7u);
        // After a bad frame the server drops what comes until the line is quiet: stay quiet well past that.
        EXPECT_EQ(line.Exchange({1, 0x03, 0, 0, 0, 1, 0x00, 0x00}, 0, 300), Bytes{});
        EXPECT_EQ(line.Exchange(WithCrc({9, 0x03, 0, 0, 0, 1}), 0), Bytes{});
        EXPECT_EQ(line.Exchange(WithCrc({0, 0x06, 0, 50, 0x12, 0x34}), 0), Bytes{});
        EXPECT_EQ(line.Exchange(WithCrc({1, 0x03, 0, 0, 0, 0}), 5), WithCrc({1, 0x83, 0x03}));
        EXPECT_EQ(ReadCounters(line, 1), (Counts{6, 1, 1, 7, 1}));
        EXPECT_EQ(ReadCounters(line, 2), (Counts{11, 1, 0, 5, 1}));

        EXPECT_EQ(line.Exchange(c.request, c.answer.size()), c.answer);
        EXPECT_EQ(ReadCounters(line, 1), c.station1);
        EXPECT_EQ(ReadCounters(line, 2), c.station2);
    }
}

TEST(SimServer, AnswersIdentityAndServerIdItself)
{
    Options identified = Stations({1, 2});
    identified.identity.objects = {{0, "V"}, {1, "P"}, {2, "R"}};
    const Options anonymous = Stations({1, 2});
    struct Case {
        const char* name;
        const Options& options;
        Bytes request, answer;
    } cases[] = {
        {"identity", identified, WithCrc({1, 0x2B, 0x0E, 0x01, 0x00}),
         WithCrc({1, 0x2B, 0x0E, 0x01, 0x81, 0, 0, 3, 0, 1, 'V', 1, 1, 'P', 2, 1, 'R'})},
        {"server ID", identified, WithCrc({2, 0x11}), WithCrc({2, 0x11, 7, 2, 0xFF, 'V', ' ', 'P', ' ', 'R'})},
        {"identity, not given", anonymous, WithCrc({1, 0x2B, 0x0E, 0x01, 0x00}), WithCrc({1, 0xAB, 0x01})},
        {"server ID, no identity given", anonymous, WithCrc({2, 0x11}),
         WithCrc({2, 0x11, 11, 2, 0xFF, 'm', 'b', 'r', 't', 'u', '-', 's', 'i', 'm'})},
        {"another MEI type goes to libmodbus", identified, WithCrc({1, 0x2B, 0x0D, 0x00}), WithCrc({1, 0xAB, 0x01})},
        {"a broadcast identity request", identified, WithCrc({0, 0x2B, 0x0E, 0x01, 0x00}), {}},
        {"a broadcast server ID request", identified, WithCrc({0, 0x11}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServedLine line(c.options);
        ASSERT_TRUE(line.Ok());
        EXPECT_EQ(line.Exchange(c.request, c.answer.size()), c.answer);
        // The next request is served as ever.
        EXPECT_EQ(line.Exchange(WithCrc({1, 0x03, 0, 0, 0, 1}), 7).size(), 7u);
    }
}

}  // namespace
}  // namespace mbrtu::testing

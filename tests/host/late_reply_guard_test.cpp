// The port's guard against a late reply, driven as the driver drives it
// (send, receive) over a pseudo-terminal whose other end plays the station:
// after a failed attempt only another request to the same station waits for
// the line to be proven quiet, and the late reply is dropped, never taken.
#if !defined(_WIN32)
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "host/binding/host_port.h"
#include "host/line/serial_line.h"
#include "host/line/exchange_record.h"
#include "modbus/crc.h"

namespace mbrtu::host {
namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

constexpr int TimeoutMs = 200;  // the guard then lasts 400 ms after a failed attempt

Bytes WithCrc(Bytes bytes)
{
    bytes.resize(bytes.size() + 2);
    AppendCrc(bytes, bytes.size() - 2);
    return bytes;
}

// A one-register read of `address` at `station`, and the station's answer with `value`.
Bytes Request(uint8_t station, uint8_t address) { return WithCrc({station, 3, 0, address, 0, 1}); }
Bytes Answer(uint8_t station, uint8_t value) { return WithCrc({station, 3, 2, 0, value}); }

struct Station {
    int master = -1;
    Station()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        termios raw{};
        tcgetattr(master, &raw);
        cfmakeraw(&raw);
        tcsetattr(master, TCSANOW, &raw);
    }
    ~Station()
    {
        if (master >= 0) close(master);
    }
    void Write(const Bytes& bytes) const { (void)!write(master, bytes.data(), bytes.size()); }
    // Reads the request the port sent (or whatever came within a second).
    Bytes TakeRequest() const
    {
        Bytes got(64);
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0) return {};
        usleep(2000);
        const ssize_t n = read(master, got.data(), got.size());
        got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return got;
    }
};

TEST(LateReplyGuard, OnlyAnotherRequestToTheSameStationWaitsAndTheLateReplyIsDropped)
{
    struct Case {
        const char* name;
        Bytes next;    // what the driver sends after the failed attempt
        bool waits;    // held until the line has been quiet long enough
        Bytes answer;  // what the station answers it
    };
    const Case cases[] = {
        {"the same request again", Request(1, 10), false, Answer(1, 77)},
        {"another station", Request(2, 10), false, Answer(2, 55)},
        {"another request to the same station", Request(1, 20), true, Answer(1, 99)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Station station;
        ASSERT_GE(station.master, 0);
        LineSettings settings;
        settings.timeoutMs = TimeoutMs;
        std::vector<std::string> notes;
        const std::unique_ptr<SerialLine> line = SerialLine::Open(ptsname(station.master), settings, notes);
        ExchangeRecord record;
        HostPort port;
        SetUpPort(port, line.get(), &record, false);
        PlcPort* abi = &port.abi;

        // The first attempt goes unanswered in time.
        const Bytes first = Request(1, 10);
        Bytes reply(7);
        ASSERT_EQ(abi->PortSend(abi, nullptr, first.data(), static_cast<int32_t>(first.size())), 8);
        EXPECT_EQ(station.TakeRequest(), first);
        EXPECT_EQ(abi->PortReceive(abi, 0, reply.data(), 7), 0);

        // Its answer comes late, while the next frame is on its way.
        std::thread late([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            station.Write(Answer(1, 66));
        });
        const auto start = Clock::now();
        ASSERT_EQ(abi->PortSend(abi, nullptr, c.next.data(), static_cast<int32_t>(c.next.size())), 8);
        const double heldMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        const Bytes request = station.TakeRequest();
        late.join();
        // The request, or for an unheld one the late answer's bytes behind it at the far end.
        ASSERT_GE(request.size(), c.next.size());
        EXPECT_EQ(Bytes(request.begin(), request.begin() + static_cast<long>(c.next.size())), c.next);
        station.Write(c.answer);
        EXPECT_EQ(abi->PortReceive(abi, 0, reply.data(), 7), 7);
        if (c.waits) {
            EXPECT_GE(heldMs, 2 * TimeoutMs - 60);
            EXPECT_EQ(reply, c.answer) << "the late answer was taken for the next request's";
        } else {
            EXPECT_LT(heldMs, TimeoutMs);  // no wait at all; the margin is for a loaded machine
        }
        SettleAccess(port, true);
    }
}

// How long the guard lasts comes from the line's timing: the reply
// time-out, the frame silence at --baud in whole milliseconds past it, or
// 20 ms, whichever is longest, twice. A pseudo-terminal keeps no frame gap,
// yet its characters still count.
TEST(LateReplyGuard, LastsTwiceTheLongestOfTheTimeOutTheFrameSilenceAnd20Ms)
{
    struct Case {
        const char* name;
        uint32_t baud;
        int timeoutMs;
        int wantWindowMs;
    };
    const Case cases[] = {
        {"50 bit/s: 770 ms of silence", 50, 5, 2 * 771},
        {"300 bit/s: 128.3 ms of silence", 300, 1, 2 * 129},
        {"1200 bit/s: 32.1 ms of silence", 1200, 1, 2 * 33},
        {"9600 bit/s: the 20 ms floor", 9600, 1, 2 * 20},
        {"the time-out when it is longest", 9600, TimeoutMs, 2 * TimeoutMs},
        {"above 19200 bit/s the characters still count, not the fixed gap", 38400, 1, 2 * 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Station station;
        ASSERT_GE(station.master, 0);
        LineSettings settings;
        settings.baud = c.baud;
        settings.timeoutMs = c.timeoutMs;
        std::vector<std::string> notes;
        const std::unique_ptr<SerialLine> line = SerialLine::Open(ptsname(station.master), settings, notes);
        ASSERT_EQ(line->Timing().frameGapMs, 0) << "a pseudo-terminal keeps no gap";
        ExchangeRecord record;
        HostPort port;
        SetUpPort(port, line.get(), &record, false);
        EXPECT_EQ(port.replyTimeout, std::chrono::milliseconds(c.timeoutMs));
        EXPECT_EQ(port.lateWindow, std::chrono::milliseconds(c.wantWindowMs));
    }
}

}  // namespace
}  // namespace mbrtu::host
#endif

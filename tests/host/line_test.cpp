// The line layer: what the timing options resolve to, TCP port names, the
// options' errors, and the echo check on a scripted line.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <winsock2.h>
#else
#include <cerrno>
#endif

#include <deque>
#include <string>
#include <vector>

#include "host/base/errors.h"
#include "host/commands/options.h"
#include "host/line/line.h"
#include "host/line/tcp_line.h"
#include "host/line/tcp_socket.h"

namespace mbrtu::host {
namespace {

// gap and gapMs go in together, but gapMs only carries a figure in the row that asks for a fixed
// 12.5 ms; the other rows leave it 0.
struct TimingCase {
    const char* name;
    FrameGap gap;
    double gapMs;
    uint32_t baud;
    bool realSerial;
    double wantGapMs;
    bool wantAuto;
};

TEST(LineTiming, GapIsAutoOnRealSerialLinesOnlyUnlessAskedFor)
{
    const std::vector<TimingCase> cases = {
        {"unset on a real port at 9600: 3.5 characters of 11 bits", FrameGap::Unset, 0, 9600, true, 38.5 / 9.6, true},
        {"unset on a pseudo-terminal or tcp: off", FrameGap::Unset, 0, 9600, false, 0, false},
        {"auto over tcp uses --baud", FrameGap::Auto, 0, 4800, false, 38.5 / 4.8, true},
        {"auto at 19200 still counts characters", FrameGap::Auto, 0, 19200, true, 38.5 / 19.2, true},
        {"auto above 19200 is 1.75 ms", FrameGap::Auto, 0, 38400, true, 1.75, true},
        {"auto at 115200 is 1.75 ms", FrameGap::Auto, 0, 115200, false, 1.75, true},
        {"a fixed 0 turns the real port's gap off", FrameGap::Fixed, 0, 9600, true, 0, false},
        {"a fixed gap as given", FrameGap::Fixed, 12.5, 9600, false, 12.5, false},
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.name);
        LineSettings s;
        s.frameGap = c.gap;
        s.frameGapMs = c.gapMs;
        s.baud = c.baud;
        // Turnaround and time-out get the same values in each row, to show that they come through
        // unchanged whatever the gap resolves to.
        s.turnaroundMs = 7;
        s.timeoutMs = 250;
        const LineTiming t = ResolveTiming(s, c.realSerial);
        // The expected value is divided out in another order than the code may use, so a rounding
        // difference in the last digits must not fail the row.
        EXPECT_NEAR(t.frameGapMs, c.wantGapMs, 1e-9);
        EXPECT_EQ(t.gapAuto, c.wantAuto);
        EXPECT_EQ(t.turnaroundMs, 7);
        EXPECT_EQ(t.replyTimeout, std::chrono::milliseconds(250));
        // Every line has its speed's frame silence; only a real port has a
        // character time to add after a write.
        EXPECT_NEAR(t.FrameSilenceMs(), 38.5 * 1000 / c.baud, 1e-9);
        // Only whether the figure is above zero is checked, not its size.
        EXPECT_EQ(t.LeavesWithinMs(8) > 0, c.realSerial);
    }
}

TEST(TcpPort, NamesAreReadOrRefusedWithAnExample)
{
    struct Case {
        const char* port;
        const char* host;  // nullptr: refused
        const char* service;
    };
    // An IPv6 address needs its brackets, since without them its own colons cannot be told from
    // the one before the port; the brackets are not part of the host handed back. Ports run from 1
    // to 65535, and 0 and 65536 try both edges.
    const std::vector<Case> cases = {
        {"tcp:127.0.0.1:4001", "127.0.0.1", "4001"},
        {"tcp:[::1]:502", "::1", "502"},
        {"tcp:server.local:65535", "server.local", "65535"},
        {"tcp:127.0.0.1", nullptr, nullptr},
        {"tcp::502", nullptr, nullptr},
        {"tcp:host:0", nullptr, nullptr},
        {"tcp:host:65536", nullptr, nullptr},
        {"tcp:host:50x", nullptr, nullptr},
        {"tcp:::1:502", nullptr, nullptr},
        {"tcp:[::1]502", nullptr, nullptr},
        {"tcp:[::1", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        // Refused names must pass this too: the prefix alone makes a name a TCP port, so a
        // malformed target gets the error that shows the TCP form.
        ASSERT_TRUE(IsTcpPort(c.port));
        if (c.host == nullptr) {
            try {
                (void)ParseTcpTarget(c.port);
                // Reached only when the parse returned normally. It records the failure without
                // leaving the test, so the remaining rows still run.
                ADD_FAILURE() << "accepted";
            } catch (const HostError& e) {
                EXPECT_EQ(e.status(), ExitStatus::BadInput);
                EXPECT_NE(std::string(e.what()).find("tcp:HOST:PORT"), std::string::npos) << e.what();
            }
            // A refused row has null for host and service, which must not reach the string
            // comparisons below.
            continue;
        }
        const TcpTarget t = ParseTcpTarget(c.port);
        EXPECT_EQ(t.host, c.host);
        EXPECT_EQ(t.service, c.service);
    }
    EXPECT_FALSE(IsTcpPort("/dev/ttyUSB0"));
    EXPECT_FALSE(IsTcpPort("COM3"));
}

// A result of zero depends on the direction: from a recv it is the orderly end of the connection,
// from a send it only means try again. The error code counts only when the result is -1; there,
// would-block and interrupted leave the connection up, and the other codes listed mean it is gone.
TEST(TcpPort, ASendOrRecvSaysWhetherTheConnectionDropped)
{
    using tcp::Transfer;
    struct Case {
        const char* name;
        long result;
        int error;
        bool receiving;
        Transfer want;
    };
#if defined(_WIN32)
    // Winsock reports its own codes rather than errno values, so each platform fills the same
    // names and one table serves both.
    constexpr int Busy = WSAEWOULDBLOCK, Interrupted = WSAEINTR, Reset = WSAECONNRESET, Aborted = WSAECONNABORTED,
                  NotConnected = WSAENOTCONN, TimedOut = WSAETIMEDOUT, Broken = WSAESHUTDOWN;
#else
    constexpr int Busy = EAGAIN, Interrupted = EINTR, Reset = ECONNRESET, Aborted = ECONNABORTED, NotConnected = ENOTCONN,
                  TimedOut = ETIMEDOUT, Broken = EPIPE;
#endif
    const std::vector<Case> cases = {
        {"bytes came", 7, 0, true, Transfer::Moved},
        {"bytes went", 8, 0, false, Transfer::Moved},
        {"a recv of nothing: the server closed", 0, 0, true, Transfer::Closed},
        {"a send of nothing: no room yet", 0, 0, false, Transfer::Again},
        {"would block, receiving", -1, Busy, true, Transfer::Again},
        {"would block, sending", -1, Busy, false, Transfer::Again},
        {"interrupted by a signal", -1, Interrupted, true, Transfer::Again},
        {"reset by the server", -1, Reset, true, Transfer::Dropped},
        {"reset while sending", -1, Reset, false, Transfer::Dropped},
        {"aborted", -1, Aborted, true, Transfer::Dropped},
        {"not connected", -1, NotConnected, false, Transfer::Dropped},
        {"timed out", -1, TimedOut, true, Transfer::Dropped},
        {"the far end shut", -1, Broken, false, Transfer::Dropped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tcp::TransferOf(c.result, c.error, c.receiving), c.want);
    }
#if !defined(_WIN32)
    // POSIX lets EWOULDBLOCK and EAGAIN be different numbers, so both must be taken as try again.
    EXPECT_EQ(tcp::TransferOf(-1, EWOULDBLOCK, true), Transfer::Again);
#endif
}

TEST(LineOptions, AreReadIntoTheLineSettings)
{
    // Values are given both as a separate argument and after an equals sign, so both spellings are
    // covered.
    const LineSettings s =
        ParseCommandLine({"read", "W:4:0", "--frame-gap", "2.5", "--turnaround=30", "--rs485", "--rts-polarity", "low",
                          "--rts-delay-before", "1500", "--rts-delay-after", "250", "--echo"})
            .options.line;
    EXPECT_EQ(s.frameGap, FrameGap::Fixed);
    EXPECT_EQ(s.frameGapMs, 2.5);
    EXPECT_EQ(s.turnaroundMs, 30);
    EXPECT_EQ(s.rtsPolarity, RtsPolarity::Low);
    EXPECT_EQ(s.rtsDelayBeforeUs, 1500u);
    EXPECT_EQ(s.rtsDelayAfterUs, 250u);
    EXPECT_TRUE(s.echo);
    // Auto and Unset have to stay distinct: over TCP, ResolveTiming gives a gap for Auto and none
    // for Unset.
    EXPECT_EQ(ParseCommandLine({"read", "W:4:0", "--frame-gap", "auto"}).options.line.frameGap, FrameGap::Auto);
    EXPECT_EQ(ParseCommandLine({"read", "W:4:0"}).options.line.frameGap, FrameGap::Unset);

    struct Refused {
        std::vector<std::string> arguments;
        const char* message;
    };
    // 10001 is one past the upper limit. The two rows that want --rs485 carry values that would be
    // accepted with it, so it is the missing switch that refuses them.
    const std::vector<Refused> refused = {
        {{"--frame-gap", "soon"}, "--frame-gap wants milliseconds"},
        {{"--frame-gap", "10001"}, "--frame-gap wants milliseconds from 0 to 10000"},
        {{"--turnaround", "-1"}, "--turnaround wants milliseconds"},
        {{"--rs485", "--rts-polarity", "sideways"}, "--rts-polarity is high or low"},
        {{"--rs485", "--rts-delay-after", "2000000"}, "--rts-delay-after 2000000 is out of range"},
        {{"--rts-delay-before", "100"}, "add --rs485"},
        {{"--rts-polarity", "low"}, "add --rs485"},
        {{"--echo=yes"}, "--echo takes no value"},
    };
    for (const Refused& r : refused) {
        // This command parses without error on its own, as checked above, so a refusal can only
        // come from what is appended.
        std::vector<std::string> arguments{"read", "W:4:0"};
        arguments.insert(arguments.end(), r.arguments.begin(), r.arguments.end());
        SCOPED_TRACE(r.message);
        try {
            (void)ParseCommandLine(arguments);
            ADD_FAILURE() << "accepted";
        } catch (const HostError& e) {
            EXPECT_EQ(e.status(), ExitStatus::BadInput);
            EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
        }
    }
}

// A line whose far end is a script: what arrives is queued beforehand.
class ScriptedLine final : public Line {
public:
    ScriptedLine() : Line("scripted", LineTiming{std::chrono::milliseconds(50)}) {}
    // Gathers all that was sent, so a test can see that a frame went out even when Send reports
    // failure.
    std::vector<uint8_t> written;
    // Read takes from the front, so an echo has to be queued ahead of the reply that follows it.
    std::deque<uint8_t> incoming;

    int DiscardPending() override
    {
        const int n = static_cast<int>(incoming.size());
        incoming.clear();
        return n;
    }
    // Nothing arrives later on a scripted line, so it is quiet as soon as the queue is empty and
    // no time needs to pass.
    int DiscardUntilQuiet(int) override { return DiscardPending(); }
    std::string SpeedText() const override { return "scripted"; }
    PlcCommHandle Handle() const override { return nullptr; }
    std::string prepareFails;  // non-empty: making ready for an access throws this

protected:
    void PrepareAccess() override
    {
        if (!prepareFails.empty()) throw HostError(ExitStatus::Setup, prepareFails);
    }
    // Takes the whole frame each time, so a Send that returns less than the length got that from
    // the echo check.
    int Write(const uint8_t* bytes, int length) override
    {
        written.insert(written.end(), bytes, bytes + length);
        return length;
    }
    // Ignores the deadline and never waits: when the script runs dry it returns the bytes it has,
    // possibly 0, which stands for a line that fell silent.
    int Read(uint8_t* bytes, int length, Clock::time_point) override
    {
        int n = 0;
        while (n < length && !incoming.empty()) {
            bytes[n++] = incoming.front();
            incoming.pop_front();
        }
        return n;
    }
};

TEST(Echo, IsReadAndCheckedBeforeTheReplyAndADifferenceFailsTheAttempt)
{
    const std::vector<uint8_t> request = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A};
    // Its CRC has to be good, because the last row expects these bytes to be recognised as a whole
    // frame and reported as a missing echo, not a differing one.
    const std::vector<uint8_t> reply = {0x01, 0x03, 0x02, 0x00, 0x01, 0x79, 0x84};
    std::vector<uint8_t> bitFlipped = request;
    // Turns the quantity's low byte from 01 into 03, as the expected message shows; the CRC bytes
    // stay as they were.
    bitFlipped[5] ^= 0x02;
    const std::vector<uint8_t> cut(request.begin(), request.begin() + 5);
    std::vector<uint8_t> lastSpoiled = request;  // as the simulator's bad-echo fault spoils it
    // 0A becomes F5, so a comparison that stopped before the last byte would miss it.
    lastSpoiled.back() ^= 0xFF;

    struct Case {
        const char* name;
        std::vector<uint8_t> echo;
        int wantSent;
        const char* wantFault;  // what the fault says (empty: no fault)
        LineFault wantKind;
    };
    const std::vector<Case> cases = {
        {"the same bytes come back", request, 8, "", LineFault::None},
        {"one bit differs", bitFlipped, 0,
         "echo differs: sent 01 03 00 00 00 01 84 0A, the line gave back 01 03 00 00 00 03 84 0A", LineFault::EchoDiffers},
        {"the last byte differs", lastSpoiled, 0, "the line gave back 01 03 00 00 00 01 84 F5", LineFault::EchoDiffers},
        {"the echo stops short", cut, 0, "the line gave back 01 03 00 00 00", LineFault::EchoDiffers},
        {"no echo at all",
         {},
         0,
         "the adapter gave no echo: sent 01 03 00 00 00 01 84 0A and nothing came back",
         LineFault::NoEcho},
        {"the reply in place of the echo", reply, 0,
         "the adapter gave no echo: sent 01 03 00 00 00 01 84 0A and what came "
         "back, 01 03 02 00 01 79 84, is a whole frame of its own",
         LineFault::NoEcho},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLine line;
        line.SetEcho(true);
        // Queued before Send, so Send must not discard pending input on its way to reading the
        // echo. In the good row 15 bytes wait: Send takes the 8 of the echo and Receive the 7 of
        // the reply.
        line.incoming.assign(c.echo.begin(), c.echo.end());
        // The station's reply follows whatever the adapter gave back.
        if (c.echo.size() == request.size()) line.incoming.insert(line.incoming.end(), reply.begin(), reply.end());
        EXPECT_EQ(line.Send(request.data(), static_cast<int>(request.size())), c.wantSent);
        // Holds for the failed rows too: the frame has left before its echo can be read, so a
        // return of 0 means a failed attempt, not an unsent frame.
        EXPECT_EQ(line.written, request);
        if (*c.wantFault == '\0') {
            EXPECT_EQ(line.Fault(), "");
        } else {
            EXPECT_NE(line.Fault().find(c.wantFault), std::string::npos) << line.Fault();
        }
        EXPECT_EQ(line.FaultKind(), c.wantKind);
        std::vector<uint8_t> got(reply.size());
        const int received = line.Receive(got.data(), static_cast<int>(got.size()));
        if (c.wantSent == 8) {
            // The reply is what follows the echo, not the echo itself.
            EXPECT_EQ(received, static_cast<int>(reply.size()));
            EXPECT_EQ(got, reply);
        } else {
            // What came after a bad echo is not left to pass for the next reply.
            EXPECT_EQ(received, 0);
        }
        // A fault belongs to one access; beginning the next one clears it.
        line.BeginAccess();
        EXPECT_EQ(line.Fault(), "");
    }
}

// A line that cannot be made ready (a reconnect that fails) lets the access
// go on and keeps why as its fault, for the access's failure to name.
TEST(Line, WhatFailsAsAnAccessBeginsIsItsFault)
{
    ScriptedLine line;
    // The scripted line throws this text from PrepareAccess, and BeginAccess has to catch it and
    // keep it as the fault.
    line.prepareFails = "cannot connect to tcp:127.0.0.1:1: connection refused";
    EXPECT_NO_THROW(line.BeginAccess());
    EXPECT_NE(line.Fault().find("could not be made ready for this access: cannot connect to tcp:127.0.0.1:1"),
              std::string::npos)
        << line.Fault();
    // With the text empty PrepareAccess succeeds again, and the earlier reason must not linger
    // into this access.
    line.prepareFails.clear();
    line.BeginAccess();
    EXPECT_EQ(line.Fault(), "");
}

}  // namespace
}  // namespace mbrtu::host

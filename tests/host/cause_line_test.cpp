// The cause line a failure is shown with fits the line it happened on: a
// serial server's silence names the server and its serial side, a reply in
// Modbus TCP framing says so, bad CRCs on every reply name swapped A/B lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/binding/failure.h"

namespace mbrtu::host {
namespace {

// Each row of a table becomes one Failure, which is then put through CauseLine, FailureKindName
// and FailureExitStatus. The kind alone does not settle the wording: three rows share BadCrc and
// expect different advice, because the flags beside it differ.
TEST(CauseLine, FitsTheLineAndWhatItSaw)
{
    struct Case {
        const char* name;
        Failure failure;
        std::vector<const char*> says;
        // Guards against advice meant for a neighbouring case. Silence on a serial line must
        // mention A/B polarity, for example, while silence through a server must not. An empty
        // list checks nothing.
        std::vector<const char*> saysNot;
        const char* kindName;
    };
    // The flags are positional, so failure(BadCrc, true, true, true) means over TCP, every reply
    // bad, Modbus TCP framing seen. Flags left out are false.
    const auto failure = [](FailureKind kind, bool tcp, bool everyReplyBad = false, bool modbusTcp = false) {
        Failure f;
        f.kind = kind;
        f.station = 7;
        f.tcp = tcp;
        // The port text follows the tcp flag so that the two agree. Rows search for this TCP
        // address and for station 7 literally, so a change here must be made there too.
        f.port = tcp ? "tcp:127.0.0.1:5020" : "/dev/ttyUSB0";
        f.everyReplyBad = everyReplyBad;
        f.modbusTcpReply = modbusTcp;
        return f;
    };
    const std::vector<Case> cases = {
        {"silence on a serial line",
         failure(ExchangeOutcome::Silent, false),
         {"wiring or A/B polarity", "baud rate"},
         {"server"},
         "silent"},
        {"silence through a serial server",
         failure(ExchangeOutcome::Silent, true),
         {"station 7", "through the server tcp:127.0.0.1:5020", "the server's serial side (its baud rate, parity"},
         {"A/B polarity", "termination"},
         "silent"},
        {"bad CRCs among good replies",
         failure(ExchangeOutcome::BadCrc, false),
         {"noise on the line", "a second master"},
         {"A/B"},
         "bad-crc"},
        {"bad CRCs on every reply",
         failure(ExchangeOutcome::BadCrc, false, true),
         {"every reply", "baud rate or parity", "swapped A/B lines"},
         {},
         "bad-crc"},
        {"a reply in Modbus TCP framing",
         failure(ExchangeOutcome::BadCrc, true, true, true),
         {"Modbus TCP", "tcp:127.0.0.1:5020", "not RTU over TCP"},
         {"A/B"},
         "bad-crc"},
        {"sent in full, then the connection closed",
         failure(ExchangeOutcome::ConnectionClosed, true),
         {"went out in full", "tcp:127.0.0.1:5020 closed before the reply", "may have carried it out"},
         {"could not be sent"},
         "connection-closed"},
        {"nothing sent, the connection down", failure(ExchangeOutcome::NotSent, true), {"nothing went out"}, {}, "not-sent"},
        {"no echo from the adapter",
         failure(ExchangeOutcome::NoEcho, false),
         {"gave no echo", "leave out --echo"},
         {"took no more bytes"},
         "no-echo"},
        {"an adapter's echo that differs",
         failure(ExchangeOutcome::AdapterEcho, false),
         {"adapter's echo"},
         {"answered the write"},
         "echo-differs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line = CauseLine(c.failure);
        // Fragments match exactly, letter case included, but in any order. A miss prints the whole
        // line and the remaining checks still run.
        for (const char* part : c.says) EXPECT_NE(line.find(part), std::string::npos) << line;
        for (const char* part : c.saysNot) EXPECT_EQ(line.find(part), std::string::npos) << line;
        // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(FailureKindName(c.failure.kind), c.kindName);
        // The status is the same for every row, even where nothing was sent.
        EXPECT_EQ(FailureExitStatus(c.failure.kind), ExitStatus::ExchangeFailed);
    }
}

}  // namespace
}  // namespace mbrtu::host
